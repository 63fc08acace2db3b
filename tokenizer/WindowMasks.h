// The character classes of a 64-character window as bit masks, and a count of line ends: the
// results of the bulk scans. Kept apart from the code that fills them, so that a file built for
// another instruction set can share the types alone.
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

/// The line ends from one place up to another: how many, and where the last one stands (null for
/// none).
struct NewlineCount {
  std::uint64_t count;
  const char* last;
};

}  // namespace charscan
}  // namespace funcscan
