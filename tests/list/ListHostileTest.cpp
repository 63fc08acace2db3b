// funcscan-list on inputs that break scanners: deep nesting, a megabyte-long line, a binary,
// comments and literals that never close, and standard input from a pipe. Each is listed to
// its end with status 0.
#include <gtest/gtest.h>

#include <string>

#include "ListSupport.h"

namespace funcscan {
namespace {

using testing_support::listExe;
using testing_support::Result;
using testing_support::runList;
using testing_support::runProgram;
using testing_support::Scratch;

TEST(ListHostile, DeepNestingAndHugeLinesAreListed) {
  Scratch scratch;
  const std::string deep = "int deep(void) {\n" + std::string(60000, '{') +
                           std::string(60000, '}') + "\n}\nint after() {}\n";
  scratch.write("deep.c", deep);
  std::string params;
  for (int i = 0; i < 100000; ++i) params += "int a" + std::to_string(i) + ", ";
  scratch.write("wide.c", "int wide(" + params + "int z) { return z; }\n");
  Result result = runList({"--format=json", "deep.c", "wide.c"}, scratch.dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.substr(0, result.out.find('\n') + 1),
            "{\"file\":\"deep.c\",\"line\":1,\"column\":5,\"end_line\":3,\"name\":\"deep\","
            "\"scope\":\"\",\"scope_kind\":\"\",\"head\":\"int deep(void)\"}\n");
  EXPECT_NE(result.out.find("\"line\":4,\"column\":5,\"end_line\":4,\"name\":\"after\""),
            std::string::npos);
  // A head longer than a record holds (64 KiB) is listed by its first bytes, marked as cut.
  const std::string wideHead =
      "\"head\":\"" + ("int wide(" + params).substr(0, 65536) + "\",\"head_cut\":true}\n";
  EXPECT_EQ(result.out.size() - result.out.rfind(wideHead), wideHead.size());
}

TEST(ListHostile, BinariesAndUnclosedTextEndWell) {
  Scratch scratch;
  scratch.write("comment.c", "int f() {}\n/* never closed\nint g() {}\n");
  scratch.write("quote.c", "int f() {}\nconst char* s = \"never closed\nint g() {}\n");
  scratch.write("bytes.c", std::string("\0\xff\x1a\r\r\n{(}\0)", 11));
  for (const char* format : {"--format=text", "--format=json", "--format=ctags"}) {
    Result result = runList({format, "comment.c", "quote.c", "bytes.c", "/bin/sh"}, scratch.dir);
    EXPECT_EQ(result.err, "") << format;
    EXPECT_EQ(result.status, 0) << format;
  }
  Result text = runList({"comment.c", "quote.c"}, scratch.dir);
  EXPECT_EQ(text.out, "comment.c:1:5: f int f()\nquote.c:1:5: f int f()\n");
}

TEST(ListHostile, StandardInputFromAPipe) {
  Result result =
      runProgram("/bin/sh", {"-c", "printf 'int p(void) {\\n}\\n' | exec \"$0\" \"$@\"", listExe});
  EXPECT_EQ(result.out, "<stdin>:1:5: p int p(void)\n");
  EXPECT_EQ(result.status, 0);
  result = runProgram("/bin/sh",
                      {"-c", "printf 'int q(void) {\\n}\\n' | exec \"$0\" \"$@\"", listExe, "-"});
  EXPECT_EQ(result.out, "<stdin>:1:5: q int q(void)\n");
}

}  // namespace
}  // namespace funcscan
