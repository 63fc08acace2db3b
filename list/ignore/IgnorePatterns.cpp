// Reading an ignore file's lines as git does, and asking its patterns from the last to the first,
// so that the last one that matches decides.
#include "list/ignore/IgnorePatterns.h"

#include <cstddef>
#include <optional>
#include <utility>

namespace funcscan {
namespace list {
namespace {

/// Where `latest` keeps the chain of the patterns that may end in any byte.
constexpr std::size_t anyLastByte = 256;

}  // namespace

void IgnorePatterns::addLines(std::string_view text) {
  constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, byteOrderMark.size()) == byteOrderMark)
    text.remove_prefix(byteOrderMark.size());
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // A line of a file written with CR LF ends is read without its CR.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    addPattern(line);
  }
}

void IgnorePatterns::addPattern(std::string_view line) {
  std::optional<IgnorePattern> pattern = IgnorePattern::parse(line);
  if (!pattern) return;
  if (latest.empty()) latest.assign(anyLastByte + 1, -1);
  std::int32_t& chain = latest[pattern->lastByte() == 0 ? anyLastByte : pattern->lastByte()];
  earlier.push_back(chain);
  chain = static_cast<std::int32_t>(patterns.size());
  screens.push_back({pattern->firstByte(), pattern->folderOnly(), pattern->anchored()});
  patterns.push_back(std::move(*pattern));
}

bool IgnorePatterns::empty() const {
  return patterns.empty();
}

template <bool general>
IgnoreVerdict IgnorePatterns::verdict(std::string_view path, bool folder) const {
  if (patterns.empty()) return IgnoreVerdict::none;
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // No text holds a NUL, so 0 stands for "no byte" where the text is empty; no chain is of 0.
  const auto firstOf = [](std::string_view text) -> unsigned char {
    return text.empty() ? 0 : static_cast<unsigned char>(text.front());
  };
  const unsigned char firstOfPath = firstOf(path);
  const unsigned char firstOfName = firstOf(name);
  const unsigned char lastOfPath = path.empty() ? 0 : static_cast<unsigned char>(path.back());
  // The general matcher asks every pattern, the last first; otherwise the two chains that may
  // match are merged, the later pattern first.
  std::int32_t ofLastByte = general ? -1 : latest[lastOfPath];
  std::int32_t ofAny =
      general ? static_cast<std::int32_t>(patterns.size()) - 1 : latest[anyLastByte];
  while (ofLastByte >= 0 || ofAny >= 0) {
    std::int32_t i;
    if (ofLastByte > ofAny) {
      i = ofLastByte;
      ofLastByte = earlier[i];
    } else {
      i = ofAny;
      ofAny = general ? i - 1 : earlier[i];
    }
    const Screen screen = screens[i];
    if (screen.folderOnly && !folder) continue;
    if (!general && screen.first != 0 &&
        screen.first != (screen.anchored ? firstOfPath : firstOfName))
      continue;
    const IgnorePattern& pattern = patterns[i];
    const std::string_view text = screen.anchored ? path : name;
    if (general ? pattern.matchesGenerally(text) : pattern.matches(text))
      return pattern.negated() ? IgnoreVerdict::kept : IgnoreVerdict::ignored;
  }
  return IgnoreVerdict::none;
}

IgnoreVerdict IgnorePatterns::match(std::string_view path, bool folder) const {
  return verdict<false>(path, folder);
}

IgnoreVerdict IgnorePatterns::matchGenerally(std::string_view path, bool folder) const {
  return verdict<true>(path, folder);
}

}  // namespace list
}  // namespace funcscan
