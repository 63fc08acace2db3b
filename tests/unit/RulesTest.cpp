// Rules and actions: the function-definition shape, the keyword table, action order and errors,
// the newline tally and the report text.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "rules/FunctionDefinition.h"
#include "rules/NewlineTally.h"
#include "rules/PrintFunction.h"
#include "tokenizer/Error.h"

namespace funcscan {
namespace {

/// Collects the first semi-expression of `text`, with newline tokens where lines end.
struct Semi {
  // The text gets the prefix "x\n" because the tokenizer drops newlines that come before the first
  // token. One collect() then takes the prefix together with the first run of `text`, since a
  // newline without a "#" before it does not end the run.
  explicit Semi(const std::string& text) : tokenizer("x\n" + text, false), semi(&tokenizer) {
    tokenizer.setReturnComments(true);
    semi.setCommentsTerminate(true);
    // The leading "x" makes the newlines of `text` count; drop it again.
    semi.collect();
    // Each call removes one token, the first that matches, so the newlines that belong to `text`
    // stay.
    semi.removeFirst("x");
    semi.removeFirst("\n");
  }
  // Must stay declared before `semi`: members are initialised in this order, and `semi` is given
  // this one's address.
  Tokenizer tokenizer;
  SemiExp semi;
};

// Writes one "name:tokens" entry per call into a log that it only refers to, so the log must
// outlive it. Several recorders can share one log, which shows the order they ran in.
class Recorder : public IAction {
 public:
  Recorder(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
  void perform(const SemiExp& semi) override { log.push_back(name + ":" + semi.render()); }

 private:
  std::vector<std::string>& log;
  std::string name;
};

class Thrower : public IAction {
 public:
  void perform(const SemiExp&) override { throw std::runtime_error("action failed"); }
};

struct ShapeCase {
  const char* text;
  bool matches;
};

// The rows fix the edges of the shape. Keywords are compared by case, so "If" and "WHILE" pass as
// function names, and a "(" with nothing before it is no match.
TEST(FunctionDefinitionTest, RecognisesTheShapeOfAFunctionHead) {
  const ShapeCase cases[] = {
      {"int main ( ) {", true},
      {"int f ( int ) ;", false},
      {"f ( ) }", false},
      {"if ( x ) {", false},
      {"for ( auto v : list ) {", false},
      {"while ( f ( x ) ) {", false},
      {"switch ( c ) {", false},
      {"catch ( e ) {", false},
      {"else if ( x ) {", false},
      {"else {", false},
      {"class X {", false},
      {"i ++ ) {", false},
      {"X :: X ( ) : a ( 1 ) {", true},
      {"if\n( x ) {", true},
      {"If ( x ) {", true},
      {"WHILE ( x ) {", true},
      {"LOOP ( i ) {", true},
      {"# define F ( x ) {", true},
      {"( x ) {", false},
  };
  for (const ShapeCase& c : cases) {
    // Input, log and rule are new for each row, so no action or entry carries over.
    Semi input(c.text);
    std::vector<std::string> log;
    Recorder recorder(log, "r");
    FunctionDefinition rule;
    rule.attachAction(&recorder);
    EXPECT_EQ(rule.test(input.semi), c.matches) << c.text;
    EXPECT_EQ(log.size(), c.matches ? 1u : 0u) << c.text;
  }
}

// Nothing was collected, so there is no token to index. The rule must say no by itself, as
// operator[] raises an error on an empty semi-expression.
TEST(FunctionDefinitionTest, EmptySemiExpressionIsNoMatch) {
  Tokenizer tokenizer("", false);
  SemiExp semi(&tokenizer);
  FunctionDefinition rule;
  EXPECT_FALSE(rule.test(semi));
}

// "format" and "iffy" begin with a keyword and must still be refused.
TEST(FunctionDefinitionTest, ControlKeywordsAreExactWords) {
  for (const char* word : {"for", "while", "switch", "if", "catch"}) {
    EXPECT_TRUE(FunctionDefinition::isControlKeyword(word)) << word;
  }
  for (const char* word : {"", "\n", "format", "iffy", "If", "do", "else"}) {
    EXPECT_FALSE(FunctionDefinition::isControlKeyword(word)) << word;
  }
}

// Attaching the same action twice is not merged: `a` runs first and again third, at each place it
// was attached.
TEST(IRuleTest, ActionsRunInOrderOncePerAttachment) {
  Semi input("g ( ) {");
  std::vector<std::string> log;
  Recorder a(log, "a");
  Recorder b(log, "b");
  FunctionDefinition rule;
  rule.attachAction(&a);
  rule.attachAction(&b);
  rule.attachAction(&a);
  EXPECT_TRUE(rule.test(input.semi));
  EXPECT_EQ(log, (std::vector<std::string>{"a:  g ( ) {", "b:  g ( ) {", "a:  g ( ) {"}));
}

// The exception passes through test() unchanged, and the action attached behind the thrower leaves
// no entry in the log.
TEST(IRuleTest, ErrorOfAnActionStopsTheRestAndReachesTheCaller) {
  Semi input("g ( ) {");
  std::vector<std::string> log;
  Thrower thrower;
  Recorder after(log, "after");
  FunctionDefinition rule;
  rule.attachAction(&thrower);
  rule.attachAction(&after);
  EXPECT_THROW(rule.test(input.semi), std::runtime_error);
  EXPECT_TRUE(log.empty());
}

// A line break inside a comment or a literal is part of that token and is not counted. The second
// input holds three line breaks, but only the two in front of "int" are tokens.
TEST(NewlineTallyTest, CountsOnlyNewlineTokens) {
  // The total is shared by the whole program and adds up over calls, so a test that reads it
  // starts from zero.
  resetNewlineTotal();
  Semi input("/* a\nb */ x");
  Semi heads("\n\nint main ( \"a\nb\" ) {");
  tallyNewlines(input.semi);
  EXPECT_EQ(newlineTotal(), 0);
  tallyNewlines(heads.semi);
  EXPECT_EQ(newlineTotal(), 2);
  resetNewlineTotal();
  EXPECT_EQ(newlineTotal(), 0);
}

TEST(PrintFunctionTest, WritesTheTwoLineReport) {
  resetNewlineTotal();
  Semi input("\n\nint main ( ) {");
  // Must come before perform(), since the line number in the report is the total tallied so far.
  tallyNewlines(input.semi);
  std::ostringstream out;
  PrintFunction print(out);
  print.perform(input.semi);
  EXPECT_EQ(out.str(), "\n\n  line number = 2\n  FuncDef Stmt:   int main ( ) {");
  resetNewlineTotal();
}

}  // namespace
}  // namespace funcscan
