// Checks the literal tokenizer model on its own against hand-worked token sequences, so that the
// differential test compares the production tokenizer with a model known to be right.
#include "LiteralTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace funcscan::model {
namespace {

using namespace std::string_literals;

using Tokens = std::vector<std::string>;

// Drives the model the way the semi-expression collector does: ask atEnd before every token.
Tokens tokenize(const std::string& delivered, bool returnComments) {
  // Leaving out the dialect keeps both of its options off, so a prefix stays apart from its
  // literal: L"x" gives L and then "x".
  LiteralTokenizer t(delivered);
  t.setReturnComments(returnComments);
  // The lookahead starts as NUL, not as the end mark, so the loop body runs at least once and even
  // an empty input gives one token, the empty text.
  Tokens tokens;
  while (!t.atEnd()) tokens.push_back(t.nextToken());
  return tokens;
}

// One row of the table. The name becomes part of the test's name, so it must be unique and hold
// only letters, digits or underscores.
struct TokenCase {
  const char* name;
  // A std::string rather than a char pointer, so that a row written with the s suffix can carry
  // NUL bytes.
  std::string input;
  bool returnComments;
  Tokens expected;
};

// Failure messages then show the case by its name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const TokenCase& c) {
  return os << c.name;
}

class LiteralTokenizerTokens : public testing::TestWithParam<TokenCase> {};

TEST_P(LiteralTokenizerTokens, GivesExpectedTokens) {
  const TokenCase& c = GetParam();
  EXPECT_EQ(tokenize(c.input, c.returnComments), c.expected);

  // Once at the end, every further call gives the empty text and the end stays.
  LiteralTokenizer t(c.input);
  t.setReturnComments(c.returnComments);
  while (!t.atEnd()) t.nextToken();
  // With the lookahead at the end mark, nextToken returns before it advances, so the window does
  // not move and the call can be repeated.
  EXPECT_EQ(t.nextToken(), "");
  EXPECT_TRUE(t.atEnd());
}

// A leading newline is lost because it enters the window as current, where white space is not
// appended; only a newline seen as lookahead becomes a token. A dropped line comment loses its
// newline the same way. LookBackCoversTwoOnly has a quote, three backslashes and two quotes: the
// third backslash follows another, so it does not count as an escape, and the next quote closes
// the literal. The last quote then opens an unclosed one.
const TokenCase tokenCases[] = {
    {"FunctionHead", "int main(int argc)", true, {"int", "main", "(", "int", "argc", ")"}},
    {"ArrowAndScope", "x->y::z", true, {"x", "->", "y", "::", "z"}},
    {"AssignNegative", "a=-1;", true, {"a", "=-", "1", ";"}},
    {"DecimalSplitsAtDot", "3.14", true, {"3", ".", "14"}},
    {"HexNumberIsOneWord", "0x1F", true, {"0x1F"}},
    {"Comma", "a,b", true, {"a", ",", "b"}},
    {"CommaBeforeParen", "a,(b)", true, {"a", ",", "(", "b", ")"}},
    {"IncrementThenNewline", "x++\n", true, {"x", "++", "\n"}},
    {"PunctuationRunAtEndIsDiscarded", "x++", true, {"x", ""}},
    {"WordAtEndIsComplete", "return x", true, {"return", "x"}},
    {"Divide", "a/b", true, {"a", "/", "b"}},
    {"DivideAssign", "a/=b", true, {"a", "/=", "b"}},
    {"BlockCommentBetweenWords", "x/*c*/y", true, {"x", "/*c*/", "y"}},
    {"BlockCommentDropped", "x/*c*/y", false, {"x", "y"}},
    {"PutBackBeforeComment", "=/*c*/", true, {"=", "/*c*/"}},
    {"LineCommentAtEnd", "// c", true, {"// c"}},
    {"LineCommentThenNewline", "// c\nx", true, {"// c", "\n", "x"}},
    {"LineCommentDroppedWithNewline", "// c\nx", false, {"x"}},
    {"NewlineAfterDroppedBlockComment", "x/*c*/\ny", false, {"x", "y"}},
    {"NewlineAfterReturnedBlockComment", "x/*c*/\ny", true, {"x", "/*c*/", "\n", "y"}},
    {"BlockCommentOverTwoLines", "/* a\nb */\n", true, {"/* a\nb */", "\n"}},
    {"SlashStarSlashIsComment", "/*/ x */\n", true, {"/*/", "x", "*/", "\n"}},
    {"SlashStarSlashRunAtEnd", "/*/ x */", true, {"/*/", "x", ""}},
    {"EscapedCommentCloser", "/* a \\*/ b */", true, {"/* a \\*/ b */"}},
    {"UnclosedBlockComment", "/* abc\n d", true, {"/* abc\n d"}},
    {"LineCommentContinuedByBackslash", "// a\\\nb\nc", true, {"// a\\\nb", "\n", "c"}},
    {"BackslashBeforeBlockOpener", "a \\/*b", true, {"a", "\\/*", "b"}},
    {"BackslashBeforeLineOpener", "a \\//b", true, {"a", "\\//", "b"}},
    {"EscapedQuoteInString", "\"a\\\"b\"", true, {"\"a\\\"b\""}},
    {"EscapedQuoteCharLiteral", "'\\''", true, {"'\\''"}},
    {"EscapedBackslashCharLiteral", "'\\\\'", true, {"'\\\\'"}},
    {"LookBackCoversTwoOnly", "\"\\\\\\\"\"", true, {"\"\\\\\\\"", "\""}},
    {"PrefixBeforeLiteral", "L\"x\"", true, {"L", "\"x\""}},
    {"PutBackBeforeLiteral", "=\"x\"", true, {"=", "\"x\""}},
    {"LiteralSpansLines", "'a\nb' c", true, {"'a\nb'", "c"}},
    {"UnclosedLiteral", "\"abc\n", true, {"\"abc\n"}},
    {"Include", "#include <stdio.h>\n", true, {"#", "include", "<", "stdio", ".", "h", ">", "\n"}},
    {"BackslashEndingLine", "a \\\nb", true, {"a", "\\", "\n", "b"}},
    {"QuoteAfterBackslashJoinsRun", "a\\'b'", true, {"a", "\\'", "b", "'"}},
    {"LeadingBlankLinesGiveNoNewline", "\n\nint\n\nx", true, {"int", "\n", "\n", "x"}},
    {"EmptyInput", "", true, {""}},
    {"TrailingSpaces", "x   ", true, {"x", ""}},
    {"CarriageReturnSeparates", "a\rb", true, {"a", "b"}},
    {"HighByteBetweenLetters",
     "a\xFF"
     "b",
     true,
     {"a", "\xFF", "b"}},
    {"Byte80BetweenLetters",
     "a\x80"
     "b",
     true,
     {"a", "\x80", "b"}},
    {"NulIsAnOtherCharacter", "a\0b"s, true, {"a", "\0"s, "b"}},
    {"BracketsAndBraces", "a[i]{};", true, {"a", "[", "i", "]", "{", "}", ";"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, LiteralTokenizerTokens, testing::ValuesIn(tokenCases),
                         [](const testing::TestParamInfo<TokenCase>& info) {
                           return std::string(info.param.name);
                         });

// The same raw bytes go through both delivery functions, which differ in CR LF, 0x1A and NUL.
struct DeliveryCase {
  const char* name;
  std::string raw;
  std::string fileDelivery;
  std::string stringDelivery;
};

std::ostream& operator<<(std::ostream& os, const DeliveryCase& c) {
  return os << c.name;
}

class Delivery : public testing::TestWithParam<DeliveryCase> {};

TEST_P(Delivery, DeliversExpectedBytes) {
  const DeliveryCase& c = GetParam();
  EXPECT_EQ(textModeDelivery(c.raw), c.fileDelivery);
  EXPECT_EQ(stringSourceDelivery(c.raw), c.stringDelivery);
}

// In CrCrLf the first CR is followed by a CR and stays, while the second joins the LF, giving CR
// LF; the result is not scanned again. The literals around 0x1A are split because c and d would
// otherwise be read as more hex digits of the escape.
const DeliveryCase deliveryCases[] = {
    {"Plain", "ab\n", "ab\n", "ab\n"},
    {"CrLfBecomesLf", "a\r\nb\r\n", "a\nb\n", "a\r\nb\r\n"},
    {"LoneCrStays", "a\rb\r", "a\rb\r", "a\rb\r"},
    {"CrCrLf", "\r\r\n", "\r\n", "\r\r\n"},
    {"LfCr", "\n\r", "\n\r", "\n\r"},
    {"SubEndsFile",
     "ab\x1A"
     "cd",
     "ab",
     "ab\x1A"
     "cd"},
    {"CrBeforeSub", "a\r\x1A\n", "a\r", "a\r\x1A\n"},
    {"NulEndsString", "ab\0cd\x1A"s, "ab\0cd"s, "ab"},
    {"HighBytesKept", "\xFF\x80", "\xFF\x80", "\xFF\x80"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Delivery, testing::ValuesIn(deliveryCases),
                         [](const testing::TestParamInfo<DeliveryCase>& info) {
                           return std::string(info.param.name);
                         });

// Nothing is read at construction, so the end of an empty text shows only after the first advance.
TEST(LiteralTokenizerWindow, StartsNulAndNotAtEndEvenWhenEmpty) {
  LiteralTokenizer t("");
  EXPECT_FALSE(t.atEnd());
  EXPECT_EQ(t.current, 0);
  EXPECT_EQ(t.lookahead, 0);
  t.advance();
  EXPECT_EQ(t.current, LiteralTokenizer::endOfInput);
  EXPECT_TRUE(t.atEnd());
}

TEST(LiteralTokenizerWindow, PutBackThenAdvanceRestoresWindow) {
  LiteralTokenizer t("ABCDE");
  for (int i = 0; i < 3; ++i) t.advance();  // window A B C D
  // This moves B into current and A into oneBack, and makes C the lookahead again.
  t.putBack(t.current);
  // The put-back buffer is served before the source, whose position still stands at D.
  EXPECT_EQ(t.peekChar(), 'C');
  t.advance();
  EXPECT_EQ(t.twoBack, 'A');
  EXPECT_EQ(t.oneBack, 'B');
  EXPECT_EQ(t.current, 'C');
  EXPECT_EQ(t.lookahead, 'D');
  // D now comes from the source, which shows that putting C back neither skipped nor repeated a
  // character.
  t.advance();
  EXPECT_EQ(t.current, 'D');
}

}  // namespace
}  // namespace funcscan::model
