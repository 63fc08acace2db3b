// The character classes of the token rules, one table lookup per character. Classes go by the
// byte value taken as unsigned; bytes 128 to 255 and NUL are "other" characters.
#pragma once

#include <array>
#include <cstdint>

namespace funcscan {
namespace charclass {

enum : std::uint8_t {
  white = 1,    // space, tab, newline, vertical tab, form feed, carriage return
  oneChar = 2,  // ( ) [ ] { } ; . and the newline
  word = 4,     // letters, digits and '_'
  // The window classes that the readers of the windows ask for (see WindowMasks.h).
  term = 8,   // { } ;
  hash = 16,  // #
};

constexpr std::array<std::uint8_t, 256> makeTable() {
  std::array<std::uint8_t, 256> table{};
  for (int c = 9; c <= 13; ++c) table[c] |= white;
  table[' '] |= white;
  for (char c : {'(', ')', '[', ']', '{', '}', ';', '.', '\n'})
    table[static_cast<unsigned char>(c)] |= oneChar;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] |= word;
  for (int c = 'a'; c <= 'z'; ++c) table[c] |= word;
  for (int c = '0'; c <= '9'; ++c) table[c] |= word;
  table['_'] |= word;
  for (char c : {'{', '}', ';'}) table[static_cast<unsigned char>(c)] |= term;
  table['#'] |= hash;
  return table;
}

inline constexpr std::array<std::uint8_t, 256> table = makeTable();

inline std::uint8_t of(char c) {
  return table[static_cast<unsigned char>(c)];
}

}  // namespace charclass
}  // namespace funcscan
