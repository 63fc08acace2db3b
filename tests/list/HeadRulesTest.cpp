// The head's own parts held to their plain rules: the folded text of a head against the rule
// that it joins each token folded by appendFolded, with one space where the tokens do not touch,
// and where the fold of a run of its tokens lies in it; which `static` declares the function; the
// lookup of a word's sets against a walk through the lists; the test of a word, eight bytes
// at a time, against one byte at a time; the quick reading of the
// commonest heads against the full shape rules, on heads made at random and on the statements of
// real sources.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "list/HeadRules.h"
#include "list/HeadWords.h"
#include "tokenizer/Tokenizer.h"

namespace funcscan {
namespace list {
namespace {

/// A token and its offset in the text.
struct Placed {
  std::string text;
  std::uint64_t offset;
};

/// The rule: each token folded, and a space before it wherever it does not start where the
/// token before it ends; of the tokens from `from` to `to` (left out).
std::string foldedByRule(const std::vector<Placed>& tokens, std::size_t from,
                         std::size_t to = static_cast<std::size_t>(-1)) {
  std::string out;
  for (std::size_t i = from; i < tokens.size() && i < to; ++i) {
    const Placed& t = tokens[i];
    if (i > from && t.offset != tokens[i - 1].offset + tokens[i - 1].text.size()) out += ' ';
    appendFolded(t.text, out);
  }
  return out;
}

Head headOf(const std::vector<Placed>& tokens) {
  Head head;
  for (const Placed& t : tokens) head.add(t.text, TokenPlace{t.offset});
  return head;
}

/// The folds of each run of tokens of `head`, made of `tokens`, as the rule has them: folded on
/// their own, and found in the fold of the tokens from each place before them.
void expectPartsAsTheRule(const Head& head, const std::vector<Placed>& tokens) {
  const std::size_t n = tokens.size();
  for (std::size_t partFrom = 0; partFrom < n; ++partFrom) {
    for (std::size_t partTo = partFrom + 1; partTo <= n; ++partTo) {
      const std::string part = foldedByRule(tokens, partFrom, partTo);
      std::string out;
      head.foldInto(partFrom, partTo, out);
      ASSERT_EQ(out, part) << partFrom << " to " << partTo;
      for (std::size_t from = 0; from <= partFrom; ++from) {
        FoldedPart asked;
        asked.from = partFrom;
        asked.to = partTo;
        ASSERT_TRUE(head.foldInto(from, out, asked));
        ASSERT_EQ(out, foldedByRule(tokens, from));
        ASSERT_EQ(out.substr(asked.begin, asked.end - asked.begin), part)
            << partFrom << " to " << partTo << " in the fold from " << from;
      }
    }
  }
  // A part that is none of the tokens folded.
  FoldedPart outside;
  outside.from = n;
  outside.to = n + 1;
  std::string out;
  EXPECT_FALSE(head.foldInto(0, out, outside));
  EXPECT_EQ(out, foldedByRule(tokens, 0));
}

TEST(HeadFolded, Table) {
  struct Case {
    std::vector<Placed> tokens;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{{"int", 0}, {"f", 4}, {"(", 5}, {"void", 6}, {")", 10}}, "int f(void)"},
      // Apart.
      {{{"static", 0}, {"int", 7}, {"g", 15}, {"(", 16}, {")", 17}}, "static int g()"},
      // A literal with white space inside: each run one space; the token after it touches it.
      {{{"f", 0}, {"(", 1}, {"\"a \t\n  b\"", 2}, {")", 11}}, "f(\"a b\")"},
      {{{"f", 0}, {"(", 1}, {"R\"(x\n)\"", 2}, {",", 9}}, "f(R\"(x )\","},
      // A byte below '!' that is no white space stays.
      {{{"f", 0}, {"\"\x01\"", 2}}, "f \"\x01\""},
      // Only a late token holds white space; the ones before go in as they are.
      {{{"aaaaaaaaaaaaaaaaaaaa", 0}, {"=", 21}, {"' '", 23}}, "aaaaaaaaaaaaaaaaaaaa = ' '"},
  };
  for (const Case& c : cases) {
    const Head head = headOf(c.tokens);
    EXPECT_EQ(head.folded(0), c.expected);
    EXPECT_EQ(head.folded(0), foldedByRule(c.tokens, 0));
    for (std::size_t from = 0; from <= c.tokens.size(); ++from)
      EXPECT_EQ(head.folded(from), foldedByRule(c.tokens, from)) << "from " << from;
    expectPartsAsTheRule(head, c.tokens);
  }
}

TEST(HeadFolded, RandomHeadsAsTheRule) {
  // Tokens with and without white space inside, touching or not, on random lines: the heads
  // without any white space take the quick way through, the others the byte by byte one.
  const std::vector<std::string> texts = {"int",         "f",
                                          "(",           ")",
                                          "::",          "x_1",
                                          "\"s t\"",     "'\t'",
                                          "\"a\n b\"",   "\"\x01\x1f\"",
                                          "0x10",        "->",
                                          "R\"(\r\n)\"", "abcdefghijklmnopq",
                                          "\"\"",        "~",
                                          "operator"};
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::vector<Placed> tokens;
    std::uint64_t offset = random() % 5;
    const std::size_t count = random() % 12;
    const bool plainOnly = round % 2 == 0;
    for (std::size_t i = 0; i < count; ++i) {
      std::string text = texts[random() % texts.size()];
      if (plainOnly && text.find_first_of(" \t\n\r\x01\x1f") != std::string::npos) text = "w";
      tokens.push_back(Placed{text, offset});
      // The next token touches it, or white space stands between.
      offset += text.size() + (random() % 2 == 0 ? 0 : 1 + random() % 3);
    }
    const Head head = headOf(tokens);
    for (std::size_t from = 0; from <= tokens.size(); ++from)
      ASSERT_EQ(head.folded(from), foldedByRule(tokens, from)) << "round " << round;
    SCOPED_TRACE(testing::Message() << "round " << round);
    expectPartsAsTheRule(head, tokens);
  }
}

TEST(HeadStore, TruncateAppendAndGrowth) {
  // Long tokens and many of them, past the store's first size; truncation and appending keep
  // each token's text.
  Head head;
  std::vector<std::string> texts;
  for (int i = 0; i < 300; ++i) {
    texts.emplace_back(static_cast<std::size_t>(i % 40 + 1), static_cast<char>('a' + i % 26));
    head.add(texts.back(), TokenPlace{static_cast<std::uint64_t>(i)});
  }
  for (std::size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(head.text(i), texts[i]);
  head.truncate(100);
  ASSERT_EQ(head.size(), 100u);
  head.add("tail", TokenPlace{900});
  EXPECT_EQ(head.text(99), texts[99]);
  EXPECT_EQ(head.text(100), "tail");
  Head copy;
  copy.append(head, 98);
  ASSERT_EQ(copy.size(), 3u);
  EXPECT_EQ(copy.text(0), texts[98]);
  EXPECT_EQ(copy.at(2).place.offset, 900u);
  head.clear();
  EXPECT_TRUE(head.empty());
  head.add("x", TokenPlace{0});
  EXPECT_EQ(head.folded(0), "x");
}

bool isWordByRule(std::string_view t) {
  const auto wordByte = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  if (t.empty() || !wordByte(t[0])) return false;
  const bool number = t[0] >= '0' && t[0] <= '9';
  for (char c : t) {
    if (c == '"' || (c == '\'' && !number)) return false;
  }
  return true;
}

TEST(HeadWords, WordAsOneByteAtATime) {
  // Every length up to past two loads, a quote or an apostrophe at each place, in identifiers
  // and numbers, among bytes of every kind (the quotes' neighbours and high bytes too).
  const std::string fill = "aZ_9\x80\xff!&\x21\x26\x28";
  for (std::size_t size = 0; size <= 24; ++size) {
    for (char first : {'a', '1', '_', '"', '\'', '(', '\xa2'}) {
      for (std::size_t at = 0; at <= size; ++at) {
        for (char mark : {'"', '\'', 'x', '\xa7', '\xa2'}) {
          std::string t;
          for (std::size_t k = 0; k < size; ++k) t += fill[(k * 7 + size) % fill.size()];
          if (size > 0) t[0] = first;
          if (at < size && at > 0) t[at] = mark;
          // Each view also from inside a longer text, so that loads could stray past it.
          const std::string around = "\"'" + t + "'\"";
          const std::string_view inside(around.data() + 2, t.size());
          ASSERT_EQ(isWord(t), isWordByRule(t)) << t;
          ASSERT_EQ(isWord(inside), isWordByRule(t)) << t;
          ASSERT_EQ(isIdentifier(inside), isWordByRule(t) && !(t[0] >= '0' && t[0] <= '9')) << t;
        }
      }
    }
  }
}

template <std::size_t N>
bool listed(std::string_view word, const std::array<std::string_view, N>& words) {
  for (std::string_view w : words) {
    if (w == word) return true;
  }
  return false;
}

std::uint8_t setsByWalk(std::string_view word) {
  using namespace headwords;
  return static_cast<std::uint8_t>((listed(word, noNameWords) ? noName : 0) |
                                   (listed(word, declarationWords) ? declaration : 0) |
                                   (listed(word, classKeyWords) ? classKey : 0) |
                                   (listed(word, withArgumentsWords) ? withArguments : 0) |
                                   (listed(word, readApartWords) ? readApart : 0));
}

TEST(HeadWords, LookupAsTheLists) {
  using namespace headwords;
  std::vector<std::string> words;
  words.insert(words.end(), noNameWords.begin(), noNameWords.end());
  words.insert(words.end(), declarationWords.begin(), declarationWords.end());
  words.insert(words.end(), classKeyWords.begin(), classKeyWords.end());
  words.insert(words.end(), withArgumentsWords.begin(), withArgumentsWords.end());
  words.insert(words.end(), readApartWords.begin(), readApartWords.end());
  // Near misses of each: one byte changed, one more or one fewer, in another case.
  const std::size_t listedCount = words.size();
  for (std::size_t i = 0; i < listedCount; ++i) {
    const std::string w = words[i];
    words.push_back(w + "_");
    words.push_back("_" + w);
    words.push_back(w.substr(1));
    words.push_back(w.substr(0, w.size() - 1));
    for (std::size_t k = 0; k < w.size(); ++k) {
      std::string changed = w;
      changed[k] = static_cast<char>(changed[k] ^ 0x20);
      words.push_back(changed);
    }
  }
  // And the words of real sources, most of them in no set.
  for (const char* name : {"/truth/shapes.c", "/truth/shapes.cpp"}) {
    std::ifstream in(std::string(LIST_TESTS_DIR) + name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    std::string word;
    char c;
    while (in.get(c)) {
      const bool wordByte =
          (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
      if (wordByte) {
        word += c;
      } else if (!word.empty()) {
        words.push_back(word);
        word.clear();
      }
    }
  }
  for (const std::string& w : words) {
    ASSERT_EQ(setsOf(w), setsByWalk(w)) << w;
    // C's: the words that only C++ reserves are in no set but the one that sends a head to the
    // rules.
    const std::uint8_t inC = listed(w, cxxOnlyWords) ? setsByWalk(w) & readApart : setsByWalk(w);
    ASSERT_EQ(setsOf(w, cTable), inC) << w << " in C";
  }
  EXPECT_EQ(setsOf(""), 0);
  EXPECT_EQ(setsOf("int"), noName | declaration);
  EXPECT_EQ(setsOf("explicit"), noName | declaration | withArguments);
  EXPECT_EQ(setsOf("class", cTable), 0);
  EXPECT_EQ(setsOf("template", cTable), readApart);
  EXPECT_EQ(setsOf("struct", cTable), noName | declaration | classKey);
}

std::string describe(const HeadShape& s) {
  return std::to_string(static_cast<int>(s.kind)) + " " +
         std::to_string(static_cast<int>(s.scopeKind)) + " [" + s.scope + "] [" + s.name + "] " +
         std::to_string(s.nameToken) + " " + std::to_string(s.nameByte) + " " +
         std::to_string(s.tryBlock) + std::to_string(s.initializers) +
         std::to_string(s.identifierList) + " (" + std::to_string(s.parametersOpen) + " " +
         std::to_string(s.parametersClose) + ")";
}

std::string spelled(const Head& head) {
  std::string out;
  for (std::size_t i = 0; i < head.size(); ++i) out += std::string(head.text(i)) + " ";
  return out;
}

Head headOfWords(const std::vector<std::string>& words) {
  Head head;
  for (std::size_t i = 0; i < words.size(); ++i) head.add(words[i], TokenPlace{2 * i});
  return head;
}

void expectSameShape(const Head& head) {
  ASSERT_EQ(describe(classifyHead(head)), describe(classifyHeadByRules(head))) << spelled(head);
  ASSERT_EQ(describe(classifyHead(head, Dialect::c)),
            describe(classifyHeadByRules(head, Dialect::c)))
      << spelled(head) << " in C";
}

TEST(HeadRules, StaticIsSeenOutsideGroupsAndTemplateArguments) {
  const struct {
    std::vector<std::string> words;
    std::size_t nameToken;
    bool declared;
  } cases[] = {
      {{"static", "int", "f", "(", "void", ")"}, 2, true},
      {{"int", "f", "(", "void", ")"}, 1, false},
      {{"inline", "static", "int", "g", "(", ")"}, 3, true},
      {{"template", "<", "typename", "T", ">", "static", "T", "f", "(", "T", "x", ")"}, 7, true},
      {{"A", "<", "static_cast", "<", "int", ">", "(", "1", ")", ">", "conv", "(", ")"}, 10, false},
      {{"X", "<", "static", ">", "f", "(", ")"}, 4, false},
      {{"X", "<", "Y", "<", "1", ">>", "static", "int", "f", "(", ")"}, 8, true},
      {{"decltype", "(", "[", "]", "{", "static", "int", "x", ";", "}", "(", ")", ")", "lam", "(",
        ")"},
       13,
       false},
      {{"__attribute__", "(", "(", "static", ")", ")", "int", "f", "(", ")"}, 7, false},
      {{"int", "f", "(", "int", "a", "[", "static", "10", "]", ")"}, 1, false},
      {{"STATIC", "int", "mac", "(", "void", ")"}, 2, false},
  };
  for (const auto& c : cases) {
    const Head head = headOfWords(c.words);
    EXPECT_EQ(declaresStatic(head, c.nameToken), c.declared) << spelled(head);
  }
}

TEST(QuickHead, Table) {
  // Heads the quick way reads, and near ones it leaves to the rules.
  const std::vector<std::string> heads = {
      "static int f ( void )",
      "static inline int f ( int a , char * b )",
      "char * * g ( x )",
      "int h ( a , b )",
      "int k ( a , int )",
      "extern int e ( int )",
      "f ( )",
      "SYSCALL_DEFINE3 ( open , const char __user * , filename )",
      "if ( x )",
      "sizeof ( T )",
      "int ( * p ( int k ) ) ( void * )",
      "int f ( * x )",
      "struct s * f ( void )",
      "namespace n",
      "template < class T > T f ( T x )",
      "int operator ( ) ( int )",
      "__attribute__ ( ( x ) ) int f ( void )",
      "__extension__ int f ( void )",
      "export int f ( void )",
      "int f ( void ) const",
      "int f ( ) const & noexcept override",
      "int f ( ) && final",
      "int f ( ) try",
      "int f ( ) const -> int",
      "int f ( ) static",
      "int f ( ) requires C",
      "int f ( ) MACRO ( x )",
      "int f ( ) struct S",
      "auto f ( ) extern",
      "if ( x ) const",
      "int f ( a , b ) register",
      "template < class T > T & f ( T & x ) const",
      "template < > int * f ( )",
      "[ [ nodiscard ] ] int f ( )",
      "template < class T > [ [ nodiscard ] ] int f ( )",
      "template < class T > if ( x )",
      "template < class T > ( x )",
      "basic_string & assign ( const basic_string & s )",
      "int && f ( )",
      // Heads without parameters: class heads, initializers, what ends so.
      "struct S",
      "struct S * p",
      "static const struct fops x = f",
      "int a [ 3 ] = x",
      "int a [ ] [ N + 1 ] = { 1 }",
      "int a [ [ x ] ] = y",
      "int a [ 3",
      "struct S extern X",
      "struct S : B",
      "struct S : B = x",
      "enum E : int",
      "union U = x",
      "int x",
      "x = y ( z )",
      "= x",
      "struct S [ 2 ] = x",
      "int f [ 2 ] ( x )",
      "int f ( void ) = x",
      "int f ( ( void )",
      "int f ( void ) )",
      "int * ( f ) ( void )",
      "a . f ( x )",
      "A :: f ( x )",
      "~ A ( )",
      "int f [ 2 ] ( x )",
      "int f ( int a [ 3 ] , int ( * g ) ( ) )",
      "u8\"x\" f ( )",
      "* * f ( )",
      "* ( )",
      // What a word read apart makes of the word after it.
      "struct MACRO ( x )",
      "static struct sk_buff * f ( void )",
      "struct S MACRO ( x )",
      "struct S * MACRO ( x )",
      "class namespace MACRO ( x )",
      "enum class E ( x )",
      "struct A struct B f ( x )",
      "class C ( x )",
      "export ( x )",
      "__extension__ ( x )",
      "__attribute__ ( ( x ) ) f ( )",
      "alignas ( 8 ) int f ( )",
      "__declspec ( dllexport ) int f ( )",
      "enum E ( x )",
      "inline namespace N ( x )",
      // C++'s keywords, which C reads as identifiers but for the rules' own.
      "int new ( int delete )",
      "class K",
      "int f ( class , this )",
      "template < class T > int f ( T x )",
      "int operator ( int x )",
      "f ( a ) throw ( x )",
      "int f ( ) noexcept ( x )",
      "namespace n",
      // Declarators in parentheses, conversions, macros before member initializers, friends.
      "sigret_t ( * ysignal ( sig , func ) ) ( int )",
      "T ( & get ( ) noexcept ) [ N ]",
      "char ( * t ( n ) ) [ 8 ]",
      "operator OnceAction < U ( Args ... ) > ( ) &&",
      "operator std :: function < int ( int ) > ( ) const",
      "CPP_ctor ( S ) ( T && t ) ( requires C < T > ) : B ( t )",
      "FOO ( S ) ( T && t ) ( bar ) : B ( t )",
      "friend void f ( A )",
      // K&R C identifier lists with macros glued to their names.
      "int f ( __G__ c )",
      "int f ( a , b __WDL )",
      "int f ( FILE fp )",
      "int f ( a b )",
      "int f ( A B C )",
      // Parameters that a prototype macro wraps, and near shapes.
      "ZCONST ulg near * get_crc_table OF ( ( void ) )",
      "int f OF ( ( int a , int b ) ) const",
      "int MACRO ( ( x ) ) f ( void )",
      "int f ( ( x ) , y )",
      "X :: X ( ( int ) )",
  };
  for (const std::string& text : heads) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    expectSameShape(headOfWords(words));
  }
}

TEST(QuickHead, RandomHeadsAsTheRules) {
  // clang-format off
  const std::vector<std::string> prefix = {
      "static", "int", "inline", "extern", "const", "char", "unsigned", "__init", "T", "MACRO",
      "f", "*", "**", "&", "&&", "*&", "void", "struct", "class", "enum", "union", "if",
      "sizeof", "typeof", "return", "namespace", "template", "operator", "export",
      "__extension__", "__attribute__", "alignas", "__declspec", "new", "decltype", "::", "~",
      "<", ">", "=", "[", "]", "1", "\"C\"", "L'x'", "try", "final", "requires", "friend"};
  // What may stand before the rest: template headers, attributes.
  const std::vector<std::vector<std::string>> leads = {
      {"template", "<", "class", "T", ">"},
      {"template", "<", ">"},
      {"template", "<", "int", "N", ">", "template", "<", "class", ">"},
      {"template", "<", "class", "T", "=", "f", "(", ")", ">"},
      {"template", "<", "class", "T", "(", ">"},
      {"template"},
      {"[", "[", "nodiscard", "]", "]"},
      {"__attribute__", "(", "(", "x", ")", ")"},
      {"__extension__"},
      {"export"},
      {"inline", "namespace"},
      {"extern"},
  };
  // clang-format on
  const std::vector<std::string> inner = {"a",   "b",  ",", "int", "*", "(",        ")",
                                          "[",   "]",  "=", "{",   "}", "struct",   "void",
                                          "...", "::", "<", ">",   "1", "register", "x"};
  const std::vector<std::string> tail = {
      "const",    "noexcept",  "(",        ")",        "try",    ":",     "->",
      "&",        "&&",        "override", "=",        "x",      "[",     "]",
      "{",        "MACRO",     "final",    "static",   "struct", "class", "extern",
      "requires", "namespace", "operator", "template", "<",      ">",     "__attribute__",
      "::",       "volatile",  "1",        "\"s\""};
  std::mt19937 random(11);
  for (int round = 0; round < 200000; ++round) {
    std::vector<std::string> words;
    if (random() % 3 == 0) words = leads[random() % leads.size()];
    const std::size_t before = random() % 6;
    for (std::size_t i = 0; i < before; ++i) words.push_back(prefix[random() % prefix.size()]);
    // Most with parameters; the others end, or go on with an initializer or the like.
    if (random() % 4 != 0) {
      const char* const names[] = {"name", "for", "MACRO"};
      if (random() % 4 != 0) words.emplace_back(names[random() % 3]);
      words.emplace_back("(");
      const std::size_t within = random() % 8;
      for (std::size_t i = 0; i < within; ++i) words.push_back(inner[random() % inner.size()]);
      if (random() % 8 != 0) words.emplace_back(")");
    }
    if (random() % 3 == 0) {
      const std::size_t after = 1 + random() % 3;
      for (std::size_t i = 0; i < after; ++i) words.push_back(tail[random() % tail.size()]);
    }
    expectSameShape(headOfWords(words));
    if (HasFatalFailure()) return;
  }
}

TEST(QuickHead, StatementsOfRealSourcesAsTheRules) {
  // Every run of tokens between braces and semicolons of the sources, whatever it is: heads,
  // declarations, statements of bodies.
  std::vector<std::string> paths;
  for (const char* name : {"/truth/shapes.c", "/truth/shapes.cpp", "/fixtures/geo.cpp"})
    paths.push_back(std::string(LIST_TESTS_DIR) + name);
  for (const char* name : {"/HeadRules.cpp", "/DefinitionFinder.h", "/OrderedScan.cpp",
                           "/Records.cpp", "/FindDefinitions.cpp", "/main.cpp"})
    paths.push_back(std::string(LIST_SOURCE_DIR) + name);
  for (const std::string& path : paths) {
    TokenizerOptions options;
    options.cxxLiterals = true;
    options.lineContinuations = true;
    Tokenizer tokenizer(path, true, options);
    Head head;
    std::size_t heads = 0;
    for (std::string_view t = tokenizer.nextTokenView(); !t.empty();
         t = tokenizer.nextTokenView()) {
      if (t == "\n" || t[0] == '#') continue;
      if (t == "{" || t == "}" || t == ";") {
        expectSameShape(head);
        if (HasFatalFailure()) return;
        head.clear();
        ++heads;
        continue;
      }
      head.add(t, TokenPlace{0});
    }
    EXPECT_GT(heads, 30u) << path;
  }
}

}  // namespace
}  // namespace list
}  // namespace funcscan
