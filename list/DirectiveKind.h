// The kinds of preprocessor line that matter to the finder (the conditional ones), told by the
// line's name: shared by the finder's machine and the walk that passes over runs of other lines
// (list/DirectiveSkipper.h), which must agree on every name. Not installed.
#pragma once

#include <cstdint>
#include <string_view>

namespace funcscan {
namespace list {

/// The conditional lines by their name; every other line is of no kind that matters here.
enum class DirectiveKind : std::uint8_t {
  none,
  ifLine,
  ifdefLine,
  ifndefLine,
  elifLine,
  elseLine,
  elifdefLine,
  elifndefLine,
  endifLine
};

/// The kind of the line whose name token is `name`; only its first eight bytes are looked at.
inline DirectiveKind kindOfDirective(std::string_view name) {
  using K = DirectiveKind;
  const std::string_view n = name.substr(0, 8);
  switch (n.size()) {
    case 2:
      return n == "if" ? K::ifLine : K::none;
    case 4:
      return n == "elif" ? K::elifLine : n == "else" ? K::elseLine : K::none;
    case 5:
      return n == "ifdef" ? K::ifdefLine : n == "endif" ? K::endifLine : K::none;
    case 6:
      return n == "ifndef" ? K::ifndefLine : K::none;
    case 7:
      return n == "elifdef" ? K::elifdefLine : K::none;
    case 8:
      return n == "elifndef" ? K::elifndefLine : K::none;
    default:
      return K::none;
  }
}

}  // namespace list
}  // namespace funcscan
