// The search patterns of funcscan-list's tags file on lines and bodies of any length: cut at the
// pattern limit on a character boundary, with the definitions after a huge line or body as they
// are; and the memory that a huge body or line costs held under a bound, the peak resident size
// of the program measured by wait4.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ListSupport.h"

namespace funcscan {
namespace {

using testing_support::listExe;
using testing_support::peakMemoryIsTheProgramsOwn;
using testing_support::Result;
using testing_support::runList;
using testing_support::runProgram;
using testing_support::Scratch;

// The tests that pass no --pattern-length-limit build their expected patterns with this number, so
// it must equal the default the program runs with.
constexpr std::size_t limit = 200000;  // the pattern limit

const std::string header =
    "!_TAG_FILE_FORMAT\t2\t/extended format; --format=1 will not append ;\" to lines/\n"
    "!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/\n"
    "!_TAG_PROGRAM_NAME\tfuncscan-list\t//\n"
    "!_TAG_PROGRAM_VERSION\t" FUNCSCAN_VERSION "\t//\n";

/// `head`, then spaces up to `length` bytes.
std::string padded(const std::string& head, std::size_t length) {
  // `length` must be at least `head.size()`: the subtraction is unsigned and would wrap to a size
  // that std::string refuses by throwing.
  return head + std::string(length - head.size(), ' ');
}

TEST(ListTagLines, PatternsAreCutAtTheLimitOnACharacterBoundary) {
  // Exactly 200,000 bytes, the longest line that is still kept whole, so its pattern keeps the
  // closing `$`. Patterns that were cut end without it.
  const std::string exact = padded("int a(void) {}", limit);
  // The two bytes of the last character are numbers 200,000 and 200,001. A cut at the limit would
  // split it, so the pattern stops at 199,999.
  const std::string character = padded("int b(void) {}", limit - 1) + "\xc3\xa9";
  // Here byte 200,000 is a backslash, which the pattern writes as two. The limit counts source
  // bytes before escaping, so the pair stays whole although the written pattern is longer than the
  // limit. The slash on the next line is the same case.
  const std::string backslash = padded("int c(void) {}", limit - 1) + "\\n";
  const std::string slash = padded("int d(void) {}", limit - 1) + "//";
  // The line ends in CR LF. The CR is neither counted nor written: these 200,000 bytes still fit
  // and keep their `$`.
  const std::string carriageReturn = padded("int e(void) {}", limit);
  // The `/` at index 15 is escaped in the expected pattern, which then goes on with
  // `huge.substr(16, limit - 16)`: 16 + 199,984 source bytes make up the limit.
  const std::string huge = "int h(void) {} /*" + std::string(10 << 20, '*') + "/";
  const std::string source = exact + "\n" + character + "\n" + backslash + "\n" + slash + "\n" +
                             carriageReturn + "\r\n" + huge + "\nint after(void) {}\n";
  const std::string tags =
      "a\tNAME\t/^" + exact + "$/;\"\tf\tline:1\tend:1\tsignature:(void)\n" +
      "after\tNAME\t/^int after(void) {}$/;\"\tf\tline:7\tend:7\tsignature:(void)\n" +
      "b\tNAME\t/^" + padded("int b(void) {}", limit - 1) +
      "/;\"\tf\tline:2\tend:2\tsignature:(void)\n" + "c\tNAME\t/^" +
      padded("int c(void) {}", limit - 1) + "\\\\/;\"\tf\tline:3\tend:3\tsignature:(void)\n" +
      "d\tNAME\t/^" + padded("int d(void) {}", limit - 1) +
      "\\//;\"\tf\tline:4\tend:4\tsignature:(void)\n" + "e\tNAME\t/^" + carriageReturn +
      "$/;\"\tf\tline:5\tend:5\tsignature:(void)\n" + "h\tNAME\t/^int h(void) {} \\/" +
      huge.substr(16, limit - 16) + "/;\"\tf\tline:6\tend:6\tsignature:(void)\n";
  Scratch scratch;
  const std::string path = scratch.write("s.c", source);
  const auto named = [&tags](const std::string& name) {
    std::string out = tags;
    // The search resumes at the start of the name just put in, so a name that itself contained
    // "NAME" would never let the loop end.
    for (std::size_t at = out.find("NAME"); at != std::string::npos; at = out.find("NAME", at))
      out.replace(at, 4, name);
    // The header is joined on only after the replacing, because its `_TAG_PROGRAM_NAME` contains
    // the placeholder too.
    return header + out;
  };
  const Result fromFile = runList({"--format=ctags", "s.c"}, scratch.dir);
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing two strings of over a megabyte
  // each.
  EXPECT_TRUE(fromFile.out == named("s.c"));
  const Result piped =
      runProgram("/bin/sh", {"-c", "cat \"$1\" | exec \"$0\" --format=ctags", listExe, path});
  EXPECT_TRUE(piped.out == named("<stdin>"));
  for (const Result* result : {&fromFile, &piped}) {
    EXPECT_EQ(result->err, "");
    EXPECT_EQ(result->status, 0);
  }
}

TEST(ListTagLines, ThePatternLimitIsChosenOnTheCommandLine) {
  // Longer than the default limit, so the case with 0 shows that 0 lifts the limit altogether.
  // With 23, the first line's two-byte character would be bytes 23 and 24, so its pattern stops
  // after 22, while this line gives its 14 bytes and 9 spaces.
  const std::string wide = padded("int w(void) {}", 300000);
  Scratch scratch;
  scratch.write("s.c", "int f(void) { return '\xc3\xa9'; }\n" + wide + "\n");
  const struct {
    std::vector<std::string> args;
    std::string tags;
  } cases[] = {
      {{"--pattern-length-limit=10"},
       "f\ts.c\t/^int f(void/;\"\tf\tline:1\tend:1\tsignature:(void)\nw\ts.c\t/^int "
       "w(void/;\"\tf\tline:2\tend:2\tsignature:(void)\n"},
      {{"--pattern-length-limit", "23"},
       "f\ts.c\t/^int f(void) { return '/;\"\tf\tline:1\tend:1\tsignature:(void)\n"
       "w\ts.c\t/^int w(void) {}         /;\"\tf\tline:2\tend:2\tsignature:(void)\n"},
      {{"--pattern-length-limit=0"},
       "f\ts.c\t/^int f(void) { return '\xc3\xa9'; "
       "}$/;\"\tf\tline:1\tend:1\tsignature:(void)\nw\ts.c\t/^" +
           wide + "$/;\"\tf\tline:2\tend:2\tsignature:(void)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> args = {"--format=ctags", "s.c"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result result = runList(args, scratch.dir);
    EXPECT_TRUE(result.out == header + c.tags) << result.out.substr(0, 400);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

struct Measured {
  // Stays -1 when the fork or the wait fails, and is also -1 when a signal ended the program, so
  // it never passes for an exit status.
  int status = -1;
  long peakKiB = 0;
  std::string out;
};

/// Runs funcscan-list with `args` in `dir`, standard input and error on /dev/null, and gives its
/// exit status, its peak resident memory and its output.
Measured runMeasured(const std::vector<std::string>& args, const std::string& dir) {
  // A file rather than a pipe takes the output, so the parent can simply wait: nothing has to be
  // drained while the child runs.
  const std::string outPath = dir + "/out";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(listExe.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int none = open("/dev/null", O_RDWR);
    // 126 tells a failed setup from a failed execv, which gives 127. `_exit` leaves without
    // flushing the stdio buffers copied from the test process.
    if (out < 0 || none < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(none, 0);
    dup2(out, 1);
    dup2(none, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Measured measured;
  int status = 0;
  struct rusage usage = {};
  // wait4 gives the usage of this one child. getrusage with RUSAGE_CHILDREN would give the largest
  // peak of all children waited for so far.
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return measured;
  measured.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Linux counts `ru_maxrss` in KiB.
  measured.peakKiB = usage.ru_maxrss;
  std::ifstream in(outPath, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  measured.out = text.str();
  return measured;
}

/// `unit` `count` times.
std::string repeated(const std::string& unit, std::size_t count) {
  std::string out;
  out.reserve(unit.size() * count);
  for (std::size_t i = 0; i < count; ++i) out += unit;
  return out;
}

TEST(ListTagLines, AHugeBodyOrLineCostsNoMoreMemoryThanASmallOne) {
  // About 64 MB each: what the program held of them grew with them. Each source is let go of
  // before the run: a child's peak counts what it was forked with.
  constexpr std::size_t count = 5000000;
  const auto body = [] { return repeated("  x = x + 1;\n", count); };
  const std::string next = std::to_string(count + 2);
  const std::string last = std::to_string(count + 3);
  const std::string branchesEnd = std::to_string(count + 7);
  const struct {
    const char* what;
    std::function<std::string()> source;
    std::string tags;
  } cases[] = {
      {"a function body", [&] { return "int big(void) {\n" + body() + "} int next(void) {\n}\n"; },
       "big\tb.c\t/^int big(void) {$/;\"\tf\tline:1\tend:" + next + "\tsignature:(void)\n" +
           "next\tb.c\t/^} int next(void) {$/;\"\tf\tline:" + next + "\tend:" + last +
           "\tsignature:(void)\n"},
      {"a body that heads in two branches of an #if open",
       [&] {
         return "#ifdef A\nint f(int a)\n#else\nint f(a) int a;\n#endif\n{\n" + body() + "}\n";
       },
       "f\tb.c\t/^int f(a) int a;$/;\"\tf\tline:4\tend:" + branchesEnd + "\tsignature:(a)\n" +
           "f\tb.c\t/^int f(int a)$/;\"\tf\tline:2\tend:" + branchesEnd + "\tsignature:(int a)\n"},
      {"a struct's members",
       [&] {
         return "struct S {\n" + repeated("  int member;\n", count) +
                "  int get() { return 1; }\n};\n";
       },
       "get\tb.c\t/^  int get() { return 1; }$/;\"\tf\tline:" + next + "\tend:" + next +
           "\tstruct:S\tsignature:()\n"},
      {"a line",
       [&] {
         return "int wide(void) { return 0; }" + std::string(count * 13, ' ') +
                "\nint after(void) {}\n";
       },
       "after\tb.c\t/^int after(void) {}$/;\"\tf\tline:2\tend:2\tsignature:(void)\n"
       "wide\tb.c\t/^" +
           padded("int wide(void) { return 0; }", limit) +
           "/;\"\tf\tline:1\tend:1\tsignature:(void)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    scratch.write("b.c", c.source());
    const Measured run = runMeasured({"-j", "1", "--format=ctags", "b.c"}, scratch.dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out == header + c.tags) << run.out.substr(header.size(), 300);
    if (peakMemoryIsTheProgramsOwn) {
      // 32 MiB is about half of the smallest source here, so a program that held its whole input
      // would go over.
      EXPECT_LT(run.peakKiB, 32 << 10);
    }
  }
}

}  // namespace
}  // namespace funcscan
