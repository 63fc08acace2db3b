// The words that the shape rules (list/HeadRules.cpp) give a meaning, by the sets they belong
// to, and the lookup of a token's sets: a hash of its length and end bytes into a table made at
// compile time, then one or two compares, where a walk through each list took one per word. C
// reads the words that only C++ reserves as plain identifiers: a table of its own has them in
// no set but the rules' own readings, which look at the words' text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace funcscan {
namespace list {
namespace headwords {

/// The sets, one bit each.
enum : std::uint8_t {
  noName = 1,         // no function's name when a "(" follows
  declaration = 2,    // begins a declaration, so never stands after a function's parameters
  classKey = 4,       // class, struct, union, enum
  withArguments = 8,  // a specifier whose parentheses are no parameters: attributes and the like
  readApart = 16,     // read by a rule of its own before a function's name, other than a class key
};

inline constexpr std::array<std::string_view, 63> noNameWords = {
    "if",         "for",       "while",        "switch",   "catch",         "return",
    "do",         "else",      "case",         "goto",     "sizeof",        "alignof",
    "_Alignof",   "alignas",   "_Alignas",     "decltype", "typeof",        "__typeof__",
    "__typeof",   "typeid",    "noexcept",     "throw",    "static_assert", "_Static_assert",
    "requires",   "asm",       "__asm__",      "__asm",    "__attribute__", "__attribute",
    "__declspec", "new",       "delete",       "co_await", "co_yield",      "co_return",
    "defined",    "int",       "char",         "void",     "bool",          "short",
    "long",       "float",     "double",       "signed",   "unsigned",      "auto",
    "const",      "volatile",  "struct",       "class",    "union",         "enum",
    "typename",   "template",  "explicit",     "_Pragma",  "__pragma",      "_Generic",
    "constexpr",  "consteval", "__extension__"};
inline constexpr std::array<std::string_view, 40> declarationWords = {
    "static",    "extern",    "inline",    "int",       "char",     "void",     "short",
    "long",      "unsigned",  "signed",    "float",     "double",   "bool",     "auto",
    "struct",    "class",     "union",     "enum",      "typename", "template", "virtual",
    "explicit",  "constexpr", "consteval", "constinit", "friend",   "typedef",  "register",
    "namespace", "using",     "return",    "if",        "while",    "for",      "switch",
    "operator",  "new",       "delete",    "_Bool",     "wchar_t"};
inline constexpr std::array<std::string_view, 4> classKeyWords = {"class", "struct", "union",
                                                                  "enum"};
inline constexpr std::array<std::string_view, 12> withArgumentsWords = {
    "alignas", "_Alignas", "__attribute__", "__attribute", "__declspec", "noexcept",
    "throw",   "decltype", "asm",           "__asm__",     "__asm",      "explicit"};

inline constexpr std::array<std::string_view, 10> readApartWords = {
    "namespace",     "template",    "operator",   "export",  "__extension__",
    "__attribute__", "__attribute", "__declspec", "alignas", "_Alignas"};

/// Keywords of C++ that C leaves to the program (`char *class;`, `SetAttr(new)`), among the
/// words of the sets.
inline constexpr std::array<std::string_view, 24> cxxOnlyWords = {
    "new",       "delete",   "class",    "template",  "typename",  "explicit",  "virtual", "friend",
    "namespace", "using",    "operator", "co_await",  "co_yield",  "co_return", "typeid",  "throw",
    "noexcept",  "requires", "decltype", "consteval", "constinit", "wchar_t",   "export",  "catch"};

struct Entry {
  std::string_view word;  // empty: a free slot
  std::uint8_t sets = 0;
};

constexpr std::size_t tableSize = 512;  // a power of two, a few times the words

constexpr std::size_t slotOf(std::size_t size, char first, char last) {
  return (size * 61 + static_cast<unsigned char>(first) * 7 + static_cast<unsigned char>(last)) &
         (tableSize - 1);
}

template <std::size_t N>
constexpr void enter(std::array<Entry, tableSize>& table,
                     const std::array<std::string_view, N>& words, std::uint8_t set) {
  for (std::string_view w : words) {
    std::size_t s = slotOf(w.size(), w.front(), w.back());
    while (!table[s].word.empty() && table[s].word != w) s = (s + 1) & (tableSize - 1);
    table[s].word = w;
    table[s].sets |= set;
  }
}

using Table = std::array<Entry, tableSize>;

constexpr Table tableOfCxx() {
  Table t{};
  enter(t, noNameWords, noName);
  enter(t, declarationWords, declaration);
  enter(t, classKeyWords, classKey);
  enter(t, withArgumentsWords, withArguments);
  enter(t, readApartWords, readApart);
  return t;
}

inline constexpr Table table = tableOfCxx();

/// C's: the words that only C++ reserves keep their entries, which lookups pass through, and
/// only the set that sends a head to the rules, whose readings of them stay C++'s.
inline constexpr Table cTable = [] {
  Table t = tableOfCxx();
  for (std::string_view w : cxxOnlyWords) {
    for (Entry& e : t) {
      if (e.word == w) e.sets &= readApart;
    }
  }
  return t;
}();

/// The sets that `word` belongs to in `words` (C++'s or C's); 0 for a word of none (and for the
/// empty text).
inline std::uint8_t setsOf(std::string_view word, const Table& words = table) {
  if (word.empty()) return 0;
  for (std::size_t s = slotOf(word.size(), word.front(), word.back());;
       s = (s + 1) & (tableSize - 1)) {
    const Entry& e = words[s];
    if (e.word.empty()) return 0;
    if (e.word == word) return e.sets;
  }
}

}  // namespace headwords
}  // namespace list
}  // namespace funcscan
