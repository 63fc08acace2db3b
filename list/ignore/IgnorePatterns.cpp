// Reading an ignore file's lines as git does, and asking its patterns from the last to the first,
// so that the last one that matches decides.
#include "list/ignore/IgnorePatterns.h"

namespace funcscan {
namespace list {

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
  if (std::optional<IgnorePattern> pattern = IgnorePattern::parse(line))
    patterns.push_back(std::move(*pattern));
}

bool IgnorePatterns::empty() const {
  return patterns.empty();
}

template <bool general>
IgnoreVerdict IgnorePatterns::verdict(std::string_view path, bool folder) const {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (auto pattern = patterns.rbegin(); pattern != patterns.rend(); ++pattern) {
    if (pattern->folderOnly() && !folder) continue;
    const std::string_view text = pattern->anchored() ? path : name;
    if (general ? pattern->matchesGenerally(text) : pattern->matches(text))
      return pattern->negated() ? IgnoreVerdict::kept : IgnoreVerdict::ignored;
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
