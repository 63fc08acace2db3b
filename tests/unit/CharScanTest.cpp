// The vector classifiers and bulk skips against the plain class table, on random bytes.
#include "tokenizer/CharScan.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>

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
    SCOPED_TRACE(testing::Message() << "round " << round);
    for (char& c : window) c = static_cast<char>(byte(rng));
    // Every byte value appears in some window at every place.
    if (round < 256) window[round % 64] = static_cast<char>(round);
    const WindowMasks plain = classifyWindowPlain(window);
    expectSame(classifyWindow(window), plain);
    expectSame(bestClassifier()(window), plain);
  }
}

// The characters of both classes, twice each so that runs form, and every byte next to an end of
// one of their ranges: the other control bytes, '/' ':' '@' '[' '`' '{', and bytes that the case
// folding of letters could take for one.
std::string skipAlphabet() {
  std::string alphabet = "aAzZ09_ \t\v\f\raAzZ09_ \t\v\f\r\n/:@[`{!+#\x7f\x80\xc1\xda\xe1\xff";
  for (int c = 0; c < 0x20; ++c) alphabet += static_cast<char>(c);
  return alphabet;
}

TEST(CharScan, BulkSkipsStopWhereThePlainRulesDo) {
  std::mt19937 rng(11);
  const std::string alphabet = skipAlphabet();
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (int round = 0; round < 4000; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    char text[80];
    for (char& c : text) c = alphabet[pick(rng)];
    text[63] = '\n';  // the sentinel that ends every skip
    // Where each skip stops, as an offset into the text.
    std::ptrdiff_t word = 0;
    while (charclass::of(text[word]) & charclass::word) ++word;
    EXPECT_EQ(skipWordChars(text) - text, word);
    std::ptrdiff_t blank = 0;
    while ((charclass::of(text[blank]) & charclass::white) && text[blank] != '\n') ++blank;
    EXPECT_EQ(skipBlanks(text) - text, blank);
  }
}

// Stretches of every length up to a few blocks, at every alignment, with line ends sparse and
// dense, and a line end right past the end of the stretch, which no count may take.
TEST(CharScan, BlockCountsOfLineEndsAgreeWithThePlainCount) {
  std::mt19937 rng(17);
  std::string text(400, 'x');
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    const unsigned density = 1 + static_cast<unsigned>(rng() % 40);
    for (char& c : text) c = rng() % density == 0 ? '\n' : static_cast<char>(' ' + rng() % 90);
    const std::size_t from = rng() % 64;
    const std::size_t length = rng() % 200;
    const char* const begin = text.data() + from;
    const char* const end = begin + length;
    text[from + length] = '\n';
    const NewlineCount plain = countNewlinesPlain(begin, end);
    for (const NewlineCount counted :
         {countNewlinesBlocks(begin, end), countNewlines(begin, end)}) {
      EXPECT_EQ(counted.count, plain.count);
      EXPECT_EQ(counted.last, plain.last);
    }
  }
}

}  // namespace
}  // namespace charscan
}  // namespace funcscan
