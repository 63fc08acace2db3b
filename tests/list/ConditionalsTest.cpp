// The finder on the shapes of conditional branches (list/Conditionals.h): #if, #ifdef, #elif,
// #else and #endif around heads, bodies and scopes, nested, skipped, unbalanced. Each case is a
// small source and every definition it holds, read in every way the finder reads (as a text, as
// a file, into a list, on the plain token path, in blocks of a few bytes), which must agree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FinderCaseSupport.h"
#include "list/Conditionals.h"
#include "list/Definition.h"

namespace funcscan {
namespace list {
namespace {

using cases::Case;

void checkEveryWay(const std::vector<Case>& table) {
  cases::check(table);
  FinderOptions plain;
  // Each option set changes one setting and leaves the rest at their defaults, so a failure marked
  // "(plain)" or "(in blocks)" points at that setting alone.
  plain.plainTokens = true;
  FinderOptions blocks;
  // Less than the six bytes of "#ifdef" or "#endif", so wherever such a directive starts, it runs
  // over the end of a block and has to be carried into the next.
  blocks.blockSize = 5;
  for (const Case& c : table) {
    EXPECT_EQ(cases::fromFile(c.source, c.language, plain), c.definitions) << c.what << " (plain)";
    EXPECT_EQ(cases::fromFile(c.source, c.language, blocks), c.definitions)
        << c.what << " (in blocks)";
  }
}

TEST(Conditionals, SkippedBranches) {
  checkEveryWay({
      {"#if 0 and #elif 0 are nothing; the first branch not 0 is compiled, and the later ones",
       R"(#if 0
int a() {}
#elif 0
int b() {}
#elif X
int c() {}
#else
int d() {}
#endif
int e() {}
)",
       "6:5-6 c | int c()\n8:5-8 d | int d()\n10:5-10 e | int e()\n"},
      {"only a lone 0 skips: #ifdef 0, 0 with more, 0x0 are compiled; a comment after 0 is none",
       R"(#ifdef 0
int a() {}
#endif
#if 0 /* off */
int b() {}
#endif
#if 0 && X
int c() {}
#endif
#if 0x0
int d() {}
#endif
)",
       "2:5-2 a | int a()\n8:5-8 c | int c()\n11:5-11 d | int d()\n"},
      {"inside an #if 0 nothing is read: the branches of a conditional nested in it neither",
       R"(#if 0
#ifdef A
int a() {}
#elif B
int b() {}
#else
int c() {}
#endif
int d() {}
#endif
int e() {}
)",
       "11:5-11 e | int e()\n"},
      {"a skipped branch is not the first compiled one: the braces of the next go on",
       R"(#if 0
namespace a {
#else
namespace b {
#endif
int f() {}
}
)",
       "6:5-6 b::f | int f()\n"},
      {"braces in a skipped branch count for nothing; the body the next opens ends as it closes",
       R"(#if 0
int gone() { {
#else
int kept() {
#endif
}
int after() {}
)",
       "4:5-6 kept | int kept()\n7:5-7 after | int after()\n"},
      {"#elif after #else starts a branch as an #elif does, and #elif 0 after it is nothing",
       R"(#ifdef A
int a() {}
#else
int b() {}
#elif 0
int c() {}
#elif B
int d() {}
#endif
int e() {}
)",
       "2:5-2 a | int a()\n4:5-4 b | int b()\n8:5-8 d | int d()\n10:5-10 e | int e()\n"},
      {"unbalanced directives: an #endif, #else or #elif 0 with no #if is nothing, an #if left "
       "open ends with the input",
       R"(#endif
#else
int a() {}
#elif 0
int b() {}
#if X
int c() {}
#else
int d() {}
)",
       "3:5-3 a | int a()\n5:5-5 b | int b()\n7:5-7 c | int c()\n9:5-9 d | int d()\n"},
  });
}

TEST(Conditionals, BracesOfTheBranches) {
  checkEveryWay({
      {"each branch starts from the frames at the #if; after #endif the first compiled branch's "
       "go on",
       R"(#ifdef A
namespace a {
#else
namespace b {
int h() {}
#endif
int f() {}
}
int g() {}
)",
       "5:5-5 b::h | int h()\n7:5-7 a::f | int f()\n9:5-9 g | int g()\n"},
      {"a body opened in each branch is one: both definitions end where it ends",
       R"(#ifdef A
int f(int a) {
#else
int f(long a) {
#endif
  return 0;
}
int g() {}
)",
       "2:5-7 f | int f(int a)\n4:5-7 f | int f(long a)\n8:5-8 g | int g()\n"},
      {"a body opened and closed in each branch after one head",
       R"(int f(int a)
#ifdef A
{
  return a;
}
#else
{
  return -a;
}
#endif
int g(void) {}
)",
       "1:5-5 f | int f(int a)\n11:5-11 g | int g(void)\n"},
      {"a definition closed in the first branch stays closed in the later one",
       R"(int f(void) {
#ifdef A
}
#else
  return 1;
}
#endif
int g(void) {}
)",
       "1:5-3 f | int f(void)\n8:5-8 g | int g(void)\n"},
      {"blocks opened in each branch inside a body are one",
       R"(int f(void) {
#ifdef A
  if (a) {
#else
  if (b) {
#endif
    x();
  }
}
int g(void) {}
)",
       "1:5-9 f | int f(void)\n10:5-10 g | int g(void)\n"},
  });
}

TEST(Conditionals, HeadsOfTheBranches) {
  checkEveryWay({
      {"a head split across branches keeps the first's tokens",
       R"(int f(int a
#ifdef W
  , int b
#else
  , long b, long c
#endif
  ) {
}
)",
       "1:5-8 f | int f(int a , int b )\n"},
      {"a head begun in the first compiled branch goes on after the #endif, once",
       R"(#ifdef A
static int
#else
int
#endif
h(void) {}
)",
       "6:1-6 h | static int h(void)\n"},
      {"the tokens of a later branch do not join the head that goes on after the #endif",
       R"(#ifdef A
int f(void);
#else
static
#endif
int g(void) {}
)",
       "6:5-6 g | int g(void)\n"},
      {"each later branch reads its own head from the one at the #if, a K&R C head too",
       R"(static int
#ifdef A
f(int a)
#elif defined(B)
f(long a)
#else
f(a) int a;
#endif
{
}
)",
       "3:1-10 f | static int f(int a)\n5:1-10 f | static int f(long a)\n"
       "7:1-10 f | static int f(a) int a;\n"},
      {"whatever the branch before left, the next starts from the head at the #if",
       R"(void
#if defined(A)
q(int a)
#elif defined(B)
q(int a, int b); void r(void)
#else
q(void)
#endif
{
}
)",
       "3:1-10 q | void q(int a)\n5:23-10 r | void r(void)\n7:1-10 q | void q(void)\n"},
      {"a K&R C head in the first branch, whose declaration ends there, and a prototype after",
       R"(int
#ifdef OLD
m(a) int a;
#else
m(int a)
#endif
{
}
)",
       "3:1-8 m | int m(a) int a;\n5:1-8 m | int m(int a)\n"},
      {"the heads of a nested conditional are each a definition beside the outer one's",
       R"(#ifdef A
# ifdef B
int n(int a, int b)
# else
int n(int a)
# endif
#else
int n(void)
#endif
{
}
)",
       "3:5-11 n | int n(int a, int b)\n5:5-11 n | int n(int a)\n8:5-11 n | int n(void)\n"},
      {"a K&R C head at the #if goes on in each branch, and a later branch may give it its body",
       R"(int k(a)
int a;
#ifdef X
int b;
#else
long b;
{ return 0; }
#endif
)",
       "1:5-7 k | int k(a) int a; long b;\n"},
      {"a function that a later branch defines lets the heads kept before it go",
       R"(#ifdef A
int f(int a)
#else
int g(void) {}
int f(long a)
#endif
{
}
)",
       "4:5-4 g | int g(void)\n5:5-8 f | int f(long a)\n"},
      {"an #if 0 inside a head takes nothing from it",
       R"(int p(int a
#if 0
  , int gone
#endif
  ) {
}
)",
       "1:5-6 p | int p(int a )\n"},
  });
}

// The depth is taken from the finder's own constant, so the case follows a change of the bound.
TEST(Conditionals, NestedPastTheBound) {
  // Past the bound, an #if, #elif or #endif is counted only: its branches are all read, and the
  // #endif that closes it closes no conditional within the bound.
  const std::size_t depth = Conditionals::maxConditions;
  // The first loop opens exactly as many conditionals as the bound allows, so the `#if 0` after it
  // is the first one past it. Neither that nor its `#elif 0` skips there, and both deep and deeper
  // are expected.
  std::string source;
  for (std::size_t i = 0; i < depth; ++i) source += "#ifdef A\n";
  source += "#if 0\nint deep() {}\n#elif 0\nint deeper() {}\n#endif\n";
  for (std::size_t i = 0; i < depth; ++i) source += "#endif\n";
  // By here every conditional is closed, so an `#if 0` has to skip again. If the count of those
  // past the bound had not come back to nothing, gone would be read and listed.
  source += "#if 0\nint gone() {}\n#endif\nint after() {}\n";
  // Lines are counted from the pieces above: `depth` openings, then five lines with deep second
  // and deeper fourth, then `depth` closings, then four lines with after last. With a depth of 3
  // that is 5, 7 and 3 + 5 + 3 + 4 = 15, which is 2 * 3 + 9.
  const std::string line = std::to_string(depth + 2);
  const std::string next = std::to_string(depth + 4);
  const std::string last = std::to_string(2 * depth + 9);
  checkEveryWay(
      {{"conditionals nested past the bound", source,
        line + ":5-" + line + " deep | int deep()\n" + next + ":5-" + next +
            " deeper | int deeper()\n" + last + ":5-" + last + " after | int after()\n"}});
}

}  // namespace
}  // namespace list
}  // namespace funcscan
