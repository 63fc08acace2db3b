// Token rules on in-memory texts and files: every token form, the end-of-input cases, text mode.
#include "tokenizer/Tokenizer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/ScratchFile.h"
#include "tokenizer/Error.h"
#include "tokenizer/TokenizerAccess.h"

namespace funcscan {
namespace {

using Tokens = std::vector<std::string>;

// Reads on from wherever the tokenizer stands until atEnd(). The last token can be empty, when
// only blanks or an unfinished run of punctuation were left.
Tokens tokensOf(Tokenizer& tokenizer) {
  Tokens tokens;
  while (!tokenizer.atEnd()) tokens.push_back(tokenizer.nextToken());
  return tokens;
}

Tokens scan(const std::string& text, bool returnComments = true, std::size_t blockSize = 4096) {
  Tokenizer tokenizer(text, false, blockSize);
  tokenizer.setReturnComments(returnComments);
  return tokensOf(tokenizer);
}

// Writes the bytes to a scratch file and scans that by path, so the text-mode rules apply that
// in-memory texts do not go through. `file` must live until the scan is done.
Tokens scanFile(const std::string& bytes, std::size_t blockSize = 4096) {
  const funcscan::test::ScratchFile file(bytes);
  Tokenizer tokenizer(file.path(), true, blockSize);
  tokenizer.setReturnComments(true);
  return tokensOf(tokenizer);
}

// One row: the input, the tokens it must give, and whether comments are returned or dropped.
struct Case {
  const char* name;
  std::string input;
  Tokens expected;
  bool returnComments = true;
};

const std::vector<Case> cases = {
    {"CallHead", "int main(int argc)", {"int", "main", "(", "int", "argc", ")"}},
    {"PunctuationRuns", "x->y::z", {"x", "->", "y", "::", "z"}},
    {"AssignNegative", "a=-1;", {"a", "=-", "1", ";"}},
    {"NumberWithDot", "3.14 0x1F", {"3", ".", "14", "0x1F"}},
    {"Comma", "a,b(", {"a", ",", "b", "("}},
    {"RunThenNewline", "x++\n", {"x", "++", "\n"}},
    {"RunAtEndIsDiscarded", "x++", {"x", ""}},
    {"WordAtEnd", "return x", {"return", "x"}},
    {"Slashes", "a/b a/=b", {"a", "/", "b", "a", "/=", "b"}},
    {"BlockCommentInWord", "x/* c */y", {"x", "/* c */", "y"}},
    {"BlockCommentDropped", "x/* c */y", {"x", "y"}, false},
    {"CommentAfterEquals", "=/*c*/", {"=", "/*c*/"}},
    {"LineCommentAtEnd", "a // note", {"a", "// note"}},
    {"LineCommentThenLine", "// c\nx", {"// c", "\n", "x"}},
    {"LineCommentDropped", "// c\nx", {"x"}, false},
    {"DroppedCommentSwallowsNewlines", "a /* c */\n\nb\n", {"a", "b", "\n"}, false},
    {"BlockCommentOverLines", "/* a\nb */ x", {"/* a\nb */", "x"}},
    {"SlashStarSlash", "/*/ x */", {"/*/", "x", ""}},
    {"SlashStarSlashWithNewline", "/*/ x */\n", {"/*/", "x", "*/", "\n"}},
    {"EscapedCommentEnd", "/* a \\*/ b */c", {"/* a \\*/ b */", "c"}},
    {"UnclosedBlockComment", "x /* open\n", {"x", "/* open\n"}},
    {"LineCommentContinues", "// a \\\nb\nc", {"// a \\\nb", "\n", "c"}},
    {"BackslashBeforeCommentOpener", "\\/* x", {"\\/*", "x"}},
    {"EscapedQuoteInString", "\"a\\\"b\"", {"\"a\\\"b\""}},
    {"EscapedQuoteChar", "'\\'' '\\\\'", {"'\\''", "'\\\\'"}},
    {"LookBackIsTwoDeep", "\"\\\\\\\"\"", {"\"\\\\\\\"", "\""}},
    {"WidePrefix", "L\"x\" =\"y\"", {"L", "\"x\"", "=", "\"y\""}},
    {"UnclosedLiteral", "s = \"abc\n", {"s", "=", "\"abc\n"}},
    {"Include", "#include <a/b.h>\n", {"#", "include", "<", "a", "/", "b", ".", "h", ">", "\n"}},
    {"BackslashAtLineEnd", "x \\\ny", {"x", "\\", "\n", "y"}},
    {"QuoteAfterBackslash", "\\'x", {"\\'", "x"}},
    {"LeadingBlankLines", "\n\nint\n\nx", {"int", "\n", "\n", "x"}},
    {"Empty", "", {""}},
    {"TrailingSpaces", "a   ", {"a", ""}},
    {"HighBytes",
     "a\xff"
     "b\x80"
     "c",
     {"a", "\xff", "b", "\x80", "c"}},
    {"LoneCarriageReturnSeparates", "a\rb", {"a", "b"}},
    {"ControlBytesBesideBlanks", "int \x0e f\x1f\x08\t(", {"int", "\x0e", "f", "\x1f\x08", "("}},
    {"StringStopsAtNul", std::string("ab\0cd", 5), {"ab"}},
    {"OneCharTokens", "([{}]);.", {"(", "[", "{", "}", "]", ")", ";", "."}},
};

// A failure names the case, not the bytes of the structure.
std::ostream& operator<<(std::ostream& os, const Case& c) {
  return os << c.name;
}

class TokenRules : public testing::TestWithParam<Case> {};

// The first scan uses a block that holds the whole input, so a failure only in the loop points at
// the handling of block boundaries.
TEST_P(TokenRules, GiveTheExpectedTokens) {
  const Case& c = GetParam();
  EXPECT_EQ(scan(c.input, c.returnComments), c.expected);
  // Tiny blocks put every token, look-back and put-back across a block boundary.
  for (std::size_t blockSize : {1, 2, 3, 5}) {
    SCOPED_TRACE(testing::Message() << "block size " << blockSize);
    EXPECT_EQ(scan(c.input, c.returnComments, blockSize), c.expected);
  }
}

// GoogleTest builds the test names from the rows' names, which must be unique and free of blanks
// and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, TokenRules, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// A new tokenizer is not at its end even over an empty text, so a loop on atEnd() runs at least
// once and gets one empty token. Reading past the end is allowed and gives empty tokens.
TEST(Tokenizer, AtEndOnlyAfterTheFirstRead) {
  Tokenizer tokenizer("", false);
  EXPECT_FALSE(tokenizer.atEnd());
  EXPECT_EQ(tokenizer.nextToken(), "");
  EXPECT_TRUE(tokenizer.atEnd());
  EXPECT_EQ(tokenizer.nextToken(), "");
}

// To find where "x" stops, the tokenizer has to meet the end of input, so atEnd() is already true
// and no empty token follows. With blanks after the word, as in TrailingSpaces, one does.
TEST(Tokenizer, AtEndAsSoonAsTheLastWordIsTaken) {
  Tokenizer tokenizer("return x", false);
  EXPECT_EQ(tokenizer.nextToken(), "return");
  EXPECT_FALSE(tokenizer.atEnd());
  EXPECT_EQ(tokenizer.nextToken(), "x");
  EXPECT_TRUE(tokenizer.atEnd());
}

TEST(Tokenizer, MissingFileRaisesCantOpen) {
  try {
    Tokenizer tokenizer("/no/such dir/a.cpp", true);
    // FAIL() returns from the test and throws nothing, so the handler below sees only what the
    // constructor raised.
    FAIL() << "no error raised";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "can't open /no/such dir/a.cpp");
  }
}

// A plain open for reading succeeds on a directory under Linux, so the refusal needs a check of
// its own. An empty name leaves nothing after the blank in the message.
TEST(Tokenizer, DirectoryAndEmptyNameCannotBeOpened) {
  EXPECT_THROW(Tokenizer(testing::TempDir(), true), Error);
  try {
    Tokenizer tokenizer("", true);
    FAIL() << "no error raised";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "can't open ");
  }
}

// Only a CR directly before an LF disappears. Of the two in "a\r\r\nb" the first stays and
// separates like a blank. The byte 0x1A ends the file, and what follows it is never seen.
TEST(Tokenizer, FileTextModeJoinsCrLfAndStopsAtControlZ) {
  for (std::size_t blockSize : {1, 2, 3, 4096}) {
    SCOPED_TRACE(testing::Message() << "block size " << blockSize);
    EXPECT_EQ(scanFile("a\r\nb\r\n", blockSize), (Tokens{"a", "\n", "b", "\n"}));
    EXPECT_EQ(scanFile("a\r\r\nb", blockSize), (Tokens{"a", "\n", "b"}));
    EXPECT_EQ(scanFile("\"x\ry\"\r", blockSize), (Tokens{"\"x\ry\"", ""}));
    EXPECT_EQ(scanFile("a\r", blockSize), (Tokens{"a", ""}));
    EXPECT_EQ(scanFile("/*\r*/\r\x1a\n", blockSize), (Tokens{"/*\r*/", ""}));
    // The literal is split after \x1a because a hex escape takes in every hex digit that follows,
    // and "c" is one.
    EXPECT_EQ(scanFile("a b\x1a"
                       "c d\n",
                       blockSize),
              (Tokens{"a", "b"}));
    // The length is given because the text holds a NUL. In a file that byte is a token of its own
    // and does not end the input.
    EXPECT_EQ(scanFile(std::string("a\0b\xff\n", 5), blockSize),
              (Tokens{"a", std::string("\0", 1), "b", "\xff", "\n"}));
  }
}

// At seven bytes a block, each of these tokens is put together from more than 1400 blocks.
TEST(Tokenizer, LongTokensSurviveManyBlocks) {
  std::string word(10000, 'w');
  std::string comment = "/*" + std::string(10000, '*') + "*/";
  std::string run(10000, '+');
  // The newline at the end is needed: without it the run of plus signs would meet the end of input
  // and be discarded.
  std::string text = word + " " + comment + " " + run + "\n";
  EXPECT_EQ(scan(text, true, 7), (Tokens{word, comment, run, "\n"}));
}

TEST(Tokenizer, TokensSplitByARefillHaveRoomAfterThem) {
  // A reader may copy a short token in one load of readableAfterToken bytes: a token in the
  // buffer has the buffer's padding after it, and one that a refill split lies in memory of its
  // own with room after it, which is no part of the token.
  const std::string text = "int " + std::string(300, 'w') + "(\"" + std::string(200, 's') +
                           "\" R\"x(" + std::string(100, 'r') + ")x\" // c\n;";
  TokenizerOptions dialect;
  dialect.cxxLiterals = true;
  dialect.lineContinuations = true;
  // The raw string in the text is one token only under the dialect, so the expected tokens are
  // worked out anew for each set of options.
  for (const TokenizerOptions& options : {TokenizerOptions{}, dialect}) {
    Tokenizer whole(text, false, options);
    whole.setReturnComments(true);
    const Tokens expected = tokensOf(whole);
    for (std::size_t blockSize : {2, 3, 7, 64}) {
      Tokenizer tokenizer(text, false, options, blockSize);
      tokenizer.setReturnComments(true);
      Tokens got;
      // Stops at the first empty view and not at atEnd(). That loses nothing here, as the text
      // ends in ";", which is returned with no empty token after it.
      for (std::string_view t = tokenizer.nextTokenView(); !t.empty();
           t = tokenizer.nextTokenView()) {
        char bytes[detail::readableAfterToken];
        // Copies the full number of bytes whatever the token's length, so for a short token it
        // reads past its end on purpose.
        std::memcpy(bytes, t.data(), sizeof bytes);
        // A short token is rebuilt from the copied bytes, which checks the load itself; a longer
        // one is taken from the view. Either way it is stored before the next call.
        got.push_back(t.size() <= sizeof bytes ? std::string(bytes, t.size()) : std::string(t));
      }
      EXPECT_EQ(got, expected) << "block size " << blockSize;
    }
  }
}

// Opening a new text throws away the unread "b" and puts the tokenizer back at its start, so the
// leading newlines are dropped once more.
TEST(Tokenizer, ReopenStartsAgain) {
  Tokenizer tokenizer("a b", false);
  EXPECT_EQ(tokenizer.nextToken(), "a");
  EXPECT_TRUE(tokenizer.open("\n\nc", false));
  EXPECT_EQ(tokensOf(tokenizer), (Tokens{"c"}));
}

}  // namespace
}  // namespace funcscan
