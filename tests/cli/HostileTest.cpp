// The program end to end on hostile inputs: names the system refuses, thousands of arguments,
// files of odd bytes, binaries, input cut off inside a comment or literal, one huge line, and
// memory running out in the middle of a file. Each test compares the whole output, as bytes that
// a difference shows in a few lines of, and the exit status. (A directory, /proc/self/mem, an
// unwritable or closed standard output and single NUL, 0xFF and 0x1A bytes inside code are
// covered by CliTest.cpp.)
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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
using testing_support::report;
using testing_support::Result;
using testing_support::runProgram;
using testing_support::sameBytes;
using testing_support::Scratch;

const std::string exe = FUNCSCAN_EXE;

TEST(Hostile, NamesThatCannotBeOpenedAreReportedAndTheRunGoesOn) {
  Scratch scratch;
  ASSERT_FALSE(scratch.dir.empty());
  const std::string good = scratch.write("good.c", "int f() {\n}\n");
  const std::string loop = scratch.dir + "/loop";
  ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
  const std::vector<std::string> names = {
      std::string(PATH_MAX + 10, 'p'),                            // longer than a path may be
      scratch.dir + "/" + std::string(NAME_MAX + 1, 'n') + ".c",  // one component too long
      loop,                                                       // a symbolic link to itself
      good + "/inside.c",                                         // a path through a regular file
      scratch.dir + "/new\nline\xff.c",  // a line feed and a byte 0xFF in the name
  };
  std::vector<std::string> args = names;
  args.push_back(good);
  std::string expected;
  for (const std::string& name : names)
    expected += banner(name) + errorReport("can't open " + name);
  expected += banner(good) + report(0, "  int f ( ) {") + closing;
  Result result = runProgram(exe, args);
  EXPECT_TRUE(sameBytes(result.out, expected));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 2);
}

TEST(Hostile, TenThousandArgumentsWithTheSameFilesAmongThem) {
  Scratch scratch;
  const std::string good = scratch.write("good.c", "int f() {\n}\nvoid g(void)\n{\n}\n");
  const std::string empty = scratch.write("empty.c", "");
  const std::string missing = scratch.dir + "/missing.c";
  const std::string goodReports =
      banner(good) + report(0, "  int f ( ) {") + report(3, "  void g ( void ) {") + closing;
  std::vector<std::string> args;
  std::string expected;
  for (int i = 0; i < 10000; ++i) {
    switch (i % 5) {
      case 3:
        args.push_back(empty);
        expected += banner(empty) + closing;
        break;
      case 4:
        args.push_back(missing);
        expected += banner(missing) + errorReport("can't open " + missing);
        break;
      default:
        args.push_back(good);
        expected += goodReports;
    }
  }
  Result result = runProgram(exe, args);
  EXPECT_TRUE(sameBytes(result.out, expected));
  EXPECT_EQ(result.status, 2);
  // Without the missing ones, every file is scanned to its end.
  for (std::string& arg : args) {
    if (arg == missing) arg = good;
  }
  result = runProgram(exe, args);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
}

struct OddFile {
  const char* what;
  std::string bytes;
  std::string reports;  // what stands between the banner and the closing text
};

std::string everyByteTwice() {
  std::string bytes;
  for (int round = 0; round < 2; ++round) {
    for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  }
  return bytes;
}

TEST(Hostile, FilesOfOddBytes) {
  const std::vector<OddFile> cases = {
      {"lone carriage returns", std::string(5000, '\r'), ""},
      {"carriage returns around code", "\r\r\rint\rf()\r\r{\r}\r\r\n\r",
       report(0, "  int f ( ) {")},
      {"NUL bytes only", std::string(5000, '\0'), ""},
      {"0xFF bytes only", std::string(5000, '\xff'), ""},
      {"0xFF bytes as a name", "\xff\xff() {\n}\n", report(0, "  \xff\xff ( ) {")},
      {"0x1A first", "\x1aint f() {\n}\n", ""},
      {"0x1A right after CR", "int f() {\r\x1a\n}\n", report(0, "  int f ( ) {")},
      // The 0x1A byte ends it before the first "(".
      {"every byte value twice", everyByteTwice(), ""},
  };
  Scratch scratch;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string path = scratch.write("odd" + std::to_string(i) + ".c", cases[i].bytes);
    Result result = runProgram(exe, {path});
    EXPECT_TRUE(sameBytes(result.out, banner(path) + cases[i].reports + closing)) << cases[i].what;
    EXPECT_EQ(result.status, 0) << cases[i].what;
  }
}

TEST(Hostile, InputCutOffInsideACommentOrLiteral) {
  const std::string head = "int f() {\n";
  const std::vector<std::string> tails = {
      "/* never closed",
      "/* never closed *",
      "/* closed only by an escaped end \\*/",
      "// at the end",
      "// ends in a backslash \\",
      "\"never closed",
      "\"escaped quote at the end \\\"",
      "'",
      "'\\",
      "x++",
      "/",
      "\\",
  };
  Scratch scratch;
  std::vector<std::string> args;
  std::string expected;
  for (std::size_t i = 0; i < tails.size(); ++i) {
    args.push_back(scratch.write("cut" + std::to_string(i) + ".c", head + tails[i]));
    expected += banner(args.back()) + report(0, "  int f ( ) {") + closing;
  }
  // A head inside an unclosed comment or literal is no head; one ending the file still is.
  args.push_back(scratch.write("inside.c", "/* int f() {\n"));
  expected += banner(args.back()) + closing;
  args.push_back(scratch.write("literal.c", "\"int f() {\n"));
  expected += banner(args.back()) + closing;
  args.push_back(scratch.write("last.c", "int f() {"));
  expected += banner(args.back()) + report(0, "  int f ( ) {") + closing;
  Result result = runProgram(exe, args);
  EXPECT_TRUE(sameBytes(result.out, expected));
  EXPECT_EQ(result.status, 0);
}

TEST(Hostile, OneHugeLineWithoutANewline) {
  // A name of 3 MiB, far larger than a read block, then a hundred thousand short definitions.
  const std::string name(3 << 20, 'n');
  std::string bytes = "int " + name + "(void) {";
  std::string expected = report(0, "  int " + name + " ( void ) {");
  for (int i = 0; i < 100000; ++i) {
    bytes += " g(){}";
    expected += report(0, "  g ( ) {");
  }
  Scratch scratch;
  const std::string path = scratch.write("huge.c", bytes);
  Result result = runProgram(exe, {path});
  EXPECT_TRUE(sameBytes(result.out, banner(path) + expected + closing));
  EXPECT_EQ(result.status, 0);
}

TEST(Hostile, BinaryFilesAreScannedToTheirEnd) {
  for (const std::string& binary : {std::string("/bin/ls"), exe}) {
    if (access(binary.c_str(), R_OK) != 0) continue;
    Result result = runProgram(exe, {binary});
    const std::string start = banner(binary);
    EXPECT_EQ(result.out.substr(0, start.size()), start) << binary;
    ASSERT_GE(result.out.size(), start.size() + closing.size()) << binary;
    EXPECT_EQ(result.out.substr(result.out.size() - closing.size()), closing) << binary;
    EXPECT_EQ(result.err, "") << binary;
    EXPECT_EQ(result.status, 0) << binary;
  }
}

TEST(Hostile, MemoryRunningOutEndsThatFileOnly) {
  // One semi-expression of 8 million tokens, whose tokens need far more than 64 MiB; then
  // /dev/zero, one punctuation run of NUL bytes that never ends.
  Scratch scratch;
  std::string bytes;
  bytes.reserve(8 << 20);
  while (bytes.size() < (8u << 20)) bytes += "a\n";
  const std::string big = scratch.write("big.c", bytes);
  const std::string good = scratch.write("good.c", "int f() {\n}\n");
  const std::string limited = "ulimit -v 65536 && exec \"$0\" \"$@\"";
  // A build under AddressSanitizer reserves far more address space than that and cannot start.
  Result probe = runProgram("/bin/sh", {"-c", limited, exe, good});
  if (probe.status != 0) GTEST_SKIP() << "funcscan does not start under the limit: " << probe.err;
  Result result = runProgram("/bin/sh", {"-c", limited, exe, big, "/dev/zero", good});
  EXPECT_TRUE(sameBytes(result.out, banner(big) + errorReport("std::bad_alloc") +
                                        banner("/dev/zero") + errorReport("std::bad_alloc") +
                                        banner(good) + report(0, "  int f ( ) {") + closing));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 2);
}

}  // namespace
}  // namespace funcscan
