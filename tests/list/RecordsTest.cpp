// The records that appendRecord writes in place, held to the same records put together part by
// part: numbers of every width, strings that JSON and text take as they are beside strings they
// escape, tag lines with and without bytes that the search pattern escapes, many records one
// after another in one output, and the marks of a cut head.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "list/Records.h"
#include "list/TextEscape.h"

namespace funcscan {
namespace list {
namespace {

/// A definition whose numbers come from `number`, and whose signature is the head's part from its
/// first "(" on.
Definition definition(std::uint64_t number, std::string name, std::string scope, ScopeKind kind,
                      std::string head, bool internal = false) {
  Definition d;
  d.line = number;
  d.column = number + 1;
  d.endLine = number + 2;
  d.name = std::move(name);
  d.scope = std::move(scope);
  d.scopeKind = kind;
  d.head = std::move(head);
  d.startLine = number / 2;
  d.startColumn = number / 3;
  const std::size_t open = d.head.find('(');
  d.signature = open == std::string::npos ? "" : d.head.substr(open);
  d.internal = internal;
  return d;
}

/// A field's value in a tags file: escaped as Universal Ctags escapes it.
std::string tagsField(const std::string& bytes) {
  std::string out;
  for (const char b : bytes) {
    const auto c = static_cast<unsigned char>(b);
    static const char* const named[] = {"\\a", "\\b", "\\t", "\\n", "\\v", "\\f", "\\r"};
    static const char hex[] = "0123456789ABCDEF";
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= '\a' && c <= '\r') {
      out += named[c - '\a'];
    } else if (c < 0x20 || c == 0x7F) {
      out += std::string("\\x") + hex[c >> 4] + hex[c & 15];
    } else {
      out += b;
    }
  }
  return out;
}

// Escapes through the library's own appendJsonString and adds only the quotes, so the tests here
// check how a record is laid out, not the escaping itself.
std::string jsonString(const std::string& bytes) {
  std::string out = "\"";
  appendJsonString(bytes, out);
  return out + "\"";
}

/// A part of a text record, escaped on its own.
std::string textPart(const std::string& bytes) {
  std::string out;
  appendTextEscaped(bytes, false, out);
  return out;
}

std::string kindName(ScopeKind kind) {
  switch (kind) {
    case ScopeKind::namespaceScope:
      return "namespace";
    case ScopeKind::classScope:
      return "class";
    case ScopeKind::structScope:
      return "struct";
    case ScopeKind::unionScope:
      return "union";
    case ScopeKind::none:
      break;
  }
  return "";
}

/// The record of `d` put together part by part, as each format describes it.
std::string expected(Format format, const std::string& file, const Definition& d,
                     const std::string& line) {
  const std::string scoped = d.scope.empty() ? "" : textPart(d.scope) + "::";
  switch (format) {
    case Format::text:
      return file + ":" + std::to_string(d.line) + ":" + std::to_string(d.column) + ": " + scoped +
             textPart(d.name) + " " + textPart(d.head) + "\n";
    case Format::json:
      return "{\"file\":" + jsonString(file) + ",\"line\":" + std::to_string(d.line) +
             ",\"column\":" + std::to_string(d.column) +
             ",\"end_line\":" + std::to_string(d.endLine) + ",\"name\":" + jsonString(d.name) +
             ",\"scope\":" + jsonString(d.scope) +
             ",\"scope_kind\":" + jsonString(kindName(d.scopeKind)) +
             ",\"head\":" + jsonString(d.head) + (d.headCut ? ",\"head_cut\":true" : "") +
             ",\"start_line\":" + std::to_string(d.startLine) +
             ",\"start_column\":" + std::to_string(d.startColumn) +
             ",\"signature\":" + jsonString(d.signature) +
             ",\"static\":" + (d.internal ? "true" : "false") + "}\n";
    case Format::ctags: {
      std::string pattern;
      for (const char c : line) {
        if (c == '\\' || c == '/') pattern += '\\';
        pattern += c;
      }
      return d.name + "\t" + file + "\t/^" + pattern + "$/;\"\tf\tline:" + std::to_string(d.line) +
             "\tend:" + std::to_string(d.endLine) +
             (d.scope.empty() ? "" : "\t" + kindName(d.scopeKind) + ":" + d.scope) +
             (d.internal ? "\tfile:" : "") + "\tsignature:" + tagsField(d.signature) + "\n";
    }
    case Format::etags:
      break;  // its own tests write its lines out byte for byte
  }
  return "";
}

TEST(Records, WrittenInPlaceAsPutTogetherPartByPart) {
  std::vector<std::uint64_t> numbers = {0, std::numeric_limits<std::uint64_t>::max() - 2,
                                        std::uint64_t{1} << 32};
  for (std::uint64_t ten = 1; ten <= std::numeric_limits<std::uint64_t>::max() / 10; ten *= 10) {
    numbers.push_back(ten - 1);
    numbers.push_back(ten);
    numbers.push_back(ten * 9 + ten / 2);
  }
  struct Strings {
    std::string file;
    std::string name;
    std::string scope;
    ScopeKind kind;
    std::string head;
    std::string line;
    bool internal = false;
  };
  const std::vector<Strings> strings = {
      {"a.c", "f", "", ScopeKind::none, "int f(void)", "int f(void) {"},
      {"src/geo/shape.cpp", "area_of_the_longest_side", "geo::Shape", ScopeKind::classScope,
       "double Shape::area_of_the_longest_side() const", "double Shape::area() const {"},
      {"dir/x.cc", "operator/", "n", ScopeKind::namespaceScope, "V operator/(V a, V b)",
       "V operator/(V a, V b) { // a\\b", true},
      {"back\\slash.c", "b", "", ScopeKind::none, "char b(char c = '\\\\')",
       "char b(char c = '\\\\') {", true},
      {"q\"uote.c", "g", "", ScopeKind::none, "char* g(void)", "char* g(void) {"},
      {"u.c", "h", "S", ScopeKind::structScope, "const char* h(const char* s = \"\\t\xff\")",
       "const char* h(const char* s = \"\\t\xff\") {"},
      {"v.c", "k", "U\x01", ScopeKind::unionScope, "void k(\xc3\xa9)", "void k(\xc3\xa9) {"},
      {"w.c", "m", "", ScopeKind::none, std::string(300, 'x') + " m()", "m() {"},
      {"x.c", "n", "", ScopeKind::none, "void n(const char* s = \"\\x41\x1f\")",
       "void n(const char* s = \"\\x41\x1f\") {"},
      {"y.c", "p", "", ScopeKind::none, "void p(char c = '\x7f', int \x01\x1b)", "void p() {"},
  };
  for (const Format format : {Format::text, Format::json, Format::ctags}) {
    std::string all;
    std::string expectedAll;
    for (const std::uint64_t number : numbers) {
      for (const Strings& s : strings) {
        const Definition d = definition(number, s.name, s.scope, s.kind, s.head, s.internal);
        std::string one;
        appendRecord(format, s.file, d, s.line, one);
        const std::string want = expected(format, s.file, d, s.line);
        ASSERT_EQ(one, want) << static_cast<int>(format) << " " << number;
        appendRecord(format, s.file, d, s.line, all);
        expectedAll += want;
      }
    }
    EXPECT_EQ(all, expectedAll) << static_cast<int>(format);
  }
}

// The same records written out byte for byte, so that a slip that both ways share shows: numbers
// of one digit to twenty, parts of each length that the writer copies its own way, the escapes
// of each format.
TEST(Records, WrittenOutByteForByte) {
  struct Case {
    Format format;
    std::string file;
    std::uint64_t line, column, endLine;
    std::string name, scope;
    ScopeKind kind;
    std::string head;
    std::uint64_t startLine, startColumn;
    std::string signature;
    bool internal;
    std::string lineText, record;
  };
  const std::vector<Case> cases = {
      {Format::text, "a.c", 1, 5, 2, "f", "", ScopeKind::none, "int f(void)", 1, 1, "(void)", true,
       "", "a.c:1:5: f int f(void)\n"},
      {Format::text, "src/geo/shape.cpp", 9, 10, 99, "norm", "geo::Point", ScopeKind::classScope,
       "double Point::norm() const", 9, 1, "()", false, "",
       "src/geo/shape.cpp:9:10: geo::Point::norm double "
       "Point::norm() const\n"},
      {Format::text, "x.cc", 18446744073709551615u, 100, 1, "operator()", "abcdefghijklmnop",
       ScopeKind::structScope, "bool operator()(int) const", 1, 1, "(int)", false, "",
       "x.cc:18446744073709551615:100: abcdefghijklmnop::operator() bool operator()(int) const\n"},
      {Format::text, "abcdefgh.c", 1234567, 12345678, 0, "abcdefg", "abcd", ScopeKind::none,
       "abcdefghijklmnopq", 0, 0, "", false, "",
       "abcdefgh.c:1234567:12345678: abcd::abcdefg abcdefghijklmnopq\n"},
      {Format::json, "q\"uote\\.c", 10, 1, 12, "operator\"\"_km", "n", ScopeKind::namespaceScope,
       "long double operator\"\"_km(long double v)", 9, 3, "(long double v)", false, "",
       "{\"file\":\"q\\\"uote\\\\.c\",\"line\":10,\"column\":1,\"end_line\":12,"
       "\"name\":\"operator\\\"\\\"_km\",\"scope\":\"n\",\"scope_kind\":\"namespace\","
       "\"head\":\"long double operator\\\"\\\"_km(long double v)\",\"start_line\":9,"
       "\"start_column\":3,\"signature\":\"(long double v)\",\"static\":false}\n"},
      {Format::json, "u.c", 99, 100, 1000, "h", "S\x01", ScopeKind::unionScope,
       "char* h(char* s = \"\\t\xff\") \xc3\xa9\t\n\r\b\f\x1f\x7f", 99, 90,
       "(char* s = \"\\t\xff\")", true, "",
       "{\"file\":\"u.c\",\"line\":99,\"column\":100,\"end_line\":1000,\"name\":\"h\","
       "\"scope\":\"S\\u0001\",\"scope_kind\":\"union\",\"head\":\"char* h(char* s = "
       "\\\"\\\\t\\udcff\\\") \xc3\xa9\\t\\n\\r\\b\\f\\u001f\x7f\",\"start_line\":99,"
       "\"start_column\":90,\"signature\":\"(char* s = \\\"\\\\t\\udcff\\\")\",\"static\":true}\n"},
      {Format::json, "a.c", 0, 0, 18446744073709551615u, "~Widget", "A::Widget",
       ScopeKind::classScope, "A::Widget::~Widget()", 18446744073709551615u, 12345678901234567890u,
       "()", false, "",
       "{\"file\":\"a.c\",\"line\":0,\"column\":0,\"end_line\":18446744073709551615,"
       "\"name\":\"~Widget\",\"scope\":\"A::Widget\",\"scope_kind\":\"class\","
       "\"head\":\"A::Widget::~Widget()\",\"start_line\":18446744073709551615,"
       "\"start_column\":12345678901234567890,\"signature\":\"()\",\"static\":false}\n"},
      {Format::json, "s.c", 3, 4, 5, "m", "S", ScopeKind::structScope, "void m()", 3, 1, "()",
       false, "",
       "{\"file\":\"s.c\",\"line\":3,\"column\":4,\"end_line\":5,\"name\":\"m\",\"scope\":\"S\","
       "\"scope_kind\":\"struct\",\"head\":\"void m()\",\"start_line\":3,\"start_column\":1,"
       "\"signature\":\"()\",\"static\":false}\n"},
      {Format::ctags, "a.c", 1, 5, 2, "f", "", ScopeKind::none, "int f(void)", 1, 1, "(void)",
       false, "int f(void) {",
       "f\ta.c\t/^int f(void) {$/;\"\tf\tline:1\tend:2\tsignature:(void)\n"},
      {Format::ctags, "dir/x.cc", 7, 3, 12, "operator/", "n", ScopeKind::namespaceScope,
       "V operator/(V a, V b)", 7, 1, "(V a, V b)", true, "V operator/(V a, V b) { // a\\b",
       "operator/\tdir/x.cc\t/^V operator\\/(V a, V b) { \\/\\/ a\\\\b$/;\"\tf\tline:7\tend:12"
       "\tnamespace:n\tfile:\tsignature:(V a, V b)\n"},
      {Format::ctags, "src/geo.cpp", 1234567890, 15, 12345678901, "norm", "geo::Point",
       ScopeKind::classScope, "double Point::norm() const", 1234567890, 1, "()", false,
       "double Point::norm() const {",
       "norm\tsrc/geo.cpp\t/^double Point::norm() const {$/;\"\tf\tline:1234567890"
       "\tend:12345678901\tclass:geo::Point\tsignature:()\n"},
      {Format::ctags, "u.c", 40, 9, 41, "get", "U", ScopeKind::unionScope, "int get()", 40, 5, "()",
       false, "    int get() { return 1; }",
       "get\tu.c\t/^    int get() { return 1; }$/;\"\tf\tline:40\tend:41\tunion:U\tsignature:()\n"},
      // Universal Ctags' escapes in a field's value: each '\', and the control bytes.
      {Format::ctags, "s.c", 2, 7, 2, "m", "S", ScopeKind::structScope,
       "int m(char a = '\\\\', char b = '\x01', char c = '\x7f')", 2, 3,
       "(char a = '\\\\', char b = '\x01', char c = '\x7f', \t\n\r\x1b)", true,
       "  int m() { return 1; }",
       "m\ts.c\t/^  int m() { return 1; }$/;\"\tf\tline:2\tend:2\tstruct:S\tfile:\tsignature:(char "
       "a = '\\\\\\\\', char b = '\\x01', char c = '\\x7F', \\t\\n\\r\\x1B)\n"},
  };
  for (const Case& c : cases) {
    Definition d;
    d.line = c.line;
    d.column = c.column;
    d.endLine = c.endLine;
    d.name = c.name;
    d.scope = c.scope;
    d.scopeKind = c.kind;
    d.head = c.head;
    d.startLine = c.startLine;
    d.startColumn = c.startColumn;
    d.signature = c.signature;
    d.internal = c.internal;
    std::string out = "before\n";
    appendRecord(c.format, c.file, d, c.lineText, out);
    EXPECT_EQ(out, "before\n" + c.record);
  }
}

// With --qualified, a definition in a scope has a second tag by its qualified name, with the
// same fields; one at file scope has none.
TEST(Records, QualifiedNamesAreTagsOfTheirOwn) {
  Definition scoped = definition(4, "norm", "geo::Point", ScopeKind::classScope, "double norm()");
  Definition plain = definition(9, "main", "", ScopeKind::none, "int main(void)", true);
  std::string out;
  appendRecord(Format::ctags, "g.cpp", scoped, "double norm() {", out, patternLimit,
               unknownLineStart, true);
  appendRecord(Format::ctags, "g.cpp", plain, "int main(void) {", out, patternLimit,
               unknownLineStart, true);
  EXPECT_EQ(out,
            "norm\tg.cpp\t/^double norm() {$/;\"\tf\tline:4\tend:6\tclass:geo::Point\t"
            "signature:()\n"
            "geo::Point::norm\tg.cpp\t/^double norm() {$/;\"\tf\tline:4\tend:6\tclass:geo::Point\t"
            "signature:()\n"
            "main\tg.cpp\t/^int main(void) {$/;\"\tf\tline:9\tend:11\tfile:\tsignature:(void)\n");
  // The other formats have one record a definition whatever the option.
  for (const Format format : {Format::text, Format::json}) {
    std::string one;
    std::string qualified;
    appendRecord(format, "g.cpp", scoped, "", one);
    appendRecord(format, "g.cpp", scoped, "", qualified, patternLimit, unknownLineStart, true);
    EXPECT_EQ(qualified, one);
  }
  std::vector<std::string> names;
  std::string room;
  forEachTagName(scoped, true, room, [&names](std::string_view name) { names.emplace_back(name); });
  forEachTagName(scoped, false, room,
                 [&names](std::string_view name) { names.emplace_back(name); });
  forEachTagName(plain, true, room, [&names](std::string_view name) { names.emplace_back(name); });
  EXPECT_EQ(names, (std::vector<std::string>{"norm", "geo::Point::norm", "norm", "main"}));
}

// The lines of a tags file, each found in the text by its definition's line: CR LF and LF line
// ends, two definitions on one line, and a last line with no line end.
TEST(Records, TagLinesFoundInTheText) {
  const std::string source = "int a() {}\r\n\r\nint b(x) /* / */ {}\nint c() {} int d() {}";
  std::vector<Definition> definitions;
  for (const auto& [line, name] :
       std::vector<std::pair<std::uint64_t, std::string>>{{1, "a"}, {3, "b"}, {4, "c"}, {4, "d"}})
    definitions.push_back(definition(line, name, "", ScopeKind::none, "int " + name + "()"));
  std::string out;
  appendRecords(Format::ctags, "t.c", source, definitions, out);
  EXPECT_EQ(out,
            "a\tt.c\t/^int a() {}$/;\"\tf\tline:1\tend:3\tsignature:()\n"
            "b\tt.c\t/^int b(x) \\/* \\/ *\\/ {}$/;\"\tf\tline:3\tend:5\tsignature:()\n"
            "c\tt.c\t/^int c() {} int d() {}$/;\"\tf\tline:4\tend:6\tsignature:()\n"
            "d\tt.c\t/^int c() {} int d() {}$/;\"\tf\tline:4\tend:6\tsignature:()\n");
}

// A cut head is marked: in text by "\x[cut]" after it, which no escape writes, in JSON by a
// member after it, before the members that follow the head; a tag line holds no head.
TEST(Records, CutHeadsAreMarked) {
  struct Case {
    Format format;
    std::string head;
    std::string record;
  };
  const std::vector<Case> cases = {
      {Format::text, "int f(int a, int", "a.c:1:5: f int f(int a, int\\x[cut]\n"},
      {Format::text, "int f(char c = '\\", "a.c:1:5: f int f(char c = '\\\\x[cut]\n"},
      {Format::text, "int f(\x01\xff", "a.c:1:5: f int f(\\x01\\xFF\\x[cut]\n"},
      {Format::json, "int f(int a, int",
       "{\"file\":\"a.c\",\"line\":1,\"column\":5,\"end_line\":2,\"name\":\"f\",\"scope\":\"\","
       "\"scope_kind\":\"\",\"head\":\"int f(int a, int\",\"head_cut\":true,\"start_line\":1,"
       "\"start_column\":1,\"signature\":\"(int a, int\",\"static\":false}\n"},
      {Format::json, "int f(char c = '\\",
       "{\"file\":\"a.c\",\"line\":1,\"column\":5,\"end_line\":2,\"name\":\"f\",\"scope\":\"\","
       "\"scope_kind\":\"\",\"head\":\"int f(char c = '\\\\\",\"head_cut\":true,\"start_line\":1,"
       "\"start_column\":1,\"signature\":\"(char c = '\\\\\",\"static\":false}\n"},
      {Format::ctags, "int f(int a, int",
       "f\ta.c\t/^int f(int a, int b) {$/;\"\tf\tline:1\tend:2\tsignature:(int a, int\n"},
  };
  for (const Case& c : cases) {
    Definition d;
    d.line = 1;
    d.column = 5;
    d.endLine = 2;
    d.name = "f";
    d.head = c.head;
    d.headCut = true;
    d.startLine = 1;
    d.startColumn = 1;
    d.signature = c.head.substr(5);
    std::string out;
    appendRecord(c.format, "a.c", d, "int f(int a, int b) {", out);
    EXPECT_EQ(out, c.record);
  }
}

}  // namespace
}  // namespace list
}  // namespace funcscan

namespace funcscan {
namespace list {
namespace {

// A pattern is cut where the line is longer than the limit: before the UTF-8 sequence that the
// limit would split, else at the limit; the bytes that are no well-formed sequence are
// characters of their own. Every byte is escaped whole, so a '\' or '/' at the cut stays an
// escape, and a cut pattern has no "$".
TEST(Records, PatternsCutAtTheLimitOnACharacterBoundary) {
  const struct {
    const char* what;
    std::string line;
    std::size_t limit;
    std::string pattern;  // between "/^" and "/;\""
  } cases[] = {
      {"as long as the limit", "int f() {", 9, "int f() {$"},
      {"one past it", "int f() {}", 9, "int f() {"},
      {"no limit", std::string(300, 'x'), 0, std::string(300, 'x') + "$"},
      {"a 2-byte character across it", "int f() \xc3\xa9", 9, "int f() "},
      {"a 2-byte character up to it", "int f()\xc3\xa9!", 9, "int f()\xc3\xa9"},
      {"a 3-byte character across it", "int f(\xe2\x82\xac)", 7, "int f("},
      {"a 4-byte character across it", "int f(\xf0\x9f\x98\x80)", 8, "int f("},
      {"a 4-byte character up to it", "f(\xf0\x9f\x98\x80) {", 6, "f(\xf0\x9f\x98\x80"},
      {"continuation bytes of no character", "int f()\x80\x80\x80\x80", 9, "int f()\x80\x80"},
      {"a lead byte that nothing continues", "int f() \xc3(", 9, "int f() \xc3"},
      {"an overlong form", "int f(\xc0\xaf)", 7, "int f(\xc0"},
      {"a backslash last", "int f() \\n", 9, "int f() \\\\"},
      {"a slash last", "int f() //", 9, "int f() \\/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Definition d = definition(3, "f", "", ScopeKind::none, "int f()");
    std::string out;
    appendRecord(Format::ctags, "c.c", d, c.line, out, c.limit);
    EXPECT_EQ(out, "f\tc.c\t/^" + c.pattern + "/;\"\tf\tline:3\tend:5\tsignature:()\n");
  }
}

}  // namespace
}  // namespace list
}  // namespace funcscan
