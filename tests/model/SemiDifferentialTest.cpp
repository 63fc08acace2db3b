// Holds SemiExp::collect, which takes the tokenizer's waiting tokens in bulk or whole runs found
// ahead, to a plain grouping of the literal model's tokens: the same semi-expressions, token for
// token, and the same count of newline tokens.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "LiteralTokenizer.h"
#include "semi/EndRule.h"
#include "semi/SemiExp.h"

namespace funcscan {
namespace {

using Semis = std::vector<std::vector<std::string>>;

bool plainTerminates(const std::vector<std::string>& tokens, const std::string& token,
                     bool commentsTerminate) {
  if (token.empty()) return false;
  if (token == "{" || token == "}" || token == ";") return true;
  if (token == "\n") {
    for (const std::string& t : tokens) {
      if (t == "#") return true;
    }
  }
  return commentsTerminate && token.size() >= 2 && token[0] == '/' &&
         (token[1] == '/' || token[1] == '*');
}

Semis plainSemis(const std::string& text, bool returnComments, bool commentsTerminate) {
  model::LiteralTokenizer tokenizer(model::stringSourceDelivery(text));
  tokenizer.setReturnComments(returnComments);
  Semis semis;
  for (;;) {
    std::vector<std::string> tokens;
    while (!tokenizer.atEnd()) {
      tokens.push_back(tokenizer.nextToken());
      if (plainTerminates(tokens, tokens.back(), commentsTerminate)) break;
    }
    if (tokens.empty()) return semis;
    semis.push_back(tokens);
  }
}

Semis collectedSemis(const std::string& text, bool returnComments, bool commentsTerminate,
                     std::size_t blockSize) {
  Tokenizer tokenizer(text, false, blockSize);
  tokenizer.setReturnComments(returnComments);
  SemiExp semi(&tokenizer);
  semi.setCommentsTerminate(commentsTerminate);
  Semis semis;
  while (semi.collect()) {
    // The size, the newline count and the last token are read first, as the rules read them:
    // they may be known before the tokens are cut.
    const std::int32_t size = semi.size();
    const std::int32_t newlineCount = semi.newlineCount();
    const std::string last(size > 0 ? semi[size - 1] : std::string_view());
    // A search cuts the tokens, which are then read as cut.
    const std::int32_t paren = semi.indexOf("(");
    std::vector<std::string> tokens;
    std::int32_t newlines = 0;
    for (std::int32_t i = 0; i < semi.size(); ++i) {
      tokens.emplace_back(semi[i]);
      newlines += tokens.back() == "\n";
    }
    EXPECT_EQ(semi.size(), size);
    EXPECT_EQ(newlineCount, newlines);
    EXPECT_EQ(tokens.empty() ? std::string() : tokens.back(), last);
    EXPECT_EQ(paren, std::find(tokens.begin(), tokens.end(), "(") - tokens.begin());
    semis.push_back(tokens);
  }
  return semis;
}

// A name longer than the tokenizer's 64-character window, as generated headers have.
constexpr const char* longName =
    "a_register_name_long_enough_to_fill_a_window_of_the_tokenizer_and_more";

std::string randomSource(std::mt19937& rng, std::size_t pieces) {
  static const char* const vocabulary[] = {"int",        " ",       "  ",
                                           "\t",         "\n",      "\n",
                                           "#",          "define",  "{",
                                           "}",          ";",       "(",
                                           ")",          "x",       "f",
                                           "++",         "##",      "/",
                                           "*",          "/* c */", "// l",
                                           "\"s\"",      "'c'",     "\\",
                                           "\"a\\\"b\"", "if",      ",",
                                           "->",         "0x1F",    ".",
                                           "[",          "]",       "#include <a.h>\n",
                                           "/*",         "*/",      "'",
                                           "\"",         "\r",      "\xff",
                                           "else",       longName};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof vocabulary / sizeof *vocabulary - 1);
  std::string text;
  for (std::size_t i = 0; i < pieces; ++i) text += vocabulary[pick(rng)];
  return text;
}

TEST(SemiDifferential, BulkCollectMatchesPlainGrouping) {
  std::mt19937 rng(20261222);
  for (int round = 0; round < 300; ++round) {
    const std::string text = randomSource(rng, 50 + round * 20);
    for (bool returnComments : {true, false}) {
      for (bool commentsTerminate : {true, false}) {
        const Semis expected = plainSemis(text, returnComments, commentsTerminate);
        for (std::size_t blockSize : {std::size_t{100}, Tokenizer::defaultBlockSize}) {
          ASSERT_EQ(collectedSemis(text, returnComments, commentsTerminate, blockSize), expected)
              << "round " << round << ", comments returned " << returnComments
              << ", comments terminate " << commentsTerminate << ", block size " << blockSize;
        }
      }
    }
  }
}

TEST(SemiDifferential, WaitingMarksAreTheMarksOfTheirTexts) {
  std::mt19937 rng(3);
  for (int round = 0; round < 100; ++round) {
    const std::string text = randomSource(rng, 400);
    Tokenizer tokenizer(text, false);
    tokenizer.setReturnComments(round % 2 == 0);
    tokenizer.setTokenMarks(&endrule::marks);
    std::size_t checked = 0;
    while (!tokenizer.atEnd()) {
      const Tokenizer::Waiting waiting = tokenizer.waiting();
      for (std::size_t i = 0; i < waiting.count; ++i) {
        const std::string_view token(waiting.base + waiting.offset[i], waiting.length[i]);
        ASSERT_EQ(waiting.mark[i], endrule::markOf(token)) << "round " << round;
      }
      checked += waiting.count;
      if (waiting.count > 0) {
        tokenizer.takeWaiting(waiting.count);
      } else {
        tokenizer.nextTokenView();
      }
    }
    EXPECT_GT(checked, 0u) << "round " << round;
  }
}

TEST(SemiDifferential, SwitchingCommentsBetweenTokensMatchesTheModel) {
  // Tokens are cut ahead in batches; a switch between two tokens must still apply to every
  // comment after it.
  std::mt19937 rng(5);
  for (int round = 0; round < 200; ++round) {
    const std::string text = randomSource(rng, 200);
    std::uniform_int_distribution<int> when(0, 40);
    const int switchAt = when(rng);
    model::LiteralTokenizer plain(model::stringSourceDelivery(text));
    Tokenizer fast(text, false);
    plain.setReturnComments(true);
    fast.setReturnComments(true);
    for (int i = 0; !plain.atEnd(); ++i) {
      if (i == switchAt) {
        plain.setReturnComments(false);
        fast.setReturnComments(false);
      }
      ASSERT_FALSE(fast.atEnd()) << "round " << round << ", token " << i;
      ASSERT_EQ(fast.nextToken(), plain.nextToken()) << "round " << round << ", token " << i;
    }
    EXPECT_TRUE(fast.atEnd());
  }
}

}  // namespace
}  // namespace funcscan
