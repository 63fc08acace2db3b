// Reading one ignore pattern as git reads it, and matching it as git matches it: a pattern with no
// '/' but a last one is matched against the last part of the path, any other against the whole
// relative path, its literal head compared first and the rest matched with '/' as a separator.
#include "list/ignore/IgnorePattern.h"

#include <cstring>
#include <utility>

#include "list/ignore/Wildmatch.h"

namespace funcscan {
namespace list {
namespace {

bool isGlobSpecial(char c) {
  return c == '*' || c == '?' || c == '[' || c == '\\';
}

/// The line without its trailing spaces, but for one written after a backslash.
std::string_view withoutTrailingSpaces(std::string_view line) {
  std::size_t kept = line.size();
  bool inSpaces = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ' ') {
      if (!inSpaces) kept = i;
      inSpaces = true;
      continue;
    }
    // A backslash last escapes nothing, and then no space before it is dropped either.
    if (line[i] == '\\' && ++i == line.size()) return line;
    inSpaces = false;
  }
  return inSpaces ? line.substr(0, kept) : line;
}

std::size_t literalHeadOf(std::string_view glob) {
  std::size_t n = 0;
  while (n < glob.size() && !isGlobSpecial(glob[n])) ++n;
  return n;
}

/// The plain bytes at the end of `glob`, which every match ends with. A ']' stops the count as
/// well, since it may close a class, and so does a '/', which after "**" may stand for no byte of
/// the text ("a/**/b" matches "a/b").
std::size_t literalTailOf(std::string_view glob) {
  std::size_t n = 0;
  while (n < glob.size()) {
    const char c = glob[glob.size() - 1 - n];
    if (isGlobSpecial(c) || c == ']' || c == '/') break;
    ++n;
  }
  return n;
}

/// The longest run of plain bytes between the head and the tail of `glob` that is sure to stand
/// for bytes of the text as they are: none after a '[' is looked for, so that no class need be
/// taken apart, and none holds a '/'. Its place and length, or a length of 0.
std::pair<std::size_t, std::size_t> literalInsideOf(std::string_view glob, std::size_t head,
                                                    std::size_t tail) {
  std::pair<std::size_t, std::size_t> longest{0, 0};
  std::size_t runStart = head;
  for (std::size_t i = head; i <= glob.size() - tail; ++i) {
    const char c = i < glob.size() - tail ? glob[i] : '*';
    if (c != '*' && c != '?' && c != '/' && c != '\\' && c != '[') continue;
    if (i - runStart > longest.second) longest = {runStart, i - runStart};
    if (c == '[') break;
    if (c == '\\') ++i;  // the byte it escapes
    runStart = i + 1;
  }
  return longest;
}

bool startsWith(std::string_view text, std::string_view head) {
  return text.size() >= head.size() && std::memcmp(text.data(), head.data(), head.size()) == 0;
}

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() &&
         std::memcmp(text.data() + text.size() - tail.size(), tail.data(), tail.size()) == 0;
}

}  // namespace

std::optional<IgnorePattern> IgnorePattern::parse(std::string_view line) {
  // Git reads a line as a C string: a NUL ends it.
  line = line.substr(0, line.find('\0'));
  if (line.empty() || line[0] == '#') return std::nullopt;
  line = withoutTrailingSpaces(line);
  if (line.empty()) return std::nullopt;
  IgnorePattern pattern;
  if (line[0] == '!') {
    pattern.keeps = true;
    line.remove_prefix(1);
  }
  if (!line.empty() && line.back() == '/') {
    pattern.onlyFolders = true;
    line.remove_suffix(1);
  }
  pattern.wholePath = line.find('/') != std::string_view::npos;
  if (pattern.wholePath && line[0] == '/') line.remove_prefix(1);
  pattern.glob = std::string(line);

  const std::string_view glob = pattern.glob;
  pattern.literalHead = static_cast<std::uint32_t>(literalHeadOf(glob));
  if (pattern.literalHead > 0) pattern.first = static_cast<unsigned char>(glob.front());
  if (pattern.literalHead == glob.size()) {
    pattern.shape = Shape::literal;
    pattern.shortest = pattern.literalHead;
    if (!glob.empty()) pattern.last = static_cast<unsigned char>(glob.back());
    return pattern;
  }
  pattern.literalTail = static_cast<std::uint32_t>(literalTailOf(glob));
  if (pattern.literalTail > 0) pattern.last = static_cast<unsigned char>(glob.back());
  pattern.shortest = pattern.literalHead + pattern.literalTail;
  const auto inside = literalInsideOf(glob, pattern.literalHead, pattern.literalTail);
  pattern.insideAt = static_cast<std::uint32_t>(inside.first);
  pattern.insideLength = static_cast<std::uint32_t>(inside.second);
  const std::string_view afterHead = glob.substr(pattern.literalHead);
  const std::size_t stars = afterHead.find_first_not_of('*');
  if (stars == std::string_view::npos) {
    // A star alone stays in its folder; anchored, stars right after the literal head cross
    // folders, as git matches what follows the head as a pattern of its own.
    pattern.shape = Shape::prefix;
    pattern.crossesFolders = !pattern.wholePath || afterHead.size() > 1;
  } else if (!pattern.wholePath && stars == 1 && pattern.literalHead == 0 &&
             pattern.literalTail + 1 == glob.size()) {
    pattern.shape = Shape::suffix;
  }
  return pattern;
}

bool IgnorePattern::matches(std::string_view text) const {
  switch (shape) {
    case Shape::literal:
      return text.size() == glob.size() && std::memcmp(text.data(), glob.data(), glob.size()) == 0;
    case Shape::suffix:
      return endsWith(text, globView().substr(1));
    case Shape::prefix: {
      if (!startsWith(text, globView().substr(0, literalHead))) return false;
      return crossesFolders ||
             std::memchr(text.data() + literalHead, '/', text.size() - literalHead) == nullptr;
    }
    case Shape::general:
      break;
  }
  return matchesWithPrefilter(text);
}

bool IgnorePattern::matchesWithPrefilter(std::string_view text) const {
  if (text.size() < shortest) return false;
  const std::string_view view = globView();
  if (!endsWith(text, view.substr(view.size() - literalTail))) return false;
  if (!startsWith(text, view.substr(0, literalHead))) return false;
  if (insideLength > 0 &&
      text.substr(literalHead, text.size() - literalHead - literalTail)
              .find(view.substr(insideAt, insideLength)) == std::string_view::npos)
    return false;
  return wildmatch(glob.c_str() + literalHead, text.substr(literalHead), wholePath);
}

bool IgnorePattern::matchesGenerally(std::string_view text) const {
  if (!wholePath) return wildmatch(glob.c_str(), text, false);
  // Git compares the literal head and matches the rest as a pattern of its own.
  if (!startsWith(text, globView().substr(0, literalHead))) return false;
  if (literalHead == glob.size()) return text.size() == glob.size();
  return wildmatch(glob.c_str() + literalHead, text.substr(literalHead), true);
}

}  // namespace list
}  // namespace funcscan
