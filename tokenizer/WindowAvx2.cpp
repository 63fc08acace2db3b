// The constants of the AVX2 window classes.
#include "tokenizer/WindowAvx2.h"

#if FUNCSCAN_HAVE_AVX2
namespace funcscan {
namespace charscan {
namespace avx2 {

namespace {
constexpr SplatTable makeSplats() {
  SplatTable table{};
  for (int c = 0; c < 256; ++c) {
    for (char& b : table.of[c].bytes) b = static_cast<char>(c);
  }
  return table;
}
}  // namespace

const SplatTable splats = makeSplats();

namespace {
// One bit of one of the two bytes, set for every character whose high half is one of the bits of
// `highs` and whose low half lies from `firstLow` to `lastLow`.
struct Product {
  bool second;
  std::uint8_t bit;
  std::uint16_t highs;
  int firstLow;
  int lastLow;
};

// A bit may stand for characters of one class only, so its products must not cover others.
constexpr Product products[] = {
    {false, tabToReturn, 1 << 0, 9, 13},
    {false, space, 1 << 2, 0, 0},
    {false, parenOrDot, 1 << 2, 8, 9},
    {false, parenOrDot, 1 << 2, 14, 14},
    {false, semicolon, 1 << 3, 11, 11},
    {false, square, 1 << 5, 11, 11},
    {false, square, 1 << 5, 13, 13},
    {false, curly, 1 << 7, 11, 11},
    {false, curly, 1 << 7, 13, 13},
    {false, newline, 1 << 0, 10, 10},
    {false, quoteBit, 1 << 2, 2, 2},
    {false, quoteBit, 1 << 2, 7, 7},
    {true, digitsAndSome, 1 << 3 | 1 << 5 | 1 << 7, 0, 9},
    {true, lettersAToJ, 1 << 4 | 1 << 5 | 1 << 6 | 1 << 7, 1, 10},
    {true, lettersKToO, 1 << 4 | 1 << 6, 11, 15},
    {true, underscore, 1 << 5, 15, 15},
    {true, slashBit, 1 << 2, 15, 15},
    {true, starBit, 1 << 2, 10, 10},
    {true, backslashBit, 1 << 5, 12, 12},
    {true, hashBit, 1 << 2, 3, 3},
};

constexpr void addBit(char& entry, std::uint8_t bit) {
  entry = static_cast<char>(static_cast<std::uint8_t>(static_cast<std::uint8_t>(entry) | bit));
}

constexpr NibbleTables makeNibbles() {
  NibbleTables t{};
  for (const Product& product : products) {
    Splat& low = product.second ? t.secondLow : t.firstLow;
    Splat& high = product.second ? t.secondHigh : t.firstHigh;
    for (int lane = 0; lane < 32; lane += 16) {
      for (int half = 0; half < 16; ++half) {
        if (product.highs & (1 << half)) addBit(high.bytes[lane + half], product.bit);
        if (half >= product.firstLow && half <= product.lastLow) {
          addBit(low.bytes[lane + half], product.bit);
        }
      }
    }
  }
  return t;
}
}  // namespace

const NibbleTables nibbles = makeNibbles();

}  // namespace avx2
}  // namespace charscan
}  // namespace funcscan
#endif
