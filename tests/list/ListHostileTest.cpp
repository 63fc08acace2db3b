// funcscan-list on inputs that break scanners: deep nesting, a megabyte-long line, a binary,
// comments and literals that never close, heads cut at the bound of a record, and standard input
// from a pipe. Each is listed to its end with status 0.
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
            "\"scope\":\"\",\"scope_kind\":\"\",\"head\":\"int deep(void)\",\"start_line\":1,"
            "\"start_column\":1,\"signature\":\"(void)\",\"static\":false}\n");
  EXPECT_NE(result.out.find("\"line\":4,\"column\":5,\"end_line\":4,\"name\":\"after\""),
            std::string::npos);
  // A head longer than a record holds (64 KiB) is listed by its first bytes, marked as cut, and
  // so is its signature.
  const std::string wideHead = "\"head\":\"" + ("int wide(" + params).substr(0, 65536) +
                               "\",\"head_cut\":true,\"start_line\":1,\"start_column\":1,"
                               "\"signature\":\"" +
                               ("(" + params).substr(0, 65536) + "\",\"static\":false}\n";
  EXPECT_EQ(result.out.size() - result.out.rfind(wideHead), wideHead.size());
}

std::string repeat(const std::string& part, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += part;
  return out;
}

TEST(ListHostile, LongHeadsAreCutOnBoundaries) {
  // The heads' first 64 KiB (65,536 bytes) end inside a two-byte character, and between a '\'
  // and the 'x' after it, which the text escapes together: the cut keeps the character whole,
  // and the escape of what it keeps. The signatures, cut at as many bytes, end on a boundary.
  Scratch scratch;
  const std::string start = "int f(const char* s = \"";  // 23 bytes
  scratch.write("utf8.c", start + repeat("\xC3\xA9", 40000) + "\") {}\n");
  scratch.write("escape.c", start + repeat("\\x", 40000) + "\") {}\n");
  const Result text = runList({"utf8.c", "escape.c"}, scratch.dir);
  EXPECT_EQ(text.status, 0);
  EXPECT_TRUE(text.out == "utf8.c:1:5: f " + start + repeat("\xC3\xA9", 32756) + "\\x[cut]\n" +
                              "escape.c:1:5: f " + start + repeat("\\x5Cx", 32756) + "\\" +
                              "\\x[cut]\n")
      << text.out.substr(0, 100);
  const Result json = runList({"--format=json", "utf8.c", "escape.c"}, scratch.dir);
  EXPECT_EQ(json.status, 0);
  const std::string fields =
      "\",\"line\":1,\"column\":5,\"end_line\":1,\"name\":\"f\","
      "\"scope\":\"\",\"scope_kind\":\"\",\"head\":\"int f(const char* s = \\\"";
  const std::string more =
      ",\"start_line\":1,\"start_column\":1,\"signature\":\"(const char* s = \\\"";
  EXPECT_TRUE(json.out == "{\"file\":\"utf8.c" + fields + repeat("\xC3\xA9", 32756) +
                              "\",\"head_cut\":true" + more + repeat("\xC3\xA9", 32759) +
                              "\",\"static\":false}\n{\"file\":\"escape.c" + fields +
                              repeat("\\\\x", 32756) + "\\\\\",\"head_cut\":true" + more +
                              repeat("\\\\x", 32759) + "\",\"static\":false}\n")
      << json.out.substr(0, 100);
}

TEST(ListHostile, BinariesAndUnclosedTextEndWell) {
  Scratch scratch;
  scratch.write("comment.c", "int f() {}\n/* never closed\nint g() {}\n");
  scratch.write("quote.c", "int f() {}\nconst char* s = \"never closed\nint g() {}\n");
  // The explicit length 11 keeps the NUL bytes; without it the string would stop at the first byte
  // and be empty.
  scratch.write("bytes.c", std::string("\0\xff\x1a\r\r\n{(}\0)", 11));
  for (const char* format : {"--format=text", "--format=json", "--format=ctags"}) {
    Result result = runList({format, "comment.c", "quote.c", "bytes.c", "/bin/sh"}, scratch.dir);
    EXPECT_EQ(result.err, "") << format;
    EXPECT_EQ(result.status, 0) << format;
  }
  // `f` stands before the unclosed text and is kept; `g`, which follows it, gives no record in
  // either file.
  Result text = runList({"comment.c", "quote.c"}, scratch.dir);
  EXPECT_EQ(text.out, "comment.c:1:5: f int f()\nquote.c:1:5: f int f()\n");
}

TEST(ListHostile, StandardInputFromAPipe) {
  // The shell takes `listExe` as $0 and leaves "$@" empty. `runList` won't do here, since it
  // redirects standard input from a path.
  Result result =
      runProgram("/bin/sh", {"-c", "printf 'int p(void) {\\n}\\n' | exec \"$0\" \"$@\"", listExe});
  EXPECT_EQ(result.out, "<stdin>:1:5: p int p(void)\n");
  EXPECT_EQ(result.status, 0);
  // Now "$@" holds "-", which reads standard input just as no argument does.
  result = runProgram("/bin/sh",
                      {"-c", "printf 'int q(void) {\\n}\\n' | exec \"$0\" \"$@\"", listExe, "-"});
  EXPECT_EQ(result.out, "<stdin>:1:5: q int q(void)\n");
}

}  // namespace
}  // namespace funcscan
