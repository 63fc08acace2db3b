// The records that appendRecord writes in place, held to the same records put together part by
// part: numbers of every width, strings that JSON and text take as they are beside strings they
// escape, tag lines with and without bytes that the search pattern escapes, and many records one
// after another in one output.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "list/Records.h"
#include "list/TextEscape.h"

namespace funcscan {
namespace list {
namespace {

Definition definition(std::uint64_t number, std::string name, std::string scope, ScopeKind kind,
                      std::string head) {
  Definition d;
  d.line = number;
  d.column = number + 1;
  d.endLine = number + 2;
  d.name = std::move(name);
  d.scope = std::move(scope);
  d.scopeKind = kind;
  d.head = std::move(head);
  return d;
}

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
             ",\"head\":" + jsonString(d.head) + "}\n";
    case Format::ctags: {
      std::string pattern;
      for (const char c : line) {
        if (c == '\\' || c == '/') pattern += '\\';
        pattern += c;
      }
      return d.name + "\t" + file + "\t/^" + pattern + "$/;\"\tf\tline:" + std::to_string(d.line) +
             "\tend:" + std::to_string(d.endLine) +
             (d.scope.empty() ? "" : "\t" + kindName(d.scopeKind) + ":" + d.scope) + "\n";
    }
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
  };
  const std::vector<Strings> strings = {
      {"a.c", "f", "", ScopeKind::none, "int f(void)", "int f(void) {"},
      {"src/geo/shape.cpp", "area_of_the_longest_side", "geo::Shape", ScopeKind::classScope,
       "double Shape::area_of_the_longest_side() const", "double Shape::area() const {"},
      {"dir/x.cc", "operator/", "n", ScopeKind::namespaceScope, "V operator/(V a, V b)",
       "V operator/(V a, V b) { // a\\b"},
      {"back\\slash.c", "b", "", ScopeKind::none, "char b(char c = '\\\\')",
       "char b(char c = '\\\\') {"},
      {"q\"uote.c", "g", "", ScopeKind::none, "char* g(void)", "char* g(void) {"},
      {"u.c", "h", "S", ScopeKind::structScope, "const char* h(const char* s = \"\\t\xff\")",
       "const char* h(const char* s = \"\\t\xff\") {"},
      {"v.c", "k", "U\x01", ScopeKind::unionScope, "void k(\xc3\xa9)", "void k(\xc3\xa9) {"},
      {"w.c", "m", "", ScopeKind::none, std::string(300, 'x') + " m()", "m() {"},
      {"x.c", "n", "", ScopeKind::none, "void n(const char* s = \"\\x41\x1f\")",
       "void n(const char* s = \"\\x41\x1f\") {"},
  };
  for (const Format format : {Format::text, Format::json, Format::ctags}) {
    std::string all;
    std::string expectedAll;
    for (const std::uint64_t number : numbers) {
      for (const Strings& s : strings) {
        const Definition d = definition(number, s.name, s.scope, s.kind, s.head);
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

}  // namespace
}  // namespace list
}  // namespace funcscan
