// The matcher of one set of ignore patterns on the hand-written cases, and its shortcuts for the
// common shapes of pattern held to the general matcher: on the cases, on random pattern sets and
// trees, and on the kernel's root .gitignore against names of every shape it has.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IgnoreCases.h"
#include "RandomIgnore.h"
#include "list/ignore/IgnorePatterns.h"

namespace funcscan::test {
namespace {

using list::IgnorePatterns;
using list::IgnoreVerdict;

const char* verdictName(IgnoreVerdict verdict) {
  switch (verdict) {
    case IgnoreVerdict::none:
      return "none";
    case IgnoreVerdict::ignored:
      return "ignored";
    case IgnoreVerdict::kept:
      return "kept";
  }
  return "?";
}

IgnorePatterns patternsOf(std::string_view lines) {
  IgnorePatterns patterns;
  patterns.addLines(lines);
  return patterns;
}

TEST(IgnorePatterns, HandWrittenCases) {
  for (const IgnoreCase& c : ignoreCases()) {
    const IgnorePatterns patterns = patternsOf(c.lines);
    SCOPED_TRACE(testing::Message()
                 << "patterns \"" << c.lines << "\" path \"" << c.path << "\" folder " << c.folder);
    EXPECT_STREQ(verdictName(patterns.match(c.path, c.folder)), verdictName(c.expected));
    EXPECT_STREQ(verdictName(patterns.matchGenerally(c.path, c.folder)), verdictName(c.expected));
  }
}

TEST(IgnorePatterns, EmptyHoldsNoPattern) {
  EXPECT_TRUE(patternsOf("").empty());
  EXPECT_TRUE(patternsOf("# a comment\n\n   \n\r\n").empty());
  EXPECT_FALSE(patternsOf("# a comment\nfoo\n").empty());
  IgnorePatterns patterns;
  patterns.addPattern("#foo");
  patterns.addPattern("");
  EXPECT_TRUE(patterns.empty());
  patterns.addPattern("*.o  ");
  EXPECT_FALSE(patterns.empty());
  EXPECT_EQ(patterns.match("a.o", false), IgnoreVerdict::ignored);
}

TEST(IgnorePatterns, TheLastPatternAddedDecidesWhicheverCallAddedIt) {
  IgnorePatterns patterns;
  patterns.addLines("*.c\nbuild/");
  EXPECT_EQ(patterns.match("a.c", false), IgnoreVerdict::ignored);
  patterns.addPattern("!a.c");
  EXPECT_EQ(patterns.match("a.c", false), IgnoreVerdict::kept);
  EXPECT_EQ(patterns.match("b.c", false), IgnoreVerdict::ignored);
  patterns.addLines("x\r\na.c\n");
  EXPECT_EQ(patterns.match("a.c", false), IgnoreVerdict::ignored);
  EXPECT_EQ(patterns.match("x", false), IgnoreVerdict::ignored);
  EXPECT_EQ(patterns.match("build", true), IgnoreVerdict::ignored);
  EXPECT_EQ(patterns.match("build", false), IgnoreVerdict::none);
}

// A line of hundreds of thousands of "**/" would nest the walks of its stars as deep: the match
// gives up past a depth that no real pattern and path come near, rather than exhaust the stack.
TEST(IgnorePatterns, HugePatternsEndWithoutExhaustingTheStack) {
  std::string deep;
  for (int i = 0; i < 2000; ++i) deep += "**/";
  EXPECT_EQ(patternsOf(deep + "x").match("a/b/x", false), IgnoreVerdict::ignored);
  for (int i = 0; i < 300000; ++i) deep += "**/";
  EXPECT_EQ(patternsOf(deep + "x").match("a/b/x", false), IgnoreVerdict::none);
  std::string stars;
  for (int i = 0; i < 300000; ++i) stars += "*a";
  EXPECT_EQ(patternsOf(stars).match(std::string(5000, 'a'), false), IgnoreVerdict::none);
  EXPECT_EQ(patternsOf(stars).match("a/" + std::string(5000, 'a'), false), IgnoreVerdict::none);
}

TEST(IgnorePatterns, ShortcutsAgreeWithTheGeneralMatcherOnRandomSets) {
  for (std::uint64_t seed = 1; seed <= 2000; ++seed) {
    SeededRandom random(seed);
    const std::string lines = randomIgnoreFile(random);
    const IgnorePatterns patterns = patternsOf(lines);
    for (const RandomPath& entry : randomTree(random, 40)) {
      ASSERT_EQ(patterns.match(entry.path, entry.folder),
                patterns.matchGenerally(entry.path, entry.folder))
          << "seed " << seed << " patterns \"" << lines << "\" path \"" << entry.path
          << "\" folder " << entry.folder;
    }
  }
}

// The kernel's root .gitignore, a set of every shape that the shortcuts take, against names made
// to end, start and differ as its patterns do.
constexpr std::string_view kernelRootIgnore = R"(.*
*.a
*.asn1.[ch]
*.bin
*.c.[012]*.*
*.dtb
*.dtb.S
*.ko
*.mod.c
*.o
*.o.*
*.so.dbg
*.tab.[ch]
Module.symvers
modules.order
/linux
/vmlinux
/vmlinux.32
/*.spec
/snap/
/include/config/
/arch/*/include/generated/
patches-*
tags
cscope.*
*~
\#*#
sphinx_*/
/*
!/debian/
!.gitignore
)";

TEST(IgnorePatterns, ShortcutsAgreeWithTheGeneralMatcherOnKernelShapes) {
  const IgnorePatterns patterns = patternsOf(kernelRootIgnore);
  const std::vector<std::string> stems = {
      "",   "a",       "linux",  "vmlinux", "tags", "cscope", "patches",    "patches-",
      "#x", "sphinx_", "Module", "debian",  "x.c",  "snap",   ".gitignore", "modules"};
  const std::vector<std::string> ends = {"",        ".o",       ".o.d",   ".c",    ".h",
                                         ".32",     "~",        "#",      ".spec", ".tab.c",
                                         ".c.1x.y", ".symvers", ".order", ".dtb.S"};
  const std::vector<std::string> folders = {"", "arch/x86/include/", "include/", "a/b/", "arch/"};
  for (const std::string& folder : folders) {
    for (const std::string& stem : stems) {
      for (const std::string& end : ends) {
        const std::string path = folder + stem + end;
        if (path.empty() || path.back() == '/') continue;
        for (const bool isFolder : {false, true})
          EXPECT_EQ(patterns.match(path, isFolder), patterns.matchGenerally(path, isFolder))
              << path << " folder " << isFolder;
      }
    }
  }
}

}  // namespace
}  // namespace funcscan::test
