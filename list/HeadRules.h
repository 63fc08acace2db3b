// The shape rules of funcscan-list: what the tokens before a "{" at namespace or class level
// make of it. A head is read as C++ reads a declaration, lexically: a namespace, a linkage
// block, a class, an enumeration, a function definition (its name, the classes that qualify
// it, whether its body is a function-try-block), or anything else (an initializer, a lambda,
// a requires-expression), whose braces hold no definitions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "list/Definition.h"

namespace funcscan {
namespace list {

/// Where a token of a head lies: its offset in what the tokenizer read (Tokenizer::tokenOffset),
/// by which the source finds its line and column when asked.
struct TokenPlace {
  std::uint64_t offset = 0;
};

/// One token of a head: its text, kept in the head's own store, and where it lies.
struct HeadToken {
  std::uint32_t stored = 0;  // where the text starts in the store
  std::uint32_t length = 0;
  TokenPlace place;
};

/// Some tokens of a head, from `from` to `to` (left out), and where their fold lies in the fold
/// of the head: from `begin` to `end` (left out).
struct FoldedPart {
  std::size_t from = 0;
  std::size_t to = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
};

/// The tokens of one head, in order; comments and line ends are not among them. Their texts lie
/// one after another in the store.
class Head {
 public:
  void clear() {
    tokens.clear();
    used = 0;
  }
  /// Keeps the first `count` tokens.
  void truncate(std::size_t count) {
    if (count >= tokens.size()) return;
    tokens.resize(count);
    used = count == 0 ? 0 : tokens.back().stored + tokens.back().length;
  }
  /// Lets go of the tokens from `from` to `to`, left out.
  void erase(std::size_t from, std::size_t to) {
    if (from >= to) return;
    const std::size_t gapStart = tokens[from].stored;
    const std::size_t gapEnd = to < tokens.size() ? tokens[to].stored : used;
    std::memmove(store.data() + gapStart, store.data() + gapEnd, used - gapEnd);
    const auto shift = static_cast<std::uint32_t>(gapEnd - gapStart);
    for (std::size_t i = to; i < tokens.size(); ++i) tokens[i].stored -= shift;
    tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(from),
                 tokens.begin() + static_cast<std::ptrdiff_t>(to));
    used -= shift;
  }
  bool empty() const { return tokens.empty(); }
  std::size_t size() const { return tokens.size(); }
  /// The bytes of the tokens' text, all together.
  std::size_t textBytes() const { return used; }
  /// The memory that the head holds, in bytes.
  std::size_t heldBytes() const { return tokens.capacity() * sizeof(HeadToken) + store.capacity(); }
  /// Adds a token. Where `readable16`, sixteen bytes can be read from the start of `text`: a
  /// short token is then copied as sixteen bytes at once, with no loop whose end is hard to
  /// foretell.
  void add(std::string_view text, const TokenPlace& place, bool readable16 = false) {
    if (store.size() - used < text.size() + 16) grow(text.size() + 16);
    // Each field written in place: a token built whole and copied in would be read back before
    // its parts are stored.
    tokens.emplace_back();
    HeadToken& t = tokens.back();
    t.stored = static_cast<std::uint32_t>(used);
    t.length = static_cast<std::uint32_t>(text.size());
    t.place.offset = place.offset;
    char* const to = store.data() + used;
    // Most tokens are short: a loop costs less than a call.
    if (readable16 && text.size() <= 16) {
      std::memcpy(to, text.data(), 16);
    } else if (text.size() <= 16) {
      for (std::size_t i = 0; i < text.size(); ++i) to[i] = text[i];
    } else {
      std::memcpy(to, text.data(), text.size());
    }
    used += text.size();
  }
  /// Appends the tokens of `other` from `from` to `to`.
  void append(const Head& other, std::size_t from = 0,
              std::size_t to = static_cast<std::size_t>(-1)) {
    const std::size_t end = to < other.size() ? to : other.size();
    if (from >= end) return;
    // The texts lie one after another in the store: one copy for all of them.
    const std::uint32_t first = other.tokens[from].stored;
    const std::size_t bytes = other.tokens[end - 1].stored + other.tokens[end - 1].length - first;
    if (store.size() - used < bytes + 16) grow(bytes + 16);
    std::memcpy(store.data() + used, other.store.data() + first, bytes);
    const std::size_t at = tokens.size();
    tokens.insert(tokens.end(), other.tokens.begin() + static_cast<std::ptrdiff_t>(from),
                  other.tokens.begin() + static_cast<std::ptrdiff_t>(end));
    for (std::size_t i = at; i < tokens.size(); ++i)
      tokens[i].stored = static_cast<std::uint32_t>(tokens[i].stored - first + used);
    used += bytes;
  }
  std::string_view text(std::size_t i) const {
    return std::string_view(store.data() + tokens[i].stored, tokens[i].length);
  }
  const HeadToken& at(std::size_t i) const { return tokens[i]; }
  /// The tokens from `from` on as written, with one space where white space or a comment
  /// stood between two of them, and each run of white space inside a token made one space.
  std::string folded(std::size_t from) const;
  /// The same, written into `out`, whose room is kept.
  void foldInto(std::size_t from, std::string& out) const { foldInto(from, tokens.size(), out); }
  /// The same of the tokens from `from` to `to`, left out.
  void foldInto(std::size_t from, std::size_t to, std::string& out) const;
  /// foldInto(from, out), telling where the fold of the tokens from `part.from` to `part.to`
  /// (left out) lies in it, which is their fold as well: from `part.begin` to `part.end` (left
  /// out). False where they are none of the tokens folded, or none at all.
  bool foldInto(std::size_t from, std::string& out, FoldedPart& part) const;

 private:
  void grow(std::size_t more);
  /// foldInto(from, to, out), telling where `part` lies where Part::asked.
  template <typename Part>
  void foldTokens(std::size_t from, std::size_t to, std::string& out, Part& part) const;

  std::vector<HeadToken> tokens;
  std::vector<char> store;  // the tokens' text; the first `used` bytes are in use, 16 more room
  std::size_t used = 0;
};

enum class HeadKind : std::uint8_t {
  other,          // braces that hold no definitions
  namespaceHead,  // scope: the namespace's name
  linkage,        // extern "C" {
  classHead,      // scope: the class's name
  enumHead,
  function,
};

struct HeadShape {
  HeadKind kind = HeadKind::other;
  ScopeKind scopeKind = ScopeKind::none;
  std::string scope;  // the namespace or class name, or the classes qualifying a function
  std::string name;   // of a function, as C++ spells it
  std::size_t nameToken = 0;
  std::size_t nameByte = 0;     // where the name starts in that token ("::~Widget")
  bool tryBlock = false;        // the body is a function-try-block
  bool initializers = false;    // a constructor's member initializers stand in the head
  bool identifierList = false;  // the parameters are a K&R C identifier list
  // Of a function: the tokens of the "(" and the ")" of its parameter list (of K&R C, of the
  // identifier list).
  std::size_t parametersOpen = 0;
  std::size_t parametersClose = 0;
};

/// Which language's keywords a head is read with: in C the words that only C++ reserves are
/// plain identifiers (a K&R parameter named `class`), though the rules that look at the text of
/// `template`, `operator` and `namespace` read them as C++ does.
enum class Dialect : std::uint8_t { cxx, c };

/// The shape of `head`, whose tokens end just before a "{".
HeadShape classifyHead(const Head& head, Dialect dialect = Dialect::cxx);

/// The same by the full rules alone, which classifyHead passes by for the commonest heads: what
/// the tests hold the quick way to.
HeadShape classifyHeadByRules(const Head& head, Dialect dialect = Dialect::cxx);

/// Whether `friend` stands among the tokens of `head` before the name at `nameToken`.
bool declaresFriend(const Head& head, std::size_t nameToken);

/// Whether `static` stands among the tokens of `head` before the name at `nameToken`, outside
/// parentheses, brackets, braces and template arguments: `static_cast`, `static_assert` and a
/// lambda's `static` local are other words or inside.
bool declaresStatic(const Head& head, std::size_t nameToken);

/// Whether the "{" after `head` opens a braced member initializer of a constructor whose body
/// is still to come (`: a{x}, b{y} {`), and is part of the head.
bool opensMemberInitializer(const Head& head, const HeadShape& shape);

/// Where the head of a K&R C definition ends in `head`, which a ";" ends: past the ")" of a
/// parameter list of identifiers that the first parameter declaration follows; or 0.
std::size_t oldStyleHeadEnd(const Head& head, Dialect dialect = Dialect::cxx);

/// Whether `head` (ended by ";") can be one of the parameter declarations of a K&R C definition.
bool isParameterDeclaration(const Head& head);

/// Whether `head` is a lone macro word where a K&R C head's parameter declarations go, which
/// stands for declarations of its own or for nothing (`__WDLDEF`) and needs no ";".
bool isDeclarationsMacro(const Head& head, Dialect dialect = Dialect::cxx);

/// A word: an identifier or a number (digit separators and all), and no literal.
bool isWord(std::string_view token);

bool isIdentifier(std::string_view token);

/// Appends `text` with each run of white space in it made one space: a token that spans lines
/// (a raw string, a literal never closed) stays on the record's one line.
void appendFolded(std::string_view text, std::string& out);

}  // namespace list
}  // namespace funcscan
