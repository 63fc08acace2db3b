// Holds SemiExp::collect, which takes the tokenizer's waiting tokens in bulk or whole runs found
// ahead, to a plain grouping of the literal model's tokens: the same semi-expressions, token for
// token, and the same count of newline tokens. A failing input is shrunk before it is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "LiteralTokenizer.h"
#include "semi/EndRule.h"
#include "semi/SemiExp.h"
#include "tests/support/PlainGrouping.h"
#include "tests/support/Shrink.h"
#include "tests/support/Traces.h"
#include "tokenizer/TokenizerAccess.h"

namespace funcscan {
namespace {

using testing_support::describe;
using testing_support::escaped;
using testing_support::Groups;
using testing_support::plainGroups;

// The semi-expressions that SemiExp::collect gives. What a rule reads of each before its tokens
// are cut (the size, the newline count, the last token) must agree with the tokens once cut; a
// disagreement is added to that semi-expression as a marker token, so that it differs from the
// plain grouping and is shrunk and shown with it.
Groups collectedGroups(const std::string& text, bool returnComments, bool commentsTerminate,
                       std::size_t blockSize, model::Dialect dialect = model::Dialect{}) {
  TokenizerOptions options;
  options.cxxLiterals = dialect.cxxLiterals;
  options.lineContinuations = dialect.lineContinuations;
  options.cEscapes = dialect.cEscapes;
  Tokenizer tokenizer(text, false, options, blockSize);
  tokenizer.setReturnComments(returnComments);
  SemiExp semi(&tokenizer);
  semi.setCommentsTerminate(commentsTerminate);
  Groups groups;
  while (semi.collect()) {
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
    const std::string cutLast = tokens.empty() ? std::string() : tokens.back();
    const auto cutParen = std::find(tokens.begin(), tokens.end(), "(") - tokens.begin();
    if (semi.size() != size || newlineCount != newlines || cutLast != last || paren != cutParen) {
      tokens.push_back("<before the cut: size " + std::to_string(size) + ", newlines " +
                       std::to_string(newlineCount) + ", last \"" + escaped(last) +
                       "\", \"(\" at " + std::to_string(paren) + ">");
    }
    groups.push_back(std::move(tokens));
  }
  return groups;
}

struct Setting {
  bool returnComments;
  bool commentsTerminate;
  std::size_t blockSize;
  model::Dialect dialect = model::Dialect{};
};

std::string describe(const Setting& setting) {
  return "comments returned " + std::to_string(setting.returnComments) + ", comments terminate " +
         std::to_string(setting.commentsTerminate) + ", block size " +
         std::to_string(setting.blockSize) + ", C++ literals " +
         std::to_string(setting.dialect.cxxLiterals) + ", line continuations " +
         std::to_string(setting.dialect.lineContinuations) + ", C escapes " +
         std::to_string(setting.dialect.cEscapes);
}

Groups expectedGroups(const std::string& text, const Setting& setting) {
  return plainGroups(text, setting.returnComments, setting.commentsTerminate, setting.dialect);
}

Groups gotGroups(const std::string& text, const Setting& setting) {
  return collectedGroups(text, setting.returnComments, setting.commentsTerminate, setting.blockSize,
                         setting.dialect);
}

bool agrees(const std::string& text, const Setting& setting) {
  return gotGroups(text, setting) == expectedGroups(text, setting);
}

// Success, or the failing text shrunk and the first semi-expression where the two groupings part
// for it.
testing::AssertionResult matchesPlainGrouping(const std::string& text, const Setting& setting) {
  if (agrees(text, setting)) return testing::AssertionSuccess();
  const std::string small = testing_support::shrink(
      text, [&](const std::string& smaller) { return !agrees(smaller, setting); });
  const Groups expected = expectedGroups(small, setting);
  const Groups got = gotGroups(small, setting);
  std::size_t at = 0;
  while (at < expected.size() && at < got.size() && expected[at] == got[at]) ++at;
  auto show = [at](const Groups& groups) {
    return at < groups.size() ? describe(groups[at]) : std::string(" (none)");
  };
  return testing::AssertionFailure()
         << "collect disagrees with the plain grouping\n  " << describe(setting) << "\n  input ("
         << text.size() << " bytes), shrunk to: \"" << escaped(small) << "\"\n  semi-expression "
         << at << " of it, plain:" << show(expected) << "\n  collected:" << show(got);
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
        for (std::size_t blockSize : {std::size_t{100}, Tokenizer::defaultBlockSize}) {
          const Setting setting{returnComments, commentsTerminate, blockSize};
          ASSERT_TRUE(matchesPlainGrouping(text, setting)) << "round " << round;
        }
      }
    }
  }
}

// The runs found ahead by the window rules honour the tokenizer's options: a raw string or a
// prefixed literal is one token of its run, a digit separator opens no literal, and a line
// continuation is no newline, so that a preprocessor line runs on past it.
TEST(SemiDifferential, BulkCollectMatchesPlainGroupingWithOptions) {
  static const char* const dialectPieces[] = {
      "R\"(a;{\n})\"",
      "u8\"s;\"",
      "L'{'",
      "1'0",
      "0x1'f",
      "\\\n",
      "\\\r\n",
      "// c\\\r\nx\n",
      "#define M(a) \\\n  { a; }\n",
      "R\"d(\")d\"",
      "x'c'",
      "u8 \"s\"",
      "R\"",
      "\\",
      "\"\\\\\";{",
      "'\\\\\\''",
      "'x\n;",
      "/*\\*/",
  };
  std::mt19937 rng(20261224);
  std::uniform_int_distribution<std::size_t> pick(0,
                                                  sizeof dialectPieces / sizeof *dialectPieces - 1);
  const model::Dialect dialects[] = {
      {true, false, false}, {false, true, false}, {false, false, true}, {true, true, true}};
  for (int round = 0; round < 300; ++round) {
    std::string text = randomSource(rng, 30 + round * 10);
    for (int i = 0; i < 10 + round; ++i) {
      text.insert(rng() % (text.size() + 1), dialectPieces[pick(rng)]);
    }
    for (const model::Dialect& dialect : dialects) {
      for (bool returnComments : {true, false}) {
        for (bool commentsTerminate : {true, false}) {
          for (std::size_t blockSize : {std::size_t{100}, Tokenizer::defaultBlockSize}) {
            const Setting setting{returnComments, commentsTerminate, blockSize, dialect};
            ASSERT_TRUE(matchesPlainGrouping(text, setting)) << "round " << round;
          }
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
    detail::TokenizerAccess::setTokenMarks(tokenizer, &endrule::marks);
    std::size_t checked = 0;
    while (!tokenizer.atEnd()) {
      const detail::Waiting waiting = detail::TokenizerAccess::waiting(tokenizer);
      for (std::size_t i = 0; i < waiting.count; ++i) {
        const std::string_view token(waiting.base + waiting.offset[i], waiting.length[i]);
        ASSERT_EQ(waiting.mark[i], endrule::markOf(token)) << "round " << round;
      }
      checked += waiting.count;
      if (waiting.count > 0) {
        detail::TokenizerAccess::takeWaiting(tokenizer, waiting.count);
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
