// The shape rules of a head, in the order C++ reads a declaration: access specifiers and
// attributes, "namespace" and linkage, template headers, a class key with what may stand in a
// class head, and last a function's declarator: a name (an identifier, an operator-function-id,
// a destructor's "~X", a template-id, a parenthesized name), qualified or not, before a
// parameter list, followed by what only a function declarator takes (cv and ref qualifiers,
// noexcept, attributes, a trailing return type, a requires clause, member initializers, "try").
#include "list/HeadRules.h"

#include "list/HeadWords.h"

#include <array>
#include <cstring>

namespace funcscan {
namespace list {
namespace {

constexpr std::size_t none = static_cast<std::size_t>(-1);

bool isWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool isPointerOrReference(std::string_view token) {
  return token == "*" || token == "&" || token == "&&";
}

const headwords::Table& wordsOf(Dialect dialect) {
  return dialect == Dialect::c ? headwords::cTable : headwords::table;
}

/// The sets of words that the rules ask of, in one dialect.
class Words {
 public:
  explicit Words(Dialect dialect) : words(wordsOf(dialect)) {}
  std::uint8_t setsOf(std::string_view word) const { return headwords::setsOf(word, words); }
  bool isNoName(std::string_view word) const { return (setsOf(word) & headwords::noName) != 0; }
  bool isDeclarationWord(std::string_view word) const {
    return (setsOf(word) & headwords::declaration) != 0;
  }
  bool isClassKey(std::string_view word) const { return (setsOf(word) & headwords::classKey) != 0; }
  bool isSpecifierWithArguments(std::string_view word) const {
    return (setsOf(word) & headwords::withArguments) != 0;
  }
  /// A word that may name a parameter in a K&R C identifier list.
  bool isListName(std::string_view word) const {
    return isIdentifier(word) && (setsOf(word) & (headwords::noName | headwords::declaration)) == 0;
  }

 private:
  const headwords::Table& words;
};

/// A word without lower-case letters, as macros are written.
bool looksLikeMacro(std::string_view word) {
  for (char c : word) {
    if (c >= 'a' && c <= 'z') return false;
  }
  return isWord(word);
}

/// Where the K&R C identifier list that opens at `open` in `head` closes: the index of its ")",
/// or none. An item is a name, or a name and a macro with no comma between (`__G__ c`,
/// `ignore_case __WDL`): the macro stands for a parameter of its own, or for nothing.
std::size_t identifierListClose(const Head& head, std::size_t open, const Words& words) {
  const std::size_t n = head.size();
  for (std::size_t k = open + 1; k + 1 < n && words.isListName(head.text(k)); ++k) {
    const std::string_view name = head.text(k++);
    std::string_view after = head.text(k);
    if (after != "," && after != ")") {
      const bool glued = (looksLikeMacro(name) || looksLikeMacro(after)) && words.isListName(after);
      if (!glued || ++k >= n) break;
      after = head.text(k);
    }
    if (after == ")") return k;
    if (after != ",") break;
  }
  return none;
}

/// The change of template-argument depth that a punctuation token makes: each '<' opens, each
/// '>' not part of "->" closes.
int angleChange(std::string_view token) {
  // Words and literals (a prefixed literal starts with a word byte) hold no angle brackets.
  if (token.empty() || isWordByte(token[0]) || token[0] == '"' || token[0] == '\'') return 0;
  int change = 0;
  for (std::size_t i = 0; i < token.size(); ++i) {
    if (token[i] == '<') ++change;
    if (token[i] == '>' && !(i > 0 && token[i - 1] == '-')) --change;
  }
  return change;
}

class Reader : Words {
 public:
  Reader(const Head& head, Dialect dialect) : Words(dialect), head(head), n(head.size()) {}

  std::string_view text(std::size_t i) const { return head.text(i); }

  /// The index of the ")" or "]" that closes the "(" or "[" at `i`, or none.
  std::size_t closing(std::size_t i) const {
    int depth = 0;
    for (std::size_t j = i; j < n; ++j) {
      const std::string_view t = text(j);
      if (t == "(" || t == "[") ++depth;
      if (t == ")" || t == "]") {
        if (--depth == 0) return j;
      }
    }
    return none;
  }

  /// The index of the "(" or "[" that the ")" or "]" at `i` closes, or none.
  std::size_t opening(std::size_t i) const {
    int depth = 0;
    for (std::size_t j = i + 1; j-- > 0;) {
      const std::string_view t = text(j);
      if (t == ")" || t == "]") ++depth;
      if (t == "(" || t == "[") {
        if (--depth == 0) return j;
      }
    }
    return none;
  }

  /// Past the template arguments that open at `i` (a token with a '<'), or none.
  std::size_t pastAngles(std::size_t i) const {
    int angles = 0;
    for (std::size_t j = i; j < n; ++j) {
      const std::string_view t = text(j);
      if (t == "(" || t == "[") {
        j = closing(j);
        if (j == none) return none;
        continue;
      }
      angles += angleChange(t);
      if (angles <= 0) return j + 1;
    }
    return none;
  }

  /// Past the attributes and the like that start at `i`: "[[...]]", "__attribute__((...))",
  /// alignas(...), "__declspec(...)".
  std::size_t pastAttributes(std::size_t i) const {
    while (i < n) {
      const std::string_view t = text(i);
      if (t == "[" && i + 1 < n && text(i + 1) == "[") {
        const std::size_t close = closing(i);
        if (close == none) return i;
        i = close + 1;
      } else if ((t == "__attribute__" || t == "__attribute" || t == "__declspec" ||
                  t == "alignas" || t == "_Alignas") &&
                 i + 1 < n && text(i + 1) == "(") {
        const std::size_t close = closing(i + 1);
        if (close == none) return i;
        i = close + 1;
      } else if (t == "__extension__" || t == "export") {
        ++i;
      } else {
        break;
      }
    }
    return i;
  }

  /// The commonest heads read at once: words, "*", "&" and bounds in brackets, none of the words
  /// one that the rules read apart, then the end, an initializer, or a name's parameter list
  /// followed only by words that a function declarator takes there (const, noexcept, a macro)
  /// and ref qualifiers. For such a head each rule below comes to the same (the tests hold it
  /// so); false for any other.
  bool quickHead(HeadShape& shape) {
    std::size_t i = 0;
    std::size_t key = none;  // the first class key
    for (; i < n; ++i) {
      const std::string_view t = text(i);
      if (isIdentifier(t)) {
        const std::uint8_t sets = setsOf(t);
        if ((sets & headwords::readApart) != 0) return false;
        if ((sets & headwords::classKey) != 0 && key == none) key = i;
        continue;
      }
      if (t == "(" || t == "=") break;
      if (t == "[") {
        if (i + 1 < n && text(i + 1) == "[") return false;  // an attribute
        i = closing(i);
        if (i == none) return false;
        continue;
      }
      if (t.find_first_not_of("*&") != std::string_view::npos) return false;
    }
    // "extern" right before the last token may start the rules' reading there.
    if (n >= 2 && text(n - 2) == "extern") return false;
    if (i == n || text(i) == "=") {
      // No parameters before the end or an initializer: a class head, or nothing.
      if (key != none) classHead(key, shape);
      return true;
    }
    if (i == 0 || !isIdentifier(text(i - 1))) return false;
    const std::size_t paren = i;
    // Parameters in parentheses of their own may be a prototype macro's argument.
    if (paren + 1 < n && text(paren + 1) == "(") return false;
    const std::size_t close = closing(paren);
    if (close == none) return false;
    for (std::size_t k = close + 1; k < n; ++k) {
      const std::string_view t = text(k);
      if (t == "&" || t == "&&") continue;
      const std::uint8_t apart =
          headwords::declaration | headwords::readApart | headwords::classKey;
      if (!isIdentifier(t) || t == "try" || (setsOf(t) & apart) != 0) return false;
    }
    // As below: the first class key may make a class head (`struct S MACRO(x)`).
    if (key != none && classHead(key, shape)) return true;
    const std::string_view name = text(paren - 1);
    if (isNoName(name)) return true;  // no function: `if (x)`, `sizeof(T)`
    shape.kind = HeadKind::function;
    shape.name = name;
    shape.nameToken = paren - 1;
    shape.parametersOpen = paren;
    shape.parametersClose = close;
    shape.identifierList = isIdentifierList(paren, close, close + 1);
    return true;
  }

  HeadShape classify(bool quick) {
    HeadShape shape;
    if (quick && quickHead(shape)) return shape;
    std::size_t i = pastAttributes(0);
    // Words that stand for nothing, such as a macro that opens a versioned namespace, may come
    // before "namespace" and "extern".
    for (std::size_t j = i; j < n && isIdentifier(text(j)); ++j) {
      if (text(j) == "namespace" || (text(j) == "extern" && j + 2 == n)) {
        i = j;
        break;
      }
      if (j + 1 < n && text(j + 1) == "(") {
        j = closing(j + 1);
        if (j == none) break;
      }
    }
    if (i < n && text(i) == "inline" && i + 1 < n && text(i + 1) == "namespace") ++i;
    if (i < n && text(i) == "namespace") return namespaceHead(i + 1, shape);
    if (i + 2 == n && text(i) == "extern" && text(i + 1)[0] == '"') {
      shape.kind = HeadKind::linkage;
      return shape;
    }
    while (i < n && text(i) == "template") {
      if (i + 1 < n && text(i + 1)[0] == '<') {
        const std::size_t past = pastAngles(i + 1);
        if (past == none) return shape;
        i = past;
      } else {
        ++i;
      }
      i = pastAttributes(i);
    }
    const std::size_t start = i;
    // A class key at the outer level, past macros with their arguments, template headers and a
    // requires clause.
    for (std::size_t j = start; j < n; ++j) {
      const std::string_view t = text(j);
      if (t == "=" || t == "operator") break;
      if (t == "(" || t == "[") {
        j = closing(j);
        if (j == none) break;
        continue;
      }
      if (t[0] == '<' && j > start && isIdentifier(text(j - 1))) {
        const std::size_t past = pastAngles(j);
        if (past == none) break;
        j = past - 1;
        continue;
      }
      if (isClassKey(t)) {
        if (classHead(j, shape)) return shape;
        break;
      }
    }
    functionHead(start, shape);
    return shape;
  }

 private:
  HeadShape& namespaceHead(std::size_t i, HeadShape& shape) {
    shape.kind = HeadKind::namespaceHead;
    shape.scopeKind = ScopeKind::namespaceScope;
    i = pastAttributes(i);
    for (; i < n; ++i) {
      const std::string_view t = text(i);
      if (t == "::") {
        shape.scope += "::";
      } else if (isWord(t) && t != "inline" &&
                 (shape.scope.empty() || endsWith(shape.scope, "::"))) {
        shape.scope += t;
      } else if (t != "inline") {
        break;
      }
    }
    return shape;
  }

  /// A class head from the class key at `key` to the end: its name (perhaps qualified, with
  /// template arguments), attributes, "final", a base clause.
  bool classHead(std::size_t key, HeadShape& shape) {
    const std::string_view keyText = text(key);
    std::size_t i = key + 1;
    if (keyText == "enum" && i < n && (text(i) == "class" || text(i) == "struct")) ++i;
    std::string name;
    bool qualified = false;  // the last token was "::"
    while (i < n) {
      const std::size_t past = pastAttributes(i);
      if (past != i) {
        i = past;
        continue;
      }
      const std::string_view t = text(i);
      if (t == ":") break;  // the base clause or the enumeration's underlying type
      if (t[0] == '<') {
        const std::size_t after = pastAngles(i);
        if (after == none) return false;
        qualified = endsWith(text(after - 1), "::");
        if (qualified) name += "::";
        i = after;
        continue;
      }
      if (t == "::") {
        name += "::";
        qualified = true;
        ++i;
        continue;
      }
      if (!isWord(t)) return false;
      if (i + 1 < n && text(i + 1) == "(") {
        if (!looksLikeMacro(t) && !isSpecifierWithArguments(t)) return false;
        const std::size_t close = closing(i + 1);
        if (close == none) return false;
        i = close + 1;
        continue;
      }
      if (t != "final" && t != "sealed") {
        // The name is the last word: export macros stand before it.
        if (!qualified) name.clear();
        name += t;
      }
      qualified = false;
      ++i;
    }
    if (keyText == "enum") {
      shape.kind = HeadKind::enumHead;
      return true;
    }
    shape.kind = HeadKind::classHead;
    shape.scopeKind = keyText == "class"    ? ScopeKind::classScope
                      : keyText == "struct" ? ScopeKind::structScope
                                            : ScopeKind::unionScope;
    shape.scope = std::move(name);
    return true;
  }

  struct Candidate {
    std::size_t nameToken;
    std::size_t paren;
    bool isOperator;
    std::string operatorName;
    std::size_t tailFrom = none;  // where the tail starts, when not right after the parameters
  };

  /// The function's name is the first word before a "(" (or operator-function-id) that fits,
  /// tried in the order of the text; an initializer at the outer level ends the search.
  void functionHead(std::size_t start, HeadShape& shape) {
    int depth = 0;
    int angles = 0;  // template arguments open at the outer level, as far as "<" and ">" tell
    bool closedGroup = false;  // a "(" or "[" at the outer level has closed
    for (std::size_t j = start; j < n; ++j) {
      const std::string_view t = text(j);
      if (depth == 0 && t == "template" && j + 1 < n && text(j + 1)[0] == '<') {
        const std::size_t past = pastAngles(j + 1);
        if (past == none) break;
        j = past - 1;
        continue;
      }
      if (depth == 0 && t == "operator") {
        std::string name = "operator";
        std::size_t k = j + 1;
        if (k + 1 < n && text(k) == "(" && text(k + 1) == ")") {
          name += "()";
          k += 2;
        } else {
          // A conversion's type may hold parentheses in its template arguments:
          // operator std::function<int(int)>. An operator's own "<" follows no word.
          int angles = 0;
          for (; k < n; ++k) {
            const std::string_view part = text(k);
            if (angles == 0 && (part == "(" || (part == "[" && k + 1 < n && text(k + 1) == "[")))
              break;
            if (angles > 0 || (k > j + 1 && isIdentifier(text(k - 1)))) {
              angles += angleChange(part);
              if (angles < 0) angles = 0;
            }
            if (isWordByte(name.back()) && isWordByte(part[0])) name += ' ';
            appendFolded(part, name);
          }
        }
        k = pastAttributes(k);
        if (k < n && accept(start, Candidate{j, k, true, std::move(name)}, shape)) return;
        j = k;
        if (k < n) ++depth;
        continue;
      }
      if (depth == 0 && t == "[" && j + 1 < n && text(j + 1) == "[") {
        // An attribute after the name: f [[nodiscard]] (...).
        const std::size_t past = pastAttributes(j);
        if (past < n && past > j && text(past) == "(" && j > start) {
          if (accept(start, Candidate{j - 1, past, false, {}}, shape)) return;
          j = past;
          ++depth;
          continue;
        }
      }
      if (depth == 0 && t == "(" && j + 1 < n && isPointerOrReference(text(j + 1))) {
        // A function that returns a pointer to function or a reference to an array:
        // int (*f(int k))(void *) {...}, T (&get() noexcept)[N] {...}
        const std::size_t close = closing(j);
        std::size_t k = j + 2;
        // `close` is none where the "(" is never closed: stop at the head's end then too.
        while (k < close && k < n && (text(k) == "const" || isPointerOrReference(text(k)))) ++k;
        if (close != none && k + 1 < close && isIdentifier(text(k)) && text(k + 1) == "(") {
          const std::size_t params = closing(k + 1);
          bool tryBlock = false;
          bool initializers = false;
          std::size_t after = close;
          // What the declarator returns: a function's parameters, an array's bounds.
          while (after != none && after + 1 < n &&
                 (text(after + 1) == "(" || text(after + 1) == "["))
            after = closing(after + 1);
          if (params != none && params < close &&
              tailFits(params + 1, close, tryBlock, initializers) && !tryBlock && !initializers &&
              after != none && after != close) {
            if (accept(start, Candidate{k, k + 1, false, {}, after + 1}, shape)) return;
            j = after;
            continue;
          }
        }
      }
      if (depth == 0 && t == "(" && j + 1 < n && text(j + 1) == "(" && j >= start + 2) {
        // Parameters that a prototype macro wraps: get_crc_table OF((void)). The macro's name
        // looks like one, and the parenthesized list is its only argument.
        const std::size_t inner = closing(j + 1);
        const std::string_view macro = text(j - 1);
        if (inner != none && inner + 1 < n && text(inner + 1) == ")" && looksLikeMacro(macro) &&
            isIdentifier(macro) && setsOf(macro) == 0 && isIdentifier(text(j - 2)))
          if (accept(start, Candidate{j - 2, j + 1, false, {}, inner + 2}, shape)) return;
      }
      if (t == "(" || t == "[") {
        if (depth == 0 && t == "(" && j > start)
          if (accept(start, Candidate{j - 1, j, false, {}}, shape)) return;
        ++depth;
      } else if (t == ")" || t == "]") {
        if (depth > 0 && --depth == 0) closedGroup = true;
      } else if (depth == 0 && (t == "=" || (t == ":" && angles == 0 && closedGroup))) {
        // An initializer: what comes before is a variable. Member initializers, after the
        // parameters: what follows names bases and members, no function. A ":" before any
        // parentheses ends a macro that stands for an access label.
        break;
      } else if (depth == 0) {
        // A ":" inside template arguments is a conditional's: span<T, N ? N : M> as_bytes(...)
        angles += angleChange(t);
        if (angles < 0) angles = 0;
      }
    }
  }

  bool accept(std::size_t start, Candidate&& c, HeadShape& shape) {
    const std::size_t close = closing(c.paren);
    if (close == none) return false;
    std::size_t nameToken = c.nameToken;
    std::string name;
    if (c.isOperator) {
      name = std::move(c.operatorName);
    } else {
      const std::string_view word = text(nameToken);
      if (isIdentifier(word)) {
        if (isNoName(word)) return false;
        name = word;
      } else if (word[0] == '>' && word.find_first_not_of('>') == std::string_view::npos) {
        // A template-id: f<int>(...). Back to its '<'.
        int angles = 0;
        std::size_t k = nameToken + 1;
        while (k-- > start) {
          angles += angleChange(text(k));
          if (angles >= 0) break;
        }
        if (k == none || k <= start || text(k) != "<" || !isIdentifier(text(k - 1))) return false;
        nameToken = k - 1;
        if (isNoName(text(nameToken))) return false;
        name = text(nameToken);
      } else if (word == ")" && nameToken >= start + 2 && text(nameToken - 2) == "(" &&
                 isIdentifier(text(nameToken - 1)) && !isNoName(text(nameToken - 1))) {
        nameToken -= 1;  // a parenthesized name: int (lua_gettop) (lua_State *L)
        name = text(nameToken);
      } else {
        return false;
      }
    }
    // What stands before the name: a member access is no declaration; "~" makes a destructor.
    std::size_t nameByte = 0;
    std::size_t sepToken = nameToken;  // the token that ends with "::" before the name, if any
    std::string_view sep;
    if (nameToken > start) {
      sepToken = nameToken - 1;
      sep = text(sepToken);
      if (sep == "." || sep == "->") return false;
      if (!c.isOperator && endsWith(sep, "~")) {
        name.insert(0, "~");
        if (sep.size() > 1) {
          nameToken = sepToken;
          nameByte = sep.size() - 1;
          sep.remove_suffix(1);
        } else {
          nameToken = sepToken;
          sep = sepToken > start ? text(--sepToken) : std::string_view();
        }
      }
    }
    bool tryBlock = false;
    bool initializers = false;
    const std::size_t tail = c.tailFrom == none ? close + 1 : c.tailFrom;
    if (!tailFits(tail, n, tryBlock, initializers)) return false;
    shape.kind = HeadKind::function;
    shape.name = std::move(name);
    shape.nameToken = nameToken;
    shape.nameByte = nameByte;
    shape.parametersOpen = c.paren;
    shape.parametersClose = close;
    shape.tryBlock = tryBlock;
    shape.initializers = initializers;
    shape.scope = qualifier(start, sepToken, sep);
    shape.identifierList = isIdentifierList(c.paren, close, tail);
    return true;
  }

  /// Whether the parameters from `paren` to `close` are a K&R C identifier list, with nothing
  /// after the declarator, which ends before `end`.
  bool isIdentifierList(std::size_t paren, std::size_t close, std::size_t end) const {
    // Most parameters start with a type's keyword: those fail at once, with no call.
    return end == n && close > paren + 1 && isListName(text(paren + 1)) &&
           identifierListClose(head, paren, *this) == close;
  }

  /// The classes written before a name ("geo::Point::norm", "Box<T>::size"), joined by "::";
  /// `sep` is the text of token `sepToken` that ends just before the name.
  std::string qualifier(std::size_t start, std::size_t sepToken, std::string_view sep) const {
    std::string out;
    while (endsWith(sep, "::") && sepToken >= start) {
      std::size_t classToken;
      if (sep == "::") {
        if (sepToken == start) break;
        classToken = sepToken - 1;
      } else {
        // Template arguments close with it (">::"): back to their '<', past what parentheses
        // hold, where a '<' or '>' compares or shifts.
        int angles = angleChange(sep);
        std::size_t k = sepToken;
        while (angles < 0 && k-- > start) {
          const std::string_view t = text(k);
          if (t == ")" || t == "]") {
            k = opening(k);
            if (k == none || k < start) break;
            continue;
          }
          angles += angleChange(t);
        }
        if (k == none || angles < 0 || k <= start) break;
        classToken = k - 1;
      }
      const std::string_view part = text(classToken);
      if (!isIdentifier(part)) break;
      out.insert(0, out.empty() ? std::string(part) : std::string(part) + "::");
      if (classToken == start) break;
      sepToken = classToken - 1;
      sep = text(sepToken);
    }
    return out;
  }

  /// Whether the tokens from `i` to `end` can follow a function's parameter list.
  bool tailFits(std::size_t i, std::size_t end, bool& tryBlock, bool& initializers) const {
    while (i < end) {
      const std::string_view t = text(i);
      if (t == "[" && i + 1 < n && text(i + 1) == "[") {
        const std::size_t close = closing(i);
        if (close == none) return false;
        i = close + 1;
        continue;
      }
      if (t == "->" || t == "requires") return true;  // what follows is free
      if (t == "(" && i + 1 < end && text(i + 1) == "requires") {
        // A requires clause that a macro wraps in parentheses: CPP_ctor(S)(T t)(requires C<T>)
        const std::size_t close = closing(i);
        if (close == none) return false;
        i = close + 1;
        continue;
      }
      if (t == ":") {
        initializers = true;
        return true;
      }
      if (t == "try") {
        tryBlock = true;
        ++i;
        continue;
      }
      if (t == "&" || t == "&&") {
        ++i;
        continue;
      }
      if (!isWord(t)) return false;
      if (isDeclarationWord(t)) return false;
      if (i + 1 < n && text(i + 1) == "(") {
        const bool allowed = isSpecifierWithArguments(t) || looksLikeMacro(t) ||
                             (t.size() > 2 && t[0] == '_' && t[1] == '_');
        if (!allowed) return false;
        const std::size_t close = closing(i + 1);
        if (close == none) return false;
        i = close + 1;
        continue;
      }
      ++i;
    }
    return true;
  }

  const Head& head;
  const std::size_t n;
};

}  // namespace

namespace {
/// Whether any of the `size` bytes at `p` is `a` or `b`: eight at a time, in loads that stay
/// inside them, since most tokens are words and the rules ask of each more than once.
bool holdsEither(const char* p, std::size_t size, char a, char b) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t highs = 0x8080808080808080u;
  const std::uint64_t as = ones * static_cast<unsigned char>(a);
  const std::uint64_t bs = ones * static_cast<unsigned char>(b);
  const auto hits = [&](std::uint64_t w) {
    const std::uint64_t x = w ^ as;  // a zero byte where `a` stood
    const std::uint64_t y = w ^ bs;
    return ((((x - ones) & ~x) | ((y - ones) & ~y)) & highs) != 0;
  };
  if (size >= 8) {
    std::uint64_t w;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
      std::memcpy(&w, p + i, 8);
      if (hits(w)) return true;
    }
    if (i == size) return false;
    std::memcpy(&w, p + size - 8, 8);
    return hits(w);
  }
  if (size >= 4) {
    std::uint32_t low;
    std::uint32_t high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + size - 4, 4);
    return hits(low | (std::uint64_t{high} << 32));
  }
  for (std::size_t i = 0; i < size; ++i) {
    if (p[i] == a || p[i] == b) return true;
  }
  return false;
}
}  // namespace

bool isWord(std::string_view token) {
  if (token.empty() || !isWordByte(token[0])) return false;
  // A literal with an encoding prefix (u8"x", L'c', R"(...)") starts with a letter too; a number
  // may hold digit separators.
  const bool number = token[0] >= '0' && token[0] <= '9';
  return !holdsEither(token.data(), token.size(), '"', number ? '"' : '\'');
}

bool isIdentifier(std::string_view token) {
  return isWord(token) && !(token[0] >= '0' && token[0] <= '9');
}

void appendFolded(std::string_view text, std::string& out) {
  std::size_t plain = 0;  // most tokens hold no white space: they go in whole
  while (plain < text.size() && text[plain] != ' ' && !(text[plain] >= '\t' && text[plain] <= '\r'))
    ++plain;
  out.append(text.data(), plain);
  text.remove_prefix(plain);
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || (c >= '\t' && c <= '\r')) {
      blank = true;
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  if (blank) out += ' ';
}

namespace {
bool isBlank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

/// Whether any of the `size` bytes at `p` lies below '!', as every white space byte does; eight
/// at a time.
bool holdsLowByte(const char* p, std::size_t size) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t highs = 0x8080808080808080u;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    if (((word - ones * '!') & ~word & highs) != 0) return true;
  }
  for (; i < size; ++i) {
    if (static_cast<unsigned char>(p[i]) < '!') return true;
  }
  return false;
}
}  // namespace

void Head::grow(std::size_t more) {
  // Twice the size, or what the token needs where that is more: one long literal takes no more
  // than its length.
  std::size_t size = store.size() < 128 ? 256 : 2 * store.size();
  if (size < used + more) size = used + more;
  store.resize(size);
}

std::string Head::folded(std::size_t from) const {
  std::string out;
  foldInto(from, out);
  return out;
}

namespace {
/// The part of a fold that no one asks where it lies.
struct NoPart {
  static constexpr bool asked = false;
};

struct AskedPart : FoldedPart {
  static constexpr bool asked = true;
};
}  // namespace

template <typename Part>
void Head::foldTokens(std::size_t from, std::size_t to, std::string& out, Part& part) const {
  out.clear();
  if (to > tokens.size()) to = tokens.size();
  if (from >= to) return;
  const std::size_t end = tokens[to - 1].stored + tokens[to - 1].length;
  // Written in place: a token gives at most its bytes and the space before it.
  out.resize(end - tokens[from].stored + (to - from));
  char* const begin = &out[0];
  char* o = begin;
  // Most heads hold no white space inside a token (only literals may): then the tokens that
  // touch lie in the store as in the text, and each run of them goes in whole.
  if (!holdsLowByte(store.data() + tokens[from].stored, end - tokens[from].stored)) {
    std::size_t runFrom = tokens[from].stored;
    std::size_t spacesBeforePart = 0;  // the spaces written before the part asked of...
    std::size_t spacesInPart = 0;      // ...and inside it
    for (std::size_t i = from + 1; i < to; ++i) {
      const HeadToken& before = tokens[i - 1];
      const HeadToken& t = tokens[i];
      if (t.place.offset == before.place.offset + before.length) continue;
      std::memcpy(o, store.data() + runFrom, t.stored - runFrom);
      o += t.stored - runFrom;
      *o++ = ' ';
      runFrom = t.stored;
      if constexpr (Part::asked) {
        spacesBeforePart += i <= part.from;
        spacesInPart += i > part.from && i < part.to;
      }
    }
    std::memcpy(o, store.data() + runFrom, end - runFrom);
    o += end - runFrom;
    out.resize(static_cast<std::size_t>(o - begin));
    if constexpr (Part::asked) {
      const HeadToken& last = tokens[part.to - 1];
      part.begin = tokens[part.from].stored - tokens[from].stored + spacesBeforePart;
      part.end = last.stored + last.length - tokens[part.from].stored + part.begin + spacesInPart;
    }
    return;
  }
  for (std::size_t i = from; i < to; ++i) {
    const HeadToken& t = tokens[i];
    const std::string_view s = text(i);
    if (i > from && t.place.offset != tokens[i - 1].place.offset + tokens[i - 1].length) {
      *o++ = ' ';
    }
    if constexpr (Part::asked) {
      if (i == part.from) part.begin = static_cast<std::size_t>(o - begin);
    }
    // As appendFolded: each run of white space one space.
    bool blank = false;
    for (const char c : s) {
      if (isBlank(c)) {
        blank = true;
        continue;
      }
      if (blank) *o++ = ' ';
      blank = false;
      *o++ = c;
    }
    if (blank) *o++ = ' ';
    if constexpr (Part::asked) {
      if (i + 1 == part.to) part.end = static_cast<std::size_t>(o - begin);
    }
  }
  out.resize(static_cast<std::size_t>(o - begin));
}

void Head::foldInto(std::size_t from, std::size_t to, std::string& out) const {
  NoPart none;
  foldTokens(from, to, out, none);
}

bool Head::foldInto(std::size_t from, std::string& out, FoldedPart& part) const {
  AskedPart asked;
  asked.from = part.from;
  asked.to = part.to;
  // A part that lies outside the tokens folded is none of the fold.
  if (!(from <= asked.from && asked.from < asked.to && asked.to <= tokens.size())) {
    foldInto(from, out);
    return false;
  }
  foldTokens(from, tokens.size(), out, asked);
  part = asked;
  return true;
}

HeadShape classifyHead(const Head& head, Dialect dialect) {
  return Reader(head, dialect).classify(true);
}

HeadShape classifyHeadByRules(const Head& head, Dialect dialect) {
  return Reader(head, dialect).classify(false);
}

bool opensMemberInitializer(const Head& head, const HeadShape& shape) {
  if (shape.kind != HeadKind::function || !shape.initializers || head.empty()) return false;
  const std::string_view last = head.text(head.size() - 1);
  return (isIdentifier(last) && last != "try") || endsWith(last, ">");
}

bool declaresFriend(const Head& head, std::size_t nameToken) {
  for (std::size_t i = 0; i < nameToken && i < head.size(); ++i) {
    if (head.text(i) == "friend") return true;
  }
  return false;
}

bool declaresStatic(const Head& head, std::size_t nameToken) {
  // Most static functions say so first.
  if (nameToken > 0 && head.text(0) == "static") return true;
  int depth = 0;   // open "(", "[" and "{"
  int angles = 0;  // template arguments open outside them, as "<" after a word and ">" tell
  for (std::size_t i = 0; i < nameToken && i < head.size(); ++i) {
    const std::string_view t = head.text(i);
    if (t.size() == 1 && (t[0] == '(' || t[0] == '[' || t[0] == '{')) {
      ++depth;
    } else if (t.size() == 1 && (t[0] == ')' || t[0] == ']' || t[0] == '}')) {
      if (depth > 0) --depth;
    } else if (depth == 0 && t == "static") {
      if (angles == 0) return true;
    } else if (depth == 0 && (angles > 0 || (t[0] == '<' && i > 0 && isWord(head.text(i - 1))))) {
      angles += angleChange(t);
      if (angles < 0) angles = 0;
    }
  }
  return false;
}

std::size_t oldStyleHeadEnd(const Head& head, Dialect dialect) {
  const Words words(dialect);
  const Reader reader(head, dialect);
  const std::size_t n = head.size();
  int depth = 0;
  for (std::size_t i = 1; i < n; ++i) {
    const std::string_view t = head.text(i);
    if (depth == 0 && t == "=") return 0;
    if (t == ")" || t == "]") --depth;
    if (t != "(" && t != "[") continue;
    if (depth++ != 0 || t != "(" || !isIdentifier(head.text(i - 1))) continue;
    std::size_t end = 0;
    if (i + 1 < n && head.text(i + 1) == "*") {
      // A function that returns a pointer to function: sigret_t (*ysignal(sig, func))(int)
      std::size_t k = i + 1;
      while (k < n && head.text(k) == "*") ++k;
      if (k + 1 >= n || !isIdentifier(head.text(k)) || head.text(k + 1) != "(") return 0;
      const std::size_t list = identifierListClose(head, k + 1, words);
      if (list == none || list + 1 >= n || head.text(list + 1) != ")") return 0;
      end = list + 2;
      while (end != 0 && end < n && (head.text(end) == "(" || head.text(end) == "[")) {
        const std::size_t close = reader.closing(end);
        end = close == none ? 0 : close + 1;
      }
      if (end == list + 2) return 0;
    } else {
      const std::size_t list = identifierListClose(head, i, words);
      end = list == none ? 0 : list + 1;
    }
    return end != 0 && end < n && isIdentifier(head.text(end)) ? end : 0;
  }
  return 0;
}

bool isDeclarationsMacro(const Head& head, Dialect dialect) {
  if (head.size() != 1) return false;
  const std::string_view word = head.text(0);
  return isIdentifier(word) && looksLikeMacro(word) && Words(dialect).setsOf(word) == 0;
}

bool isParameterDeclaration(const Head& head) {
  if (head.empty() || !isIdentifier(head.text(0))) return false;
  int depth = 0;
  for (std::size_t i = 0; i < head.size(); ++i) {
    const std::string_view t = head.text(i);
    if (t == "(" || t == "[") ++depth;
    if (t == ")" || t == "]") --depth;
    if (depth == 0 && (t == "=" || t == "{")) return false;
    if (t[0] == '"' || t[0] == '\'') return false;
  }
  return depth == 0;
}

}  // namespace list
}  // namespace funcscan
