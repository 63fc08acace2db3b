// The token rules that TokenizerOptions add, case by case: C++'s literal forms (raw strings,
// encoding prefixes, digit separators), line continuations and C's escapes; each case as it stands
// and followed by enough text that the window rules meet it, at tiny block sizes too, as a text and
// as a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/ScratchFile.h"
#include "tokenizer/Tokenizer.h"

namespace funcscan {
namespace {

using Tokens = std::vector<std::string>;

// Filled by position in the table below, so the order of the fields matters. The last two have
// defaults, and a case that sets cEscapes must therefore spell out followable before it.
struct Case {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores, as GoogleTest requires.
  const char* name;
  std::string input;
  // The tokens of input alone; the test itself adds those of the text it appends. The last may be
  // empty: in BothOptions a continuation still follows 1'0, so the tokenizer is not yet at its end
  // and gives "" once that is skipped.
  Tokens expected;
  // With it, 1'000'000 is one token, but in 1' '; the quote has no word character after it and
  // opens the literal ' '. A raw delimiter of seventeen characters is refused, and the token then
  // ends at the next double quote like an ordinary literal.
  bool cxxLiterals;
  // Only a backslash directly before LF or CR LF counts. Of two backslashes before a line end, the
  // first stays a token and the second joins the lines, giving x, \, y with no newline token.
  bool lineContinuations;
  bool followable = true;  // false where the case runs on to the end of input
  // Backslashes pair up from the left: with three before a quote, two make a pair and the third
  // escapes the quote, so the literal goes on. A literal left open stops before an unescaped line
  // end, as 't build does.
  bool cEscapes = false;
};

// GoogleTest prints a failing parameter through this; without it the message would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Case& c) {
  return os << c.name;
}

// With isFile set, text is the path of the file to read and not the source itself.
Tokens scan(const std::string& text, bool isFile, const TokenizerOptions& options,
            std::size_t blockSize) {
  Tokenizer tokenizer(text, isFile, options, blockSize);
  // Comments must come back as tokens for cases such as ContinuedLineComment to show where a
  // comment ends.
  tokenizer.setReturnComments(true);
  Tokens tokens;
  while (!tokenizer.atEnd()) tokens.push_back(tokenizer.nextToken());
  return tokens;
}

const std::vector<Case> cases = {
    // Raw string literals.
    {"RawString", "R\"(say \"hi\")\" x", {"R\"(say \"hi\")\"", "x"}, true, false},
    {"RawStringHoldsBackslashesAndLines",
     "R\"(a\\\n\\\")\";",
     {"R\"(a\\\n\\\")\"", ";"},
     true,
     false},
    {"RawStringDelimiter", "R\"x*(a)\" )x\")x*\"y", {"R\"x*(a)\" )x\")x*\"", "y"}, true, false},
    {"RawStringPrefixes",
     "u8R\"(a)\" uR\"(b)\" UR\"(c)\" LR\"(d)\"",
     {"u8R\"(a)\"", "uR\"(b)\"", "UR\"(c)\"", "LR\"(d)\""},
     true,
     false},
    {"RawStringHoldsCommentOpeners", "R\"(/* // ')\" z", {"R\"(/* // ')\"", "z"}, true, false},
    {"RawStringUnterminated", "R\"(abc\n;", {"R\"(abc\n;"}, true, false, false},
    {"RawStringDelimiterUnterminated", "R\"ab", {"R\"ab"}, true, false, false},
    {"BrokenDelimiterIsAnOrdinaryLiteral", "R\"a b\" c", {"R\"a b\"", "c"}, true, false},
    {"DelimiterOfSeventeenIsBroken",
     "R\"abcdefghijklmnopq(\" x",
     {"R\"abcdefghijklmnopq(\"", "x"},
     true,
     false},
    {"EmptyPrefixedLiteral", "R\"\" x", {"R\"\"", "x"}, true, false},
    {"RawPrefixInsideAWordIsNone", "xR\"(a)\" b", {"xR", "\"(a)\"", "b"}, true, false},
    {"RawPrefixBeforeACharacterLiteral", "R'c'", {"R", "'c'"}, true, false},
    {"RawStringOffIsWordAndLiterals",
     "R\"(a\")\"",
     {"R", "\"(a\"", ")", "\""},
     false,
     false,
     false},
    // Encoding prefixes.
    {"EncodingPrefixes",
     "u8\"a\" u\"b\" U'c' L'\\'' L\"\\\"\"",
     {"u8\"a\"", "u\"b\"", "U'c'", "L'\\''", "L\"\\\"\""},
     true,
     false},
    {"PrefixLookAlikes",
     "u8 \"a\" Lx\"b\" _L'c'",
     {"u8", "\"a\"", "Lx", "\"b\"", "_L", "'c'"},
     true,
     false},
    {"PrefixOffIsAWord", "L\"x\"", {"L", "\"x\""}, false, false},
    // Digit separators.
    {"DigitSeparators",
     "0x8000'0000'0000'0000ull 1'000'000 0b1010'1010;",
     {"0x8000'0000'0000'0000ull", "1'000'000", "0b1010'1010", ";"},
     true,
     false},
    {"SeparatorNeedsAWordCharacterAfter", "1' ';", {"1", "' '", ";"}, true, false},
    {"SeparatorOnlyInNumbers", "a1'b' 2'b", {"a1", "'b'", "2'b"}, true, false},
    {"NumberAfterADot", "1.5'0f", {"1", ".", "5'0f"}, true, false},
    {"SeparatorOffOpensALiteral", "1'000'0;", {"1", "'000'", "0", ";"}, false, false},
    // Line continuations.
    {"ContinuationIsWhiteSpace",
     "#define M(a) \\\n  (a)\nx",
     {"#", "define", "M", "(", "a", ")", "(", "a", ")", "\n", "x"},
     false,
     true},
    {"ContinuationWithCrLf", "a \\\r\nb\r\n", {"a", "b", "\n"}, false, true},
    {"ContinuationSplitsTokens", "ab\\\ncd +\\\n= x", {"ab", "cd", "+", "=", "x"}, false, true},
    {"DoubleBackslash", "x \\\\\ny", {"x", "\\", "y"}, false, true},
    {"BackslashBeforeOtherWhiteSpace",
     "x \\ y\\\rz\\\t\n",
     {"x", "\\", "y", "\\", "z", "\\", "\n"},
     false,
     true},
    {"ContinuedLineComment", "// a \\\r\nb\nc", {"// a \\\r\nb", "\n", "c"}, false, true},
    {"ContinuationInsideLiteralsAndBlockComments",
     "/* \\\n */ \"a\\\nb\" '\\\n'",
     {"/* \\\n */", "\"a\\\nb\"", "'\\\n'"},
     false,
     true},
    {"ContinuationOff", "a \\\nb", {"a", "\\", "\n", "b"}, false, false},
    {"BothOptions",
     "R\"(\\\n)\"\\\nu8\\\n\"s\" 1'0\\\n",
     {"R\"(\\\n)\"", "u8", "\"s\"", "1'0", ""},
     true,
     true,
     false},
    // C's escapes.
    {"BackslashRunPairsUp", "\"\\\\\\\"\" x", {"\"\\\\\\\"\"", "x"}, false, false, true, true},
    {"OddRunOfFiveEscapes",
     "\"\\\\\\\\\\\"\" x",
     {"\"\\\\\\\\\\\"\"", "x"},
     false,
     false,
     true,
     true},
    {"CharacterLiteralOfBackslashAndQuote",
     "'\\\\\\'' y",
     {"'\\\\\\''", "y"},
     true,
     true,
     true,
     true},
    {"UnclosedLiteralEndsAtTheLineEnd",
     "#error don't build\nint f() {}",
     {"#", "error", "don", "'t build", "\n", "int", "f", "(", ")", "{", "}"},
     false,
     false,
     true,
     true},
    {"EscapedLineEndGoesOn", "\"a\\\nb\" c", {"\"a\\\nb\"", "c"}, false, false, true, true},
    {"EscapedBackslashBeforeALineEnd",
     "\"a\\\\\nb",
     {"\"a\\\\", "\n", "b"},
     false,
     false,
     true,
     true},
    {"EscapedCrLfGoesOn", "\"a\\\r\nb\" c", {"\"a\\\r\nb\"", "c"}, false, true, true, true},
    {"CommentEndsAfterABackslash",
     "/* C:\\temp\\*/ x",
     {"/* C:\\temp\\*/", "x"},
     false,
     false,
     true,
     true},
    {"CommentStarIsNotTheOpeners", "/*/ y */ z", {"/*/ y */", "z"}, true, true, true, true},
};

class DialectRules : public testing::TestWithParam<Case> {};

// Uses EXPECT throughout, so a mismatch at one block size does not keep the others from being
// tried.
TEST_P(DialectRules, GiveTheExpectedTokens) {
  const Case& c = GetParam();
  TokenizerOptions options;
  options.cxxLiterals = c.cxxLiterals;
  options.lineContinuations = c.lineContinuations;
  options.cEscapes = c.cEscapes;
  // Followed by text enough for the window rules to cut the case's tokens.
  std::string input = c.input;
  Tokens expected = c.expected;
  // Forty times " ;" adds 80 bytes, more than one 64-character window, and forty tokens: x, \, y
  // grows from 3 to 43. The leading space keeps the first semicolon apart from the case's last
  // token. An unterminated case such as R"ab is left as it is, since the added text could become
  // part of its open token.
  if (c.followable) {
    for (int i = 0; i < 40; ++i) {
      input += " ;";
      expected.push_back(";");
    }
  }
  // Written once with the extended input and read again by path for each block size; it must
  // outlive the loop, because its destructor removes the file.
  const funcscan::test::ScratchFile file(input);
  for (std::size_t blockSize : {1, 2, 3, 5, 64, 4096}) {
    SCOPED_TRACE(testing::Message() << "block size " << blockSize);
    // The bare input checks tokens that stop at the very end of the source, which the extended one
    // cannot show.
    EXPECT_EQ(scan(c.input, false, options, blockSize), c.expected);
    EXPECT_EQ(scan(input, false, options, blockSize), expected);
    // A file delivers CR LF as LF.
    if (c.input.find('\r') == std::string::npos) {
      // EscapedCrLfGoesOn, for one, expects CR LF inside its literal, which could not match what a
      // file delivers, so inputs with a CR are compared as texts only.
      EXPECT_EQ(scan(file.path(), true, options, blockSize), expected);
    }
  }
}

// The lambda puts the case's name in place of an index, giving names such as
// Cases/DialectRules.GiveTheExpectedTokens/RawString that a test filter can pick out.
INSTANTIATE_TEST_SUITE_P(Cases, DialectRules, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace funcscan
