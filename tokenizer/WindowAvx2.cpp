// The constants of the AVX2 window classes.
#include "tokenizer/WindowAvx2.h"

#include <initializer_list>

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
constexpr void addBit(char& entry, std::uint8_t bit) {
  entry = static_cast<char>(static_cast<std::uint8_t>(static_cast<std::uint8_t>(entry) | bit));
}

// Sets `bit` for every character whose high half is among `highs` and low half among `lows`.
constexpr void mark(Splat& lowTable, Splat& highTable, std::uint8_t bit,
                    std::initializer_list<int> highs, int firstLow, int lastLow) {
  for (int lane = 0; lane < 32; lane += 16) {
    for (int high : highs) addBit(highTable.bytes[lane + high], bit);
    for (int low = firstLow; low <= lastLow; ++low) addBit(lowTable.bytes[lane + low], bit);
  }
}

constexpr NibbleTables makeNibbles() {
  NibbleTables t{};
  // Each bit is one set of high halves by one range of low halves, so the sets must not overlap
  // where a bit stands for characters of different classes.
  mark(t.firstLow, t.firstHigh, tabToReturn, {0}, 9, 13);
  mark(t.firstLow, t.firstHigh, space, {2}, 0, 0);
  mark(t.firstLow, t.firstHigh, parenOrDot, {2}, 8, 9);
  mark(t.firstLow, t.firstHigh, parenOrDot, {2}, 14, 14);
  mark(t.firstLow, t.firstHigh, semicolon, {3}, 11, 11);
  mark(t.firstLow, t.firstHigh, square, {5}, 11, 11);
  mark(t.firstLow, t.firstHigh, square, {5}, 13, 13);
  mark(t.firstLow, t.firstHigh, curly, {7}, 11, 11);
  mark(t.firstLow, t.firstHigh, curly, {7}, 13, 13);
  mark(t.firstLow, t.firstHigh, newline, {0}, 10, 10);
  mark(t.firstLow, t.firstHigh, quoteBit, {2}, 2, 2);
  mark(t.firstLow, t.firstHigh, quoteBit, {2}, 7, 7);
  mark(t.secondLow, t.secondHigh, digitsAndSome, {3, 5, 7}, 0, 9);
  mark(t.secondLow, t.secondHigh, lettersAToJ, {4, 5, 6, 7}, 1, 10);
  mark(t.secondLow, t.secondHigh, lettersKToO, {4, 6}, 11, 15);
  mark(t.secondLow, t.secondHigh, underscore, {5}, 15, 15);
  mark(t.secondLow, t.secondHigh, slashBit, {2}, 15, 15);
  mark(t.secondLow, t.secondHigh, starBit, {2}, 10, 10);
  mark(t.secondLow, t.secondHigh, backslashBit, {5}, 12, 12);
  mark(t.secondLow, t.secondHigh, hashBit, {2}, 3, 3);
  return t;
}
}  // namespace

const NibbleTables nibbles = makeNibbles();

}  // namespace avx2
}  // namespace charscan
}  // namespace funcscan
#endif
