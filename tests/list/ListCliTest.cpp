// funcscan-list's command line end to end: help and version, usage errors, inputs that cannot be
// read among others, standard input, "--", the walk over folders and its order, lists of paths
// by line and by NUL, symbolic-link loops, and -j N against -j 1 on a tree of many files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ListSupport.h"

namespace funcscan {
namespace {

using testing_support::listExe;
using testing_support::Result;
using testing_support::runList;
using testing_support::Scratch;
using testing_support::writeTree;

// Runs the built program as a child process on throwaway folders and compares its output, error
// text and exit status with the expected ones. Scratch and writeTree lay out the files, and
// runList starts the program in a given folder with a given file as standard input, so that the
// relative paths in the records stay predictable. Three statuses recur: 0 for success, 1 for a
// usage error with nothing listed, 2 when an input or the output failed. Tests that compare
// several -j values hold the order of output and errors to be independent of the number of
// threads.
const std::string usageHint = "Try 'funcscan-list --help' for more information.\n";

/// The file names of text records, one per record, in order.
std::vector<std::string> fileColumn(const std::string& out) {
  std::vector<std::string> files;
  std::string::size_type at = 0;
  while (at < out.size()) {
    const std::string::size_type end = out.find('\n', at);
    const std::string line = out.substr(at, end - at);
    // The name ends at the first colon, so the file names used with this helper must hold none:
    // "d/a.h:1:5: f int f(void)" gives "d/a.h".
    files.push_back(line.substr(0, line.find(':')));
    at = end + 1;
  }
  return files;
}

TEST(ListCli, HelpAndVersionGoToStandardOutput) {
  // The missing file would be reported if inputs were opened; an empty error text and status 0
  // show that help is answered first.
  for (const char* help : {"--help", "-h"}) {
    Result result = runList({help, "no-such-file.c"});
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(result.out.rfind("Usage: funcscan-list [OPTION]... [PATH]...\n", 0), 0u) << help;
    EXPECT_NE(result.out.find("--format=FORMAT"), std::string::npos);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
  for (const char* version : {"--version", "-V"}) {
    Result result = runList({version});
    EXPECT_EQ(result.out, "funcscan-list " FUNCSCAN_VERSION "\nlibfuncscan " FUNCSCAN_VERSION "\n")
        << version;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

TEST(ListCli, UsageErrorsScanNothingAndExitWith1) {
  Scratch scratch;
  const std::string file = scratch.write("a.c", "int f(void) {\n}\n");
  // The messages spell the option and its value in their own way, not as typed: "-jx" and
  // "--jobs=-1" are shown with a space between, while "--pattern-length-limit 9k" is shown with
  // "=".
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--bogus"}, "--bogus: unknown option"},
      {{"-x"}, "-x: unknown option"},
      {{"--help=yes"}, "--help=yes: unknown option"},
      {{"--format=xml"}, "--format=xml: not text, json, ctags or etags"},
      {{"--format"}, "--format: a value must follow"},
      {{"-j"}, "-j: a value must follow"},
      {{"-j", "0"}, "-j 0: not a number from 1 to 1024"},
      {{"-jx"}, "-j x: not a number from 1 to 1024"},
      {{"--jobs=-1"}, "--jobs -1: not a number from 1 to 1024"},
      {{"--jobs=4096"}, "--jobs 4096: not a number from 1 to 1024"},
      {{"--jobs=2x"}, "--jobs 2x: not a number from 1 to 1024"},
      {{"--pattern-length-limit=-1"}, "--pattern-length-limit=-1: not a number of bytes"},
      {{"--pattern-length-limit", "9k"}, "--pattern-length-limit=9k: not a number of bytes"},
      {{"--pattern-length-limit="}, "--pattern-length-limit=: not a number of bytes"},
      {{"--exclude"}, "--exclude: a value must follow"},
      {{"-uuuu"}, "-uuuu: unknown option"},
      {{"--no-ignore=yes"}, "--no-ignore=yes: unknown option"},
  };
  for (const auto& [args, message] : cases) {
    // The good file goes first, so an empty output shows that no scan starts before the whole
    // command line is accepted. The faulty arguments go last, so that an option lacking its value
    // finds nothing after it to take.
    std::vector<std::string> withFile = {file};
    withFile.insert(withFile.end(), args.begin(), args.end());
    Result result = runList(withFile);
    EXPECT_EQ(result.out, "") << args[0];
    EXPECT_EQ(result.err, "funcscan-list: " + message + "\n" + usageHint) << args[0];
    EXPECT_EQ(result.status, 1) << args[0];
  }
}

TEST(ListCli, OptionValuesInEitherForm) {
  Scratch scratch;
  scratch.write("a.c", "int f(void) {\n}\n");
  // Lines and columns count from 1: in "int f(void) {" the name stands at column 5 while the head
  // starts at column 1, and the closing brace makes end_line 2.
  const std::string expected =
      "{\"file\":\"a.c\",\"line\":1,\"column\":5,\"end_line\":2,"
      "\"name\":\"f\",\"scope\":\"\",\"scope_kind\":\"\","
      "\"head\":\"int f(void)\",\"start_line\":1,\"start_column\":1,"
      "\"signature\":\"(void)\",\"static\":false}\n";
  // The last row also puts an option after the path, which must be read just like one before it.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--format=json", "-j2", "a.c"},
                                             {"--format", "json", "-j", "2", "a.c"},
                                             {"--jobs", "1", "a.c", "--format=json"}}) {
    Result result = runList(args, scratch.dir);
    EXPECT_EQ(result.out, expected) << args[1];
    EXPECT_EQ(result.status, 0);
  }
}

TEST(ListCli, UnreadableInputsAreReportedInOrderAndTheOthersListed) {
  Scratch scratch;
  scratch.write("a.c", "int a(void) {\n}\n");
  scratch.write("b.c", "int b(void) {\n}\n");
  for (const char* jobs : {"-j1", "-j3"}) {
    // Three different failures stand between two good files: a name that does not exist, a path
    // that goes through a file as if it were a folder, and an empty path, which leaves nothing
    // between the colons of its message. The errors must keep the order of the arguments even when
    // three workers meet them at different times.
    Result result = runList({jobs, "a.c", "missing.c", "a.c/x.c", "", "b.c"}, scratch.dir);
    EXPECT_EQ(result.out, "a.c:1:5: a int a(void)\nb.c:1:5: b int b(void)\n") << jobs;
    EXPECT_EQ(result.err,
              "funcscan-list: missing.c: No such file or directory\n"
              "funcscan-list: a.c/x.c: Not a directory\n"
              "funcscan-list: : No such file or directory\n")
        << jobs;
    EXPECT_EQ(result.status, 2) << jobs;
  }
}

TEST(ListCli, UnwritableOutputEndsWith2) {
  Scratch scratch;
  const std::string file = scratch.write("a.c", "int a(void) {\n}\n");
  // The shell points its standard output at /dev/full, where writes fail for lack of space, and
  // then becomes the program: "$0" is listExe and "$@" the files. The exit status is thus the
  // program's own.
  std::vector<std::string> args = {"-c", "exec \"$0\" \"$@\" >/dev/full", listExe};
  // Three inputs give three records to write, yet the failure must be reported once.
  for (int i = 0; i < 3; ++i) args.push_back(file);
  Result result = testing_support::runProgram("/bin/sh", args);
  EXPECT_EQ(result.err, "funcscan-list: standard output: No space left on device\n");
  EXPECT_EQ(result.status, 2);
}

TEST(ListCli, DashIsStandardInputAndDoubleDashEndsOptions) {
  Scratch scratch;
  scratch.write("-odd.c", "void odd(void) {\n}\n");
  const std::string input = scratch.write("input", "\nint in(void) {\n}\n");
  Result result = runList({"--", "-odd.c", "-"}, scratch.dir, input);
  EXPECT_EQ(result.out, "-odd.c:1:6: odd void odd(void)\n<stdin>:2:5: in int in(void)\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);

  // The same name without "--" is taken for an option and refused, which shows that "--" made the
  // difference above.
  result = runList({"-odd.c"}, scratch.dir, input);
  EXPECT_EQ(result.err, "funcscan-list: -odd.c: unknown option\n" + usageHint);
  EXPECT_EQ(result.status, 1);
}

TEST(ListCli, StandardInputThatIsAFolderIsReportedAsOneAmongTheOthers) {
  Scratch scratch;
  scratch.write("a.c", "int a(void) {\n}\n");
  // The last argument is what standard input is opened on, here the scratch folder itself. A
  // folder can be opened for reading and fails at the read, so the error must be caught there and
  // a.c still be listed.
  const Result result = runList({"-", "a.c"}, scratch.dir, scratch.dir);
  EXPECT_EQ(result.out, "a.c:1:5: a int a(void)\n");
  EXPECT_EQ(result.err, "funcscan-list: <stdin>: Is a directory\n");
  EXPECT_EQ(result.status, 2);
}

TEST(ListCli, AFilesNameTellsItsLanguage) {
  // C reads C++'s keywords as identifiers; a header and standard input are C++ but for the K&R
  // C that only C reads.
  Scratch scratch;
  const std::string source =
      "SetAttr(new) register int new; {\n}\nint new(int x) {\n}\n"
      "struct S { int m() { return 0; } };\n";
  for (const char* name : {"a.c", "a.h", "a.cpp"}) scratch.write(name, source);
  const std::string input = scratch.write("input", source);
  Result result = runList({"a.c", "a.h", "a.cpp", "-"}, scratch.dir, input);
  // The .c file gives all three. The header and standard input lose the function named new but
  // keep the K&R definition, and the .cpp file loses both.
  EXPECT_EQ(result.out,
            "a.c:1:1: SetAttr SetAttr(new) register int new;\n"
            "a.c:3:5: new int new(int x)\n"
            "a.c:5:16: S::m int m()\n"
            "a.h:1:1: SetAttr SetAttr(new) register int new;\n"
            "a.h:5:16: S::m int m()\n"
            "a.cpp:5:16: S::m int m()\n"
            "<stdin>:1:1: SetAttr SetAttr(new) register int new;\n"
            "<stdin>:5:16: S::m int m()\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

TEST(ListCli, WithoutPathsStandardInputWhenItIsDataElseTheCurrentFolder) {
  Scratch scratch;
  writeTree(scratch, "top.c", "int top(void) {\n}\n");
  writeTree(scratch, "sub/deep.h", "int deep(void) {\n}\n");
  // This file lies in the searched folder too, but its extension is not that of a source, so the
  // folder searches below leave it out.
  const std::string input = scratch.write("input.txt", "int piped(void) {\n}\n");

  Result fromFile = runList({}, scratch.dir, input);
  EXPECT_EQ(fromFile.out, "<stdin>:1:5: piped int piped(void)\n");
  EXPECT_EQ(fromFile.status, 0);

  // /dev/null offers no data, so the current folder is searched instead, and its paths carry no
  // "./" in front.
  Result fromNull = runList({}, scratch.dir, "/dev/null");
  EXPECT_EQ(fromNull.out, "sub/deep.h:1:5: deep int deep(void)\ntop.c:1:5: top int top(void)\n");
  EXPECT_EQ(fromNull.status, 0);

  // A folder that is named keeps its name in the paths: "." gives "./top.c" where the search
  // without arguments gave "top.c".
  Result dot = runList({"."}, scratch.dir);
  EXPECT_EQ(dot.out, "./sub/deep.h:1:5: deep int deep(void)\n./top.c:1:5: top int top(void)\n");
}

TEST(ListCli, FoldersAreSearchedInByteOrderForTheExtensions) {
  Scratch scratch;
  const std::string body = "int f(void) {\n}\n";
  for (const char* path : {"d/b.c", "d/a.h", "d/sub/c.cpp", "d/sub.c", "d/z.txt", "d/B.cc", "d/x.C",
                           "d/y.tpp", "d/.c", "d/e.c++", "d/sub/deeper/g.inl",
                           // They end as ".h" and ".txt" do, but with no dot: no sources.
                           "d/graph", "d/ztxt"})
    writeTree(scratch, path, body);
  // A file named outright is listed whatever its extension: d/z.txt appears because of the second
  // argument, not through the search of d.
  Result all = runList({"d", "d/z.txt"}, scratch.dir);
  // Names are compared folder by folder, not as whole paths. "sub" sorts before "sub.c", so the
  // contents of d/sub come first, although "." is a lower byte than "/" and whole paths would sort
  // the other way. Capitals sort before small letters, which puts B.cc ahead of a.h.
  EXPECT_EQ(fileColumn(all.out),
            (std::vector<std::string>{"d/B.cc", "d/a.h", "d/b.c", "d/e.c++", "d/sub/c.cpp",
                                      "d/sub/deeper/g.inl", "d/sub.c", "d/y.tpp", "d/z.txt"}));
  EXPECT_EQ(all.status, 0);

  // A plain list replaces the usual extensions, with or without the dot, and case counts: x.C is
  // listed and b.c is not. The slash after d must not be doubled in the paths.
  Result replaced = runList({"--ext=txt,.C", "d/"}, scratch.dir);
  EXPECT_EQ(fileColumn(replaced.out), (std::vector<std::string>{"d/x.C", "d/z.txt"}));

  // A leading "+" adds to the usual extensions. d/sub holds no .C file, so what is listed here
  // shows that the usual ones still count.
  Result added = runList({"--ext=+C", "d/sub"}, scratch.dir);
  EXPECT_EQ(fileColumn(added.out), (std::vector<std::string>{"d/sub/c.cpp", "d/sub/deeper/g.inl"}));

  // With an empty list no file in the folder qualifies, which is an empty result and not an error.
  Result none = runList({"--ext=", "d"}, scratch.dir);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.status, 0);
}

// A PATH named as a source is read without a look first: one that is a folder is still searched
// in its place, on one thread or many, as the same folder named with a "/" after it is.
TEST(ListCli, APathNamedAsASourceMayBeAFolder) {
  Scratch scratch;
  const std::string body = "int f(void) {\n}\n";
  for (const char* path : {"a.c", "d.c/b.c", "d.c/in.h/c.h", "d.c/notes.txt", "e.h/x.c", "z.c"})
    writeTree(scratch, path, body);
  // The target is relative to the link's own folder, so link.c leads to the folder d.c beside it.
  ASSERT_EQ(symlink("d.c", (scratch.dir + "/link.c").c_str()), 0);
  // The order is that of the arguments, so link.c comes after z.c. Within d.c, the folder in.h has
  // a source's name as well and is searched, while notes.txt is left out.
  const std::vector<std::string> expected = {"a.c", "d.c/b.c",    "d.c/in.h/c.h",   "e.h/x.c",
                                             "z.c", "link.c/b.c", "link.c/in.h/c.h"};
  for (const char* jobs : {"-j1", "-j3"}) {
    // The missing file stands between two folders, so its failure must neither stop the search nor
    // move the results around it.
    Result named = runList({jobs, "a.c", "d.c", "gone.c", "e.h", "z.c", "link.c"}, scratch.dir);
    EXPECT_EQ(fileColumn(named.out), expected) << jobs;
    EXPECT_EQ(named.err, "funcscan-list: gone.c: No such file or directory\n") << jobs;
    EXPECT_EQ(named.status, 2) << jobs;
    Result slashed =
        runList({jobs, "a.c", "d.c/", "gone.c", "e.h/", "z.c", "link.c/"}, scratch.dir);
    EXPECT_EQ(slashed.out, named.out) << jobs;
    EXPECT_EQ(slashed.err, named.err) << jobs;
  }
}

// --files-from: the paths of a list, a line each, after those given, as if given in turn; a line
// "-" is a file of that name, and a list that cannot be read is reported like an input.
TEST(ListCli, FilesFromReadsMorePathsALineEach) {
  Scratch scratch;
  const std::string body = "int f(void) {\n}\n";
  for (const char* path : {"a.c", "d/b.c", "d/c.h", "-", "z.c"}) writeTree(scratch, path, body);
  // The empty line must be passed over without an error, and the last path counts though no line
  // end follows it.
  const std::string list = scratch.write("list.txt", "d\n\ngone.c\n-\nz.c");  // no last line end
  for (const char* jobs : {"-j1", "-j3"}) {
    // The same paths given as arguments serve as the reference. Here the file named "-" has to be
    // written "./-", since a bare "-" would mean standard input.
    Result given = runList({jobs, "a.c", "d", "gone.c", "./-", "z.c"}, scratch.dir);
    ASSERT_EQ(given.status, 2);
    // The list names that file without the "./", so its one record in the reference output is
    // changed to match before comparing.
    const std::string expectedOut = [&] {
      std::string out = given.out;
      const std::string dotted = "./-:";
      out.replace(out.find(dotted), dotted.size(), "-:");
      return out;
    }();
    Result fromFile = runList({jobs, "a.c", "--files-from=" + list}, scratch.dir);
    EXPECT_EQ(fromFile.out, expectedOut) << jobs;
    EXPECT_EQ(fromFile.err, given.err) << jobs;
    EXPECT_EQ(fromFile.status, 2) << jobs;
    // The option stands before a.c here, yet the output must be the same: the list's paths follow
    // those given as arguments wherever the option stands.
    Result fromStdin = runList({jobs, "--files-from", "-", "a.c"}, scratch.dir, list);
    EXPECT_EQ(fromStdin.out, expectedOut) << jobs;
    EXPECT_EQ(fromStdin.err, given.err) << jobs;
  }
  EXPECT_EQ(fileColumn(runList({"--files-from=" + list}, scratch.dir).out),
            (std::vector<std::string>{"d/b.c", "d/c.h", "-", "z.c"}));

  // When the list does not exist, even the good path beside it stays unlisted. When the list is a
  // folder, as in the next run, a.c is listed and the failure reported after it. Both end with 2.
  Result missing = runList({"--files-from=nowhere.txt", "a.c"}, scratch.dir);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "funcscan-list: nowhere.txt: No such file or directory\n");
  EXPECT_EQ(missing.status, 2);
  Result folder = runList({"a.c", "--files-from=d"}, scratch.dir);
  EXPECT_EQ(folder.out, "a.c:1:5: f int f(void)\n");
  EXPECT_EQ(folder.err, "funcscan-list: d: Is a directory\n");
  EXPECT_EQ(folder.status, 2);
  // Standard input cannot serve as both the list and a source, so this is a usage error, and
  // nothing is listed.
  Result both = runList({"--files-from=-", "-"}, scratch.dir, list);
  EXPECT_EQ(both.status, 1);
  EXPECT_EQ(both.out, "");
}

// --files0-from: the paths of a list each ended by a NUL, so that a name may hold a line end. An
// empty name is reported with its place in the list, as is a NUL in a line of --files-from (a
// list made for --files0-from, most likely), and the other paths are still listed.
TEST(ListCli, FilesZeroFromReadsPathsEndedByNul) {
  Scratch scratch;
  for (const char* path : {"a.c", "d/b.c", "-", "new\nline.c"}) {
    writeTree(scratch, path, "int f(void) {\n}\n");
  }
  // The line that holds the NUL is dropped whole: from "d\0-" neither d nor "-" is taken. The
  // output of find -print0 has no line end here, so it is all one line, number 1, and nothing is
  // listed.
  const std::string nulHint =
      "a file name cannot hold a NUL byte (NUL-separated names: --files0-from)";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string list;
    std::string out;
    std::string err;
    int status;
  };
  // The lists are built with a byte count because a string made from a literal alone would end at
  // its first NUL. The first one has 4 + 2 + 2 + 10 = 18 bytes, the last name having no NUL after
  // it. A line end within a name is printed as \x0A, so that a record stays on one line.
  const std::vector<Case> cases = {
      {"names ended by NUL, one with a line end, the last one not ended",
       {"--files0-from=list"},
       std::string("a.c\0d\0-\0new\nline.c", 18),
       "a.c:1:5: f int f(void)\nd/b.c:1:5: f int f(void)\n-:1:5: f int f(void)\n"
       "new\\x0Aline.c:1:5: f int f(void)\n",
       "",
       0},
      {"standard input after a PATH",
       {"a.c", "--files0-from", "-"},
       std::string("-\0", 2),
       "a.c:1:5: f int f(void)\n-:1:5: f int f(void)\n",
       "",
       0},
      {"an empty name",
       {"--files0-from=list"},
       std::string("a.c\0\0-\0", 7),
       "a.c:1:5: f int f(void)\n-:1:5: f int f(void)\n",
       "funcscan-list: list:2: invalid zero-length file name\n",
       2},
      {"a NUL in a line of --files-from",
       {"--files-from=list"},
       std::string("a.c\nd\0-\n\n-\n", 11),
       "a.c:1:5: f int f(void)\n-:1:5: f int f(void)\n",
       "funcscan-list: list:2: " + nulHint + "\n",
       2},
      {"the output of find -print0 given to --files-from",
       {"--files-from", "-"},
       std::string("./a.c\0./d/b.c\0", 14),
       "",
       "funcscan-list: -:1: " + nulHint + "\n",
       2},
      {"no name of a list",
       {"--files0-from="},
       "",
       "",
       "funcscan-list: --files0-from: the name of a file must follow\n" + usageHint,
       1},
      {"standard input twice",
       {"--files0-from=-", "-"},
       "",
       "",
       "funcscan-list: -: standard input cannot be both a source and the list of --files0-from\n" +
           usageHint,
       1},
  };
  // The same file is also handed over as standard input, so rows that read "list" and rows that
  // read "-" get their bytes from one place.
  const std::string list = scratch.dir + "/list";
  for (const Case& c : cases) {
    scratch.write("list", c.list);
    for (const char* jobs : {"-j1", "-j3"}) {
      std::vector<std::string> args = c.args;
      args.insert(args.begin(), jobs);
      Result result = runList(args, scratch.dir, list);
      EXPECT_EQ(result.out, c.out) << c.what << " " << jobs;
      EXPECT_EQ(result.err, c.err) << c.what << " " << jobs;
      EXPECT_EQ(result.status, c.status) << c.what << " " << jobs;
    }
  }
}

TEST(ListCli, FindPrint0PipedIntoFilesZeroFrom) {
  Scratch scratch;
  for (const char* path : {"a.c", "d/b c.c", "d/new\nline.h", "d/notes.txt"}) {
    writeTree(scratch, path, "int f(void) {\n}\n");
  }
  testing_support::RunOptions options;
  options.workingDirectory = scratch.dir;
  // find gives names in no fixed order, so they are sorted by byte, still parted by NULs, to make
  // the output predictable. The status of a pipeline is that of its last command, here the program
  // under test.
  Result result = testing_support::runProgram(
      "/bin/sh",
      {"-c", "find . -name '*.[ch]' -print0 | LC_ALL=C sort -z | \"$0\" --files0-from=-", listExe},
      options);
  EXPECT_EQ(result.out,
            "./a.c:1:5: f int f(void)\n./d/b c.c:1:5: f int f(void)\n"
            "./d/new\\x0Aline.h:1:5: f int f(void)\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

TEST(ListCli, SymbolicLinksAreFollowedButNeverRoundALoop) {
  Scratch scratch;
  writeTree(scratch, "d/a.c", "int a(void) {\n}\n");
  writeTree(scratch, "d/sub/b.c", "int b(void) {\n}\n");
  // This link leads from d/sub back to d, a folder already being searched above it.
  ASSERT_EQ(symlink("..", (scratch.dir + "/d/sub/up").c_str()), 0);
  // A link to a neighbouring folder is no loop, so it is followed and b.c is listed twice, under
  // d/side and under d/sub. The loop and the broken link inside are reported twice for the same
  // reason.
  ASSERT_EQ(symlink("sub", (scratch.dir + "/d/side").c_str()), 0);
  // A broken link with a source's name is an error, while the one ending in .txt below is passed
  // over in silence, as a real .txt file would be.
  ASSERT_EQ(symlink("nowhere.c", (scratch.dir + "/d/sub/dangling.c").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (scratch.dir + "/d/sub/dangling.txt").c_str()), 0);
  Result result = runList({"d"}, scratch.dir);
  EXPECT_EQ(result.out,
            "d/a.c:1:5: a int a(void)\n"
            "d/side/b.c:1:5: b int b(void)\n"
            "d/sub/b.c:1:5: b int b(void)\n");
  EXPECT_EQ(result.err,
            "funcscan-list: d/side/dangling.c: No such file or directory\n"
            "funcscan-list: d/side/up: a loop back to a folder above it, not searched again\n"
            "funcscan-list: d/sub/dangling.c: No such file or directory\n"
            "funcscan-list: d/sub/up: a loop back to a folder above it, not searched again\n");
  EXPECT_EQ(result.status, 2);

  writeTree(scratch, "e/e.c", "int e(void) {\n}\n");
  // The shortest loop, a folder that holds a link to itself, must be caught before e.c is listed a
  // second time.
  ASSERT_EQ(symlink(".", (scratch.dir + "/e/self").c_str()), 0);
  Result self = runList({"e"}, scratch.dir);
  EXPECT_EQ(self.out, "e/e.c:1:5: e int e(void)\n");
  EXPECT_EQ(self.err,
            "funcscan-list: e/self: a loop back to a folder above it, "
            "not searched again\n");
}

/// A tree of many files of varied shapes, with one that cannot be read, so that workers finish
/// out of order.
void makeManyFiles(const Scratch& scratch) {
  for (int i = 0; i < 240; ++i) {
    std::string text = "// file " + std::to_string(i) + "\n";
    // The count runs through 0 to 22 in mixed order: file 1 has 7 functions, file 4 has 5, and
    // files 0 and 23 have none. Files without records must not upset the order either.
    const int functions = (i * 7) % 23;
    for (int f = 0; f < functions; ++f) {
      text += "namespace n" + std::to_string(f % 3) + " {\nint f" + std::to_string(f) +
              "(int a) {\n  return a;\n}\n}\n";
    }
    // Every seventeenth file gets a long run of spaces before one more function, up to 119000 for
    // file 238, so that it takes longer to read than its neighbours.
    if (i % 17 == 0) text += std::string(static_cast<std::size_t>(i) * 500, ' ') + "int big() {}\n";
    writeTree(scratch, "t/" + std::to_string(i % 9) + "/f" + std::to_string(i) + ".c", text);
  }
  // The link can be made only now, since the loop above creates the folder t/4.
  ASSERT_EQ(symlink("gone.c", (scratch.dir + "/t/4/broken.c").c_str()), 0);
}

TEST(ListCli, ManyThreadsGiveTheBytesOfOne) {
  Scratch scratch;
  makeManyFiles(scratch);
  for (const char* format : {"--format=text", "--format=json", "--format=ctags"}) {
    Result one = runList({format, "-j1", "t"}, scratch.dir);
    // The broken link makes 2 the right status; the comparisons below then cover the error text as
    // well as the records.
    ASSERT_EQ(one.status, 2);
    EXPECT_EQ(one.err, "funcscan-list: t/4/broken.c: No such file or directory\n");
    // Two empty outputs would also be equal, so this makes sure there is something to compare.
    EXPECT_GT(one.out.size(), 10000u);
    for (const char* jobs : {"-j2", "-j7", "-j64"}) {
      Result many = runList({format, jobs, "t"}, scratch.dir);
      EXPECT_EQ(many.out, one.out) << format << " " << jobs;
      EXPECT_EQ(many.err, one.err) << format << " " << jobs;
      EXPECT_EQ(many.status, one.status) << format << " " << jobs;
    }
    // Without -j the program picks the number of threads itself, and the output must not show
    // which it picked.
    Result byDefault = runList({format, "t"}, scratch.dir);
    EXPECT_EQ(byDefault.out, one.out) << format;
  }
}

/// Runs funcscan-list as runList does, killed after half a minute: a scan that hangs fails the
/// test rather than holding up the suite. Without timeout(1), as runList does.
Result runListOrKill(const std::vector<std::string>& args, const std::string& dir) {
  // Static, so that the search for the program is made once and not for each run.
  static const bool haveTimeout = testing_support::haveProgram("timeout");
  if (!haveTimeout) return runList(args, dir);
  // The shell gives the program an empty standard input and is replaced by timeout, which runs
  // "$0", the program, with the arguments after it. A killed run fails the caller's checks through
  // its status and cut-off output.
  std::vector<std::string> shellArgs = {"-c", "exec timeout -s KILL 30 \"$0\" \"$@\" < /dev/null",
                                        listExe};
  shellArgs.insert(shellArgs.end(), args.begin(), args.end());
  testing_support::RunOptions options;
  options.workingDirectory = dir;
  return testing_support::runProgram("/bin/sh", shellArgs, options);
}

/// Empty where `got` is `want`, else where they part and a few bytes of each from there: the
/// outputs compared are too long to be shown whole.
std::string whereTheyPart(const std::string& got, const std::string& want) {
  if (got == want) return "";
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  // Where one text is the start of the other, the place is the shorter one's length, which substr
  // accepts and answers with an empty string. For "abc" against "abd" the place is byte 2 of 3.
  return "at byte " + std::to_string(at) + " of " + std::to_string(got.size()) + ": \"" +
         got.substr(at, 60) + "\" where \"" + want.substr(at, 60) + "\" of " +
         std::to_string(want.size()) + " was expected";
}

// Past 64 KiB of records, the scan of the input next in turn writes them out as it goes, while
// the scans of the inputs after it keep theirs: each file's records stay whole and in turn.
TEST(ListCli, InputsOfManyRecordsAreWrittenWholeAndInTurn) {
  Scratch scratch;
  // The longest file comes first, so with several threads the shorter ones after it may be
  // finished while it is still being written, and their records have to wait.
  const std::vector<std::pair<std::string, int>> files = {
      {"a.c", 20000}, {"b.c", 9000}, {"c.c", 14000}};
  std::string text;
  std::string json;
  std::vector<std::string> tags;  // sorted below: a tags file is sorted as a whole
  // The expected text is built from the names and numbers, not taken from a run, so the output of
  // one thread is itself checked. Each definition fills one line, which makes i its first and last
  // line.
  for (const auto& [file, count] : files) {
    std::string source;
    for (int i = 1; i <= count; ++i) {
      // The file's letter starts the name, so a9 and b9 differ and no two tags share a name.
      const std::string name = file.substr(0, 1) + std::to_string(i);
      const std::string line = std::to_string(i);
      source += "int " + name + "(int a) { return a; }\n";
      text += file + ":" + line + ":5: " + name + " int " + name + "(int a)\n";
      json += "{\"file\":\"" + file + "\",\"line\":" + line + ",\"column\":5,\"end_line\":" + line +
              ",\"name\":\"" + name + "\",\"scope\":\"\",\"scope_kind\":\"\",\"head\":\"int " +
              name + "(int a)\",\"start_line\":" + line +
              ",\"start_column\":1,\"signature\":\"(int a)\",\"static\":false}\n";
      tags.push_back(name + "\t" + file + "\t/^int " + name +
                     "(int a) { return a; }$/;\"\tf\tline:" + line + "\tend:" + line +
                     "\tsignature:(int a)\n");
    }
    scratch.write(file, source);
  }
  // Guards the premise: with less text on average per file, the test might pass without records
  // being written during a scan.
  ASSERT_GT(text.size() / 3, std::size_t{64} * 1024);
  // Names are unique, so they decide the order, and the tab after a name sorts below the digits:
  // a1, a10, a100 and so on come before a2.
  std::sort(tags.begin(), tags.end());
  // The header lines are put in front of the sorted tags and not sorted among them.
  std::string tagsFile =
      "!_TAG_FILE_FORMAT\t2\t/extended format; --format=1 will not append ;\" "
      "to lines/\n!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/\n"
      "!_TAG_PROGRAM_NAME\tfuncscan-list\t//\n"
      "!_TAG_PROGRAM_VERSION\t" FUNCSCAN_VERSION "\t//\n";
  for (const std::string& tag : tags) tagsFile += tag;
  for (const auto& [format, expected] : std::vector<std::pair<std::string, std::string>>{
           {"--format=text", text}, {"--format=json", json}, {"--format=ctags", tagsFile}}) {
    // Scans that wait for their turn could hang if a turn were not passed on, hence the runner
    // with a time limit.
    Result one = runListOrKill({format, "-j1", "a.c", "b.c", "c.c"}, scratch.dir);
    EXPECT_EQ(whereTheyPart(one.out, expected), "") << format;
    EXPECT_EQ(one.status, 0) << format;
    for (const char* jobs : {"-j2", "-j3"}) {
      Result many = runListOrKill({format, jobs, "a.c", "b.c", "c.c"}, scratch.dir);
      // Compared with one thread first and then with the built text, so that a failure tells a
      // fault of threading from one that both runs share.
      EXPECT_EQ(whereTheyPart(many.out, one.out), "") << format << " " << jobs;
      EXPECT_EQ(whereTheyPart(many.out, expected), "") << format << " " << jobs;
      EXPECT_EQ(many.err, "") << format << " " << jobs;
      EXPECT_EQ(many.status, 0) << format << " " << jobs;
    }
  }
}

}  // namespace
}  // namespace funcscan
