// The body walk's window classes (list/BodyWindows.h), baseline and AVX2, and where they find that
// a class key may start, against their plain rules: on random bytes, on windows of the bytes a
// body is mostly made of, where the first step alone decides, and on such windows with one rare
// byte planted at every place.
#include "list/BodyWindows.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace funcscan {
namespace list {
namespace bodywalk {
namespace {

/// The classes that the first step gives in every window.
void expectFirstStep(const BodyMasks& a, const BodyMasks& plain) {
  EXPECT_EQ(a.m.word, plain.m.word);
  EXPECT_EQ(a.m.white, plain.m.white);
  EXPECT_EQ(a.m.term, plain.m.term);
  EXPECT_EQ(a.newline, plain.newline);
  EXPECT_EQ(a.curly, plain.curly);
  EXPECT_EQ(a.rare, plain.rare);
}

void expectAll(const BodyMasks& a, const BodyMasks& plain) {
  expectFirstStep(a, plain);
  EXPECT_EQ(a.m.oneChar, plain.m.oneChar);
  EXPECT_EQ(a.m.slash, plain.m.slash);
  EXPECT_EQ(a.m.star, plain.m.star);
  EXPECT_EQ(a.m.backslash, plain.m.backslash);
  EXPECT_EQ(a.m.quote, plain.m.quote);
  EXPECT_EQ(a.m.doubleQuote, plain.m.doubleQuote);
  EXPECT_EQ(a.m.hash, plain.m.hash);
}

/// A classifier's first step gives every class where the window holds a rare byte; full()
/// gives every class always.
template <typename Classify>
void expectStepsAsPlain(Classify classify, const char* window, const BodyMasks& plain) {
  const BodyMasks first = classify.first(window);
  if (plain.rare) {
    expectAll(first, plain);
  } else {
    expectFirstStep(first, plain);
  }
  expectAll(classify.full(window), plain);
  EXPECT_EQ(classify.keyStarts(window), keyStartsPlain(window));
}

void expectAsPlain(const char* window) {
  const BodyMasks plain = classifyBodyPlain(window);
  expectStepsAsPlain(BaselineBodyWindows{}, window, plain);
#if FUNCSCAN_HAVE_AVX2
  if (charscan::hasAvx2()) expectStepsAsPlain(Avx2BodyWindows{}, window, plain);
#endif
}

TEST(BodyWindows, ClassifiersAgreeWithThePlainRule) {
  std::mt19937 random(29);
  std::uniform_int_distribution<int> byte(0, 255);
  // Every byte but the rare ones, with the characters of code more often.
  std::string common = " \t\n\r\v\f{};()[].,=+-*<>&|!~%^?:_azAZ09csultn";
  for (int c = 0; c < 256; ++c) {
    if (std::string("'\"/\\#").find(static_cast<char>(c)) == std::string::npos && c != 0) {
      common += static_cast<char>(c);
    }
  }
  std::uniform_int_distribution<std::size_t> pick(0, common.size() - 1);
  const std::string rare = "'\"/\\#";
  char window[64 + 16] = {};
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    if (round % 3 == 0) {
      for (char& c : window) c = static_cast<char>(byte(random));
      if (round < 768) window[round % 64] = static_cast<char>(round / 3);
    } else {
      for (char& c : window) c = common[pick(random)];
      if (round % 3 == 2) window[round % 64] = rare[static_cast<std::size_t>(round) % rare.size()];
    }
    expectAsPlain(window);
  }
}

}  // namespace
}  // namespace bodywalk
}  // namespace list
}  // namespace funcscan
