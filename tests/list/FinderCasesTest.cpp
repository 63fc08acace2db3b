// The finder on the shapes of code where a lexical reader goes wrong: each case a few lines of
// source and the definitions it holds, rendered as "LINE:COLUMN-END_LINE SCOPE::NAME | HEAD".
// Every case is read three times, as a text in memory, as a file streamed in blocks, and into a
// list that takes each definition over (the finder's slot is then filled anew), which must agree.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FinderCaseSupport.h"
#include "list/Definition.h"

namespace funcscan {
namespace list {
namespace {

using cases::check;
using cases::fromFile;

TEST(FinderCases, CommentsAndPreprocessorLines) {
  check({
      {"comments inside a head are white space",
       "/* a */ int /* b */ f(int a /* c */,\n  // d\n  int b) /* e */ {\n}\n",
       "1:21-4 f | int f(int a , int b)\n"},
      {"macro bodies that open braces stay in their lines",
       "#define X(a) do { \\\n  a; } while (0)\n# define TRACE(X) if (x) {\n"
       "#define Y(a) if (a) { } while (0)\nint after(void) {\n}\n",
       "5:5-6 after | int after(void)\n"},
      {"an #if 0 branch is nothing; a head split by #if keeps its first branch; branches that "
       "each open a brace open one",
       "#if 0\nint gone(void) { {\n#endif\nint f(int a\n#ifdef WIDE\n  , int b\n#endif\n  ) {\n"
       "#ifdef X\n  if (a) {\n#else\n  if (!a) {\n#endif\n  }\n}\nint g(void) { }\n",
       "4:5-15 f | int f(int a , int b )\n16:5-16 g | int g(void)\n"},
      {"raw strings and digit separators are one token each; a continued line is one line",
       "auto s = R\"x(say \"hi)\" { )x\";\nunsigned long long m = 0x8000'0000'0000'0000ull;\n"
       "#define OPEN(a) \\\n  if (a) {\nint g() { return '}'; }\n",
       "5:5-5 g | int g()\n"},
      {"each branch's own head", "#ifdef A\nvoid v(int a) {\n#else\nvoid v(void) {\n#endif\n}\n",
       "2:6-6 v | void v(int a)\n4:6-6 v | void v(void)\n"},
      {"a prototype and a K&R C head in the branches, before the body they share: each",
       "#ifdef __STDC__\nLMsg(int err, const char *fmt, ...)\n#else\n"
       "LMsg(err, fmt) int err; const char *fmt;\n#endif\n{\n  return 0;\n}\n",
       "2:1-8 LMsg | LMsg(int err, const char *fmt, ...)\n"
       "4:1-8 LMsg | LMsg(err, fmt) int err; const char *fmt;\n"},
      {"the K&R C head first, after a return type that both branches go on from",
       "static void\n#ifndef __STDC__\nRMsg(err) int err;\n#else\nRMsg(int err)\n#endif\n{\n}\n"
       "int after(void) { return 0; }\n",
       "3:1-8 RMsg | static void RMsg(err) int err;\n5:1-8 RMsg | static void RMsg(int err)\n"
       "9:5-9 after | int after(void)\n"},
      {"every compiled branch, #elif among them, none of an #elif 0, nested ones",
       "#if defined(A)\nint t(int a)\n#elif 0\nint t(char a)\n#elif defined(B)\nint t(long a)\n"
       "#else\n#ifdef C\nint t(a) int a;\n#else\nint t(a) short a;\n#endif\n#endif\n{\n}\n",
       "2:5-15 t | int t(int a)\n6:5-15 t | int t(long a)\n9:5-15 t | int t(a) int a;\n"
       "11:5-15 t | int t(a) short a;\n"},
      {"member functions of a class, each branch's",
       "struct S {\n#ifdef A\n  void m(int a)\n#else\n  void m(long a)\n#endif\n  { }\n};\n",
       "3:8-7 S::m | void m(int a)\n5:8-7 S::m | void m(long a)\n"},
      {"branches that differ inside the parameters, or in K&R C declarations, keep the first's; "
       "a head before branches that each hold a body is one definition",
       "int f(int a\n#ifdef X\n  , int b\n#else\n  , long b\n#endif\n  ) {\n}\n"
       "int k(a)\n#ifdef X\nint a;\n#else\nlong a;\n#endif\n{\n}\n"
       "int g(void)\n#ifdef X\n{ return 1; }\n#else\n{ return 2; }\n#endif\n",
       "1:5-8 f | int f(int a , int b )\n9:5-16 k | int k(a) int a;\n17:5-19 g | int g(void)\n"},
      {"a branch's head that a declaration ends is no definition; one that the tokens after the "
       "#endif go on with is, with them",
       "#ifdef A\nint p(int a)\n#else\nint p(long a);\n#endif\n{\n}\n"
       "#ifdef A\nint q(int a)\n#else\nint q(long a)\n#endif\nconst {\n}\n"
       "#ifdef A\n  explicit operator bool\n#else\n  private: struct C {int b; };\n"
       "  public: operator int C::*\n#endif\n  () const noexcept\n  { return 0; }\n",
       "2:5-7 p | int p(int a)\n9:5-14 q | int q(int a) const\n11:5-14 q | int q(long a) const\n"
       "16:12-22 operator bool | explicit operator bool () const noexcept\n"
       "19:11-22 operator int C::* | operator int C::* () const noexcept\n"},
      {"a K&R C head in a later branch is a definition too where a macro for declarations "
       "follows the #endif, which it takes none of",
       "#ifdef PROTO\nint f(int a)\n#else\nint f(a)\n  int a;\n#endif\n  MACRO_DEF\n{\n}\n",
       "2:5-9 f | int f(int a) MACRO_DEF\n4:5-9 f | int f(a) int a;\n"},
      {"once a later branch defines a function, the heads kept from before it are let go: the "
       "definitions stay in the order of their names",
       "#ifdef A\nint f(int a)\n#else\nint g(void) { }\nint f(long a)\n#endif\n{ }\n"
       "int f2(\n#ifdef A\nint a)\n#elif B\n) {} int h() {}\n#else\nlong a)\n#endif\n{}\n",
       "4:5-4 g | int g(void)\n5:5-7 f | int f(long a)\n8:5-12 f2 | int f2( )\n"
       "12:10-12 h | int h()\n"},
      {"an #elif 0 branch is nothing, as an #if 0 branch is",
       "#if A\nint a() {}\n#elif 0\nint b() { {\n#else\nint c() {}\n#endif\nint d() {}\n",
       "2:5-2 a | int a()\n6:5-6 c | int c()\n8:5-8 d | int d()\n"},
      {"#elifdef and #elifndef start branches as #elif does",
       "#ifdef A\nvoid v(int a) {\n#elifdef B\nvoid v(void) {\n#elifndef C\nvoid v(long c) {\n"
       "#endif\n}\nint after() {}\n",
       "2:6-8 v | void v(int a)\n4:6-8 v | void v(void)\n6:6-8 v | void v(long c)\n"
       "9:5-9 after | int after()\n"},
      {"a raw string's delimiter of 16 characters, the longest; one of 17 is an ordinary literal",
       "auto s = R\"0123456789abcdef(\";\nint hidden() {}\n)0123456789abcdef\";\nint yes() {}\n"
       "auto t = R\"0123456789abcdefg(\";\nint seen() {}\n// )0123456789abcdefg\"\n",
       "4:5-4 yes | int yes()\n6:5-6 seen | int seen()\n"},
  });
}

// A literal ends where the compiler ends it: a run of backslashes pairs up, a line end ends one
// that no quote closes; a block comment ends at any "*/". Read otherwise, the literal or comment
// runs on and hides every definition after it.
TEST(FinderCases, LiteralsEndWhereTheCompilerEndsThem) {
  const std::string longComment = "  // " + std::string(150, 'x') + "\n";
  // The sources are raw strings, so the finder sees the backslashes just as they are written here.
  // In "\\\"" the first two backslashes make a pair, the third escapes the quote after it, and the
  // last quote closes the literal. The line ")" that ends each raw string must stay at the start
  // of its line, or the source would gain trailing blanks. In the last row the apostrophe in
  // "don't" may reach no further than its own line, and the one in "it's" lies in an #if 0 branch,
  // so k and m are both found.
  check({
      {"a backslash and a quote in a string",
       R"(const char* q = "\\\"";
int after(void) {
}
)",
       "2:5-3 after | int after(void)\n"},
      {"a backslash and a quote in a character literal", R"(char c = '\\\'';
int g(int a) {
}
)",
       "2:5-3 g | int g(int a)\n"},
      {"the same in a body that the walk passes over",
       "void p(std::ostream* os) {\n" + longComment + R"(  *os << "\\\"";
}
int after(void) {
}
)",
       "1:6-4 p | void p(std::ostream* os)\n5:5-6 after | int after(void)\n"},
      {"a backslash before the end of a block comment", R"(/* C:\temp\*/
int h(void) {
}
)",
       "2:5-3 h | int h(void)\n"},
      {"an apostrophe in a line", R"(#error don't build
int k(void) {
}
#if 0
it's prose
#endif
int m(void) {
}
)",
       "2:5-3 k | int k(void)\n7:5-8 m | int m(void)\n"},
  });
}

TEST(FinderCases, BracesThatAreNoDefinitions) {
  // A scope's name has to be picked out from the words around it: "std" is expected although a
  // macro call stands between it and the brace, and S and T although alignas, an attribute and
  // final stand beside them. In the last row the concept gives nothing, and the head of r begins
  // only after the brace that closes the requires expression, so it is expected as "void r(T)"
  // without the template clause.
  check({
      {"control statements, lambdas and initializers inside a body",
       "void p() {\n  if constexpr (N > 0) { }\n  else if (x) { }\n"
       "  auto l = [](int a) { return a; };\n  int v{1};\n  return (x);\n}\n",
       "1:6-7 p | void p()\n"},
      {"linkage, a namespace with a macro, class heads with attributes",
       "extern \"C\" {\nint c(void) { return 0; }\n}\n"
       "namespace std _GLIBCXX_VISIBILITY(default) {\nstruct alignas(32) S { void m() {} };\n"
       "struct [[nodiscard]] T final : S { int n() { return sizeof(T); } };\n}\n",
       "2:5-2 c | int c(void)\n5:29-5 std::S::m | void m()\n6:40-6 std::T::n | int n()\n"},
      {"a declaration after a macro call is no definition",
       "G_DEFINE_TYPE(Foo, foo, X) static int v {1};\nint after() { return 0; }\n",
       "2:5-2 after | int after()\n"},
      {"initializers and lambdas at namespace level",
       "int a[] = { 1, 2 };\nauto l = [](int x) { return x; };\nstruct P p = { f(1) };\n"
       "std::vector<int> v{1, 2};\nint after() { return 0; }\n",
       "5:5-5 after | int after()\n"},
      {"a requires expression and a concept",
       "template <class T> concept C = requires(T a) { a.f(); };\n"
       "template <class T> requires requires(T a) { a.g(); } void r(T) {}\n",
       "2:59-2 r | void r(T)\n"},
  });
}

// The order of the lines matters as much as their text, since the rendered strings are compared
// whole. An enclosing function comes before the functions of its local classes, though they end
// first: its end line is not known until its own brace closes, so the inner ones have to wait. In
// the row with six of them, outer is expected as 4:6-13 ahead of f1 to f6, and "after" comes last.
// Where the text stops inside open bodies, each of them ends at the last line, so both open and g
// end at 5.
TEST(FinderCases, DefinitionsOfEveryKind) {
  // The scope joins what is open around a definition with the qualifiers written before its name,
  // less their template arguments: inside namespace geo, "detail::Box::size" has the scope
  // geo::detail::Box and "Vec<T>::size" has geo::Vec. A friend leaves out the class it is written
  // in, so f in n::A::B is n::f while its neighbour g is n::A::B::g. The name of a conversion is
  // spelled without the blank after a comma, "std::pair<int,int>", while its head keeps the blank.
  // CPP_ctor(S) is read as a constructor, but FOO(S) of the same shape gives no definition, and in
  // neither case may B be taken for the name.
  check({
      {"K&R C",
       "int ZEXPORT compress2(dest, destLen, level)\n    Bytef *dest;\n"
       "    uLongf *destLen;\n    int level;\n{\n    return 0;\n}\n",
       "1:13-7 compress2 | int ZEXPORT compress2(dest, destLen, level) Bytef *dest; uLongf "
       "*destLen; int level;\n"},
      {"member initializers with braces, a function-try-block",
       "W::W(int x) : a{x}, b(x), c{{1, 2}} {\n}\nvoid t() try {\n} catch (...) {\n}\n",
       "1:4-2 W::W | W::W(int x) : a{x}, b(x), c{{1, 2}}\n3:6-5 t | void t() try\n"},
      {"noexcept, a trailing return type, a requires clause, attributes before and after",
       "template <class T>\nauto h(T t) noexcept(noexcept(T{})) -> decltype(t + 1) requires C<T> "
       "{\n  return t + 1;\n}\n[[nodiscard]] int k [[gnu::hot]] (int) { return 0; }\n",
       "2:6-4 h | template <class T> auto h(T t) noexcept(noexcept(T{})) -> decltype(t + 1) "
       "requires C<T>\n5:19-5 k | [[nodiscard]] int k [[gnu::hot]] (int)\n"},
      {"operators, conversions and destructors",
       "struct O {\n  bool operator()(int) const { return true; }\n"
       "  void* operator new[](std::size_t n) { return nullptr; }\n"
       "  explicit operator bool() const { return true; }\n  ~O() {}\n"
       "  O& operator=(const O&) { return *this; }\n};\n"
       "long double operator\"\"_km(long double v) { return v; }\n",
       "2:8-2 O::operator() | bool operator()(int) const\n"
       "3:9-3 O::operator new[] | void* operator new[](std::size_t n)\n"
       "4:12-4 O::operator bool | explicit operator bool() const\n5:3-5 O::~O | ~O()\n"
       "6:6-6 O::operator= | O& operator=(const O&)\n"
       "8:13-8 operator\"\"_km | long double operator\"\"_km(long double v)\n"},
      {"scopes: nested classes, out-of-line members, template classes",
       "namespace geo { namespace detail {\nclass Box {\n public:\n  int size() const;\n"
       "  struct In { void f() {} };\n};\n}\nint detail::Box::size() const { return 0; }\n"
       "template <class T> int Vec<T>::size() const { return 0; }\n}\n",
       "5:20-5 geo::detail::Box::In::f | void f()\n"
       "8:18-8 geo::detail::Box::size | int detail::Box::size() const\n"
       "9:32-9 geo::Vec::size | template <class T> int Vec<T>::size() const\n"},
      {"a function that returns a pointer to a function, a name in parentheses",
       "static int (*pick(int k))(const void *, int) {\n  return 0;\n}\n"
       "int (lua_gettop) (lua_State *L) {\n  return 0;\n}\n",
       "1:14-3 pick | static int (*pick(int k))(const void *, int)\n"
       "4:6-6 lua_gettop | int (lua_gettop) (lua_State *L)\n"},
      {"a member function of a class local to a function, after the function",
       "void outer() {\n  struct Local {\n    int get() { return 1; }\n  };\n}\n",
       "1:6-5 outer | void outer()\n3:9-3 Local::get | int get()\n"},
      {"definitions that wait for the body around them, more than a few, after others",
       "int a(void) { return 0; }\nint b(void) { return 0; }\nint c(void) { return 0; }\n"
       "void outer() {\n  struct L {\n    int f1() { return 1; }\n    int f2() { return 2; }\n"
       "    int f3() { return 3; }\n    int f4() { return 4; }\n    int f5() { return 5; }\n"
       "    int f6() { return 6; }\n  };\n}\nint after(void) { return 0; }\n",
       "1:5-1 a | int a(void)\n2:5-2 b | int b(void)\n3:5-3 c | int c(void)\n"
       "4:6-13 outer | void outer()\n6:9-6 L::f1 | int f1()\n7:9-7 L::f2 | int f2()\n"
       "8:9-8 L::f3 | int f3()\n9:9-9 L::f4 | int f4()\n10:9-10 L::f5 | int f5()\n"
       "11:9-11 L::f6 | int f6()\n14:5-14 after | int after(void)\n"},
      {"a body that the text leaves open ends at its last line, the definitions inside it too",
       "int done(void) { return 0; }\nvoid open() {\n  struct L {\n    int f() { return 1; }\n"
       "    int g() {\n",
       "1:5-1 done | int done(void)\n2:6-5 open | void open()\n4:9-4 L::f | int f()\n"
       "5:9-5 L::g | int g()\n"},
      {"macros before a head and after its parameters",
       "G_DEFINE_TYPE(Foo, foo, G_TYPE_OBJECT)\nstatic void foo_init(Foo *self) __acquires(x) "
       "{\n}\n"
       "_GLIBCXX_BEGIN_NAMESPACE_VERSION\ntemplate <class T> struct A { A() _GLIBCXX_NOEXCEPT {} "
       "};\n",
       "2:13-3 foo_init | G_DEFINE_TYPE(Foo, foo, G_TYPE_OBJECT) static void foo_init(Foo *self) "
       "__acquires(x)\n5:31-5 A::A | A() _GLIBCXX_NOEXCEPT\n"},
      {"a literal with an encoding prefix is no name, nor a string that runs over a line",
       "u8\"x\"(int t) {\n}\nR\"c; d \r\ne\"(int t) {\n}\nint ok(int t) {\n}\n",
       "6:5-7 ok | int ok(int t)\n"},
      {"K&R C returning a pointer to function, and a function returning a reference to an array",
       "sigret_t (*ysignal(sig, func))(int)\nint sig;\nsigret_t (*func)(int);\n{\n  return 0;\n}\n"
       "static char (*table(n))[8] int n; { }\n"
       "struct A { int a[3]; int (&get() noexcept)[3] { return a; } };\n"
       "template <class T, int N> T (&at(T (&x)[N]))[N] {\n  return x;\n}\n",
       "1:12-6 ysignal | sigret_t (*ysignal(sig, func))(int) int sig; sigret_t (*func)(int);\n"
       "7:15-7 table | static char (*table(n))[8] int n;\n"
       "8:28-8 A::get | int (&get() noexcept)[3]\n"
       "9:31-11 at | template <class T, int N> T (&at(T (&x)[N]))[N]\n"},
      {"conversions to types whose template arguments hold parentheses, spelled as written",
       "template <class U> struct W {\n"
       "  template <class V, class... Args> operator OnceAction<V(Args...)>() && {\n  }\n"
       "  operator std::function<int(int)>() const { return {}; }\n"
       "  operator std::vector<std::pair<int, int>>() { return {}; }\n"
       "  bool operator<(const W&) const { return true; }\n};\n",
       "2:37-3 W::operator OnceAction<V(Args...)> | template <class V, class... Args> operator "
       "OnceAction<V(Args...)>() &&\n"
       "4:3-4 W::operator std::function<int(int)> | operator std::function<int(int)>() const\n"
       "5:3-5 W::operator std::vector<std::pair<int,int>> | operator std::vector<std::pair<int, "
       "int>>()\n"
       "6:8-6 W::operator< | bool operator<(const W&) const\n"},
      {"a constructor whose head a macro writes, before member initializers: never the base",
       "template <class T> struct S : B {\n  CPP_ctor(S)(T&& t)(requires C<T>) : B(t) {}\n"
       "  FOO(S)(T&& t)(bar) : B(t) {}\n  S(int x) : B(x), m{x} {}\n};\n",
       "2:12-2 S::S | CPP_ctor(S)(T&& t)(requires C<T>) : B(t)\n4:3-4 S::S | S(int x) : B(x), "
       "m{x}\n"},
      {"friends defined in a class are of the namespace around it",
       "namespace n {\nstruct A {\n  friend bool operator==(const A&, const A&) { return true; }\n"
       "  template <class T> friend void swap(A&, T&) noexcept {}\n"
       "  struct B { friend int f(B) { return 0; } int g() { return 1; } };\n"
       "  int h() { return 2; }\n};\n}\nclass C { friend void k(C) {} };\n",
       "3:15-3 n::operator== | friend bool operator==(const A&, const A&)\n"
       "4:34-4 n::swap | template <class T> friend void swap(A&, T&) noexcept\n"
       "5:25-5 n::f | friend int f(B)\n5:48-5 n::A::B::g | int g()\n6:7-6 n::A::h | int h()\n"
       "9:23-9 k | friend void k(C)\n"},
      {"a macro that stands for an access label, before a constructor's member initializers",
       "struct S : B {\nMULTI_INDEX_PROTECTED_IF_FRIENDS:\n  S(const A& a) : B(a) {}\n};\n",
       "3:3-3 S::S | MULTI_INDEX_PROTECTED_IF_FRIENDS: S(const A& a) : B(a)\n"},
      {"a macro call that stands for members, left open by an #if, before an access label",
       "template <class T> class P {\n#ifndef D\n  SAFE_BOOL(P<T>,\n    !!copy_)\n#else\n"
       "  explicit operator bool() const;\n#endif\nprivate:\n  explicit P(int old)\n"
       "    : copy_(old) {}\n};\n",
       "9:12-10 P::P | explicit P(int old) : copy_(old)\n"},
      {"a conditional's \":\" inside the template arguments of a return type",
       "template <class T, size_t N>\nspan<const byte, N == 0 ? 0 : N * sizeof(T)>\n"
       "as_bytes(span<T, N> s) noexcept {\n}\n",
       "3:1-4 as_bytes | template <class T, size_t N> span<const byte, N == 0 ? 0 : N * sizeof(T)> "
       "as_bytes(span<T, N> s) noexcept\n"},
      {"an access label is no part of the head after it",
       "class C {\nprotected:\n  int f() { return 0; }\nprotected slots:\n  void s() {}\n"
       "public:\n  C() {}\nprivate:\n  ~C() {}\n};\n",
       "3:7-3 C::f | int f()\n5:8-5 C::s | void s()\n7:3-7 C::C | C()\n9:3-9 C::~C | ~C()\n"},
      {"member functions of a union and a class local to a function body",
       "void outer() {\n  union U {\n    int get() { return 1; }\n  };\n  class K {\n   public:\n"
       "    K() {}\n  };\n}\n",
       "1:6-9 outer | void outer()\n3:9-3 U::get | int get()\n7:5-7 K::K | K()\n"},
      {"\"->\" inside the template arguments of a qualified name",
       "template <class T> int Box<T->x>::size() const { return 0; }\n",
       "1:35-1 Box::size | template <class T> int Box<T->x>::size() const\n"},
      {"a class head with sealed: the class is the scope of its members",
       "struct S sealed {\n  int m() { return 1; }\n};\nclass D sealed : public B { void n() {} "
       "};\n",
       "2:7-2 S::m | int m()\n4:34-4 D::n | void n()\n"},
  });
}

// The scope of an out-of-line member is read back from ">::" to the template arguments' "<":
// the "<" and ">" inside parentheses there compare and shift, and open or close nothing.
TEST(FinderCases, ComparisonsInParenthesesInTheTemplateArgumentsOfAScope) {
  // Reading back from ">::", a ">" would add a level and a "<" would take one away. If those in
  // parentheses counted, "(N > 0)" would leave the walk one level too deep when it reaches the "<"
  // after A, and "(N < 0)" would bring it to a stop at N, with the wrong word as the scope. The
  // three rows cover one level too many, one too few, and a ">>" that would count twice. The scope
  // must come out as plain A in each.
  check({
      {"a comparison and a shift in parentheses inside template arguments",
       "template <int N> int A<(N > 0)>::f() { return 0; }\n"
       "template <int N> int A<(N < 0)>::g() { return 0; }\n"
       "template <int N> int A<(N >> 1)>::h() { return 0; }\n",
       "1:34-1 A::f | template <int N> int A<(N > 0)>::f()\n"
       "2:34-2 A::g | template <int N> int A<(N < 0)>::g()\n"
       "3:35-3 A::h | template <int N> int A<(N >> 1)>::h()\n"},
  });
}

// Macros that stand for parameters, declarations or braces, which the compiler sees through and
// the lexical reader reads as written.
TEST(FinderCases, MacrosInHeads) {
  // How a word is spelled decides much here. __GDEF and __WDLDEF may stand among K&R C
  // declarations with no ";" of their own, but the lower-case "done" or the keyword enum before
  // the brace makes the whole thing no definition, so that row expects an empty result. In
  // "get_crc_table OF((void))" the name is the word before OF, while in "MACRO((x)) k(void)" a
  // later parameter list follows and the name is k. A brace inside a macro's parentheses changes
  // no depth: f and g both stay in n, and h after its closing brace has no scope. The macro call
  // itself remains in the text of the next head, as in "EV_CPP(}) int after(void)".
  check({
      {"K&R C heads whose macros stand for parameters glued to a name, and for declarations "
       "with no \";\", the last right before the body",
       "int update_keys(__G__ c)\n    __GDEF\n    int c;\n{\n}\n"
       "static int TestExtraField(__G__ ef, ef_len)\n    __GDEF\n    uch *ef;\n"
       "    unsigned ef_len;\n{\n}\n"
       "int match(string, pattern, ignore_case __WDL)\n    ZCONST char *string, *pattern;\n"
       "    int ignore_case;\n    __WDLDEF\n{\n}\n",
       "1:5-5 update_keys | int update_keys(__G__ c) __GDEF int c;\n"
       "6:12-11 TestExtraField | static int TestExtraField(__G__ ef, ef_len) __GDEF uch *ef; "
       "unsigned ef_len;\n"
       "12:5-17 match | int match(string, pattern, ignore_case __WDL) ZCONST char *string, "
       "*pattern; int ignore_case; __WDLDEF\n",
       Language::c},
      {"the same with the list split by #ifdef",
       "static int f(__G__ a,\n#ifdef B\n  b,\n#endif\n  c)\n  __GDEF\n  int a;\n{\n}\n",
       "1:12-9 f | static int f(__G__ a, b, c) __GDEF int a;\n", Language::c},
      {"two words with no comma, neither a macro, make no K&R C head; nor does a lone word "
       "that is no macro, or a keyword, before a brace",
       "int f(a b) int a; {\n}\nint g(a) int a; done {\n}\nint h(a) int a; enum {\n};\n", "",
       Language::c},
      {"ANSI and C++ heads with such words read as they did",
       "int f(FILE fp) __THROW;\nint g(FILE fp) {\n}\nS(int a) : b(a) {\n}\n"
       "int h() const noexcept {\n}\nvoid k() override {\n}\n"
       "template <class T> T r() requires C<T> {\n}\nauto t() -> int try {\n} catch (...) {\n}\n",
       "2:5-3 g | int g(FILE fp)\n4:1-5 S | S(int a) : b(a)\n6:5-7 h | int h() const noexcept\n"
       "8:6-9 k | void k() override\n10:22-11 r | template <class T> T r() requires C<T>\n"
       "12:6-13 t | auto t() -> int try\n"},
      {"parameters that a prototype macro wraps, in each branch too; a prototype stays none",
       "ZCONST ulg near *get_crc_table OF((void))\n{\n}\n#ifdef USE_ZLIB\n"
       "ZCONST uLongf *get_crc_table OF((void))\n#else\n"
       "ZCONST ulg near *get_crc_table OF((void))\n#endif\n{\n}\n"
       "int inflate OF((z_streamp strm, int flush));\nint after(void) {\n}\n",
       "1:18-3 get_crc_table | ZCONST ulg near *get_crc_table OF((void))\n"
       "5:16-10 get_crc_table | ZCONST uLongf *get_crc_table OF((void))\n"
       "7:18-10 get_crc_table | ZCONST ulg near *get_crc_table OF((void))\n"
       "12:5-13 after | int after(void)\n",
       Language::c},
      {"parentheses in parentheses that are no prototype macro's",
       "void f(void) __attribute__((noreturn)) {\n}\nint __attribute__((cold)) g(void) {\n}\n"
       "decltype(auto) h() {\n}\nstruct A { auto operator()(int) { return 0; } };\n"
       "template <class T> X<T>::X((int)) {\n}\nint x ALIGN((8)) = {1};\n"
       "static int MACRO((x)) k(void) {\n}\n",
       "1:6-2 f | void f(void) __attribute__((noreturn))\n"
       "3:27-4 g | int __attribute__((cold)) g(void)\n5:16-6 h | decltype(auto) h()\n"
       "7:17-7 A::operator() | auto operator()(int)\n"
       "8:26-9 X::X | template <class T> X<T>::X((int))\n"
       "11:23-12 k | static int MACRO((x)) k(void)\n"},
      {"a brace in a macro's argument at namespace level opens no block, nor closes one",
       "EV_CPP(extern \"C\" {)\ntypedef double ev_tstamp;\nEV_INLINE struct ev_loop *\n"
       "ev_default_loop_uc_ (void) EV_NOEXCEPT\n{\n  return 0;\n}\n"
       "EV_INLINE void ev_loop (EV_P_ int flags) { ev_run (EV_A_ flags); }\nEV_CPP(})\n"
       "int after(void) {\n}\n"
       "namespace n {\nM(extern \"C\" {)\nint f() { return 0; }\nM(})\nint g() { return 1; }\n}\n"
       "int h() { return 2; }\n",
       "4:1-7 ev_default_loop_uc_ | EV_INLINE struct ev_loop * ev_default_loop_uc_ (void) "
       "EV_NOEXCEPT\n8:16-8 ev_loop | EV_INLINE void ev_loop (EV_P_ int flags)\n"
       "10:5-11 after | EV_CPP(}) int after(void)\n14:5-14 n::f | M(extern \"C\" {) int f()\n"
       "16:5-16 n::g | M(}) int g()\n18:5-18 h | int h()\n"},
      {"braces that parentheses hold whole: lambdas, initializers, statement expressions",
       "void f(F g = [] { return 0; }) {\n}\nusing L = decltype([]{});\n"
       "void s(S s = {1, 2}) {\n}\nint x = (int){1};\nint y = ({ int z = g(1); z; });\n"
       "int a __attribute__((section(\"x{\"))) = 1;\nint after(void) {\n}\n",
       "1:6-2 f | void f(F g = [] { return 0; })\n4:6-5 s | void s(S s = {1, 2})\n"
       "9:5-10 after | int after(void)\n"},
  });
}

// The same text is read under different languages here, because words such as new, class and
// template are names in C and keywords in C++. The language comes from the row and not from a file
// name, since the scratch file's path plays no role in the choice.
TEST(FinderCases, EachLanguagesWords) {
  // These three K&R C functions use C++ keywords as parameters in different places: new in a
  // register declaration on the line of the head, class in declarations on a line of their own,
  // and this, template and typename together in one list. The last function also has no return
  // type, so its head begins with static and its name stands at column 8.
  const std::string knr =
      "SetAttr(new) register int new; {\n  return new;\n}\n"
      "FindKtab(class, create)\nchar *class; int create;\n{\n}\n"
      "static f(this, template, typename) char *this, *template, *typename; { }\n";
  const std::string knrFound =
      "1:1-3 SetAttr | SetAttr(new) register int new;\n"
      "4:1-7 FindKtab | FindKtab(class, create) char *class; int create;\n"
      "8:8-8 f | static f(this, template, typename) char *this, *template, *typename;\n";
  // Here the keywords are function names, and the parameter lists are in prototype form, not K&R
  // C. That difference decides the outcome for a header: with no K&R C declarations to mark the
  // text as C, the words keep their C++ meaning and no definition is found.
  const std::string named = "int new(int delete) { return delete; }\nint class(void) {\n}\n";
  // Language::either is not simply the sum of the two languages. It accepts the K&R C text as C
  // does, gives up the functions named new and class as C++ does, and finds K::m in a class, which
  // C does not. An empty expected string is a real check: any definition reported for such a row
  // fails it.
  check({
      {"K&R C whose parameters C++'s keywords name, in C", knr, knrFound, Language::c},
      {"the same in a header, which only C reads so", knr, knrFound, Language::either},
      {"the same in C++, which reads no definition there", knr, "", Language::cxx},
      {"C++'s keywords as the names of C functions", named,
       "1:5-1 new | int new(int delete)\n2:5-3 class | int class(void)\n", Language::c},
      {"which C++ reads as no definition, in a header too", named, "", Language::either},
      {"a K&R C head that C++ reads too, in a header", "int h(a, b) char *a; long b; { }\n",
       "1:5-1 h | int h(a, b) char *a; long b;\n", Language::either},
      {"C++'s class heads in a header, none in C", "class K { int m() { return 0; } };\n",
       "1:15-1 K::m | int m()\n", Language::either},
      {"which C reads as no class", "class K { int m() { return 0; } };\n", "", Language::c},
  });
}

// The rendered line shows the scope's text but not its kind, so this test looks at the fields of
// the definitions themselves and does not go through the table. A friend that took the text of the
// outer scope but kept the kind of its class would pass in the table and fail here.
TEST(FinderCases, FriendsTakeTheKindOfTheScopeAroundTheirClass) {
  // One friend sits in a class within a namespace, the other in a class at the outermost level, so
  // the scope left once the class is taken away is n for the first and nothing for the second.
  const std::vector<Definition> found = findDefinitions(
      "namespace n { struct A { friend void f(A) {} }; }\nclass C { friend void k(C) {} };\n",
      FinderOptions{});
  // This has to be an ASSERT: it leaves the test when the count is not 2, before found[0] and
  // found[1] are read, which would otherwise reach past the end of the vector.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].scope, "n");
  EXPECT_EQ(found[0].scopeKind, ScopeKind::namespaceScope);
  EXPECT_EQ(found[1].scope, "");
  // An empty scope must go with the kind none. Code that tells members from free functions by the
  // kind alone would otherwise take k for a member of C.
  EXPECT_EQ(found[1].scopeKind, ScopeKind::none);
}

// Only the last extension of the last path component counts, and its case matters. So
// "dir.cpp/a.c" is C and "dir.c/a" is undecided, "a.c.orig" is undecided because .orig comes last,
// and "a.C" and "a.H" are C++ while "a.c" is C and "a.h" is either.
TEST(FinderCases, LanguageOfAFileByItsName) {
  // Names that give no answer belong in the table as much as the known ones: no extension, an
  // unknown one such as .cs, which must not match on its first letter, and the empty path all
  // yield Language::either.
  const struct {
    const char* path;
    Language language;
  } names[] = {
      {"a.c", Language::c},     {"dir.cpp/a.c", Language::c},   {"a.cpp", Language::cxx},
      {"a.cc", Language::cxx},  {"a.cxx", Language::cxx},       {"a.c++", Language::cxx},
      {"a.C", Language::cxx},   {"a.hpp", Language::cxx},       {"a.hh", Language::cxx},
      {"a.hxx", Language::cxx}, {"a.H", Language::cxx},         {"a.tcc", Language::cxx},
      {"a.ipp", Language::cxx}, {"a.inl", Language::cxx},       {"a.h", Language::either},
      {"a", Language::either},  {"a.c.orig", Language::either}, {"dir.c/a", Language::either},
      {"", Language::either},   {"a.cs", Language::either},
  };
  // The casts make a mismatch print as two plain numbers, and the path added to the message tells
  // which row it was. EXPECT lets the remaining rows run after a failure.
  for (const auto& n : names)
    EXPECT_EQ(static_cast<int>(languageOfPath(n.path)), static_cast<int>(n.language)) << n.path;
}

TEST(FinderCases, FileReadsAsAloneAfterOneThatLeftEverythingOpen) {
  // A scanner keeps its memory from file to file, and none of what it held.
  const std::string next =
      "namespace n {\nint f() { return 0; }\n}\n#if 0\nint g() {}\n#endif\n"
      "int h(a) int a; { return a; }\nstruct S { int m() { return 1; } };\n";
  // The scanner must live outside the loop. One made anew for each round would have nothing left
  // over from the file before, and the comparisons would hold whatever the scanner did with its
  // state.
  SourceScanner scanner;
  // Taken first, while the scanner has read nothing yet, so this is the result that every later
  // reading of the same text has to match.
  const std::string alone = fromFile(next, scanner);
  // The reference is itself checked against a written result, since the loop only compares
  // readings with each other and would accept the same wrong answer each time. The text is chosen
  // to react to leftovers: a namespace, an #if 0 branch that hides g, a K&R C head and a class
  // member each depend on a clean start.
  ASSERT_EQ(alone, "2:5-2 n::f | int f()\n7:5-7 h | int h(a) int a;\n8:16-8 S::m | int m()\n");
  // Each text stops with something unfinished: open classes and bodies, a conditional without its
  // #endif, a K&R C head still waiting for its body, an open parameter list, or heads kept from
  // several branches. If the "#if 0" state were carried over, for instance, the start of the next
  // file would be skipped and n::f lost; an open namespace would put "a::" before its scopes.
  for (const std::string before : {
           "namespace a { class B { void m() { struct L { int k() {\n",
           "#if X\nnamespace q {\nint f() {\n#else\nnamespace r {\n",
           "#if 0\n",
           "int old(a, b)\nint a;\n",
           "int f(x, y, z\n",
           "void f() { try { } catch (...) { }\n",
           "#ifdef A\nint f(int a)\n#else\nint f(a) int a;\n#elif B\nint f(long a)\n",
       }) {
    // The definitions found are of no interest and are dropped, but the helper still expects the
    // scan to return 0, so a text that breaks off in the middle must not count as an error.
    fromFile(before, scanner);
    // The helper opens a new file and a new source each time, so the scanner is the only thing the
    // two readings share. The good text is read after each broken one, so a failure points to the
    // text named in the message.
    EXPECT_EQ(fromFile(next, scanner), alone) << "after: " << before;
  }
}

}  // namespace
}  // namespace list
}  // namespace funcscan
