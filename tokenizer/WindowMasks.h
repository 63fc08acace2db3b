// The character classes of a 64-character window as bit masks. Kept apart from the code that
// fills them, so that a file built for another instruction set can share the type alone.
#pragma once

#include <cstdint>

namespace funcscan {
namespace charscan {

/// The characters of a window, one bit each of a 64-bit mask.
constexpr unsigned window = 64;

/// One bit per character of a window, bit i for p[i].
struct WindowMasks {
  std::uint64_t word;         // letters, digits, '_'
  std::uint64_t white;        // white space, the newline included
  std::uint64_t oneChar;      // ( ) [ ] { } ; . and the newline
  std::uint64_t slash;        // '/'
  std::uint64_t star;         // '*'
  std::uint64_t backslash;    // '\\'
  std::uint64_t quote;        // '\'' and '"'
  std::uint64_t doubleQuote;  // '"'
  // Two classes that the token rules do not use, for the readers of the windows (semi/ finds
  // where semi-expressions end by them, see semi/EndRule.h).
  std::uint64_t hash;  // '#'
  std::uint64_t term;  // '{', '}' and ';'
};

}  // namespace charscan
}  // namespace funcscan
