// Semi-expressions: where they end, range-checked access, search, editing, display and trace.
#include "semi/SemiExp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tokenizer/Error.h"

namespace funcscan {
namespace {

using Tokens = std::vector<std::string>;

// Copies the tokens into strings of their own, so that a later collect() or edit cannot change
// what was recorded.
Tokens tokensOf(const SemiExp& semi) {
  Tokens tokens;
  for (std::int32_t i = 0; i < semi.size(); ++i) tokens.emplace_back(semi[i]);
  return tokens;
}

// Runs collect() until it returns false and keeps a copy of each run. It also checks the end
// state: the failed call leaves the semi-expression empty, and a further call fails too.
std::vector<Tokens> collectAll(const std::string& text, bool commentsTerminate = true) {
  // The last argument is the block size. At three bytes, most tokens longer than a character or
  // two meet a block boundary.
  Tokenizer tokenizer(text, false, 3);
  tokenizer.setReturnComments(true);
  SemiExp semi(&tokenizer);
  semi.setCommentsTerminate(commentsTerminate);
  std::vector<Tokens> all;
  while (semi.collect()) all.push_back(tokensOf(semi));
  EXPECT_EQ(semi.size(), 0);
  EXPECT_FALSE(semi.collect());
  return all;
}

// The ending token is kept as the last of its run. A comment ends its run too, so the newline
// after it opens the next one, and "y" is closed by the end of input.
TEST(SemiExpCollect, EndsAtBracesSemicolonsAndComments) {
  EXPECT_EQ(collectAll("int f(int) ; g() { x } // c\ny"),
            (std::vector<Tokens>{{"int", "f", "(", "int", ")", ";"},
                                 {"g", "(", ")", "{"},
                                 {"x", "}"},
                                 {"// c"},
                                 {"\n", "y"}}));
}

TEST(SemiExpCollect, CommentIsOrdinaryWhenNotTerminating) {
  EXPECT_EQ(collectAll("a /* c */ b;", false), (std::vector<Tokens>{{"a", "/* c */", "b", ";"}}));
}

// In the first text the newline before "#" is kept and does not end the run, as no "#" is held
// yet; the newline after "1" does. The next run starts without a "#", so the newline between "int"
// and "b" is ordinary again.
TEST(SemiExpCollect, NewlineEndsOnlyAPreprocessorLine) {
  EXPECT_EQ(collectAll("x;\n#define A 1\nint\nb ;"),
            (std::vector<Tokens>{
                {"x", ";"}, {"\n", "#", "define", "A", "1", "\n"}, {"int", "\n", "b", ";"}}));
  // A "#" anywhere in the run counts, not only at its start.
  EXPECT_EQ(collectAll("a # b\nc\n"), (std::vector<Tokens>{{"a", "#", "b", "\n"}, {"c", "\n"}}));
  // "##" is no "#" token.
  EXPECT_EQ(collectAll("a ## b\nc;"), (std::vector<Tokens>{{"a", "##", "b", "\n", "c", ";"}}));
}

// A run of punctuation cut off by the end of input comes back as an empty token. It is stored like
// any other, so even an empty text gives one successful collect() with one token.
TEST(SemiExpCollect, EmptyTokenAtTheEndIsStored) {
  EXPECT_EQ(collectAll("x++"), (std::vector<Tokens>{{"x", ""}}));
  EXPECT_EQ(collectAll(""), (std::vector<Tokens>{{""}}));
}

// The answer for a newline depends on the tokens held at the time: false before collect(), true
// once "#" is among them. Braces need no such state, and comments depend on the setting.
TEST(SemiExpTerminates, MatchesTheCollectDecision) {
  Tokenizer tokenizer("# if x\n", false);
  SemiExp semi(&tokenizer);
  EXPECT_FALSE(semi.terminates("\n"));
  EXPECT_TRUE(semi.terminates("{"));
  EXPECT_FALSE(semi.terminates("// c"));
  semi.setCommentsTerminate(true);
  EXPECT_TRUE(semi.terminates("// c"));
  EXPECT_FALSE(semi.terminates(""));
  ASSERT_TRUE(semi.collect());
  EXPECT_TRUE(semi.terminates("\n"));
}

// Only the first two characters decide, so an opener without its end counts, and one later in the
// token does not.
TEST(SemiExpTerminates, LooksLikeCommentOnlyForBothOpeners) {
  for (const char* text : {"//", "/*", "// c", "/* c */", "/**/"}) {
    EXPECT_TRUE(SemiExp::looksLikeComment(text)) << text;
  }
  for (const char* text : {"", "/", "/=", "*/", "*/ c", "x//", " //", "\\//"}) {
    EXPECT_FALSE(SemiExp::looksLikeComment(text)) << text;
  }
}

TEST(SemiExpAccess, IndexOutsideRangeRaises) {
  Tokenizer tokenizer("a b ;", false);
  SemiExp semi(&tokenizer);
  // Before the first collect() the size is 0, so even index 0 is out of range.
  for (std::int32_t index : {-1, 0}) {
    try {
      (void)semi[index];
      FAIL() << "no error for " << index;
    } catch (const Error& error) {
      EXPECT_STREQ(error.what(), "SemiExp index out of range");
    }
  }
  ASSERT_TRUE(semi.collect());
  EXPECT_EQ(semi[0], "a");
  EXPECT_EQ(semi[2], ";");
  EXPECT_THROW((void)semi[3], Error);
  EXPECT_THROW((void)semi[-1], Error);
  // The element can be assigned to, and its neighbours must keep their text.
  semi[1] = "changed";
  EXPECT_EQ(tokensOf(semi), (Tokens{"a", "changed", ";"}));
}

/// The kept newline count must always equal a plain count of the "\n" tokens.
void expectTokens(const SemiExp& semi, const Tokens& expected) {
  EXPECT_EQ(tokensOf(semi), expected);
  EXPECT_EQ(semi.newlineCount(), std::count(expected.begin(), expected.end(), "\n"));
}

// Each edit is followed by a look at the tokens and at the newline count, because every way of
// removing or replacing a token has to keep that count right.
TEST(SemiExpEditing, SearchRemoveReplaceDropAndLowerCase) {
  Tokenizer tokenizer("a\n\nX x\nX Q_1 'A' ;", false);
  SemiExp semi(&tokenizer);
  ASSERT_TRUE(semi.collect());
  expectTokens(semi, {"a", "\n", "\n", "X", "x", "\n", "X", "Q_1", "'A'", ";"});
  // The byte 0xC9 lies outside ASCII. Lower-casing must leave it alone and still change the Q
  // behind it.
  semi[7] = "\xC9Q_1";
  EXPECT_EQ(semi.indexOf("X"), 3);
  // A token that is absent gives the size, one past the last index, and not -1.
  EXPECT_EQ(semi.indexOf("absent"), semi.size());
  EXPECT_TRUE(semi.removeFirst("a"));
  EXPECT_FALSE(semi.removeFirst("a"));
  // With "a" gone, two newlines stand in front. Only those go; the one between "x" and "X" stays.
  semi.dropLeadingNewlines();
  expectTokens(semi, {"X", "x", "\n", "X", "\xC9Q_1", "'A'", ";"});
  EXPECT_TRUE(semi.removeFirst("X"));
  expectTokens(semi, {"x", "\n", "X", "\xC9Q_1", "'A'", ";"});
  semi.lowerCase();
  expectTokens(semi, {"x", "\n", "x", "\xC9q_1", "'a'", ";"});
  // Replacing: shorter, longer, with another token's text, and to and from a newline.
  semi[0] = semi[3];
  // This overwrites the only newline and the next line makes a new one, so the count goes from 1
  // to 0 and back to 1.
  semi[1] = "longer than before";
  semi[2] = "\n";
  semi[4] = semi[4];
  expectTokens(semi, {"\xC9q_1", "longer than before", "\n", "\xC9q_1", "'a'", ";"});
  // Six tokens are left, so 6 is the first index out of range, for writing as for reading.
  EXPECT_THROW(semi[6] = "x", Error);
  ASSERT_FALSE(semi.collect());
  expectTokens(semi, {});
}

// Semi-expressions that the tokenizer has cut whole ahead are read where the tokenizer keeps them;
// they must not change when the tokenizer is used, replaced or destroyed, and editing them must
// not change what the tokenizer reads next.
TEST(SemiExpInPlace, TokensOutliveTheTokenizerMovingOn) {
  // The 200 blanks are longer than the two small block sizes, so reaching the later runs takes a
  // refill, while the default size can hold the whole text.
  const std::string padding(200, ' ');
  const std::string text = "x;a b(c) {\n" + padding + "d;\"q\" e;" + padding + "f;";
  const Tokens second{"a", "b", "(", "c", ")", "{"};
  for (std::size_t blockSize : {std::size_t{70}, std::size_t{150}, Tokenizer::defaultBlockSize}) {
    SCOPED_TRACE(blockSize);
    {
      // Direct calls of the tokenizer cut, refill and reach the end.
      Tokenizer tokenizer(text, false, blockSize);
      SemiExp semi(&tokenizer);
      ASSERT_TRUE(semi.collect());
      // The first call took "x;", so this one holds the run in `second`.
      ASSERT_TRUE(semi.collect());
      EXPECT_EQ(tokensOf(semi), second);
      while (!tokenizer.atEnd()) tokenizer.nextToken();
      EXPECT_EQ(tokensOf(semi), second);
      EXPECT_EQ(semi.render(), "  a b ( c ) {");
    }
    {
      // Another semi-expression on the same tokenizer, then the tokenizer gone.
      auto tokenizer = std::make_unique<Tokenizer>(text, false, blockSize);
      SemiExp first(tokenizer.get());
      SemiExp other(tokenizer.get());
      ASSERT_TRUE(first.collect());
      ASSERT_TRUE(first.collect());
      // Goes on where `first` stopped, as the reading position belongs to the tokenizer.
      ASSERT_TRUE(other.collect());
      EXPECT_EQ(tokensOf(first), second);
      EXPECT_EQ(tokensOf(other), (Tokens{"\n", "d", ";"}));
      tokenizer.reset();
      EXPECT_EQ(tokensOf(first), second);
      EXPECT_EQ(tokensOf(other), (Tokens{"\n", "d", ";"}));
    }
    {
      // An edit to the token before a quote must not make the quote look escaped when the
      // tokenizer cuts again from there.
      Tokenizer tokenizer(text, false, blockSize);
      SemiExp semi(&tokenizer);
      // The third run is newline, "d", ";", and the very next character of the text is the quote.
      for (int i = 0; i < 3; ++i) ASSERT_TRUE(semi.collect());
      ASSERT_EQ(semi[semi.size() - 1], ";");
      semi[semi.size() - 1] = "\\";
      semi.lowerCase();
      expectTokens(semi, {"\n", "d", "\\"});
      tokenizer.setReturnComments(true);
      ASSERT_TRUE(semi.collect());
      EXPECT_EQ(tokensOf(semi), (Tokens{"\"q\"", "e", ";"}));
    }
  }
}

// Rendering starts with one blank and puts another before each token but newlines, which are left
// out. A first token thus has two blanks before it, newlines alone give a single blank, and an
// empty semi-expression gives nothing.
TEST(SemiExpRender, SpacesAndNewlines) {
  Tokenizer empty("", false);
  SemiExp none(&empty);
  EXPECT_EQ(none.render(), "");
  std::string rendered[2];
  Tokenizer tokenizer("int\nmain\n(\n)\n{ \n\n ;", false);
  SemiExp semi(&tokenizer);
  for (std::string& text : rendered) {
    ASSERT_TRUE(semi.collect());
    text = semi.render();
  }
  EXPECT_EQ(rendered[0], "  int main ( ) {");
  EXPECT_EQ(rendered[1], "  ;");
  Tokenizer newlines("x;\n\n", false);
  SemiExp onlyNewlines(&newlines);
  ASSERT_TRUE(onlyNewlines.collect());
  ASSERT_TRUE(onlyNewlines.collect());
  EXPECT_EQ(tokensOf(onlyNewlines), (Tokens{"\n", "\n"}));
  EXPECT_EQ(onlyNewlines.render(), " ");
}

TEST(SemiExpTrace, WritesEveryTokenTaken) {
  std::ostringstream captured;
  // The trace goes to std::cout, so its buffer is swapped for the test. It has to be put back
  // before `captured` is destroyed, or std::cout would write to a buffer that is gone.
  std::streambuf* standard = std::cout.rdbuf(captured.rdbuf());
  Tokenizer tokenizer("a\n{", false);
  SemiExp semi(&tokenizer);
  semi.setShowTokens(true);
  EXPECT_TRUE(semi.collect());
  std::cout.rdbuf(standard);
  // A newline token is written as the word "newline", so each entry keeps to one line.
  EXPECT_EQ(captured.str(), "\n--tok=a\n\n--tok=newline\n\n--tok={\n");
}

}  // namespace
}  // namespace funcscan
