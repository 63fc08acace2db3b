// The real readers of the records: python3's json module on the JSON Lines, readtags and vim's
// :tag on the tags file, vim's quickfix and GNU grep on the text lines. Each test is skipped where
// its client is not installed; CI installs them all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ListSupport.h"

namespace funcscan {
namespace {

using testing_support::haveProgram;
using testing_support::listFixtures;
using testing_support::readFile;
using testing_support::Result;
using testing_support::runList;
using testing_support::Scratch;
using testing_support::shell;

/// Functions of internal linkage, one static and one in a namespace with no name.
constexpr const char* helpers = R"(/* Helpers of one file. */
static int twice(int a) {
  return 2 * a;
}
namespace {
int thrice(int a) { return 3 * a; }
}
)";

/// A scratch folder holding a copy of the fixture geo.cpp and the records of funcscan-list
/// on it in `format`, with the options `more`, in the file `recordsName`.
void prepare(const Scratch& scratch, const std::string& format, const std::string& recordsName,
             const std::vector<std::string>& more = {}) {
  scratch.write("geo.cpp", readFile(listFixtures + "/geo.cpp"));
  std::vector<std::string> args = {"--format=" + format};
  args.insert(args.end(), more.begin(), more.end());
  args.emplace_back("geo.cpp");
  Result records = runList(args, scratch.dir);
  ASSERT_EQ(records.status, 0);
  scratch.write(recordsName, records.out);
}

TEST(ListClient, PythonJsonReadsEveryRecordAndGetsTheBytesBack) {
  if (!haveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  Scratch scratch;
  // Latin-1 then UTF-8; a C++ source, which a ".c" name would have read as C.
  const std::string name = std::string("b\xe9t\xc3\xa9.cpp");
  scratch.write(name, readFile(listFixtures + "/geo.cpp") + helpers +
                          "int cafe(int \xe9, int \xc3\xa9) {\n}\n");
  Result records = runList({"--format=json", name}, scratch.dir);
  ASSERT_EQ(records.status, 0);
  scratch.write("records.jsonl", records.out);
  scratch.write("check.py", R"py(import json, sys
keys = ["file", "line", "column", "end_line", "name", "scope", "scope_kind", "head",
        "start_line", "start_column", "signature", "static"]
source = open(sys.argv[1], "rb").read().split(b"\n")
count = 0
internal = []
for line in open("records.jsonl", "rb"):
    r = json.loads(line)
    assert list(r) == keys, r
    assert r["file"].encode("utf-8", "surrogateescape") == sys.argv[1].encode("utf-8", "surrogateescape")
    name = r["name"].encode("utf-8", "surrogateescape")
    text = source[r["line"] - 1]
    assert text[r["column"] - 1:].startswith(name), (r, text)
    assert r["line"] <= r["end_line"]
    # The head starts where its first token does, which no white space parts from what follows.
    head = r["head"].encode("utf-8", "surrogateescape")
    start = source[r["start_line"] - 1][r["start_column"] - 1:]
    assert start.startswith(head.split(b" ")[0]), (r, start)
    assert (r["start_line"], r["start_column"]) <= (r["line"], r["column"]), r
    signature = r["signature"]
    assert signature.startswith("(") and signature.endswith(")") and signature in r["head"], r
    assert r["static"] in (True, False), r
    if r["static"]:
        internal.append(r["name"])
    count += 1
print(count, " ".join(internal), r["head"].encode("utf-8", "surrogateescape").hex())
)py");
  Result check = shell("python3 check.py '" + name + "'", scratch.dir);
  EXPECT_EQ(check.err, "");
  // The functions of internal linkage, and the last head, "int cafe(int \xe9, int \xc3\xa9)",
  // byte for byte.
  EXPECT_EQ(check.out, "10 twice thrice 696e74206361666528696e7420e92c20696e7420c3a929\n");
}

TEST(ListClient, ReadtagsFindsEachDefinitionByName) {
  if (!haveProgram("readtags")) GTEST_SKIP() << "readtags is not installed";
  Scratch scratch;
  prepare(scratch, "ctags", "tags");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"norm", "norm\tgeo.cpp\t/^double Point::norm() const {$/\n"},
      {"operator()", "operator()\tgeo.cpp\t/^  bool operator()(int a,   \\/\\/ the first$/\n"},
      {"~Widget", "~Widget\tgeo.cpp\t/^  ~Widget() {}$/\n"},
      {"join",
       "join\tgeo.cpp\t/^char *join(char *to, const char *from) {  \\/* a\\/b and "
       "a\\\\b, [x] * ~ $ . *\\/$/\n"},
      {"main", "main\tgeo.cpp\t/^int main(void) {$/\n"},
  };
  for (const auto& [name, line] : cases) {
    Result found = shell("readtags -t tags '" + name + "'", scratch.dir);
    EXPECT_EQ(found.out, line) << name;
    EXPECT_EQ(found.status, 0) << name;
  }
  Result fields = shell("readtags -t tags -e norm", scratch.dir);
  EXPECT_EQ(fields.out,
            "norm\tgeo.cpp\t/^double Point::norm() const {$/;\"\tkind:f\tend:18\t"
            "class:geo::Point\tsignature:()\n");
  Result missing = shell("readtags -t tags SWAP", scratch.dir);
  EXPECT_EQ(missing.out, "");
}

TEST(ListClient, ReadtagsReadsTheFieldsOfTagsWhoseFileNamesAreEscaped) {
  // Written as they are, the tab and the line end would cut the file name into fields and lines
  // of their own; escaped, readtags finds every field where it belongs.
  if (!haveProgram("readtags")) GTEST_SKIP() << "readtags is not installed";
  Scratch scratch;
  scratch.write("tab\there.c", "int tabbed(void) {\n}\n");
  scratch.write("line\nend.c", "\nint ended(void) {\n  return 0;\n}\n");
  scratch.write("back\\slash\t.c", "int slashed(void) {\n}\n");
  Result tags =
      runList({"--format=ctags", "tab\there.c", "line\nend.c", "back\\slash\t.c"}, scratch.dir);
  ASSERT_EQ(tags.status, 0);
  scratch.write("tags", tags.out);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"tabbed",
       "tabbed\ttab\\there.c\t/^int tabbed(void) "
       "{$/;\"\tkind:f\tline:1\tend:2\tsignature:(void)\n"},
      {"ended",
       "ended\tline\\nend.c\t/^int ended(void) {$/;\"\tkind:f\tline:2\tend:4\tsignature:(void)\n"},
      {"slashed",
       "slashed\tback\\\\slash\\t.c\t/^int slashed(void) {$/;\"\tkind:f\tline:1\tend:2"
       "\tsignature:(void)\n"},
  };
  for (const auto& [name, line] : cases) {
    Result found = shell("readtags -t tags -e -n " + name, scratch.dir);
    EXPECT_EQ(found.out, line) << name;
    EXPECT_EQ(found.status, 0) << name;
  }
}

TEST(ListClient, ReadtagsFindsQualifiedNamesAndTellsTheStaticOnes) {
  if (!haveProgram("readtags")) GTEST_SKIP() << "readtags is not installed";
  Scratch scratch;
  scratch.write("helpers.cpp", helpers);
  prepare(scratch, "ctags", "tags", {"--qualified", "helpers.cpp"});
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"geo::Point::norm", "geo::Point::norm\tgeo.cpp\t/^double Point::norm() const {$/\n"},
      {"geo::Widget::operator()",
       "geo::Widget::operator()\tgeo.cpp\t/^  bool operator()(int a,   \\/\\/ the first$/\n"},
      {"Box::size", "Box::size\tgeo.cpp\t/^T Box<T>::size() {$/\n"},
      {"geo::join", ""},  // at file scope: no qualified tag
  };
  for (const auto& [name, line] : cases) {
    Result found = shell("readtags -t tags '" + name + "'", scratch.dir);
    EXPECT_EQ(found.out, line) << name;
  }
  // The field of no value that marks a tag of internal linkage, as readtags' filter reads it.
  Result internal = shell("readtags -t tags -Q '(eq? $file #t)' -l", scratch.dir);
  EXPECT_EQ(internal.out,
            "thrice\thelpers.cpp\t/^int thrice(int a) { return 3 * a; }$/\n"
            "twice\thelpers.cpp\t/^static int twice(int a) {$/\n");
  Result fields = shell("readtags -t tags -e -n twice", scratch.dir);
  EXPECT_EQ(fields.out,
            "twice\thelpers.cpp\t/^static int twice(int a) {$/;\"\tkind:f\tfile:\tline:2\tend:4\t"
            "signature:(int a)\n");
}

TEST(ListClient, VimTagLandsOnTheLineOfTheName) {
  if (!haveProgram("vim")) GTEST_SKIP() << "vim is not installed";
  Scratch scratch;
  scratch.write("helpers.cpp", helpers);
  prepare(scratch, "ctags", "tags", {"--qualified", "helpers.cpp"});
  // By name and by qualified name; static ones too, from no file of theirs.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"norm", "geo.cpp 16"},
      {"operator()", "geo.cpp 23"},
      {"operator+", "geo.cpp 11"},
      {"size", "geo.cpp 35"},
      {"join", "geo.cpp 39"},
      {"main", "geo.cpp 46"},
      {"geo::Point::norm", "geo.cpp 16"},
      {"geo::Widget::~Widget", "geo.cpp 22"},
      {"twice", "helpers.cpp 2"},
      {"thrice", "helpers.cpp 6"},
  };
  for (const auto& [name, place] : cases) {
    const std::string command =
        "vim -u NONE -i NONE -N -es -c 'tag " + name +
        "' -c 'call writefile([bufname(\"%\") . \" \" . line(\".\")], \"landed\")' -c 'qa!'";
    std::remove((scratch.dir + "/landed").c_str());
    shell(command, scratch.dir);
    EXPECT_EQ(readFile(scratch.dir + "/landed"), place + "\n") << name;
  }
}

TEST(ListClient, VimTagOpensANameWithABackslashAsWritten) {
  // vim takes the file name of a tag as it is: a name with nothing to escape keeps its '\'.
  if (!haveProgram("vim")) GTEST_SKIP() << "vim is not installed";
  Scratch scratch;
  scratch.write("back\\slash.c", "\n\nint slashed(void) {\n}\n");
  Result tags = runList({"--format=ctags", "back\\slash.c"}, scratch.dir);
  ASSERT_EQ(tags.status, 0);
  scratch.write("tags", tags.out);
  shell(
      "vim -u NONE -i NONE -N -es -c 'tag slashed' -c 'call writefile([bufname(\"%\"), "
      "line(\".\")], \"landed\")' -c 'qa!'",
      scratch.dir);
  EXPECT_EQ(readFile(scratch.dir + "/landed"), "back\\slash.c\n3\n");
}

/// Whether the locale `name` is installed, as `locale -a` lists it.
bool haveLocale(const std::string& name) {
  return std::system(("locale -a 2>/dev/null | grep -qix '" + name + "'").c_str()) == 0;
}

TEST(ListClient, GrepInAUtf8LocaleTakesRecordsOfEveryByteForText) {
  // GNU grep calls a file binary, and prints no line of it, where it finds a NUL or, in a UTF-8
  // locale, a byte that is no UTF-8.
  if (!haveProgram("grep") || !haveLocale("C.utf8")) GTEST_SKIP() << "no grep or no C.UTF-8";
  Scratch scratch;
  std::string everyByte;  // but 0x1A, which ends the text of a file
  for (int c = 0; c < 256; ++c) {
    if (c != 0x1A) everyByte += static_cast<char>(c);
  }
  std::string name;  // every byte that a file name may hold
  for (int c = 1; c < 256; ++c) {
    if (c != '/') name += static_cast<char>(c);
  }
  scratch.write("heads.c", "int f(const char* s = R\"~(" + everyByte + ")~\") {}\n");
  scratch.write(name, "int g(void) {}\n");
  Result records = runList({"heads.c", name}, scratch.dir);
  ASSERT_EQ(records.status, 0);
  scratch.write("records.txt", records.out);
  Result found =
      shell("LC_ALL=C.UTF-8 grep -e ': f int f' -e ': g int g' records.txt", scratch.dir);
  EXPECT_EQ(found.out, records.out);
  EXPECT_EQ(found.err, "");
  EXPECT_EQ(found.status, 0);
  Result counted = shell("LC_ALL=C.UTF-8 grep -c -F '\\x00\\x01' records.txt", scratch.dir);
  EXPECT_EQ(counted.out, "1\n");
}

/// The entries that vim's quickfix reads from the records in `file`, one a line:
/// "BUFFER|LINE|COLUMN|VALID|TEXT".
std::string quickfixOf(const Scratch& scratch, const std::string& file) {
  shell("vim -u NONE -i NONE -N -es -c 'cfile " + file +
            "' -c 'call writefile(map(getqflist(), {_, e -> bufname(e.bufnr) . \"|\" . e.lnum . "
            "\"|\" . e.col . \"|\" . e.valid . \"|\" . e.text}), \"list\")' -c 'qa!'",
        scratch.dir);
  return readFile(scratch.dir + "/list");
}

TEST(ListClient, VimQuickfixReadsTheTextRecords) {
  if (!haveProgram("vim")) GTEST_SKIP() << "vim is not installed";
  Scratch scratch;
  prepare(scratch, "text", "defs.txt");
  EXPECT_EQ(quickfixOf(scratch, "defs.txt"),
            "geo.cpp|11|9|1| geo::Point::operator+ Point operator+(const Point& other) const\n"
            "geo.cpp|16|15|1| geo::Point::norm double Point::norm() const\n"
            "geo.cpp|22|3|1| geo::Widget::~Widget ~Widget()\n"
            "geo.cpp|23|8|1| geo::Widget::operator() bool operator()(int a, int b) const\n"
            "geo.cpp|35|11|1| Box::size template <typename T> T Box<T>::size()\n"
            "geo.cpp|39|7|1| join char *join(char *to, const char *from)\n"
            "geo.cpp|46|5|1| main int main(void)\n");
}

TEST(ListClient, VimQuickfixSplitsRecordsOfEscapedFileNamesAtTheLine) {
  // A ":3:4:" in a file name would be taken for the line and column; escaped, vim's default
  // errorformat finds the record's own.
  if (!haveProgram("vim")) GTEST_SKIP() << "vim is not installed";
  Scratch scratch;
  scratch.write("d:3:4: e.c", "\nint f(void) {\n}\n");
  scratch.write("tab\there.c", "int g(void) {\n}\n");
  Result records = runList({"d:3:4: e.c", "tab\there.c"}, scratch.dir);
  ASSERT_EQ(records.status, 0);
  scratch.write("defs.txt", records.out);
  EXPECT_EQ(quickfixOf(scratch, "defs.txt"),
            "d\\x3A3\\x3A4: e.c|2|5|1| f int f(void)\n"
            "tab\\x09here.c|1|5|1| g int g(void)\n");
}

}  // namespace
}  // namespace funcscan
