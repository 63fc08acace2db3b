// The Emacs TAGS format end to end: the whole output on a small tree (an empty file, CR LF
// lines, a long line cut, a scoped definition, standard input), and Emacs itself finding the
// definitions through visit-tags-table, find-tag and xref-find-definitions, with the TAGS written
// by -o from another folder; vim on a tags file written so too. Each client is skipped where it
// is missing; CI installs them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ListSupport.h"

namespace funcscan {
namespace {

using testing_support::haveProgram;
using testing_support::readFile;
using testing_support::Result;
using testing_support::runList;
using testing_support::Scratch;
using testing_support::shell;
using testing_support::writeTree;

/// A small tree: sources in the top folder and in sub/, one with CR LF line ends.
void writeSources(const Scratch& scratch) {
  writeTree(scratch, "a.c",
            "int main(void) { return 0; }\n"
            "static int\n"
            "helper (int x)\n"
            "{\n"
            "  return x;\n"
            "}\n");
  writeTree(scratch, "empty.c", "");
  writeTree(scratch, "sub/crlf.cpp",
            "namespace geo {\r\n"
            "struct Point {\r\n"
            "  double norm() const { return 0; }\r\n"
            "  Point operator + (Point o) const { return o; }\r\n"
            "};\r\n"
            "}\r\n");
  // Two lines alike in their first 24 bytes, the cut of their tags' texts.
  writeTree(scratch, "long.c",
            "/* long */\n"
            "static int averyveryverylongname_one(void) { return 1; }\n"
            "static int averyveryverylongname_two(void) { return 2; }\n");
}

TEST(ListEtags, WholeOutputOfSeveralFilesAndStandardInput) {
  Scratch scratch;
  writeSources(scratch);
  const Result result = runList({"--format=etags", "--pattern-length-limit=24", "a.c", "empty.c",
                                 "sub/crlf.cpp", "long.c", "-"},
                                scratch.dir, scratch.dir + "/a.c");
  const std::string aSection =
      "int main\x7fmain\x01"
      "1,0\n"
      "helper\x7fhelper\x01"
      "3,40\n";
  EXPECT_EQ(result.out,
            // Every file given has its section, an empty one too, as GNU etags writes them.
            "\f\na.c,37\n" + aSection + "\f\nempty.c,0\n" +
                "\f\nsub/crlf.cpp,58\n"
                "  double norm\x7fnorm\x01"
                "3,33\n"
                "  Point operator +\x7foperator+\x01"
                "4,70\n"
                "\f\nlong.c,112\n"
                "static int averyveryvery\x7f"
                "averyveryverylongname_one\x01"
                "2,11\n"
                "static int averyveryvery\x7f"
                "averyveryverylongname_two\x01"
                "3,68\n"
                "\f\n<stdin>,37\n" +
                aSection);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

TEST(ListEtags, AFileNameWithALineEndIsAFailureOfItsInput) {
  Scratch scratch;
  writeTree(scratch, "a\nb.c", "int f(void) { return 0; }\n");
  writeTree(scratch, "c.c", "int g(void) { return 0; }\n");
  const Result result = runList({"--format=etags", "a\nb.c", "c.c"}, scratch.dir);
  EXPECT_EQ(result.out,
            "\f\nc.c,12\n"
            "int g\x7fg\x01"
            "1,0\n");
  EXPECT_EQ(result.err,
            "funcscan-list: a\nb.c: a name with a line end cannot stand in a TAGS file\n");
  EXPECT_EQ(result.status, 2);
}

TEST(ListEtagsClient, EmacsFindsEachDefinitionFromATagsFileWrittenElsewhere) {
  if (!haveProgram("emacs")) GTEST_SKIP() << "emacs is not installed";
  Scratch scratch;
  writeSources(scratch);
  writeTree(scratch, "tags/.keep", "");
  // Written from sub/ into tags/: the names are relative to tags/. With a tag by each qualified
  // name too.
  const Result written = runList(
      {"--format=etags", "--qualified", "--pattern-length-limit=24", "-o", "../tags/TAGS", ".."},
      scratch.dir + "/sub");
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_NE(readFile(scratch.dir + "/tags/TAGS").find("\f\n../sub/crlf.cpp,140\n"),
            std::string::npos);
  // Emacs is started in a folder of its own; each definition is looked up by find-tag and by
  // xref's etags backend, and where it lands is written out: file, line, the text at point.
  writeTree(scratch, "elsewhere/find.el", R"el((require 'etags)
(require 'xref)
(setq tags-revert-without-query t)
(defconst tree (expand-file-name "../"))
(visit-tags-table (expand-file-name "../tags/TAGS"))
(defun landed (how)
  (princ (format "%s %s %d %s\n" how
                 (file-relative-name buffer-file-name tree)
                 (line-number-at-pos)
                 (buffer-substring (point) (min (point-max) (+ (point) 12))))))
(dolist (name command-line-args-left)
  (save-window-excursion
    (find-tag name)
    (landed "find-tag"))
  (dolist (item (xref-backend-definitions 'etags name))
    (let ((marker (xref-location-marker (xref-item-location item))))
      (with-current-buffer (marker-buffer marker)
        (goto-char marker)
        (landed "xref"))))
  (setq command-line-args-left nil))
)el");
  const struct {
    const char* name;
    const char* landed;
  } cases[] = {
      {"main", "a.c 1 int main(voi"},
      {"helper", "a.c 3 helper (int "},
      {"norm", "sub/crlf.cpp 3   double nor"},
      {"geo::Point::norm", "sub/crlf.cpp 3   double nor"},
      {"operator+", "sub/crlf.cpp 4   Point oper"},
      // The two cut texts are alike: the offset tells them apart.
      {"averyveryverylongname_two", "long.c 3 static int a"},
      {"averyveryverylongname_one", "long.c 2 static int a"},
  };
  for (const auto& c : cases) {
    const Result found = shell(std::string("emacs --batch -Q -l find.el ") + "'" + c.name + "'",
                               scratch.dir + "/elsewhere");
    EXPECT_EQ(found.out, std::string("find-tag ") + c.landed + "\nxref " + c.landed + "\n")
        << c.name << "\n"
        << found.err;
  }
}

TEST(ListEtagsClient, VimFindsATagOfATagsFileWrittenFromASubfolder) {
  if (!haveProgram("vim")) GTEST_SKIP() << "vim is not installed";
  Scratch scratch;
  writeSources(scratch);
  const Result written = runList({"--format=ctags", "-o", "../tags", "."}, scratch.dir + "/sub");
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_NE(readFile(scratch.dir + "/tags").find("\tsub/crlf.cpp\t"), std::string::npos);
  writeTree(scratch, "other/.keep", "");
  // Started in other/: once with the tags file named, once through "./tags" from the folder of
  // a file of the tree that vim edits.
  const std::vector<std::string> ways = {"-c 'set tags=" + scratch.dir + "/tags'",
                                         "-c 'edit " + scratch.dir + "/a.c' -c 'set tags=./tags'"};
  for (const std::string& how : ways) {
    std::remove((scratch.dir + "/other/landed").c_str());
    shell("vim -u NONE -i NONE -N -es " + how +
              " -c 'tag norm' -c 'call writefile([expand(\"%:t\"), line(\".\")], \"" + scratch.dir +
              "/other/landed\")' -c 'qa!'",
          scratch.dir + "/other");
    EXPECT_EQ(readFile(scratch.dir + "/other/landed"), "crlf.cpp\n3\n") << how;
  }
}

}  // namespace
}  // namespace funcscan
