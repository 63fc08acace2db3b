// The bytes of each format on a fixture, and the places and texts that records give for the
// shapes of source text that move them: comments, CR LF, tabs, NUL and bytes that are no UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ListSupport.h"

namespace funcscan {
namespace {

using testing_support::listExe;
using testing_support::listExpected;
using testing_support::listFixtures;
using testing_support::readFile;
using testing_support::Result;
using testing_support::runList;
using testing_support::runProgram;
using testing_support::Scratch;

struct TextCase {
  const char* what;
  std::string source;
  std::string records;
};

/// Each case's source as the file x.c, and its text records in full.
void expectTextRecords(const std::vector<TextCase>& cases) {
  for (const TextCase& c : cases) {
    Scratch scratch;
    scratch.write("x.c", c.source);
    Result result = runList({"x.c"}, scratch.dir);
    EXPECT_EQ(result.out, c.records) << c.what;
    EXPECT_EQ(result.status, 0) << c.what;
  }
}

TEST(ListFormat, EachFormatGivesTheExpectedBytes) {
  const std::vector<std::pair<std::string, std::string>> formats = {
      {"text", "geo.txt"}, {"json", "geo.jsonl"}, {"ctags", "geo.tags"}};
  for (const auto& [format, expected] : formats) {
    Result result = runList({"--format=" + format, "geo.cpp"}, listFixtures);
    EXPECT_EQ(result.out, readFile(listExpected + "/" + expected)) << format;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

TEST(ListFormat, TagsOfSeveralFilesAreSortedByName) {
  Scratch scratch;
  scratch.write("b.c", "int zeta(void) {\n}\nint alpha(void) {\n}\n");
  scratch.write("a.c", "int beta(void) {\n}\nint alpha(void) {\n}\n");
  Result result = runList({"--format=ctags", "b.c", "a.c"}, scratch.dir);
  const std::string header = result.out.substr(0, result.out.find("alpha"));
  EXPECT_EQ(result.out.substr(header.size()),
            "alpha\ta.c\t/^int alpha(void) {$/;\"\tf\tline:3\tend:4\tsignature:(void)\n"
            "alpha\tb.c\t/^int alpha(void) {$/;\"\tf\tline:3\tend:4\tsignature:(void)\n"
            "beta\ta.c\t/^int beta(void) {$/;\"\tf\tline:1\tend:2\tsignature:(void)\n"
            "zeta\tb.c\t/^int zeta(void) {$/;\"\tf\tline:1\tend:2\tsignature:(void)\n");
  EXPECT_EQ(header.rfind("!_TAG_FILE_FORMAT\t2\t", 0), 0u);
  EXPECT_NE(header.find("\n!_TAG_FILE_SORTED\t1\t"), std::string::npos);
}

TEST(ListFormat, LinesAndColumnsAreThoseOfTheSource) {
  expectTextRecords({
      {"a six-line comment before the head",
       "#include <stdio.h>\n\n/*\n * one\n * two\n * three\n * four\n */\n\n\n\n"
       "int main(void) {\n  return 0;\n}\n",
       "x.c:12:5: main int main(void)\n"},
      {"CR LF is one line end",
       "/* a */\r\n\r\nint f(int a,\r\n      int b)\r\n{\r\n  return a;\r\n}\r\n",
       "x.c:3:5: f int f(int a, int b)\n"},
      {"line ends inside literals and comments count",
       "const char* s = \"a\\\nb\";\n// c \\\n d\nint g() {}\n", "x.c:5:5: g int g()\n"},
      {"a tab is one byte", "\tstatic\tint\th(void) {}\n", "x.c:1:13: h static int h(void)\n"},
      {"a comment inside the head is white space, before a comma too",
       "int /* kind */ k(int a /* first */,\n  // second\n  int b) /* then */ {\n}\n",
       "x.c:1:16: k int k(int a , int b)\n"},
      {"a preprocessor line is never a head, nor its body code",
       "#define M(a) do { \\\n  a; } while (0)\n#if X\nint m(void) {\n}\n#endif\n",
       "x.c:4:5: m int m(void)\n"},
      {"NUL bytes keep places", std::string("int n0(void) {}\n\0\0int n1(void) {}\n", 34),
       "x.c:1:5: n0 int n0(void)\nx.c:2:7: n1 \\x00\\x00int n1(void)\n"},
      {"blocks in bodies and initializers are no definitions",
       "int a[] = { 1, 2 };\nvoid p(void) {\n  if (a[0]) {\n  }\n  while (f(x)) { }\n}\n",
       "x.c:2:6: p void p(void)\n"},
  });
}

TEST(ListFormat, JsonEscapesControlsAndBytesThatAreNoUtf8) {
  Scratch scratch;
  // In the head: a tab (folded), "\"", "\\", 0x01, valid UTF-8 (é, U+20AC, U+1F600), and the
  // bytes of no valid sequence: a lone continuation, an overlong form, an encoded surrogate, a
  // lead byte cut short, and a code point past U+10FFFF.
  const std::string source =
      "int q(char c = '\"', char d = '\\\\', int \x01 e, int \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80,"
      " int \x80\xc0\xaf\xed\xa0\x80\xe2\x82, int \xf4\x90\x80\x80) {}\n";
  const std::string name = std::string(
      "od\xff"
      "d.c");
  scratch.write(name, source);
  Result result = runList({"--format=json", name}, scratch.dir);
  EXPECT_EQ(result.out,
            "{\"file\":\"od\\udcffd.c\",\"line\":1,\"column\":5,\"end_line\":1,\"name\":\"q\","
            "\"scope\":\"\",\"scope_kind\":\"\",\"head\":\"int q(char c = '\\\"', char d = "
            "'\\\\\\\\', int \\u0001 e, int \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80, int "
            "\\udc80\\udcc0\\udcaf\\udced\\udca0\\udc80\\udce2\\udc82, int "
            "\\udcf4\\udc90\\udc80\\udc80)\",\"start_line\":1,\"start_column\":1,"
            "\"signature\":\"(char c = '\\\"', char d = '\\\\\\\\', int \\u0001 e, int "
            "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80, int "
            "\\udc80\\udcc0\\udcaf\\udced\\udca0\\udc80\\udce2\\udc82, int "
            "\\udcf4\\udc90\\udc80\\udc80)\",\"static\":false}\n");
  EXPECT_EQ(result.status, 0);
}

TEST(ListFormat, TextRecordsEscapeControlsBytesThatAreNoUtf8AndBackslashBeforeX) {
  // "\xHH" is the one escape of text records, so a '\' before an 'x' is written as one too;
  // valid UTF-8 and every other backslash stay as they are.
  expectTextRecords({
      {"NUL, a control byte and DEL",
       std::string("int a(int \0 x, int \x01 y, int \x7f z) {}\n", 36),
       "x.c:1:5: a int a(int \\x00 x, int \\x01 y, int \\x7F z)\n"},
      {"a lone continuation, an overlong form, an encoded surrogate, a sequence cut short, past "
       "U+10FFFF, 0xFF",
       "int b(int \x80 p, int \xc0\xaf q, int \xed\xa0\x80 r, int \xe2\x82 s, int \xf4\x90\x80\x80 "
       "t, int \xff u) {}\n",
       "x.c:1:5: b int b(int \\x80 p, int \\xC0\\xAF q, int \\xED\\xA0\\x80 r, int \\xE2\\x82 s, "
       "int "
       "\\xF4\\x90\\x80\\x80 t, int \\xFF u)\n"},
      {"valid UTF-8 of two, three and four bytes",
       "int c(const char* s = \"\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\") {}\n",
       "x.c:1:5: c int c(const char* s = \"\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\")\n"},
      {"backslashes", "int d(const char* s = \"\\x41\\\\x\", char c = '\\\\', char n = '\\n') {}\n",
       "x.c:1:5: d int d(const char* s = \"\\x5Cx41\\\\x5Cx\", char c = '\\\\', char n = '\\n')\n"},
  });
}

// Each byte that alone in a string makes it need an escape, and the bytes beside them that
// need none: the record in full, its file name, name and head.
TEST(ListFormat, JsonEscapesEachByteThatAloneNeedsIt) {
  struct Case {
    const char* what;
    std::string file, source, record;
  };
  const std::vector<Case> cases = {
      {"0x1F, the last control character", "x.c", "int f(int \x1f) {}\n",
       "{\"file\":\"x.c\",\"line\":1,\"column\":5,\"end_line\":1,\"name\":\"f\",\"scope\":\"\","
       "\"scope_kind\":\"\",\"head\":\"int f(int \\u001f)\",\"start_line\":1,\"start_column\":1,"
       "\"signature\":\"(int \\u001f)\",\"static\":false}\n"},
      {"0x80, the first byte that is no ASCII", "x.c", "int g(int \x80) {}\n",
       "{\"file\":\"x.c\",\"line\":1,\"column\":5,\"end_line\":1,\"name\":\"g\",\"scope\":\"\","
       "\"scope_kind\":\"\",\"head\":\"int g(int \\udc80)\",\"start_line\":1,\"start_column\":1,"
       "\"signature\":\"(int \\udc80)\",\"static\":false}\n"},
      {"0x7F and 0x20 need no escape", "x.c", "int h(char c = '\x7f', char d = ' ') {}\n",
       "{\"file\":\"x.c\",\"line\":1,\"column\":5,\"end_line\":1,\"name\":\"h\",\"scope\":\"\","
       "\"scope_kind\":\"\",\"head\":\"int h(char c = '\x7f', char d = ' ')\",\"start_line\":1,"
       "\"start_column\":1,\"signature\":\"(char c = '\x7f', char d = ' ')\",\"static\":false}\n"},
      {"a file name with 0x1F", "a\x1f.c", "int k() {}\n",
       "{\"file\":\"a\\u001f.c\",\"line\":1,\"column\":5,\"end_line\":1,\"name\":\"k\","
       "\"scope\":\"\",\"scope_kind\":\"\",\"head\":\"int "
       "k()\",\"start_line\":1,\"start_column\":1,"
       "\"signature\":\"()\",\"static\":false}\n"},
      {"a file name with 0x80", "b\x80.c", "int m() {}\n",
       "{\"file\":\"b\\udc80.c\",\"line\":1,\"column\":5,\"end_line\":1,\"name\":\"m\","
       "\"scope\":\"\",\"scope_kind\":\"\",\"head\":\"int "
       "m()\",\"start_line\":1,\"start_column\":1,"
       "\"signature\":\"()\",\"static\":false}\n"},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    scratch.write(c.file, c.source);
    Result result = runList({"--format=json", c.file}, scratch.dir);
    EXPECT_EQ(result.out, c.record) << c.what;
    EXPECT_EQ(result.err, "") << c.what;
    EXPECT_EQ(result.status, 0) << c.what;
  }
}

// A file and standard input are read once, in blocks, and the lines for the tags kept from that
// reading as written: both leave the CR of a CR LF out of the search pattern.
TEST(ListFormat, TagPatternsLeaveOutTheCrOfACrLf) {
  Scratch scratch;
  const std::string input = scratch.write(
      "crlf.c", "int crlf(int a)\r\n{\r\n}\r\nstatic int two(int b) { return b / 2; }\r\n");
  const std::string header =
      "!_TAG_FILE_FORMAT\t2\t/extended format; --format=1 will not append ;\" to lines/\n"
      "!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/\n"
      "!_TAG_PROGRAM_NAME\tfuncscan-list\t//\n"
      "!_TAG_PROGRAM_VERSION\t" FUNCSCAN_VERSION "\t//\n";
  Result fromFile = runList({"--format=ctags", "crlf.c"}, scratch.dir);
  EXPECT_EQ(fromFile.out, header +
                              "crlf\tcrlf.c\t/^int crlf(int a)$/;\"\tf\tline:1\tend:3"
                              "\tsignature:(int a)\n"
                              "two\tcrlf.c\t/^static int two(int b) { return b \\/ 2; }$/;\"\tf"
                              "\tline:4\tend:4\tfile:\tsignature:(int b)\n");
  EXPECT_EQ(fromFile.status, 0);
  Result fromStdin = runList({"--format=ctags", "-"}, scratch.dir, input);
  EXPECT_EQ(fromStdin.out, header +
                               "crlf\t<stdin>\t/^int crlf(int a)$/;\"\tf\tline:1\tend:3"
                               "\tsignature:(int a)\n"
                               "two\t<stdin>\t/^static int two(int b) { return b \\/ 2; }$/;\"\tf"
                               "\tline:4\tend:4\tfile:\tsignature:(int b)\n");
  EXPECT_EQ(fromStdin.status, 0);
  // The CR the last byte of the first block that the file's lines are read in, the LF the first
  // of the next.
  scratch.write("far.c", "//" + std::string(65515, 'x') + "\nint far(int a) {}\r\n");
  Result far = runList({"--format=ctags", "far.c"}, scratch.dir);
  EXPECT_EQ(far.out,
            header + "far\tfar.c\t/^int far(int a) {}$/;\"\tf\tline:2\tend:2\tsignature:(int a)\n");
  EXPECT_EQ(far.status, 0);
}

TEST(ListFormat, TagPatternsAreTheWholeLinesAsWrittenFromAFileAPipeAndARedirection) {
  // The definition's line read to its end after its body has ended (past the tokenizer's block,
  // past a 0x1A that ends the text), with two definitions on one line and a lone CR at the end;
  // and the lines let go of where megabytes name no definition, but kept where a body that waits
  // for its end, or a head with a preprocessor line in it, holds them.
  const std::string wide = "int wide(int a) { return a; }" + std::string(150000, ' ');
  std::string filler;
  std::string statements;       // as many lines in a body
  std::string parameters;       // as many lines of one head
  std::string signature = "(";  // theirs, as far as a record holds the cut head
  for (int i = 0; i < 100000; ++i) {
    const std::string n = std::to_string(i);
    filler += "extern int variable_" + n + ";\n";
    statements += "  variable_" + n + " = 1;\n";
    parameters += "    int parameter_" + n + ",\n";
    signature += " int parameter_" + n + ",";
  }
  signature.resize(65536);
  const struct {
    const char* what;
    std::string source;
    std::string tags;  // with NAME for the file's name
  } cases[] = {
      {"a line longer than a block", wide + "\nint next(void) {}\n",
       "next\tNAME\t/^int next(void) {}$/;\"\tf\tline:2\tend:2\tsignature:(void)\n"
       "wide\tNAME\t/^" +
           wide + "$/;\"\tf\tline:1\tend:1\tsignature:(int a)\n"},
      {"a 0x1A after the body", "int sub(void) {}\x1a tail\r\nint gone(void) {}\n",
       "sub\tNAME\t/^int sub(void) {}\x1a tail$/;\"\tf\tline:1\tend:1\tsignature:(void)\n"},
      {"two on a line and a lone CR at the end", "int b(void) {} int a(void) {}\r",
       "a\tNAME\t/^int b(void) {} int a(void) {}$/;\"\tf\tline:1\tend:1\tsignature:(void)\n"
       "b\tNAME\t/^int b(void) {} int a(void) {}$/;\"\tf\tline:1\tend:1\tsignature:(void)\n"},
      {"megabytes of no definition", "int first(void) {\n}\n" + filler + "int last(void) {}\n",
       "first\tNAME\t/^int first(void) {$/;\"\tf\tline:1\tend:2\tsignature:(void)\n"
       "last\tNAME\t/^int last(void) {}$/;\"\tf\tline:100003\tend:100003\tsignature:(void)\n"},
      {"megabytes in a body", "int big(void) {\n" + statements + "#define X 1\n}\n",
       "big\tNAME\t/^int big(void) {$/;\"\tf\tline:1\tend:100003\tsignature:(void)\n"},
      {"megabytes in a head", "int wide(\n" + parameters + "#define X 1\n    int z) {}\n",
       "wide\tNAME\t/^int wide($/;\"\tf\tline:1\tend:100003\tsignature:" + signature + "\n"},
  };
  const std::string header =
      "!_TAG_FILE_FORMAT\t2\t/extended format; --format=1 will not append ;\" to lines/\n"
      "!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/\n"
      "!_TAG_PROGRAM_NAME\tfuncscan-list\t//\n"
      "!_TAG_PROGRAM_VERSION\t" FUNCSCAN_VERSION "\t//\n";
  const auto named = [&header](std::string tags, const std::string& name) {
    for (std::size_t at = tags.find("NAME"); at != std::string::npos; at = tags.find("NAME", at))
      tags.replace(at, 4, name);
    return header + tags;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    const std::string path = scratch.write("s.c", c.source);
    const Result fromFile = runList({"--format=ctags", "s.c"}, scratch.dir);
    EXPECT_TRUE(fromFile.out == named(c.tags, "s.c"));
    const Result redirected = runList({"--format=ctags"}, scratch.dir, path);
    EXPECT_TRUE(redirected.out == named(c.tags, "<stdin>"));
    const Result piped =
        runProgram("/bin/sh", {"-c", "cat \"$1\" | exec \"$0\" --format=ctags", listExe, path});
    EXPECT_TRUE(piped.out == named(c.tags, "<stdin>"));
    for (const Result* result : {&fromFile, &redirected, &piped}) {
      EXPECT_EQ(result->err, "");
      EXPECT_EQ(result->status, 0);
    }
  }
}

TEST(ListFormat, FileNamesWithSeparatorBytesAreEscapedInTextAndTags) {
  // Each name, then as text records write it, then as a tags file does (as Universal Ctags
  // does). Text escapes each byte of a name as it escapes heads, and a ':' before a digit; a
  // tags file escapes a name with a control byte in full, its backslashes too. Other names stay
  // as they are.
  struct Case {
    std::string name, text, tags;
  };
  const std::vector<Case> cases = {
      {"plain.c", "plain.c", "plain.c"},
      {"a:b c.c", "a:b c.c", "a:b c.c"},  // no digit after the ':'
      {"od\xff"
       "d.c",
       "od\\xFFd.c",
       "od\xff"
       "d.c"},
      {"caf\xc3\xa9-\xe4\xb8\xad-\xf0\x9f\x98\x80.c", "caf\xc3\xa9-\xe4\xb8\xad-\xf0\x9f\x98\x80.c",
       "caf\xc3\xa9-\xe4\xb8\xad-\xf0\x9f\x98\x80.c"},
      {"tab\there.c", "tab\\x09here.c", "tab\\there.c"},
      {"line\nend.c", "line\\x0Aend.c", "line\\nend.c"},
      {"back\\slash.c", "back\\slash.c", "back\\slash.c"},  // vim opens it as written
      {"back\\x41.c", "back\\x5Cx41.c", "back\\x41.c"},
      {"back\\slash\t.c", "back\\slash\\x09.c", "back\\\\slash\\t.c"},
      {"back\\slash:1.c", "back\\slash\\x3A1.c", "back\\slash:1.c"},
      {"cr\r\a\b\v\f.c", "cr\\x0D\\x07\\x08\\x0B\\x0C.c", "cr\\r\\a\\b\\v\\f.c"},
      {"ctl\x01\x1b\x7f.c", "ctl\\x01\\x1B\\x7F.c", "ctl\\x01\\x1B\\x7F.c"},
      {"d:3:4: e.c", "d\\x3A3\\x3A4: e.c", "d:3:4: e.c"},
      {"c:12.c", "c\\x3A12.c", "c:12.c"},
  };
  Scratch scratch;
  std::vector<std::string> args;
  std::string text;
  for (const Case& c : cases) {
    scratch.write(c.name, "int f(void) {\n}\n");
    args.push_back(c.name);
    text += c.text + ":1:5: f int f(void)\n";
  }
  Result listed = runList(args, scratch.dir);
  EXPECT_EQ(listed.out, text);
  EXPECT_EQ(listed.err, "");
  EXPECT_EQ(listed.status, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result tags = runList({"--format=ctags", c.name}, scratch.dir);
    EXPECT_EQ(tags.out.substr(tags.out.find("\nf\t") + 1),
              "f\t" + c.tags + "\t/^int f(void) {$/;\"\tf\tline:1\tend:2\tsignature:(void)\n");
    EXPECT_EQ(tags.status, 0);
  }
}

}  // namespace
}  // namespace funcscan
