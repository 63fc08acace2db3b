// The vector classifiers and bulk skips against the plain class table, on random bytes.
#include "tokenizer/CharScan.h"

#include <gtest/gtest.h>

#include <random>

namespace funcscan {
namespace charscan {
namespace {

void expectSame(const WindowMasks& a, const WindowMasks& b) {
  EXPECT_EQ(a.word, b.word);
  EXPECT_EQ(a.white, b.white);
  EXPECT_EQ(a.oneChar, b.oneChar);
  EXPECT_EQ(a.slash, b.slash);
  EXPECT_EQ(a.star, b.star);
  EXPECT_EQ(a.backslash, b.backslash);
  EXPECT_EQ(a.quote, b.quote);
  EXPECT_EQ(a.doubleQuote, b.doubleQuote);
  EXPECT_EQ(a.hash, b.hash);
  EXPECT_EQ(a.term, b.term);
}

TEST(CharScan, ClassifiersAgreeWithTheClassTable) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> byte(0, 255);
  char window[64 + 16];
  for (int round = 0; round < 2000; ++round) {
    for (char& c : window) c = static_cast<char>(byte(rng));
    // Every byte value appears in some window at every place.
    if (round < 256) window[round % 64] = static_cast<char>(round);
    const WindowMasks plain = classifyWindowPlain(window);
    expectSame(classifyWindow(window), plain);
    expectSame(bestClassifier()(window), plain);
  }
}

TEST(CharScan, BulkSkipsStopWhereThePlainRulesDo) {
  std::mt19937 rng(11);
  const char alphabet[] = "aZ09_ \t\v\f\r\n+#\x80\xff";
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
  for (int round = 0; round < 2000; ++round) {
    char text[80];
    for (char& c : text) c = alphabet[pick(rng)];
    text[63] = '\n';  // the sentinel that ends every skip
    const char* word = text;
    while (charclass::of(*word) & charclass::word) ++word;
    EXPECT_EQ(skipWordChars(text), word);
    const char* blank = text;
    while ((charclass::of(*blank) & charclass::white) && *blank != '\n') ++blank;
    EXPECT_EQ(skipBlanks(text), blank);
  }
}

}  // namespace
}  // namespace charscan
}  // namespace funcscan
