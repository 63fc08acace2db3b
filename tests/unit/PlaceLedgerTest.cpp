// The tokenizer's ledger of places: marks made across refills at every block size keep the
// positions written out here, asked in any order and after a later count of lines, while the
// marks forgotten go and open() starts afresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tokenizer/PlaceLedger.h"
#include "tokenizer/Tokenizer.h"
#include "tokenizer/TokenizerAccess.h"

namespace funcscan {
namespace {

struct Expect {
  const char* token;
  SourcePosition at;
};

// Line ends in comments and literals count; the block sizes put every token across a refill.
const std::string text = "int f(\r\n/* a\nb */ \"s\n\"x)\r{\n  y;\n}";
const std::vector<Expect> tokens = {
    {"int", {1, 1}}, {"f", {1, 5}}, {"(", {1, 6}}, {"\"s\n\"", {3, 6}}, {"x", {4, 2}},
    {")", {4, 3}},   {"{", {4, 5}}, {"y", {5, 3}}, {";", {5, 4}},       {"}", {6, 1}},
};

/// Marks every token but newlines and comments, asking the count of lines for every `every`th
/// token as it comes (0: none); gives the offsets of the marks.
std::vector<std::uint64_t> markAll(Tokenizer& t, detail::PlaceLedger& places, std::size_t every) {
  std::vector<std::uint64_t> marks;
  for (;;) {
    const std::string token = t.nextToken();
    if (token.empty()) return marks;
    if (token == "\n") continue;
    marks.push_back(places.mark(t));
    if (every != 0 && marks.size() % every == 0) t.tokenPosition();
  }
}

TEST(PlaceLedger, MarksAcrossRefillsAskedInAnyOrder) {
  for (std::size_t blockSize : {1, 2, 3, 5, 8, 13, 64, 4096}) {
    for (std::size_t every : {0, 1, 2, 3}) {
      Tokenizer t(text, false, TokenizerOptions{true, false, false, false}, blockSize);
      detail::PlaceLedger& places = detail::TokenizerAccess::places(t);
      const std::vector<std::uint64_t> marks = markAll(t, places, every);
      ASSERT_EQ(marks.size(), tokens.size());
      const std::string where =
          "block size " + std::to_string(blockSize) + ", every " + std::to_string(every);
      // From the last back, then from the first on, then every third again.
      for (std::size_t i = marks.size(); i-- > 0;) {
        EXPECT_EQ(places.at(t, marks[i]), tokens[i].at) << tokens[i].token << ", " << where;
      }
      for (std::size_t i = 0; i < marks.size(); ++i) {
        EXPECT_EQ(places.at(t, marks[i]), tokens[i].at) << tokens[i].token << ", " << where;
      }
      for (std::size_t i = 0; i < marks.size(); i += 3) {
        EXPECT_EQ(places.at(t, marks[i]), tokens[i].at) << tokens[i].token << ", " << where;
      }
    }
  }
}

TEST(PlaceLedger, ForgottenMarksGoAndLaterOnesHold) {
  for (std::size_t blockSize : {1, 3, 7, 4096}) {
    Tokenizer t(text, false, TokenizerOptions{true, false, false, false}, blockSize);
    detail::PlaceLedger& places = detail::TokenizerAccess::places(t);
    std::vector<std::uint64_t> kept;
    // Marks each token; at ")" forgets all but the first two, at "}" all of them before it.
    for (;;) {
      const std::string token = t.nextToken();
      if (token.empty()) break;
      if (token == "\n") continue;
      const std::uint64_t at = places.mark(t);
      if (token == ")") {
        places.forgetAfter(kept[1]);
        kept.resize(2);
        EXPECT_EQ(places.size(), 2u);
      } else if (token == "}") {
        places.forgetAll();
        EXPECT_EQ(places.size(), 0u);
        kept.clear();
        places.mark(t);
        kept.push_back(at);
      } else {
        kept.push_back(at);
      }
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(places.at(t, kept[0]), (SourcePosition{6, 1})) << "block size " << blockSize;
  }
}

TEST(PlaceLedger, KeepOnlyKeepsTheMarksHeldWithTheirPositions) {
  for (std::size_t blockSize : {1, 2, 5, 4096}) {
    for (std::size_t every : {0, 2}) {
      Tokenizer t(text, false, TokenizerOptions{true, false, false, false}, blockSize);
      detail::PlaceLedger& places = detail::TokenizerAccess::places(t);
      const std::vector<std::uint64_t> marks = markAll(t, places, every);
      // Held: "f", the literal, "{" and "}"; asked for one of them first, so that some of
      // those kept are settled and some are not.
      places.at(t, marks[3]);
      const std::vector<std::size_t> held = {1, 3, 6, 9};
      std::vector<std::uint64_t> offsets;
      for (std::size_t i : held) offsets.push_back(marks[i]);
      places.keepOnly(offsets);
      EXPECT_EQ(places.size(), held.size());
      for (std::size_t k = held.size(); k-- > 0;) {
        EXPECT_EQ(places.at(t, marks[held[k]]), tokens[held[k]].at)
            << tokens[held[k]].token << ", block size " << blockSize << ", every " << every;
      }
    }
  }
}

TEST(PlaceLedger, OpenStartsAfresh) {
  Tokenizer t(text, false, TokenizerOptions{true, false, false, false}, 2);
  detail::PlaceLedger& places = detail::TokenizerAccess::places(t);
  markAll(t, places, 0);
  t.open("a\n b", false);
  EXPECT_EQ(places.size(), 0u);
  t.nextToken();
  t.nextToken();
  EXPECT_EQ(t.nextToken(), "b");
  EXPECT_EQ(places.at(t, places.mark(t)), (SourcePosition{2, 2}));
}

}  // namespace
}  // namespace funcscan
