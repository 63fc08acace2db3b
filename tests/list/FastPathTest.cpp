// The finder's fast path, which passes over the inside of bodies without cutting their tokens,
// held to the plain path that reads every token one by one: the same definitions, field for
// field, on random sources made of the shapes that matter inside a body (braces, class keys,
// preprocessor lines, comments, literals, line continuations) and on real sources, each read in
// blocks of many sizes so that block ends fall everywhere.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "list/Definition.h"
#include "tests/support/ScratchFile.h"

namespace funcscan {
namespace list {
namespace {

std::string render(const Definition& d) {
  return std::to_string(d.line) + ":" + std::to_string(d.column) + "-" + std::to_string(d.endLine) +
         " " + std::to_string(static_cast<int>(d.scopeKind)) + " " + d.scope + " " + d.name +
         " | " + d.head + " | " + std::to_string(d.startLine) + ":" +
         std::to_string(d.startColumn) + " " + d.signature + (d.internal ? " static" : "") + "\n";
}

using test::ScratchFile;

std::string scan(const std::string& path, std::size_t blockSize, bool plainTokens,
                 Language language = Language::either) {
  FinderOptions options;
  options.blockSize = blockSize;
  options.plainTokens = plainTokens;
  options.language = language;
  std::string out;
  EXPECT_EQ(findDefinitionsInFile(path, options, [&out](Definition& d) { out += render(d); }), 0);
  return out;
}

/// Every block size against the plain path read in the tokenizer's own blocks.
void expectSameAsPlain(const std::string& source, const std::string& what,
                       Language language = Language::either) {
  const ScratchFile file(source);
  const std::string plain = scan(file.path(), 0, true, language);
  for (std::size_t blockSize :
       {std::size_t{0}, std::size_t{129}, std::size_t{130}, std::size_t{131}, std::size_t{150},
        std::size_t{200}, std::size_t{257}, std::size_t{333}, std::size_t{1000}, std::size_t{4096},
        std::size_t{65536}}) {
    ASSERT_EQ(scan(file.path(), blockSize, false, language), plain)
        << what << ", blocks of " << blockSize << "\n--- source:\n"
        << (source.size() < 4000 ? source : source.substr(0, 4000));
  }
  EXPECT_EQ(scan(file.path(), 131, true, language), plain) << what << " (plain, small blocks)";
}

// Pieces of code, most of them what a body holds, some what ends one or starts another.
const std::vector<std::string> pieces = {
    "{",
    "}",
    ";",
    "\n",
    "\r\n",
    " ",
    "\t",
    "x",
    "struct",
    "class",
    "union",
    "enum",
    "structs",
    "unions",
    "classy",
    "struct S",
    "struct S { int f() { return 1; } };",
    "class C { void g() {} };",
    "union U { int a; };",
    "struct S *p = q;",
    "sizeof(struct S)",
    "(struct S){ .a = 1 }",
    "#",
    "\n#",
    "\n#if 0\n",
    "\n#if 1\n",
    "\n#ifdef X\n",
    "\n#else\n",
    "\n#elif 0\n",
    "\n#endif\n",
    "\n#define M(a) do { a; } while (0)\n",
    "\n#define L \\\n  { x; \\\n  }\n",
    "\\\n",
    "  # x\n",
    "a # b",
    "##",
    "/* { */",
    "/* } \n # */",
    "// } comment\n",
    "// line \\\n continued }\n",
    "\"{ } ; #\"",
    "'}'",
    "'\"'",
    "R\"d( } ; \n # )d\"",
    "u8\"}\"",
    "L'x'",
    "0x8000'0000",
    "1'2",
    "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz",
    "if (a) { b(); } else { c(); }",
    "for (int i = 0; i < n; ++i) {",
    "int f(int a) {",
    "void g(void) {",
    "namespace n {",
    "extern \"C\" {",
    "int t[] = { 1, 2 };",
    "S::S() : m{1} {",
    "int h() try {",
    "} catch (...) {",
    "int k(a) int a; {",
    "auto l = [](int) { return 0; };",
    "public:",
    "\x01\xff",
    // Runs of other characters, "#" among them, and one longer than a window.
    "+#",
    "a ## b",
    "==================================================================",
    // Backslashes that are no line continuation, and continuations that split tokens.
    "\\ \n",
    "x \\\\\n",
    "a\\\r\n",
    "/\\\n*",
    "str\\\nuct S {",
    // Literals and comments that C's escapes end: odd and even runs of backslashes, a line end, a
    // backslash before "*/".
    "\"\\\\\"\"",
    "'\\\\\\''",
    "\"\\\\\\\\\"",
    "'\\\\",
    "\"{ \\\"\n",
    "'\\\n}'",
    "/* \\*/",
    "/*/ } */",
    // Preprocessor lines with comments that span lines, continuations and literals in them.
    "\n#define X /* a \n b */ y\n",
    "\n#include <x> // c \\\n more\n",
    "\n# /* c */ if 0\n",
    "\n#if 0 // c\n",
    "\n#if 0 x\n",
    "\n#elif /* */ 0\n",
    "\n#define S \"{ \\\n }\"\n",
    "\n#define C '}' \\\r\n {\n",
    "\n#ifdef\n",
};

std::string randomSource(std::mt19937& random, std::size_t length) {
  std::string s;
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  // Bodies are what the fast path reads: open a few first.
  s += "int main(void) {\n";
  while (s.size() < length) {
    s += pieces[pick(random)];
    if (random() % 3 == 0) s += ' ';
    if (random() % 5 == 0) s += '\n';
  }
  return s;
}

TEST(FinderFastPath, RandomSourcesAsPlainPath) {
  std::mt19937 random(13);
  for (int i = 0; i < 300; ++i) {
    const std::size_t length = 100 + random() % (i % 10 == 0 ? 20000 : 2000);
    expectSameAsPlain(randomSource(random, length), "random source " + std::to_string(i));
  }
}

// Shapes inside a body where only the character rules tell the tokens, or where the newline state
// decides whether a "#" starts a preprocessor line, each at every place of a window: a body
// passed over reads ahead only where more than two windows are read.
TEST(FinderFastPath, BodyShapesAsPlainPath) {
  const std::vector<std::string> shapes = {
      "x; \\\n#define A }\n",
      "x; \\\r\n#define A }\n",
      "\n \\\n#define A }\n",
      "x; \\ \n#define A }\n",
      "u8\"}\" ; R\"d(})d\" 1'2'3 L'}' u'{'\n",
      "R\"(\n#if 0\n)\" }\n",
      "struct \\\n S { int a; } s;\n",
      "str\\\nuct S { int f() { return 1; } };\n",
      "+#if 0\n}\n",
      "/* c\n */ # if 0\n } \n#endif\n",
      "\"\\\\\" }\n",
      "'\\'' }\n",
      "// c \\\n } \n",
      "// c \\\r\n } \n",
      "x = y /\\\n* z */ ; }\n",
      std::string(70, 'a') + "struct S { int m() { return 0; } };\n",
      std::string(70, '=') + "{ x; }\n",
      "class{ int k() { return 2; } };\n",
      "union U { int a; } u; struct T; }\n",
      "\n#if 0\n } struct S { int f() {} }; \n#else\n x; \n#endif\n",
      "\n#if 0\n#if 1\n } \n#endif\n } \n#elif 0\n } \n#endif\n",
      "\"\\\\\\\"\" }\n",
      "'\\\\\\'' }\n",
      "'x }\n }\n",
      "\"\\\\\n }\n",
      "/* \\*/ }\n",
  };
  std::string filler;
  while (filler.size() < 300) filler += "a = b + c;\n";
  for (const std::string& shape : shapes) {
    for (std::size_t shift = 0; shift < 64; shift += 7) {
      const std::string source = "int f(void) {\n" + std::string(shift, ' ') + filler + shape +
                                 filler + "}\nint g(void) { return 0; }\n" + filler;
      expectSameAsPlain(source, "shape " + shape + " shifted by " + std::to_string(shift));
    }
  }
}

// Preprocessor lines, at namespace level and in a body, whose true end only the last token before
// each line end tells: a backslash carries the line on past comments and blanks, a literal or a
// line continuation does not end it, a comment may span lines. Each is long enough for the text
// past the tokens cut ahead to be read on windows too, and comes at every place of a window.
TEST(FinderFastPath, DirectiveShapesAsPlainPath) {
  std::string longLine;
  while (longLine.size() < 400) longLine += "a + ";
  const std::vector<std::string> shapes = {
      "#define A x \\ \nint h(void) { return 1; }\n",
      "#define B x \\ /* c */\nint h(void) { return 2; }\n",
      "#define B2 x \\ /* c\n */ \nint h(void) { return 2; }\n",
      "#define C 1 \\\nint h(void) { return 3; }\n",
      "#define C2 1 \\\\\nint h(void) { return 3; }\n",
      "#define D /* \n int h(void) {} */ 1\nint k(void) { return 4; }\n",
      "#define E \"\\\\\" \nint h(void) { return 5; }\n",
      "#define E2 '\\\\' \\ \nint h(void) { return 5; }\n",
      "#define F // c \\\n int h(void) {}\nint k(void) { return 6; }\n",
      "#define L " + longLine + "\\ \nint h(void) { return 7; }\n",
      "#define L2 " + longLine + "\\\n" + longLine + "/* \n */ x\nint h(void) { return 7; }\n",
      "#define L3 " + longLine + "\"\\\n\" y\nint h(void) { return 7; }\n",
      "#define L4 " + longLine + "u8\"\\\n\" R\"(\n)\" 1'2\nint h(void) { return 7; }\n",
      "#include <x> \\ \nint h(void) { return 8; }\n",
      "#if 0 x\nint h(void) { return 9; }\n#endif\n",
      "# /* c */ if 0\nint h(void) { return 9; }\n#endif\n",
      "#if 1 /* c\n */ \\ \n int h(void) { return 9; }\n#else\nint k(void) {}\n#endif\n",
      "#elifndefx\n#ifdef X " + longLine + "\nint h(void) {}\n#endif\n",
      "#!" + longLine + "\\\nint h(void) {}\n",
      // A literal that a line end ends carries the line on where it ends with a backslash.
      "#define Q " + longLine + "\"\\\\\nint h(void) { return 10; }\n",
      "#define Q " + longLine + "\"\\\\\n\nint h(void) { return 10; }\n",
      "#define Q '" + longLine + "\\\\\n\nint h(void) { return 10; }\n",
      "#error don't " + longLine + "\nint h(void) { return 11; }\n",
      "#define R " + longLine + "\"\\\\\\\"\" '\\\\' /* \\*/\nint h(void) { return 12; }\n",
  };
  std::string filler;
  while (filler.size() < 300) filler += "int f(void) { return 0; }\n";
  for (const std::string& shape : shapes) {
    for (std::size_t shift = 0; shift < 64; shift += 9) {
      const std::string pad(shift, ' ');
      expectSameAsPlain(pad + filler + shape + filler,
                        "shape " + shape + " shifted by " + std::to_string(shift));
      expectSameAsPlain("int g(void) {\n" + pad + filler + shape + filler + "}\n" + filler,
                        "shape " + shape + " in a body, shifted by " + std::to_string(shift));
    }
  }
}

// Runs of preprocessor lines of no kind, which the fast path passes over whole, with the lines
// that must stop a run among them: conditionals (a function inside "#if 0" is no definition, the
// braces of both branches count once), lines whose end only tokens tell, code. Random runs, long
// ones among them, so that they cross the tokens cut ahead and the blocks at every place.
TEST(FinderFastPath, RunsOfPreprocessorLinesAsPlainPath) {
  const std::vector<std::string> lines = {
      "#define A 1\n",
      "#define A_MASK 0x00000001L\n",
      "  #  define B(x) ((x) + 1)\n",
      "\t#undef B\n",
      "#include <linux/types.h>\n",
      "#include <a.h> // c\n",
      "#define C 1 / 2\n",
      "#pragma once\r\n",
      "#define D 2\r\n",
      "\n",
      "\r\n",
      "   \n",
      "#\n",
      "##x\n",
      "#!x\n",
      "# 12 \"f.c\"\n",
      "#include \"b.h\"\n",
      "#define E '}'\n",
      "#define F /* c */ 3\n",
      "#define G /* c\n d */ 4\n",
      "#define H 5 \\\n  + 6\n",
      "#define I 7 \\\r\n  + 8\n",
      "#define J \\ \n",
      "/* c */ #define K 9\n",
      "%:define L 10\n",
      "#if 0\n",
      "#if 0 // c\n",
      "#if X\n",
      "#ifdef X\n",
      "#ifndef X\n",
      "#elif 0\n",
      "#elif X\n",
      "#else\n",
      "#endif\n",
      "#endifx\n",
      "#elifndefx\n",
      "#if$\n",
      "#\r\relse\n",
      "# \fif 0\n",
      "#\vendif\n",
      "\r#define M 1\n",
      "int f(void) { return 0; }\n",
      "int g(int a) {\n",
      "}\n",
      "struct S { int m() { return 1; } };\n",
      "x;\n",
  };
  std::mt19937 random(29);
  std::uniform_int_distribution<std::size_t> pick(0, lines.size() - 1);
  for (int i = 0; i < 200; ++i) {
    std::string source;
    const std::size_t count = 5 + random() % (i % 10 == 0 ? 400 : 60);
    for (std::size_t n = 0; n < count; ++n) {
      // Mostly lines of no kind, as in a header: the runs are long.
      const std::size_t which = random() % 3 == 0 ? pick(random) : random() % 12;
      source += lines[which];
    }
    if (random() % 2 == 0) source.pop_back();  // the last line without its newline
    expectSameAsPlain(source, "run " + std::to_string(i));
  }
}

// A head under way where a branch of an #if closes a body that another opened: the line of its
// name is found before the line of the brace that closes the body is asked, as the plain path
// finds them.
TEST(FinderFastPath, HeadsHeldAcrossBranchesAsPlainPath) {
  for (const char* source : {
           "b(){\n#if\nclass{b()\n#else\n}{\n",
           "int f(void) {\n#if X\nstruct S {\n\n\n  int m()\n#else\n}\n\n{ return 0; }\n",
           "int f(a)\n#if X\n{ struct T { int g(b) int b;\n#else\n}\n\n {}\n#endif\n",
           // Heads that each branch reads its own of, held while the branches are read.
           "#ifdef __STDC__\nLMsg(int err, const char *fmt, ...)\n#else\nLMsg(err, fmt) int err; "
           "const char *fmt;\n#endif\n{\n  return 0;\n}\nint after(void) { return 0; }\n",
           "static void\n#ifndef __STDC__\nRMsg(err) int err;\n#else\nRMsg(int "
           "err)\n#endif\n{\n}\n",
           "#if A\nint t(int a)\n#elif 0\nint t(char a)\n#elif B\nint t(long a)\n#else\n#ifdef C\n"
           "int t(a) int a;\n#else\nint t(a) short a;\n#endif\n#endif\n{\n}\n",
           "struct S {\n#ifdef A\n  void m(int a)\n#else\n  void m(long a)\n#endif\n  { }\n};\n",
           "int k(a)\n#ifdef X\nint a;\n#else\nlong a;\n#endif\n{\n}\n",
       }) {
    expectSameAsPlain(source, source);
    // Long enough for the block ends to fall inside the branches' heads.
    std::string filler;
    while (filler.size() < 300) filler += "int f(void) { return 0; }\n";
    for (std::size_t shift = 0; shift < 64; shift += 13)
      expectSameAsPlain(filler + std::string(shift, ' ') + source + filler, source);
  }
}

// A head kept at an #if while a long branch holds many conditionals that each keep heads of
// their own and let them go: the places between those kept are let go, and those kept stay
// right across the blocks.
TEST(FinderFastPath, HeadsKeptAcrossALongConditionalAsPlainPath) {
  std::string inner;
  for (int i = 0; i < 2000; ++i) inner += "#if B\nint g(\n#else\nint h(\n#endif\n;\n";
  const std::string source =
      "int a(void) {}\n#if A\nint f(\n#else\n" + inner + "#endif\n) {}\nint z(void) {}\n";
  const ScratchFile file(source);
  EXPECT_EQ(scan(file.path(), 0, false),
            "1:5-1 0  a | int a(void) | 1:1 (void)\n3:5-12006 0  f | int f( ) | 3:1 ( )\n"
            "12007:5-12007 0  z | int z(void) | 12007:1 (void)\n");
  expectSameAsPlain(source, "heads kept across a long conditional");
}

// Heads that only C reads, declarators inside parentheses, conversions, macros before member
// initializers, friends, in each language.
TEST(FinderFastPath, HeadShapesOfEachLanguageAsPlainPath) {
  const std::string source =
      "SetAttr(new) register int new; {\n  return new;\n}\n"
      "FindKtab(class, create)\nchar *class; int create;\n{\n}\n"
      "int new(int delete) { return delete; }\nclass K { int m() { return 0; } };\n"
      "sigret_t (*ysignal(sig, func))(int)\nint sig;\nsigret_t (*func)(int);\n{\n}\n"
      "namespace n { struct A { int a[3]; int (&get() noexcept)[3] { return a; }\n"
      "  operator std::function<int(int)>() const { return {}; }\n"
      "  friend bool operator==(const A&, const A&) { return true; }\n"
      "  CPP_ctor(A)(T&& t)(requires C<T>) : B(t) {}\n}; }\n";
  std::string filler;
  while (filler.size() < 300) filler += "int f(void) { return 0; }\n";
  for (Language language : {Language::c, Language::cxx, Language::either}) {
    for (std::size_t shift = 0; shift < 64; shift += 13) {
      expectSameAsPlain(filler + std::string(shift, ' ') + source + filler,
                        "language " + std::to_string(static_cast<int>(language)), language);
    }
  }
}

// Heads where macros stand for parameters, declarations and braces, in each language, with the
// block ends falling inside them.
TEST(FinderFastPath, MacroHeadShapesAsPlainPath) {
  const std::vector<std::string> shapes = {
      R"(int update_keys(__G__ c)
    __GDEF
    int c;
{
  return c;
}
)",
      R"(int match(string, ignore_case __WDL)
  char *string;
  int ignore_case;
  __WDLDEF
{
  return 0;
}
)",
      R"(static int f(__G__ a,
#ifdef B
  b,
#endif
  c)
  __GDEF
  int a;
{
}
)",
      R"(#ifdef USE_ZLIB
ZCONST uLongf *get_crc_table OF((void))
#else
ZCONST ulg near *get_crc_table OF((void))
#endif
{
  return 0;
}
)",
      R"(EV_CPP(extern "C" {)
typedef double t;
EV_INLINE int e (void) EV_NOEXCEPT
{
  return 0;
}
EV_CPP(})
void f(F g = [] { return 0; }, S s = {1, 2}) {
}
)",
  };
  std::string filler;
  while (filler.size() < 300) filler += "int f(void) { return 0; }\n";
  for (const std::string& shape : shapes) {
    for (Language language : {Language::c, Language::cxx, Language::either}) {
      for (std::size_t shift = 0; shift < 64; shift += 11) {
        expectSameAsPlain(filler + std::string(shift, ' ') + shape + filler, shape, language);
      }
    }
  }
}

// A line continuation at every place of a window, near the end of the input: where the walk over
// a preprocessor line runs out of whole windows, it may not end between the backslash and the line
// end.
TEST(FinderFastPath, ContinuationsAtEveryPlaceAsPlainPath) {
  std::string terms;
  while (terms.size() < 240) terms += "a + ";
  for (std::size_t shift = 0; shift < 70; ++shift) {
    const std::string source = "int f(void) { return 0; }\n#define L" + std::string(shift, ' ') +
                               terms + "\\\nint h(void) { return 1; }\n";
    expectSameAsPlain(source, "continuation shifted by " + std::to_string(shift));
  }
}

TEST(FinderFastPath, RealSourcesAsPlainPath) {
  const std::string dir = LIST_TESTS_DIR;
  for (const char* name : {"truth/shapes.c", "truth/shapes.cpp", "fixtures/geo.cpp"}) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    std::stringstream bytes;
    bytes << in.rdbuf();
    expectSameAsPlain(bytes.str(), name);
  }
  // The finder's own machine, a body-heavy C++ source.
  std::ifstream in(std::string(LIST_SOURCE_DIR) + "/DefinitionFinder.h", std::ios::binary);
  ASSERT_TRUE(in);
  std::stringstream bytes;
  bytes << in.rdbuf();
  expectSameAsPlain(bytes.str(), "list/DefinitionFinder.h");
}

// Windows of a body that hold at most one of the bytes that open comments and literals, splice
// lines or start preprocessor lines, which the walk settles on their braces and words alone: each
// such byte, and each class key, brace and run that a window's end may split, at every place of a
// window among code made of none of them.
TEST(FinderFastPath, QuickWindowShapesAsPlainPath) {
  const std::vector<std::string> shapes = {
      "x = 1 /* } */ ;\n",
      "x = 1 // }\n;\n",
      "x = '}' ;\n",
      "x = \"}\" ;\n",
      "x = L\"}\" ;\n",
      "x = a \\\n} ;\n",
      "x = a \\\n#define A }\n",
      "x = a \\\r\n#define A }\n",
      "x = a +\\ \n#define A }\n",
      "x = a -\\\n> b; }\n",
      "x = a;\n#if 0\n }\n#endif\n",
      "x = a;\n  # if 0\n }\n#endif\n",
      "x = a # b ;\n",
      "struct S { int m() { return 0; } } s;\n",
      "class C { int m() { return 0; } } c;\n",
      "union U { int a; } u;\n",
      "union U { int m() { return 0; } } u;\n",
      "struct S; x = { 1 };\n",
      "struct S x = { 1 }; y = { 2 };\n",
      "structs { int m() { return 0; } };\n",
      "xstruct { int m() { return 0; } };\n",
      "classy { int m() { return 0; } };\n",
      "unions { int m() { return 0; } };\n",
      "struct\n S\n {\n int m() { return 0; } };\n",
      "p->struct_S { int m() { return 0; } };\n",
      "x->y += z == w; { a && b; }\n",
      std::string(66, 'a') + " { b; }\n",
      std::string(66, '+') + " { b; }\n",
  };
  std::string filler;
  while (filler.size() < 300) filler += "a = b + c;\n";
  for (const std::string& shape : shapes) {
    for (std::size_t shift = 0; shift < 64; ++shift) {
      const std::string source = "int f(void) {\n" + filler + std::string(shift, ' ') + shape +
                                 filler + "}\nint g(void) { return 0; }\n" + filler;
      expectSameAsPlain(source, "shape " + shape + " shifted by " + std::to_string(shift));
    }
  }
}

}  // namespace
}  // namespace list
}  // namespace funcscan
