// The fields that funcscan-list's tags and JSON records hold beside the head: the linkage of each
// definition (the tags' "file:", JSON's "static"), its signature, where its head starts, and the
// tags by qualified names (--qualified), each on small sources, compared byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ListSupport.h"

namespace funcscan {
namespace {

using testing_support::Result;
using testing_support::runList;
using testing_support::Scratch;

const std::string header =
    "!_TAG_FILE_FORMAT\t2\t/extended format; --format=1 will not append ;\" to lines/\n"
    "!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/\n"
    "!_TAG_PROGRAM_NAME\tfuncscan-list\t//\n"
    "!_TAG_PROGRAM_VERSION\t" FUNCSCAN_VERSION "\t//\n";

struct TagsCase {
  const char* what;
  const char* file;  // whose extension tells the language
  std::string source;
  std::string tags;  // the tag lines after the header
};

/// Each case's source as its file, and the tags file of it in full, made with `options`.
void expectTags(const std::vector<TagsCase>& cases, const std::vector<std::string>& options = {}) {
  for (const TagsCase& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    scratch.write(c.file, c.source);
    std::vector<std::string> args = {"--format=ctags"};
    args.insert(args.end(), options.begin(), options.end());
    args.emplace_back(c.file);
    const Result result = runList(args, scratch.dir);
    EXPECT_EQ(result.out, header + c.tags);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

// Internal linkage: a function declared static at namespace scope, or any below a namespace with
// no name. A static member has external linkage, whether defined in its class or out of it; a
// `static` that is no specifier of the function, or that a macro stands for, is not seen.
TEST(ListFields, FileMarksTheDefinitionsOfInternalLinkage) {
  expectTags({
      {"C: static", "s.c", "static int f(void) { return 0; }\n",
       "f\ts.c\t/^static int f(void) { return 0; }$/;\"\tf\tline:1\tend:1\tfile:\t"
       "signature:(void)\n"},
      {"C: extern by default", "s.c", "int g(void) { return 0; }\n",
       "g\ts.c\t/^int g(void) { return 0; }$/;\"\tf\tline:1\tend:1\tsignature:(void)\n"},
      {"C: static inline", "s.c", "static inline int h(int a) { return a; }\n",
       "h\ts.c\t/^static inline int h(int a) { return a; }$/;\"\tf\tline:1\tend:1\tfile:\t"
       "signature:(int a)\n"},
      {"C: a K&R definition", "s.c", "static int k(a, b)\nint a;\nint b;\n{ return a; }\n",
       "k\ts.c\t/^static int k(a, b)$/;\"\tf\tline:1\tend:4\tfile:\tsignature:(a, b)\n"},
      {"C: static in an array parameter's bound", "s.c",
       "int p(int a[static 10]) { return a[0]; }\n",
       "p\ts.c\t/^int p(int a[static 10]) { return a[0]; }$/;\"\tf\tline:1\tend:1\t"
       "signature:(int a[static 10])\n"},
      {"static in a namespace", "s.cpp", "namespace n {\nstatic int f() { return 0; }\n}\n",
       "f\ts.cpp\t/^static int f() { return 0; }$/;\"\tf\tline:2\tend:2\tnamespace:n\tfile:\t"
       "signature:()\n"},
      {"in a namespace with no name", "s.cpp", "namespace {\nint g() { return 0; }\n}\n",
       "g\ts.cpp\t/^int g() { return 0; }$/;\"\tf\tline:2\tend:2\tfile:\tsignature:()\n"},
      {"in a namespace nested below one with no name", "s.cpp",
       "namespace {\nnamespace in {\nint h() { return 0; }\n}\n}\nint after() { return 0; }\n",
       "after\ts.cpp\t/^int after() { return 0; }$/;\"\tf\tline:6\tend:6\tsignature:()\n"
       "h\ts.cpp\t/^int h() { return 0; }$/;\"\tf\tline:3\tend:3\tnamespace:in\tfile:\t"
       "signature:()\n"},
      {"a member of a class in a namespace with no name", "s.cpp",
       "namespace a {\nnamespace {\nstruct S {\n  int m() { return 0; }\n};\n}\n}\n",
       "m\ts.cpp\t/^  int m() { return 0; }$/;\"\tf\tline:4\tend:4\tstruct:a::S\tfile:\t"
       "signature:()\n"},
      {"static members, in the class and out of it", "s.cpp",
       "struct T {\n  static int in() { return 0; }\n  static int out();\n};\n"
       "int T::out() { return 1; }\n",
       "in\ts.cpp\t/^  static int in() { return 0; }$/;\"\tf\tline:2\tend:2\tstruct:T\t"
       "signature:()\n"
       "out\ts.cpp\t/^int T::out() { return 1; }$/;\"\tf\tline:5\tend:5\tclass:T\tsignature:()\n"},
      {"static in a linkage block, and a linkage alone", "s.cpp",
       "extern \"C\" {\nstatic void cb(void) {}\nvoid pub(void) {}\n}\n"
       "extern \"C\" void ex(void) {}\n",
       "cb\ts.cpp\t/^static void cb(void) {}$/;\"\tf\tline:2\tend:2\tfile:\tsignature:(void)\n"
       "ex\ts.cpp\t/^extern \"C\" void ex(void) {}$/;\"\tf\tline:5\tend:5\tsignature:(void)\n"
       "pub\ts.cpp\t/^void pub(void) {}$/;\"\tf\tline:3\tend:3\tsignature:(void)\n"},
      {"static before a qualified name: a name declared before, in its class", "s.cpp",
       "static int T::late() { return 0; }\n",
       "late\ts.cpp\t/^static int T::late() { return 0; }$/;\"\tf\tline:1\tend:1\tclass:T\t"
       "signature:()\n"},
      {"static_cast in a template argument", "s.cpp",
       "A<static_cast<int>(1)> conv() { return {}; }\n",
       "conv\ts.cpp\t/^A<static_cast<int>(1)> conv() { return {}; }$/;\"\tf\tline:1\tend:1\t"
       "signature:()\n"},
      {"static inside a lambda in the return type", "s.cpp",
       "decltype([] { static int x = 0; return x; }()) lam() { return 0; }\n",
       "lam\ts.cpp\t/^decltype([] { static int x = 0; return x; }()) lam() { return 0; }$/;\"\tf\t"
       "line:1\tend:1\tsignature:()\n"},
      {"a macro that stands for static", "s.cpp", "STATIC int mac(void) { return 0; }\n",
       "mac\ts.cpp\t/^STATIC int mac(void) { return 0; }$/;\"\tf\tline:1\tend:1\t"
       "signature:(void)\n"},
      {"static after a template header and after inline", "s.cpp",
       "template <typename T> static T tw(T x) { return x; }\n"
       "inline static int ord() { return 0; }\n",
       "ord\ts.cpp\t/^inline static int ord() { return 0; }$/;\"\tf\tline:2\tend:2\tfile:\t"
       "signature:()\n"
       "tw\ts.cpp\t/^template <typename T> static T tw(T x) { return x; }$/;\"\tf\tline:1\t"
       "end:1\tfile:\tsignature:(T x)\n"},
      {"a static operator", "s.cpp", "static bool operator==(A, A) { return true; }\n",
       "operator==\ts.cpp\t/^static bool operator==(A, A) { return true; }$/;\"\tf\tline:1\t"
       "end:1\tfile:\tsignature:(A, A)\n"},
  });
}

// The signature is the parameter list as the head writes it, white space and comments folded as
// there, and nothing after its ")": no qualifiers, trailing return type, requires clause, member
// initializers or attributes. A tags file escapes its '\' as Universal Ctags does.
TEST(ListFields, TheSignatureIsTheParameterListAsWritten) {
  expectTags({
      {"a call operator, const", "g.cpp",
       "struct F {\n  bool operator()(int a) const { return a; }\n};\n",
       "operator()\tg.cpp\t/^  bool operator()(int a) const { return a; }$/;\"\tf\tline:2\tend:2\t"
       "struct:F\tsignature:(int a)\n"},
      {"a conversion operator", "g.cpp",
       "struct G {\n  operator bool() const { return true; }\n};\n",
       "operator bool\tg.cpp\t/^  operator bool() const { return true; }$/;\"\tf\tline:2\tend:2\t"
       "struct:G\tsignature:()\n"},
      {"a function-try-block", "g.cpp",
       "int t(int a) try { return a; } catch (...) { return 0; }\n",
       "t\tg.cpp\t/^int t(int a) try { return a; } catch (...) { return 0; }$/;\"\tf\tline:1\t"
       "end:1\tsignature:(int a)\n"},
      {"a constructor's member initializers", "g.cpp",
       "struct X {\n  int m;\n  X(int a) : m(a) {}\n};\n",
       "X\tg.cpp\t/^  X(int a) : m(a) {}$/;\"\tf\tline:3\tend:3\tstruct:X\tsignature:(int a)\n"},
      {"an attribute after the parameters", "g.c", "void at(void) __attribute__((cold)) {}\n",
       "at\tg.c\t/^void at(void) __attribute__((cold)) {}$/;\"\tf\tline:1\tend:1\t"
       "signature:(void)\n"},
      {"a trailing return type", "g.cpp", "auto tr(int a) -> int { return a; }\n",
       "tr\tg.cpp\t/^auto tr(int a) -> int { return a; }$/;\"\tf\tline:1\tend:1\t"
       "signature:(int a)\n"},
      {"noexcept and override", "g.cpp", "struct D : B {\n  void v(int) noexcept override {}\n};\n",
       "v\tg.cpp\t/^  void v(int) noexcept override {}$/;\"\tf\tline:2\tend:2\tstruct:D\t"
       "signature:(int)\n"},
      {"a requires clause", "g.cpp", "template <class T> void rq(T t) requires C<T> {}\n",
       "rq\tg.cpp\t/^template <class T> void rq(T t) requires C<T> {}$/;\"\tf\tline:1\tend:1\t"
       "signature:(T t)\n"},
      {"lines and comments inside", "g.c",
       "int cm(int a /* first */, // second\n       int b) {}\n",
       "cm\tg.c\t/^int cm(int a \\/* first *\\/, \\/\\/ second$/;\"\tf\tline:1\tend:2\t"
       "signature:(int a , int b)\n"},
      {"a function that returns a pointer to function", "g.c",
       "int (*pf(int k))(void *) { return 0; }\n",
       "pf\tg.c\t/^int (*pf(int k))(void *) { return 0; }$/;\"\tf\tline:1\tend:1\t"
       "signature:(int k)\n"},
      {"parameters that a prototype macro wraps", "g.c",
       "uLong get_crc_table OF((void)) { return 0; }\n",
       "get_crc_table\tg.c\t/^uLong get_crc_table OF((void)) { return 0; }$/;\"\tf\tline:1\t"
       "end:1\tsignature:(void)\n"},
      {"backslashes", "g.c", "int bs(char c = '\\\\', const char* s = \"a\\tb\") { return c; }\n",
       "bs\tg.c\t/^int bs(char c = '\\\\\\\\', const char* s = \"a\\\\tb\") { return c; }$/;\"\tf\t"
       "line:1\tend:1\tsignature:(char c = '\\\\\\\\', const char* s = \"a\\\\tb\")\n"},
      {"control bytes, which the pattern holds as they are", "g.c",
       "int cb(int \x01 a, char d = 0x7f\x7f) { return a; }\n",
       "cb\tg.c\t/^int cb(int \x01 a, char d = 0x7f\x7f) { return a; }$/;\"\tf\tline:1\tend:1\t"
       "signature:(int \\x01 a, char d = 0x7f\\x7F)\n"},
  });
}

// A JSON record has the four members after the head (and after head_cut): the head's first token
// where it starts, a line before the name or on the name's own, the signature and the linkage.
TEST(ListFields, JsonRecordsEndWithTheStartTheSignatureAndTheLinkage) {
  Scratch scratch;
  scratch.write("j.cpp",
                "namespace {\n"
                "template <typename T>\n"
                "T twice(T x) { return 2 * x; }\n"
                "}\n"
                "struct S {\n"
                "    static int\n"
                "    get(int a,\n"
                "        int b) const { return a; }\n"
                "};\n");
  scratch.write("k.c", "static int\nold(a)\n  int a;\n{\n  return a;\n}\n");
  const Result result = runList({"--format=json", "j.cpp", "k.c"}, scratch.dir);
  EXPECT_EQ(result.out,
            "{\"file\":\"j.cpp\",\"line\":3,\"column\":3,\"end_line\":3,\"name\":\"twice\","
            "\"scope\":\"\",\"scope_kind\":\"\",\"head\":\"template <typename T> T twice(T x)\","
            "\"start_line\":2,\"start_column\":1,\"signature\":\"(T x)\",\"static\":true}\n"
            "{\"file\":\"j.cpp\",\"line\":7,\"column\":5,\"end_line\":8,\"name\":\"get\","
            "\"scope\":\"S\",\"scope_kind\":\"struct\",\"head\":\"static int get(int a, int b) "
            "const\",\"start_line\":6,\"start_column\":5,\"signature\":\"(int a, int b)\","
            "\"static\":false}\n"
            "{\"file\":\"k.c\",\"line\":2,\"column\":1,\"end_line\":6,\"name\":\"old\","
            "\"scope\":\"\",\"scope_kind\":\"\",\"head\":\"static int old(a) int a;\","
            "\"start_line\":1,\"start_column\":1,\"signature\":\"(a)\",\"static\":true}\n");
  EXPECT_EQ(result.status, 0);
}

// --qualified: a second tag for each definition in a scope, by the scope and its name, with the
// same fields; a namespace with no name is no part of the scope, as the code of its file names
// what it holds. The other formats do not change.
TEST(ListFields, QualifiedNamesAreTagsToo) {
  const std::string source =
      "namespace geo {\n"
      "struct Point {\n"
      "  double norm() const { return 0; }\n"
      "  friend bool near(Point, Point) { return true; }\n"
      "};\n"
      "namespace {\n"
      "int hidden() { return 1; }\n"
      "}\n"
      "}\n"
      "int Box::size() { return 2; }\n"
      "int main() { return 0; }\n";
  expectTags(
      {{"in namespaces, classes, a namespace with no name and at file scope", "q.cpp", source,
        "Box::size\tq.cpp\t/^int Box::size() { return 2; }$/;\"\tf\tline:10\tend:10\tclass:Box\t"
        "signature:()\n"
        "geo::Point::norm\tq.cpp\t/^  double norm() const { return 0; }$/;\"\tf\tline:3\tend:3\t"
        "struct:geo::Point\tsignature:()\n"
        "geo::hidden\tq.cpp\t/^int hidden() { return 1; }$/;\"\tf\tline:7\tend:7\t"
        "namespace:geo\tfile:\tsignature:()\n"
        "geo::near\tq.cpp\t/^  friend bool near(Point, Point) { return true; }$/;\"\tf\tline:4\t"
        "end:4\tnamespace:geo\tsignature:(Point, Point)\n"
        "hidden\tq.cpp\t/^int hidden() { return 1; }$/;\"\tf\tline:7\tend:7\tnamespace:geo\t"
        "file:\tsignature:()\n"
        "main\tq.cpp\t/^int main() { return 0; }$/;\"\tf\tline:11\tend:11\tsignature:()\n"
        "near\tq.cpp\t/^  friend bool near(Point, Point) { return true; }$/;\"\tf\tline:4\t"
        "end:4\tnamespace:geo\tsignature:(Point, Point)\n"
        "norm\tq.cpp\t/^  double norm() const { return 0; }$/;\"\tf\tline:3\tend:3\t"
        "struct:geo::Point\tsignature:()\n"
        "size\tq.cpp\t/^int Box::size() { return 2; }$/;\"\tf\tline:10\tend:10\tclass:Box\t"
        "signature:()\n"}},
      {"--qualified"});
  Scratch scratch;
  scratch.write("q.cpp", source);
  for (const char* format : {"--format=text", "--format=json"}) {
    const Result plain = runList({format, "q.cpp"}, scratch.dir);
    const Result qualified = runList({format, "--qualified", "q.cpp"}, scratch.dir);
    EXPECT_EQ(qualified.out, plain.out) << format;
    EXPECT_EQ(qualified.status, 0) << format;
  }
}

}  // namespace
}  // namespace funcscan
