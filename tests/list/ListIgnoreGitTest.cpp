// funcscan-list's walk held to git's own view of what it ignores: random trees from fixed seeds
// (nested folders, some empty, sources each with one definition) with random .gitignore files
// at several levels, an info/exclude and a user's excludes file, whose patterns come from a
// small grammar (names, "*", "?", "**", a leading or trailing '/', "!"). The sources that
// `git ls-files --others --exclude-standard` gives for the tree must be those funcscan-list
// lists. Needs git (CI has it): skipped, saying so, without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ListSupport.h"

namespace funcscan {
namespace {

using testing_support::haveProgram;
using testing_support::listExe;
using testing_support::Result;
using testing_support::RunOptions;
using testing_support::runProgram;
using testing_support::Scratch;

constexpr std::uint32_t trees = 300;

/// A random tree and its ignore files, as paths below its root and their bytes.
class RandomTree {
 public:
  explicit RandomTree(std::uint32_t seed) : random(seed) { folder("", 0); }

  /// Every file of the tree, sources and ignore files alike.
  std::vector<std::pair<std::string, std::string>> files;
  std::string exclude;  // .git/info/exclude
  std::string user;     // the user's excludes file
  std::string describe() const {
    std::ostringstream text;
    for (const auto& file : files) {
      text << "  " << file.first;
      if (file.first.find(".c") == std::string::npos) text << ":\n" << indented(file.second);
      text << "\n";
    }
    text << "  .git/info/exclude:\n" << indented(exclude) << "\n  user's file:\n" << indented(user);
    return text.str();
  }

  /// A few lines of patterns.
  std::string patterns() {
    std::string text;
    for (std::uint32_t n = 1 + below(4); n > 0; --n) text += pattern() + "\n";
    return text;
  }

 private:
  static std::string indented(const std::string& text) {
    std::string out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out += "    | " + line + "\n";
    return out;
  }

  std::uint32_t below(std::uint32_t n) { return random() % n; }

  std::string stem() {
    static const char* const stems[] = {"a", "b", "ab", "c"};
    return stems[below(4)];
  }

  void folder(const std::string& path, int depth) {
    if (below(10) < 4) files.emplace_back(path + ".gitignore", patterns());
    std::set<std::string> names;
    for (std::uint32_t n = below(4); n > 0; --n) {
      const std::string name = stem() + ".c";
      if (names.insert(name).second) {
        const std::string id = std::to_string(files.size());
        files.emplace_back(path + name, "int f" + id + "(void) { return 0; }\n");
      }
    }
    if (depth == 3) return;
    for (std::uint32_t n = below(4); n > 0; --n) {
      const std::string name = stem();
      // A folder may be empty, and a name may be both a file's stem and a folder's.
      if (names.insert(name).second) folder(path + name + "/", depth + 1);
    }
  }

  std::string part() {
    switch (below(9)) {
      case 0:
        return stem();
      case 1:
        return stem() + ".c";
      case 2:
        return "*.c";
      case 3:
        return "*";
      case 4:
        return stem().substr(0, 1) + "*";
      case 5:
        return "?.c";
      case 6:
        return "a?";
      case 7:
        return "**";
      default:
        return stem() + "*.c";
    }
  }

  std::string pattern() {
    std::string text = part();
    if (below(3) == 0) text += "/" + part();
    if (below(4) == 0) text = "/" + text;
    if (below(5) == 0) text += "/";
    if (below(4) == 0) text = "!" + text;
    return text;
  }

  std::mt19937 random;
};

void writeFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::set<std::string> linesOf(const std::string& text, char end) {
  std::set<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line, end);) lines.insert(line);
  return lines;
}

TEST(ListIgnoreGit, TheSourcesListedAreThoseGitLeavesUnignored) {
  if (!haveProgram("git")) GTEST_SKIP() << "git is missing";
  Scratch scratch;
  const std::string home = scratch.dir + "/home";
  const std::string xdg = scratch.dir + "/xdg";
  std::filesystem::create_directories(home);
  RunOptions options;
  options.environment = {"HOME=" + home, "XDG_CONFIG_HOME=" + xdg, "GIT_CONFIG_NOSYSTEM=1"};
  for (std::uint32_t seed = 1; seed <= trees; ++seed) {
    RandomTree tree(seed);
    const std::string root = scratch.dir + "/t" + std::to_string(seed);
    options.workingDirectory = root;
    std::filesystem::create_directories(root);
    for (const auto& file : tree.files) writeFile(root + "/" + file.first, file.second);
    ASSERT_EQ(runProgram("/usr/bin/env", {"git", "init", "-q", "--template=", "."}, options).status,
              0);
    tree.exclude = tree.patterns();
    tree.user = tree.patterns();
    writeFile(root + "/.git/info/exclude", tree.exclude);
    writeFile(xdg + "/git/ignore", tree.user);
    const Result git = runProgram(
        "/usr/bin/env", {"git", "ls-files", "-z", "--others", "--exclude-standard"}, options);
    ASSERT_EQ(git.status, 0) << git.err;
    std::set<std::string> expected;
    for (const std::string& path : linesOf(git.out, '\0')) {
      if (path.size() > 2 && path.compare(path.size() - 2, 2, ".c") == 0) expected.insert(path);
    }
    const Result listed = runProgram(listExe, {"--hidden", "-j2"}, options);
    ASSERT_EQ(listed.status, 0) << listed.err;
    ASSERT_EQ(listed.err, "");
    std::set<std::string> got;
    for (const std::string& line : linesOf(listed.out, '\n'))
      got.insert(line.substr(0, line.find(':')));
    if (got != expected) {
      std::string only;
      for (const std::string& path : got)
        if (expected.count(path) == 0) only += "  listed, ignored by git: " + path + "\n";
      for (const std::string& path : expected)
        if (got.count(path) == 0) only += "  not listed, kept by git: " + path + "\n";
      ADD_FAILURE() << "seed " << seed << ":\n" << only << "the tree:\n" << tree.describe();
    }
    std::filesystem::remove_all(root);
  }
}

}  // namespace
}  // namespace funcscan
