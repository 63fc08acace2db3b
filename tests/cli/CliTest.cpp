// The program end to end: whole output and exit status for small fixtures and odd arguments.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "CliSupport.h"
#include "RunProgram.h"

namespace funcscan {
namespace {

using testing_support::banner;
using testing_support::closing;
using testing_support::errorReport;
using testing_support::readFile;
using testing_support::report;
using testing_support::Result;
using testing_support::RunOptions;
using testing_support::runProgram;
using testing_support::Scratch;

// Both values are macros set by the build. Fixture names are joined to `fixtures` by "/", and
// since the program prints a name as it was given, the expected banners are built from that same
// joined string.
const std::string exe = FUNCSCAN_EXE;
const std::string fixtures = FIXTURES_DIR;

Result run(const std::vector<std::string>& args, const RunOptions& options = {}) {
  return runProgram(exe, args, options);
}

// The directory is changed in the child just before it executes the program, so a test can pass a
// bare name such as "good.c" and find it unchanged in the banner, while this process stays where
// it was.
RunOptions inDirectory(const std::string& dir) {
  RunOptions options;
  options.workingDirectory = dir;
  return options;
}

TEST(Cli, NoFileNamePrintsUsage) {
  Result result = run({});
  EXPECT_EQ(result.out, "\n  please enter name of file to process on command line\n\n");
  // The text is 52 characters, plus a newline and two spaces before it and two newlines after it:
  // 57.
  EXPECT_EQ(result.out.size(), 57u);
  EXPECT_EQ(result.status, 1);
}

TEST(Cli, MissingFileThenGoodOne) {
  Scratch scratch;
  scratch.write("good.c", "int f() {\n}\n");
  Result result = run({"a.cpp", "good.c"}, inDirectory(scratch.dir));
  // The first banner is spelled out so that `banner` itself is checked: "a.cpp" has 5 characters
  // and "Processing file " 16, which makes 21 hyphens.
  EXPECT_EQ(result.out, "\n  Processing file a.cpp\n  ---------------------\n\n" +
                            errorReport("can't open a.cpp") + banner("good.c") +
                            report(0, "  int f ( ) {") + closing);
  // One file that can't be opened makes the status 2, even though the file after it was scanned;
  // status 1 belongs to the usage text.
  EXPECT_EQ(result.status, 2);
}

TEST(Cli, EmptyFileAndShortAndSpacedNames) {
  Scratch scratch;
  scratch.write("x", "");
  scratch.write("my file.c", "void g()\n{\n}\n");
  Result result = run({"x", "my file.c"}, inDirectory(scratch.dir));
  EXPECT_EQ(result.out, "\n  Processing file x\n  -----------------\n\n" + closing +
                            banner("my file.c") + report(1, "  void g ( ) {") + closing);
  EXPECT_EQ(result.status, 0);
}

TEST(Cli, RuleCasesOfOneFile) {
  const std::string name = fixtures + "/rules.cpp";
  Result result = run({name});
  EXPECT_EQ(result.out, banner(name) + report(0, "  int main ( int argc , char ** argv ) {") +
                            report(10, "  X :: X ( ) : a ( 1 ) {") +
                            report(15, "  # define F ( x ) {") + report(16, "  If ( x ) {") +
                            report(19, "  if ( y ) {") + closing);
  EXPECT_EQ(result.status, 0);
}

TEST(Cli, LineNumbersCountNewlineTokensWithinEachFile) {
  const std::string comment = fixtures + "/comment_lines.c";
  const std::string blank = fixtures + "/blank_lines.c";
  const std::string below = fixtures + "/brace_below.c";
  Result result = run({comment, blank, below, comment});
  EXPECT_EQ(result.out, banner(comment) + report(2, "  void g ( ) {") + closing + banner(blank) +
                            report(0, "  int main ( ) {") + closing + banner(below) +
                            report(3, "  int f ( void ) {") + closing + banner(comment) +
                            report(2, "  void g ( ) {") + closing);
  EXPECT_EQ(result.status, 0);
}

TEST(Cli, LineNumbersOfEveryWidth) {
  // A definition after each of these newline counts: every number of digits up to eight, each at
  // both ends of its width.
  const int lines[] = {1, 9, 10, 99, 100, 150, 999, 1000, 65536, 999999, 1000000, 10000001};
  std::string bytes = "x;";
  std::string expected;
  int newlines = 0;
  for (int line : lines) {
    // Only the missing newlines are added, for example 89 to go from 10 to 99. The counts must
    // therefore ascend, as a negative difference would turn into a huge size. The definitions hold
    // no newline of their own, so the total before each equals `line`.
    bytes.append(static_cast<std::size_t>(line - newlines), '\n');
    newlines = line;
    bytes += "int f() {";
    expected += report(line, "  int f ( ) {");
  }
  Scratch scratch;
  const std::string path = scratch.write("lines.c", bytes);
  Result result = run({path});
  EXPECT_EQ(result.out, banner(path) + expected + closing);
  EXPECT_EQ(result.status, 0);
}

TEST(Cli, SemiExpressionBeginningWithParenthesisIsSkipped) {
  const std::string name = fixtures + "/paren.c";
  Result result = run({name});
  // The ")" before "int" is part of the expected text: the head is displayed with it in front.
  EXPECT_EQ(result.out, banner(name) + report(2, "  ) int after ( void ) {") + closing);
  EXPECT_EQ(result.status, 0);
}

TEST(Cli, LineEndsAndOddBytes) {
  Scratch scratch;
  const std::string unix = scratch.write("unix.c", "int a;\nint f()\n{\n}\n");
  const std::string dos = scratch.write("dos.c", "int a;\r\nint f()\r\n{\r\n}\r\n");
  const std::string cr = scratch.write("cr.c", "int\rf() {\r}\r");
  const std::string stop = scratch.write("stop.c", "int f() {\n}\n\x1aint g() {\n}\n");
  const std::string high = scratch.write("high.c", "int \xff f() {\n");
  // The length is given because a string built from a plain literal would stop at the NUL. The 8
  // bytes are a, NUL, b, both parentheses, the space, the brace and the newline.
  const std::string nul = scratch.write("nul.c", std::string("a\0b() {\n", 8));
  const std::string control = scratch.write("control.c", "int \x0e f() {\n");
  Result result = run({unix, dos, cr, stop, high, nul, control});
  EXPECT_EQ(result.out, banner(unix) + report(2, "  int f ( ) {") + closing + banner(dos) +
                            report(2, "  int f ( ) {") + closing + banner(cr) +
                            report(0, "  int f ( ) {") + closing + banner(stop) +
                            report(0, "  int f ( ) {") + closing + banner(high) +
                            report(0, "  int \xff f ( ) {") + closing + banner(nul) +
                            report(0, std::string("  a \0 b ( ) {", 13)) + closing +
                            banner(control) + report(0, "  int \x0e f ( ) {") + closing);
  EXPECT_EQ(result.status, 0);
}

TEST(Cli, NamesThatCannotBeOpened) {
  Scratch scratch;
  Result result = run({"", scratch.dir});
  // Linux lets a directory be opened for reading and fails only the read, yet the expected message
  // is "can't open". With the empty name, the message ends in the space after "open".
  EXPECT_EQ(result.out, banner("") + errorReport("can't open ") + banner(scratch.dir) +
                            errorReport("can't open " + scratch.dir));
  EXPECT_EQ(result.status, 2);
}

TEST(Cli, ReadFailureEndsThatFileOnly) {
  const std::string good = fixtures + "/blank_lines.c";
  // This file opens, but reading at offset 0 fails because nothing is mapped at address 0, which
  // gives "can't read" rather than "can't open".
  Result result = run({"/proc/self/mem", good});
  EXPECT_EQ(result.out, banner("/proc/self/mem") + errorReport("can't read /proc/self/mem") +
                            banner(good) + report(0, "  int main ( ) {") + closing);
  EXPECT_EQ(result.status, 2);
}

TEST(Cli, UnwritableStandardOutputIsAFailure) {
  RunOptions full;
  // /dev/full can be opened, but each write to it fails for lack of space. Nothing reaches the
  // pipe for `out`, so only the error text and the status are compared.
  full.stdoutPath = "/dev/full";
  Result result = run({fixtures + "/rules.cpp"}, full);
  EXPECT_EQ(result.err, "funcscan: can't write standard output: No space left on device\n");
  EXPECT_EQ(result.status, 2);
  RunOptions closed;
  closed.closeStdout = true;
  result = run({fixtures + "/rules.cpp"}, closed);
  EXPECT_EQ(result.err, "funcscan: can't write standard output: Bad file descriptor\n");
  EXPECT_EQ(result.status, 2);
}

TEST(Cli, BundledExampleMatchesItsExpectedOutput) {
  // Run from the top of the tree as the README runs it, so the banner names examples/sample.cpp.
  const std::string top = fixtures + "/../..";
  Result result = run({"examples/sample.cpp"}, inDirectory(top));
  // A missing expected file would read as an empty string and fail here, since the output holds at
  // least a banner.
  EXPECT_EQ(result.out, readFile(top + "/examples/sample.expected"));
  EXPECT_EQ(result.status, 0);
}

}  // namespace
}  // namespace funcscan
