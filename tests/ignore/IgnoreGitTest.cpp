// The matcher of ignore patterns against git check-ignore itself: the hand-written cases, and
// random pattern sets and trees from fixed seeds. Git answers for a path below a folder that its
// patterns leave out by that folder's pattern (it never looks inside), while the matcher judges
// the path alone, so such paths are not compared. Skipped where git is not installed; CI has it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GitCheckIgnore.h"
#include "IgnoreCases.h"
#include "RandomIgnore.h"
#include "list/ignore/IgnorePatterns.h"

namespace funcscan::test {
namespace {

using list::IgnorePatterns;
using list::IgnoreVerdict;

const char* verdictName(IgnoreVerdict verdict) {
  return verdict == IgnoreVerdict::none   ? "none"
         : verdict == IgnoreVerdict::kept ? "kept"
                                          : "ignored";
}

/// Whether a folder above `tree[index]` is left out by git's `verdicts`.
bool belowIgnoredFolder(const std::vector<RandomPath>& tree,
                        const std::vector<IgnoreVerdict>& verdicts, std::size_t index) {
  const std::string& path = tree[index].path;
  for (std::size_t i = 0; i < tree.size(); ++i) {
    const std::string& folder = tree[i].path;
    if (verdicts[i] == IgnoreVerdict::ignored && path.size() > folder.size() &&
        path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/')
      return true;
  }
  return false;
}

/// The path and the folders above it, each folder first.
std::vector<RandomPath> withFoldersAbove(std::string_view path, bool folder) {
  std::vector<RandomPath> tree;
  for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
       slash = path.find('/', slash + 1))
    tree.push_back({std::string(path.substr(0, slash)), true});
  tree.push_back({std::string(path), folder});
  return tree;
}

class IgnoreAgainstGit : public testing::Test {
 protected:
  void SetUp() override {
    if (!GitCheckIgnore::available()) GTEST_SKIP() << "git is not installed";
  }
};

TEST_F(IgnoreAgainstGit, HandWrittenCases) {
  GitCheckIgnore git;
  std::size_t compared = 0;
  for (const IgnoreCase& c : ignoreCases()) {
    const std::vector<RandomPath> tree = withFoldersAbove(c.path, c.folder);
    const std::vector<IgnoreVerdict> verdicts = git.verdicts(std::string(c.lines), tree);
    ASSERT_EQ(verdicts.size(), tree.size());
    if (belowIgnoredFolder(tree, verdicts, tree.size() - 1)) continue;
    ++compared;
    EXPECT_STREQ(verdictName(verdicts.back()), verdictName(c.expected))
        << "patterns \"" << c.lines << "\" path \"" << c.path << "\" folder " << c.folder;
  }
  // Only the few cases below a folder that git leaves out go uncompared.
  EXPECT_GT(compared, ignoreCases().size() * 9 / 10);
}

TEST_F(IgnoreAgainstGit, RandomPatternSets) {
  GitCheckIgnore git;
  std::size_t compared = 0;
  std::size_t mismatches = 0;
  for (std::uint64_t seed = 1; seed <= 500; ++seed) {
    SeededRandom random(seed);
    const std::string lines = randomIgnoreFile(random);
    const std::vector<RandomPath> tree = randomTree(random, 24);
    const std::vector<IgnoreVerdict> verdicts = git.verdicts(lines, tree);
    ASSERT_EQ(verdicts.size(), tree.size());
    IgnorePatterns patterns;
    patterns.addLines(lines);
    for (std::size_t i = 0; i < tree.size(); ++i) {
      if (belowIgnoredFolder(tree, verdicts, i)) continue;
      ++compared;
      const IgnoreVerdict ours = patterns.match(tree[i].path, tree[i].folder);
      if (ours == verdicts[i]) continue;
      ADD_FAILURE() << "seed " << seed << ": patterns\n"
                    << lines << "\npath \"" << tree[i].path << "\" folder " << tree[i].folder
                    << ": git " << verdictName(verdicts[i]) << ", matcher " << verdictName(ours);
      if (++mismatches == 20) return;
    }
  }
  EXPECT_GT(compared, 8000u);
}

}  // namespace
}  // namespace funcscan::test
