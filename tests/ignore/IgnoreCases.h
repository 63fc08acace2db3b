// Hand-written cases of ignore patterns with git's verdicts (git check-ignore gives the same, as
// the git tests show): the lines of a .gitignore, a path below it, whether that path is a folder,
// and what the patterns say of it.
#pragma once

#include <string_view>
#include <vector>

#include "list/ignore/IgnorePatterns.h"

namespace funcscan::test {

// One row of the table: what to ask and the verdict due. The matcher's test gives `lines` to a
// fresh pattern set and expects the same verdict from match() and matchGenerally(); the git test
// writes `lines` to a .gitignore and makes `path` on disk with the folders above it. Rows are
// filled by position, so a field added or moved here changes the meaning of every row. The git
// test passes over rows below a folder that git ignores and wants more than nine tenths compared,
// so few such rows can be added.
struct IgnoreCase {
  // The bytes of the ignore file, with a length of their own, so a NUL inside counts: "fo\0o\n"sv
  // is five bytes, where a plain C string would end after two. The last line may lack its LF. In
  // the row with the byte order mark the 'f' of foo is written \x66, since a hex escape takes
  // every hex digit after it and \xBF would otherwise swallow the 'f'.
  std::string_view lines;
  // Relative to the folder of the patterns, with '/' between parts and none at either end. The git
  // test makes a real file or folder of this name, so it has to be one that the file system takes,
  // odd bytes such as a final space, a CR or a lone \xE9 included.
  std::string_view path;
  // Speaks of the last part of `path` only; the parts before it are folders in any case. It
  // decides the rows whose pattern ends in '/': "build/" ignores build when this is true and says
  // nothing of it when false.
  bool folder;
  // The verdict on `path` judged alone, whatever the patterns say of the folders above it. `none`
  // and `kept` are told apart although neither ignores the path: "!foo" gives kept for foo, which
  // a pattern matched, and none for bar, which none did.
  list::IgnoreVerdict expected;
};

// The table is built at the first call and lives until the program ends, so the reference and the
// views in its rows, which point into string literals, stay valid for every caller. A row made
// from a temporary std::string would leave its views dangling.
inline const std::vector<IgnoreCase>& ignoreCases() {
  using namespace std::string_view_literals;
  // Short names for the last column, so that a row fits on one line.
  constexpr auto none = list::IgnoreVerdict::none;
  constexpr auto ignored = list::IgnoreVerdict::ignored;
  constexpr auto kept = list::IgnoreVerdict::kept;
  static const std::vector<IgnoreCase> cases = {
      // A name without a '/' matches the last part of the path, at any depth.
      {"foo\n"sv, "foo"sv, false, ignored},
      {"foo\n"sv, "a/b/foo"sv, false, ignored},
      {"foo\n"sv, "foo"sv, true, ignored},
      {"foo\n"sv, "foobar"sv, false, none},
      {"foo\n"sv, "xfoo"sv, false, none},
      {"Foo\n"sv, "foo"sv, false, none},
      {"a b\n"sv, "a b"sv, false, ignored},
      // Blank lines, comments, and their escapes.
      {"\n\n   \n"sv, "foo"sv, false, none},
      {"# foo\n"sv, "# foo"sv, false, none},
      {"\\#foo\n"sv, "#foo"sv, false, ignored},
      {"\\!foo\n"sv, "!foo"sv, false, ignored},
      {"\\!foo\n"sv, "foo"sv, false, none},
      {" #foo\n"sv, " #foo"sv, false, ignored},
      // Trailing spaces go unless escaped; tabs stay; a CR before the LF goes.
      {"foo  \n"sv, "foo"sv, false, ignored},
      {"foo\\ \n"sv, "foo "sv, false, ignored},
      {"foo\\ \n"sv, "foo"sv, false, none},
      {"foo\\   \n"sv, "foo "sv, false, ignored},
      {"\\ \n"sv, " "sv, false, ignored},
      {"foo \\\n"sv, "foo "sv, false, none},
      {"foo\t\n"sv, "foo"sv, false, none},
      {"foo\t\n"sv, "foo\t"sv, false, ignored},
      {"foo\r\nbar\r\n"sv, "foo"sv, false, ignored},
      {"foo \r\n"sv, "foo"sv, false, ignored},
      {"foo\r\n"sv, "foo\r"sv, false, none},
      {"foo\r \n"sv, "foo\r"sv, false, ignored},
      {"foo\r"sv, "foo"sv, false, ignored},
      {"bar\r\r\n"sv, "bar\r"sv, false, ignored},
      {"bar\r\r\n"sv, "bar"sv, false, none},
      {"foo"sv, "foo"sv, false, ignored},
      {"\xEF\xBB\xBF\x66oo\n"sv, "foo"sv, false, ignored},
      {"fo\0o\n"sv, "fo"sv, false, ignored},
      // The last pattern that matches decides; a "!" one keeps.
      {"*.c\n!keep.c\n"sv, "keep.c"sv, false, kept},
      {"*.c\n!keep.c\n"sv, "other.c"sv, false, ignored},
      {"!keep.c\n*.c\n"sv, "keep.c"sv, false, ignored},
      {"!foo\n"sv, "foo"sv, false, kept},
      {"!foo\n"sv, "bar"sv, false, none},
      {"!/foo\n"sv, "foo"sv, false, kept},
      {"!\n"sv, "!"sv, false, none},
      {"/\n"sv, "a"sv, true, none},
      // A '/' last: folders only.
      {"build/\n"sv, "build"sv, true, ignored},
      {"build/\n"sv, "build"sv, false, none},
      {"build/\n"sv, "a/build"sv, true, ignored},
      {"/a/\n"sv, "a"sv, true, ignored},
      {"doc/frotz/\n"sv, "doc/frotz"sv, true, ignored},
      {"doc/frotz/\n"sv, "a/doc/frotz"sv, true, none},
      // A '/' first or inside: the whole path from the patterns' folder.
      {"/foo\n"sv, "foo"sv, false, ignored},
      {"/foo\n"sv, "a/foo"sv, false, none},
      {"a/foo\n"sv, "a/foo"sv, false, ignored},
      {"a/foo\n"sv, "b/a/foo"sv, false, none},
      {"a/*.c\n"sv, "a/x.c"sv, false, ignored},
      {"a/*.c\n"sv, "a/b/x.c"sv, false, none},
      {"/*.c\n"sv, "x.c"sv, false, ignored},
      {"/*.c\n"sv, "a/x.c"sv, true, none},
      {"/*\n"sv, "a"sv, true, ignored},
      {"/arch/*/include/generated/\n"sv, "arch/x86/include/generated"sv, true, ignored},
      {"/arch/*/include/generated/\n"sv, "arch/x86/y/include/generated"sv, true, none},
      // '*' and '?' never match '/'.
      {"*\n"sv, "a/b"sv, false, ignored},
      {"f?o\n"sv, "foo"sv, false, ignored},
      {"f?o\n"sv, "fo"sv, false, none},
      {"x/a?b\n"sv, "x/a/b"sv, true, none},
      {"x/a*b\n"sv, "x/a/b"sv, false, none},
      {"x/a*b\n"sv, "x/ab"sv, false, ignored},
      {"x/a*b\n"sv, "x/aXYb"sv, false, ignored},
      {"*.o\n"sv, "a.o"sv, false, ignored},
      {"*.o\n"sv, ".o"sv, false, ignored},
      {"*.o\n"sv, "a.o.d"sv, false, none},
      {"*.o.*\n"sv, "x.o.cmd"sv, false, ignored},
      {"patches-*\n"sv, "patches-1"sv, false, ignored},
      {"patches-*\n"sv, "patches"sv, false, none},
      {"a*b*c*d\n"sv, "aXbYbZcQd"sv, false, ignored},
      {"a*b*c*d\n"sv, "aXbYbZcQ"sv, false, none},
      // Classes.
      {"*.[ch]\n"sv, "a.c"sv, false, ignored},
      {"*.[ch]\n"sv, "a.h"sv, false, ignored},
      {"*.[ch]\n"sv, "a.o"sv, false, none},
      {"[a-c]x\n"sv, "bx"sv, false, ignored},
      {"[a-c]x\n"sv, "dx"sv, false, none},
      {"[!a-c]x\n"sv, "dx"sv, false, ignored},
      {"[!a-c]x\n"sv, "ax"sv, false, none},
      {"[^a-c]x\n"sv, "dx"sv, false, ignored},
      {"[]a]x\n"sv, "]x"sv, false, ignored},
      {"[]a]x\n"sv, "ax"sv, false, ignored},
      {"[!]]x\n"sv, "]x"sv, false, none},
      {"[!]]x\n"sv, "ax"sv, false, ignored},
      {"[\\]]x\n"sv, "]x"sv, false, ignored},
      {"[a\\-c]x\n"sv, "bx"sv, false, none},
      {"[a\\-c]x\n"sv, "-x"sv, false, ignored},
      {"[a-]x\n"sv, "-x"sv, false, ignored},
      {"[z-a]x\n"sv, "mx"sv, false, none},
      {"[[:alpha:]]1\n"sv, "q1"sv, false, ignored},
      {"[[:alpha:]]1\n"sv, "_1"sv, false, none},
      {"[[:digit:][:upper:]]\n"sv, "7"sv, false, ignored},
      {"[[:digit:][:upper:]]\n"sv, "Q"sv, false, ignored},
      {"[[:digit:][:upper:]]\n"sv, "q"sv, false, none},
      {"[[:space:]]x\n"sv, " x"sv, false, ignored},
      {"[[:space:]]x\n"sv, "\vx"sv, false, none},
      {"[[:cntrl:]]x\n"sv, "\x7Fx"sv, false, ignored},
      {"[[:punct:]]x\n"sv, "_x"sv, false, ignored},
      {"[[:xdigit:]]\n"sv, "f"sv, false, ignored},
      {"[[:xdigit:]]\n"sv, "g"sv, false, none},
      {"[![:lower:]]\n"sv, "G"sv, false, ignored},
      {"[[:foo:]]x\n"sv, ":x"sv, false, none},
      {"[[:alpha]x\n"sv, "ax"sv, false, ignored},
      {"[[:alpha]x\n"sv, "[x"sv, false, ignored},
      {"[ab\n"sv, "[ab"sv, false, none},
      {"[ab\n"sv, "a"sv, false, none},
      {"a[/]b\n"sv, "a/b"sv, false, none},
      {"\xE9*\n"sv, "\xE9t\xE9"sv, false, ignored},
      {"[\xE0-\xEF]x\n"sv, "\xE9x"sv, false, ignored},
      {"[[:alpha:]]x\n"sv, "\xE9x"sv, false, none},
      // "**": any folders first, everything inside, any folders between; elsewhere a '*'.
      {"**/foo\n"sv, "foo"sv, false, ignored},
      {"**/foo\n"sv, "a/b/foo"sv, false, ignored},
      {"**/foo/bar\n"sv, "x/foo/bar"sv, false, ignored},
      {"**/foo/bar\n"sv, "foo/bar"sv, false, ignored},
      {"abc/**\n"sv, "abc/x"sv, false, ignored},
      {"abc/**\n"sv, "abc/x/y"sv, false, ignored},
      {"abc/**\n"sv, "abc"sv, true, none},
      {"a/**/b\n"sv, "a/b"sv, false, ignored},
      {"a/**/b\n"sv, "a/x/b"sv, false, ignored},
      {"a/**/b\n"sv, "a/x/y/b"sv, false, ignored},
      {"a/**/b\n"sv, "a/xb"sv, false, none},
      {"a/**/b\n"sv, "ab"sv, false, none},
      {"a**b\n"sv, "axyb"sv, false, ignored},
      {"x/a**b\n"sv, "x/a/b"sv, false, none},
      {"x/a**b\n"sv, "x/aqb"sv, false, ignored},
      {"x/**b\n"sv, "x/y/b"sv, false, none},
      {"x/**b\n"sv, "x/qb"sv, false, ignored},
      {"**\n"sv, "a/b"sv, false, ignored},
      {"/**\n"sv, "a/b"sv, false, ignored},
      {"**/\n"sv, "a"sv, true, ignored},
      {"**/\n"sv, "a"sv, false, none},
      {"a/**/\n"sv, "a/b"sv, true, ignored},
      {"a/**/\n"sv, "a/b"sv, false, none},
      {"a/\\**/b\n"sv, "a/x/b"sv, false, none},
      {"a/**\\/b\n"sv, "a/x/y/b"sv, false, ignored},
      // Git matches what follows an anchored pattern's literal head as a pattern of its own, so
      // stars right after the head cross folders there.
      {"a/b**\n"sv, "a/bc/d"sv, false, ignored},
      {"a/b**\n"sv, "a/b"sv, false, ignored},
      {"foo**/bar\n"sv, "foo/bar"sv, false, ignored},
      {"foo**/bar\n"sv, "foox/y/bar"sv, false, ignored},
      {"a/b*\n"sv, "a/bc/d"sv, false, none},
      // Backslash escapes any byte.
      {"\\*\n"sv, "*"sv, false, ignored},
      {"\\*\n"sv, "x"sv, false, none},
      {"\\a\n"sv, "a"sv, false, ignored},
      {"\\[a]\n"sv, "[a]"sv, false, ignored},
      {"\\[a]\n"sv, "a"sv, false, none},
      {"a\\\n"sv, "a"sv, false, none},
      {"a\\\n"sv, "a\\"sv, false, none},
      {"a\\\\\n"sv, "a\\"sv, false, ignored},
  };
  // The git test also takes this table's size for its lower bound on rows compared, so the bound
  // grows with the table.
  return cases;
}

}  // namespace funcscan::test
