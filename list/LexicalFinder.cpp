// The finder of funcscan-list as the library stands: the tokenizer's tokens, located in the text,
// grouped into statements that end at "{", "}" or ";", and a head taken for a definition by the
// function rule's shape (a "(" with a name before it, the name no control keyword). Braces are
// followed to know the enclosing namespaces and classes, the end of each body, and where a
// "(...) {" is a block inside a body or an initializer rather than a definition. Comments never
// split a head; preprocessor lines, continued by backslash-newline, are left out whole.
//
// Provisional: rules that find definitions as the compiler sees them replace this file.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "list/Definition.h"
#include "list/TokenLocator.h"
#include "rules/FunctionDefinition.h"
#include "tokenizer/Tokenizer.h"

namespace funcscan {
namespace list {
namespace {

bool isWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isIdentifier(std::string_view token) {
  return !token.empty() && isWordByte(token[0]) && !(token[0] >= '0' && token[0] <= '9');
}

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

/// Words that stand before "(" in a statement that is no function head.
bool isNoName(std::string_view word) {
  static constexpr std::array<std::string_view, 36> words = {
      "return",    "sizeof",        "alignof",        "alignas",  "decltype", "noexcept",
      "typeid",    "static_assert", "_Static_assert", "do",       "else",     "case",
      "throw",     "co_return",     "co_await",       "co_yield", "new",      "delete",
      "constexpr", "requires",      "void",           "int",      "char",     "bool",
      "short",     "long",          "float",          "double",   "signed",   "unsigned",
      "auto",      "__attribute__", "__declspec",     "asm",      "__asm__",  "_Alignas"};
  for (std::string_view w : words) {
    if (word == w) return true;
  }
  return FunctionDefinition::isControlKeyword(word);
}

/// Words whose parentheses may stand in a class head.
bool isClassHeadSpecifier(std::string_view word) {
  return word == "alignas" || word == "__attribute__" || word == "__declspec" ||
         word == "decltype" || word == "_Alignas";
}

enum class FrameKind { namespaceBody, classBody, linkage, functionBody, block };

struct Frame {
  FrameKind kind;
  ScopeKind scopeKind;
  std::size_t scopeLength;  // of the scope text inside this frame
  std::size_t definition;   // the index of the definition whose body this is
};

class Finder {
 public:
  Finder(std::string_view source, const std::string& scannedText)
      : source(source), scannedText(scannedText), scanned(scannedText) {}

  std::vector<Definition> run() {
    Tokenizer tokenizer(scannedText, false);
    tokenizer.setReturnComments(true);
    TokenLocator locator(scanned);
    std::size_t directiveEnd = 0;
    for (std::string_view token = tokenizer.nextTokenView(); !token.empty();
         token = tokenizer.nextTokenView()) {
      LocatedToken at;
      if (!locator.locate(token, at)) continue;
      if (at.offset < directiveEnd || token == "\n") continue;
      if (isComment(token)) {
        if (!statement.empty()) comments.push_back(at);
        continue;
      }
      if (token[0] == '#' && startsLine(at.offset)) {
        directiveEnd = endOfDirective(at.offset);
        continue;
      }
      if (token == ";") {
        clearStatement();
      } else if (token == "{") {
        open();
        clearStatement();
      } else if (token == "}") {
        close(at.line);
        clearStatement();
      } else {
        statement.push_back(at);
      }
    }
    const std::uint64_t last = locator.lastLine();
    for (const Frame& frame : frames) {
      if (frame.kind == FrameKind::functionBody) definitions[frame.definition].endLine = last;
    }
    return std::move(definitions);
  }

 private:
  void clearStatement() {
    statement.clear();
    comments.clear();
  }

  static bool isComment(std::string_view token) {
    return token.size() >= 2 && token[0] == '/' && (token[1] == '/' || token[1] == '*');
  }

  std::string_view text(std::size_t i) const {
    return scanned.substr(statement[i].offset, statement[i].length);
  }

  /// Whether only blanks stand between the start of the line and `offset`.
  bool startsLine(std::size_t offset) const {
    while (offset > 0 && (scanned[offset - 1] == ' ' || scanned[offset - 1] == '\t')) --offset;
    return offset == 0 || scanned[offset - 1] == '\n';
  }

  /// Where the preprocessor line that starts at `offset` ends: at a line end that no backslash
  /// (perhaps with a CR) comes right before.
  std::size_t endOfDirective(std::size_t offset) const {
    for (;;) {
      const std::size_t lf = scanned.find('\n', offset);
      if (lf == std::string_view::npos) return scanned.size();
      std::size_t before = lf;
      if (before > 0 && scanned[before - 1] == '\r') --before;
      if (before == 0 || scanned[before - 1] != '\\') return lf;
      offset = lf + 1;
    }
  }

  std::size_t scopeLength() const { return frames.empty() ? 0 : frames.back().scopeLength; }

  bool definitionsMayStandHere() const {
    if (frames.empty()) return true;
    const FrameKind kind = frames.back().kind;
    return kind == FrameKind::namespaceBody || kind == FrameKind::classBody ||
           kind == FrameKind::linkage;
  }

  /// Appends `part` to the scope text of the frame to be pushed, and gives its new length.
  std::size_t extendScope(std::string_view part) {
    scope.resize(scopeLength());
    if (!part.empty()) {
      if (!scope.empty()) scope += "::";
      scope += part;
    }
    return scope.size();
  }

  void push(FrameKind kind, ScopeKind scopeKind, std::string_view scopePart,
            std::size_t definition = 0) {
    const ScopeKind inherited = frames.empty() ? ScopeKind::none : frames.back().scopeKind;
    const std::size_t length = extendScope(scopePart);
    frames.push_back(Frame{kind, scopePart.empty() ? inherited : scopeKind, length, definition});
  }

  void close(std::uint64_t line) {
    if (frames.empty()) return;
    if (frames.back().kind == FrameKind::functionBody)
      definitions[frames.back().definition].endLine = line;
    frames.pop_back();
  }

  /// Classifies the statement that a "{" ends and pushes the frame of its body.
  void open() {
    std::size_t start = 0;
    const std::size_t n = statement.size();
    if (n >= 2 && (text(0) == "public" || text(0) == "private" || text(0) == "protected") &&
        text(1) == ":")
      start = 2;
    if (start < n && text(start) == "inline" && start + 1 < n && text(start + 1) == "namespace")
      ++start;
    if (start < n && text(start) == "namespace") {
      std::string name;
      for (std::size_t i = start + 1; i < n && (isIdentifier(text(i)) || text(i) == "::"); ++i)
        name += text(i);
      push(FrameKind::namespaceBody, ScopeKind::namespaceScope, name);
      return;
    }
    if (n == start + 2 && text(start) == "extern" && text(start + 1)[0] == '"') {
      push(FrameKind::linkage, ScopeKind::none, {});
      return;
    }
    std::size_t paren = start;
    while (paren < n && text(paren) != "(") ++paren;
    for (std::size_t i = start; i < paren; ++i) {
      const std::string_view key = text(i);
      if (key != "class" && key != "struct" && key != "union" && key != "enum") continue;
      if (paren < n && (paren == 0 || !isClassHeadSpecifier(text(paren - 1)))) break;
      if (key == "enum") {
        push(FrameKind::block, ScopeKind::none, {});
      } else {
        const ScopeKind kind = key == "class"    ? ScopeKind::classScope
                               : key == "struct" ? ScopeKind::structScope
                                                 : ScopeKind::unionScope;
        push(FrameKind::classBody, kind, className(i + 1));
      }
      return;
    }
    if (paren < n && paren > start && definitionsMayStandHere() && define(start, paren)) return;
    push(FrameKind::block, ScopeKind::none, {});
  }

  /// The class name of a class head whose key stands just before `from`: the last word outside
  /// parentheses, brackets and template arguments before a base clause or "final".
  std::string_view className(std::size_t from) const {
    std::string_view name;
    int depth = 0;
    for (std::size_t i = from; i < statement.size(); ++i) {
      const std::string_view t = text(i);
      if (depth == 0 && (t == ":" || t == "final")) break;
      if (isWordByte(t[0])) {
        if (depth == 0 && isIdentifier(t)) name = t;
        continue;
      }
      for (char c : t) {
        if (c == '(' || c == '[' || c == '<') ++depth;
        if ((c == ')' || c == ']' || c == '>') && depth > 0) --depth;
      }
    }
    return name;
  }

  /// Records the definition whose head is statement[start, size) with its first "(" at `paren`,
  /// and pushes its body; false when no name of a function stands before the parenthesis.
  bool define(std::size_t start, std::size_t paren) {
    Definition definition;
    std::size_t nameIndex = paren - 1;  // the token where the name starts
    std::size_t nameByte = 0;           // the name's first byte in that token
    std::size_t before = paren;         // the token before the name, such as "::", if any
    std::string_view beforeText;
    if (text(paren - 1) == "operator" && paren + 2 < statement.size() && text(paren + 1) == ")") {
      definition.name = "operator()";
    } else if (std::size_t op = operatorBefore(start, paren); op < paren) {
      nameIndex = op;
      definition.name = "operator";
      for (std::size_t i = op + 1; i < paren; ++i) {
        if (isWordByte(text(i)[0]) && isWordByte(definition.name.back())) definition.name += ' ';
        definition.name += text(i);
      }
    } else {
      const std::string_view word = text(paren - 1);
      if (!isIdentifier(word) || isNoName(word)) return false;
      definition.name = word;
      if (paren - 1 > start && endsWith(text(paren - 2), "~")) {
        nameIndex = paren - 2;
        nameByte = statement[nameIndex].length - 1;
        definition.name.insert(0, "~");
        beforeText = text(nameIndex).substr(0, nameByte);
        if (!beforeText.empty()) before = nameIndex;
      }
    }
    for (std::size_t i = start; i < nameIndex; ++i) {
      if (text(i) == "=") return false;
    }
    if (before == paren && nameIndex > start) {
      before = nameIndex - 1;
      beforeText = text(before);
    }
    const std::string qualifier =
        before == paren ? std::string() : qualifierOf(start, before, beforeText);

    const LocatedToken& name = statement[nameIndex];
    definition.line = name.line;
    definition.column = name.column + nameByte;
    const std::size_t length = extendScope(qualifier);
    definition.scope = scope;
    definition.scopeKind = !qualifier.empty() ? ScopeKind::classScope
                           : frames.empty()   ? ScopeKind::none
                                              : frames.back().scopeKind;
    const LocatedToken& last = statement.back();
    definition.head = folded(statement[start].offset, last.offset + last.length);
    definitions.push_back(std::move(definition));
    frames.push_back(
        Frame{FrameKind::functionBody, ScopeKind::none, length, definitions.size() - 1});
    return true;
  }

  /// The index of an "operator" a few tokens before `paren` that names the function, or `paren`.
  std::size_t operatorBefore(std::size_t start, std::size_t paren) const {
    constexpr std::size_t reach = 6;
    for (std::size_t i = paren; i-- > start && paren - i <= reach;) {
      if (text(i) == "operator") return i;
    }
    return paren;
  }

  /// The classes written before a name, as in "geo::Point::norm" or "Box<T>::size", joined by
  /// "::". Token `before` (its text `beforeText`, less a destructor's "~") ends just before the
  /// name.
  std::string qualifierOf(std::size_t start, std::size_t before,
                          std::string_view beforeText) const {
    std::string qualifier;
    while (endsWith(beforeText, "::")) {
      std::size_t classEnd = before;  // where the class name's template arguments start, if any
      if (beforeText.size() > 2) {    // template arguments close with it, as in ">::"
        int depth = 0;
        for (char c : beforeText) depth += c == '>' ? 1 : c == '<' ? -1 : 0;
        while (depth > 0 && classEnd > start) {
          --classEnd;
          for (char c : text(classEnd)) depth += c == '>' ? 1 : c == '<' ? -1 : 0;
        }
      }
      if (classEnd == start || !isIdentifier(text(classEnd - 1))) break;
      const std::string_view part = text(classEnd - 1);
      qualifier.insert(0, qualifier.empty() ? std::string(part) : std::string(part) + "::");
      if (classEnd - 1 == start) break;
      before = classEnd - 2;
      beforeText = text(before);
    }
    return qualifier;
  }

  /// The source text from `from` to `to`, each run of white space made one space; comments
  /// count as white space, as they do for the compiler.
  std::string folded(std::size_t from, std::size_t to) const {
    std::string out;
    out.reserve(to - from);
    bool blank = false;
    std::size_t comment = 0;
    for (std::size_t i = from; i < to; ++i) {
      while (comment < comments.size() && comments[comment].offset + comments[comment].length <= i)
        ++comment;
      const bool inComment = comment < comments.size() && comments[comment].offset <= i;
      const char c = source[i];
      if (inComment || c == ' ' || (c >= '\t' && c <= '\r')) {
        blank = true;
        continue;
      }
      if (blank) out += ' ';
      blank = false;
      out += c;
    }
    return out;
  }

  std::string_view source;         // the bytes as given
  const std::string& scannedText;  // the same bytes as the tokenizer reads them
  std::string_view scanned;        // and a view of them
  std::vector<LocatedToken> statement;
  std::vector<LocatedToken> comments;  // those after the statement's first token
  std::vector<Frame> frames;
  std::string scope;  // the scope text of the innermost frame, and room for the next
  std::vector<Definition> definitions;
};

}  // namespace

std::vector<Definition> findDefinitions(const std::string& source, const FinderOptions&) {
  // A text source ends at its first NUL byte; the tokenizer reads 0x01 there instead, which it
  // classes as it classes NUL, so tokens keep their places.
  if (source.find('\0') == std::string::npos) return Finder(source, source).run();
  std::string withoutNul = source;
  for (char& c : withoutNul) {
    if (c == '\0') c = '\1';
  }
  return Finder(source, withoutNul).run();
}

}  // namespace list
}  // namespace funcscan
