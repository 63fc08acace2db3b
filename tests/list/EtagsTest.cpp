// The lines of an Emacs TAGS file written byte for byte: the text before the DEL up to the name
// as written, cut as a pattern is and before a DEL of the line; the offsets of the lines found in
// the whole text; a section past its memory bound read back from its file whole; and the names
// of sources relative to a tags file's folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "list/EtagsSection.h"
#include "list/Records.h"
#include "list/RelativeNames.h"
#include "list/TagSorter.h"

namespace funcscan {
namespace list {
namespace {

Definition at(std::uint64_t line, std::uint64_t column, std::string name) {
  Definition d;
  d.line = line;
  d.column = column;
  d.endLine = line + 1;
  d.name = std::move(name);
  d.head = "int " + d.name + "()";
  return d;
}

TEST(Etags, TagLinesWrittenOutByteForByte) {
  struct Case {
    std::uint64_t line, column;
    std::string name, lineText;
    std::size_t cut;
    std::uint64_t start;
    std::string record;
  };
  const std::vector<Case> cases = {
      {1, 5, "main", "int main(void) {", 0, 0,
       "int main\x7fmain\x01"
       "1,0\n"},
      {12345678901, 3, "norm", "  norm() {", 200, 98765432109876,
       "  norm\x7fnorm\x01"
       "12345678901,98765432109876\n"},
      // White space inside the name as written; a comment that breaks it.
      {3, 7, "operator()", "  bool operator ()(int a) {", 0, 40,
       "  bool operator ()\x7foperator()\x01"
       "3,40\n"},
      {3, 1, "~Widget", "~ Widget() {}", 0, 9,
       "~ Widget\x7f~Widget\x01"
       "3,9\n"},
      {4, 3, "operator+", "V operator/**/+(V a) {", 0, 50,
       "V operator\x7foperator+\x01"
       "4,50\n"},
      // Cut at the pattern's limit, before the name's end, on a character's boundary.
      {2, 12, "averyverylongname", "static int averyverylongname(void) {", 16, 11,
       "static int avery\x7f"
       "averyverylongname\x01"
       "2,11\n"},
      {2, 5, "f", "int f\xc3\xa9(void) {", 6, 0,
       "int f\x7f"
       "f\x01"
       "2,0\n"},
      // A DEL on the line before the name ends the text there; a line not kept has no offset.
      {5, 10, "del", "/*\x7f*/ int del(void) {", 0, 64,
       "/*\x7f"
       "del\x01"
       "5,64\n"},
      {6, 5, "lost", "", 0, unknownLineStart,
       "\x7flost\x01"
       "6,\n"},
      // A name that Emacs could not tell from the parts around it gets no tag.
      {7, 1,
       "a\x7f"
       "b",
       "a\x7f"
       "b() {",
       0, 0, ""},
      {7, 1,
       "a\x01"
       "b",
       "a\x01"
       "b() {",
       0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lineText);
    std::string out = "before\n";
    appendRecord(Format::etags, "unused.c", at(c.line, c.column, c.name), c.lineText, out, c.cut,
                 c.start);
    EXPECT_EQ(out, "before\n" + c.record);
  }
}

TEST(Etags, TagLinesOfTheWholeTextHaveTheOffsetsOfTheirLines) {
  const std::string source = "int a() {}\r\n\r\nint b(x) {}\nint c() {} int d() {}";
  const std::vector<Definition> definitions = {at(1, 5, "a"), at(3, 5, "b"), at(4, 5, "c"),
                                               at(4, 16, "d")};
  std::string out;
  appendRecords(Format::etags, "t.c", source, definitions, out);
  EXPECT_EQ(out,
            "int a\x7f"
            "a\x01"
            "1,0\n"
            "int b\x7f"
            "b\x01"
            "3,14\n"
            "int c\x7f"
            "c\x01"
            "4,26\n"
            "int c() {} int d\x7f"
            "d\x01"
            "4,26\n");
  std::string head;
  appendEtagsSectionHead("dir/t,1.c", out.size(), head);
  EXPECT_EQ(head, "\f\ndir/t,1.c,62\n");
}

TEST(Etags, ASectionPastItsBoundIsReadBackWholeFromItsFile) {
  std::string lines;
  for (int i = 0; i < 20000; ++i) lines += "int f" + std::to_string(i) + "\x7f" + "f\x01" + "1,0\n";
  for (const std::size_t limit : {std::size_t{1} << 30, std::size_t{1000}, std::size_t{1}}) {
    SCOPED_TRACE(limit);
    EtagsSection section(TagSorter::temporaryFolder(), limit);
    for (std::size_t at = 0; at < lines.size(); at += 777) {
      section.lines() += lines.substr(at, 777);
      ASSERT_TRUE(section.hold());
    }
    std::string out;
    std::string passed;
    ASSERT_TRUE(section.writeTo("a.c", out, [&] {
      EXPECT_EQ(out.back(), '\n');  // whole lines each time
      passed += out;
      out.clear();
    }));
    EXPECT_EQ(passed, "\f\na.c," + std::to_string(lines.size()) + "\n" + lines);
  }
}

TEST(Etags, ASectionWhoseFileCannotBeMadeFails) {
  EtagsSection section("/nonexistent/folder", 10);
  section.lines() =
      "int f\x7f"
      "f\x01"
      "1,0\n";
  EXPECT_FALSE(section.hold());
  EXPECT_EQ(section.failure(), ENOENT);
}

TEST(Etags, NamesRelativeToTheTagsFilesFolder) {
  const struct {
    const char* tagsFolder;
    const char* current;
    const char* path;
    const char* name;
  } cases[] = {
      {"/p", "/p", "a.c", "a.c"},
      {"/p", "/p", "./a.c", "a.c"},
      {"/p", "/p/sub", "a.c", "sub/a.c"},
      {"/p", "/p/sub", "./x//./y.c", "sub/x/y.c"},
      // A ".." that starts the path goes up from the current folder, which holds no link; one
      // after a part of the path stays (that part may be a link). Parts shared with the tags
      // file's folder are its own, however the path reached them.
      {"/p", "/p/sub", "../a.c", "a.c"},
      {"/p", "/p/sub/deep", "../../b/a.c", "b/a.c"},
      {"/p", "/p/sub", "../../q/a.c", "../q/a.c"},
      {"/p", "/p/sub", "link/../a.c", "sub/link/../a.c"},
      {"/p/tags/here", "/p/src", "a.c", "../../src/a.c"},
      {"/p/tags", "/p/src", "../tags/a.c", "a.c"},
      {"/p/tags", "/p", "tags/x/../a.c", "x/../a.c"},
      {"/p/tags", "/p/src", "../../../a.c", "../../a.c"},
      {"/", "/p", "a.c", "p/a.c"},
      {"/p", "/", "a.c", "../a.c"},
      {"/p", "/pq", "a.c", "../pq/a.c"},
      // Absolute names stay as they were given.
      {"/p", "/p/sub", "/usr/include/stdio.h", "/usr/include/stdio.h"},
      {"/p", "/p/sub", "/p/sub/../a.c", "/p/sub/../a.c"},
  };
  for (const auto& c : cases) {
    const RelativeNames names(c.tagsFolder, c.current);
    EXPECT_EQ(names(c.path), c.name) << c.tagsFolder << " " << c.current << " " << c.path;
  }
}

}  // namespace
}  // namespace list
}  // namespace funcscan
