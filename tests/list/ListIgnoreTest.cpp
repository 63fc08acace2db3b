// funcscan-list's walk under ignore rules, end to end: hidden entries, .ignore files, git work
// trees (a .git folder, a .git file of a linked work tree, a nested repository) with their
// .gitignore files, info/exclude and the user's excludes file, the order in which they decide,
// what is named on the command line, the options that turn them off or add to them, a followed
// link, and ignore files that cannot be read. Each case is a small tree run on one thread and
// on several, its whole output and status compared; HOME and XDG_CONFIG_HOME are the case's own.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ListSupport.h"

namespace funcscan {
namespace {

using testing_support::listExe;
using testing_support::Result;
using testing_support::RunOptions;
using testing_support::runProgram;
using testing_support::Scratch;
using testing_support::writeTree;

/// The one definition that each source of the trees holds.
const std::string source = "int f(void) { return 0; }\n";

/// The records of the sources `paths`, in order.
std::string listed(const std::vector<std::string>& paths) {
  std::string out;
  for (const std::string& path : paths) out += path + ":1:5: f int f(void)\n";
  return out;
}

/// An entry of a tree: a path ending in '/' is a folder; "->TARGET" makes a link; "" a source;
/// anything else the bytes of a file.
struct Node {
  std::string path;
  std::string bytes;
};

void build(const Scratch& scratch, const std::vector<Node>& tree) {
  for (const Node& node : tree) {
    if (node.path.back() == '/') {
      writeTree(scratch, node.path + ".made", "");
      ASSERT_EQ(unlink((scratch.dir + "/" + node.path + ".made").c_str()), 0);
    } else if (node.bytes.compare(0, 2, "->") == 0) {
      writeTree(scratch, node.path, "");
      const std::string link = scratch.dir + "/" + node.path;
      ASSERT_EQ(unlink(link.c_str()), 0);
      ASSERT_EQ(symlink(node.bytes.c_str() + 2, link.c_str()), 0) << node.path;
    } else {
      writeTree(scratch, node.path, node.bytes.empty() ? source : node.bytes);
    }
  }
}

/// The program run in `dir` below the scratch folder with HOME at its "home" and, unless `xdg`,
/// no XDG_CONFIG_HOME (else its "xdg").
Result runIn(const Scratch& scratch, const std::string& dir, const std::vector<std::string>& args,
             bool xdg = false) {
  std::vector<std::string> shellArgs = {"-c", "exec \"$0\" \"$@\" < /dev/null", listExe};
  shellArgs.insert(shellArgs.end(), args.begin(), args.end());
  RunOptions options;
  options.workingDirectory = scratch.dir + "/" + dir;
  options.environment = {"HOME=" + scratch.dir + "/home",
                         "XDG_CONFIG_HOME=" + (xdg ? scratch.dir + "/xdg" : std::string())};
  return runProgram("/bin/sh", shellArgs, options);
}

struct Case {
  const char* what;
  std::vector<Node> tree;
  std::string dir;  // where it runs, below the scratch folder
  std::vector<std::string> args;
  std::vector<std::string> out;  // the sources listed
  std::string err;               // "@/" stands for the scratch folder's path and a '/'
  bool xdg = false;
};

void check(const Case& each) {
  SCOPED_TRACE(each.what);
  Scratch scratch;
  build(scratch, each.tree);
  for (const char* jobs : {"-j1", "-j4"}) {
    std::vector<std::string> args = {jobs};
    args.insert(args.end(), each.args.begin(), each.args.end());
    const Result result = runIn(scratch, each.dir, args, each.xdg);
    EXPECT_EQ(result.out, listed(each.out)) << jobs;
    std::string err = each.err;
    for (std::size_t at = 0; (at = err.find("@/", at)) != std::string::npos;)
      err.replace(at, 1, scratch.dir);
    EXPECT_EQ(result.err, err) << jobs;
    EXPECT_EQ(result.status, 0) << jobs;
  }
}

TEST(ListIgnore, HiddenEntriesAreLeftOutUnlessAskedFor) {
  const std::vector<Node> tree = {
      {"t/a.c", ""}, {"t/.h.c", ""}, {"t/.d/x.c", ""}, {"t/d/.e.c", ""}, {"t/d/y.c", ""}};
  const Case cases[] = {
      {"by default", tree, "t", {}, {"a.c", "d/y.c"}, ""},
      {"--hidden", tree, "t", {"--hidden"}, {".d/x.c", ".h.c", "a.c", "d/.e.c", "d/y.c"}, ""},
      {"-uu", tree, "t", {"-uu"}, {".d/x.c", ".h.c", "a.c", "d/.e.c", "d/y.c"}, ""},
      {"-u -u", tree, "t", {"-u", "-u"}, {".d/x.c", ".h.c", "a.c", "d/.e.c", "d/y.c"}, ""},
      {"-u alone", tree, "t", {"-u"}, {"a.c", "d/y.c"}, ""},
      {"named", tree, "t", {".d", ".h.c"}, {".d/x.c", ".h.c"}, ""},
      {"a rule keeps a hidden one",
       {{"t/.ignore", "!.k.c\n"}, {"t/.k.c", ""}, {"t/.l.c", ""}},
       "t",
       {},
       {".k.c"},
       ""},
  };
  for (const Case& each : cases) check(each);
}

TEST(ListIgnore, IgnoreFilesApplyEverywhereAndGitignoreFilesInWorkTreesAlone) {
  const std::vector<Node> plain = {{"t/.ignore", "b.c\nsub/\n"},
                                   {"t/.gitignore", "a.c\n"},
                                   {"t/a.c", ""},
                                   {"t/b.c", ""},
                                   {"t/sub/c.c", ""},
                                   {"t/x/b.c", ""},
                                   {"t/x/sub/d.c", ""},
                                   {"t/y/.ignore", "!b.c\n"},
                                   {"t/y/b.c", ""}};
  const Case cases[] = {
      {"outside a work tree", plain, "", {"t"}, {"t/a.c", "t/y/b.c"}, ""},
      {"the ancestors' .ignore, for what is below the named folder", plain, "t/y", {}, {"b.c"}, ""},
      {"from a parent, its own .ignore too",
       plain,
       "t/x/sub/..",
       {".."},
       {"../a.c", "../y/b.c"},
       ""},
      {"--no-ignore",
       plain,
       "t",
       {"--no-ignore"},
       {"a.c", "b.c", "sub/c.c", "x/b.c", "x/sub/d.c", "y/b.c"},
       ""},
  };
  for (const Case& each : cases) check(each);
}

TEST(ListIgnore, WorkTreesReadTheirGitignoreFilesExcludeAndTheUsersFile) {
  const std::vector<Node> repo = {{"r/.git/info/exclude", "e.c\n"},
                                  {"r/.git/x.c", ""},
                                  {"r/.gitignore", "/a.c\nbuild/\n"},
                                  {"r/a.c", ""},
                                  {"r/b.c", ""},
                                  {"r/e.c", ""},
                                  {"r/g.c", ""},
                                  {"r/h.c", ""},
                                  {"r/build/c.c", ""},
                                  {"r/sub/.gitignore", "b.c\n"},
                                  {"r/sub/a.c", ""},
                                  {"r/sub/b.c", ""},
                                  {"xdg/git/ignore", "g.c\n"},
                                  {"home/my.ignore", "h.c\n"},
                                  {"o/g.c", ""}};
  std::vector<Node> configured = repo;
  configured.push_back(
      {"home/.gitconfig", "[user]\n\tname = x\n[Core]\n  excludesfile = ~/my.ignore ; the list\n"});
  // A linked work tree: .git names the work tree's folder in the repository, whose commondir
  // names the repository, where info/exclude is.
  const std::vector<Node> linked = {{"w/.git", "gitdir: ../meta/worktrees/w\n"},
                                    {"meta/worktrees/w/commondir", "../..\n"},
                                    {"meta/info/exclude", "x.c\n"},
                                    {"w/.gitignore", "z.c\n"},
                                    {"w/x.c", ""},
                                    {"w/y.c", ""},
                                    {"w/z.c", ""}};
  // A repository inside another starts its own chain of .gitignore files; .ignore files go on.
  const std::vector<Node> nested = {{"outer/.git/", ""},        {"outer/.gitignore", "n.c\n"},
                                    {"outer/.ignore", "m.c\n"}, {"outer/n.c", ""},
                                    {"outer/inner/.git/", ""},  {"outer/inner/m.c", ""},
                                    {"outer/inner/n.c", ""},    {"outer/inner/o.c", ""},
                                    {"outer/plain/n.c", ""},    {"outer/plain/o.c", ""}};
  // A submodule: its .git file names its repository's folder, with no commondir there.
  const std::vector<Node> submodule = {{"top/.git/modules/m/info/exclude", "x.c\n"},
                                       {"top/.gitignore", "y.c\n"},
                                       {"top/m/.git", "gitdir: ../.git/modules/m\n"},
                                       {"top/m/x.c", ""},
                                       {"top/m/y.c", ""},
                                       {"top/m/z.c", ""}};
  // A relative core.excludesFile is read from the root of each work tree, as git reads it.
  const std::vector<Node> relative = {{"home/.gitconfig", "[core]\nexcludesFile = local.ignore\n"},
                                      {"p/.git/", ""},
                                      {"p/local.ignore", "a.c\n"},
                                      {"p/a.c", ""},
                                      {"q/.git/", ""},
                                      {"q/a.c", ""}};
  const Case cases[] = {
      {"a submodule", submodule, "top", {"m"}, {"m/y.c", "m/z.c"}, ""},
      {"a relative core.excludesFile", relative, "", {"p", "q"}, {"q/a.c"}, ""},
      {"a .git folder, and no user's file", repo, "r", {}, {"b.c", "g.c", "h.c", "sub/a.c"}, ""},
      {"the user's file from XDG_CONFIG_HOME",
       repo,
       "",
       {"r", "o"},
       {"r/b.c", "r/h.c", "r/sub/a.c", "o/g.c"},
       "",
       true},
      {"core.excludesFile in ~/.gitconfig, over XDG_CONFIG_HOME's",
       configured,
       "",
       {"r"},
       {"r/b.c", "r/g.c", "r/sub/a.c"},
       "",
       true},
      {"from below the root", repo, "r/sub", {}, {"a.c"}, ""},
      {"--hidden: .git is never walked",
       repo,
       "r",
       {"--hidden"},
       {"b.c", "g.c", "h.c", "sub/a.c"},
       ""},
      {"-uu: nor then",
       repo,
       "r",
       {"-uu"},
       {"a.c", "b.c", "build/c.c", "e.c", "g.c", "h.c", "sub/a.c", "sub/b.c"},
       ""},
      {"a linked work tree", linked, "w", {}, {"y.c"}, ""},
      {"a nested repository", nested, "outer", {}, {"inner/n.c", "inner/o.c", "plain/o.c"}, ""},
  };
  for (const Case& each : cases) check(each);
}

TEST(ListIgnore, TheFirstKindOfRulesThatSaysAnythingDecides) {
  const std::vector<Node> tree = {{"r/.git/info/exclude", "y.c\nz.c\n"},
                                  {"r/.gitignore", "x.c\n!y.c\nw.c\n"},
                                  {"r/.ignore", "!x.c\n"},
                                  {"r/d/.gitignore", "!w.c\n"},
                                  {"r/w.c", ""},
                                  {"r/x.c", ""},
                                  {"r/y.c", ""},
                                  {"r/z.c", ""},
                                  {"r/d/w.c", ""},
                                  {"r/d/v.c", ""}};
  const Case cases[] = {
      {".ignore over .gitignore over info/exclude; the deeper file first",
       tree,
       "r",
       {},
       {"d/v.c", "d/w.c", "x.c", "y.c"},
       ""},
      {"--exclude first of all",
       tree,
       "r",
       {"--exclude=x.c", "--exclude", "!z.c"},
       {"d/v.c", "d/w.c", "y.c", "z.c"},
       ""},
      {"--exclude, ! after it keeping again",
       tree,
       "r",
       {"--exclude=*.c", "--exclude=!v.c", "--exclude=!y.c"},
       {"d/v.c", "y.c"},
       ""},
      {"--exclude with --no-ignore",
       tree,
       "r",
       {"--no-ignore", "--exclude=/w.c"},
       {"d/v.c", "d/w.c", "x.c", "y.c", "z.c"},
       ""},
  };
  for (const Case& each : cases) check(each);
}

TEST(ListIgnore, ExcludesAreRelativeToEachNamedFolder) {
  const std::vector<Node> tree = {
      {"a/top.c", ""}, {"a/x/top.c", ""}, {"b/top.c", ""}, {"b/x/top.c", ""}, {"b/sub/s.c", ""}};
  const Case cases[] = {
      {"two PATHs",
       tree,
       "",
       {"--exclude=/top.c", "--exclude=sub/", "a", "b"},
       {"a/x/top.c", "b/x/top.c"},
       ""},
      {"the current folder", tree, "b", {"--exclude=/top.c"}, {"sub/s.c", "x/top.c"}, ""},
      {"a folder of --files-from",
       {{"a/top.c", ""}, {"a/x/top.c", ""}, {"list", "a\n"}},
       "",
       {"--exclude=/top.c", "--files-from=list"},
       {"a/x/top.c"},
       ""},
  };
  for (const Case& each : cases) check(each);
}

TEST(ListIgnore, WhatIsNamedIsListedWhateverTheRulesSay) {
  const std::vector<Node> tree = {{"r/.git/", ""},       {"r/.gitignore", "skip/\nf.c\n"},
                                  {"r/f.c", ""},         {"r/g.c", ""},
                                  {"r/skip/a.c", ""},    {"r/skip/f.c", ""},
                                  {"r/skip/in/b.c", ""}, {"r/list", "skip\nf.c\n"}};
  const Case cases[] = {
      {"on the command line",
       tree,
       "r",
       {"skip", "f.c", "."},
       {"skip/a.c", "skip/in/b.c", "f.c", "./g.c"},
       ""},
      {"in --files-from", tree, "r", {"--files-from=list"}, {"skip/a.c", "skip/in/b.c", "f.c"}, ""},
      {"a folder named as a source",
       {{"r/.git/", ""}, {"r/.gitignore", "d.c/\nk.c\n"}, {"r/d.c/k.c", ""}, {"r/d.c/l.c", ""}},
       "r",
       {"d.c"},
       {"d.c/l.c"},
       ""},
  };
  for (const Case& each : cases) check(each);
}

TEST(ListIgnore, AFollowedLinkIsMatchedAndReadAsWalked) {
  // r/link leads out of the work tree; below it, the rules of the path as walked apply: the
  // root's "/link/a.c", and the .gitignore found in the folder the link leads to.
  const std::vector<Node> tree = {{"r/.git/", ""},          {"r/.gitignore", "/link/a.c\n"},
                                  {"r/link", "->../there"}, {"there/.gitignore", "b.c\n"},
                                  {"there/a.c", ""},        {"there/b.c", ""},
                                  {"there/c.c", ""}};
  check({"through the link", tree, "r", {}, {"link/c.c"}, ""});
  check({"the target itself, out of the work tree", tree, "there", {}, {"a.c", "b.c", "c.c"}, ""});
}

TEST(ListIgnore, AnIgnoreFileThatCannotBeReadIsAWarningAndTheWalkGoesOn) {
  const std::string note = " (its rules are not applied)\n";
  const std::vector<Node> tree = {
      {"r/.git/info/exclude/", ""},   {"r/a.c", ""},     {"r/sub/.gitignore/", ""},
      {"r/sub/.ignore", "->.ignore"}, {"r/sub/b.c", ""}, {"r/sub/.gitignore/c.c", ""}};
  check({"folders and a link that loops in their places",
         tree,
         "r",
         {},
         {"a.c", "sub/b.c"},
         "funcscan-list: .git/info/exclude: Is a directory" + note +
             "funcscan-list: sub/.ignore: Too many levels of symbolic links" + note +
             "funcscan-list: sub/.gitignore: Is a directory" + note});
  check({"none read with --no-ignore", tree, "r", {"--no-ignore"}, {"a.c", "sub/b.c"}, ""});
  // Above two PATHs: told once, before what is listed.
  const std::vector<Node> above = {{"up/.ignore/", ""}, {"up/r/a.c", ""}, {"up/s/b.c", ""}};
  check({"above the PATHs",
         above,
         "up/r",
         {".", "../s"},
         {"./a.c", "../s/b.c"},
         "funcscan-list: @/up/.ignore: Is a directory" + note});
  const std::vector<Node> config = {{"home/.gitconfig/", ""}, {"r/.git/", ""}, {"r/a.c", ""}};
  check({"the user's configuration",
         config,
         "r",
         {},
         {"a.c"},
         "funcscan-list: @/home/.gitconfig: Is a directory" + note});
}

}  // namespace
}  // namespace funcscan
