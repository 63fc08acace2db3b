// The rules of the tokens themselves, apart from how the text is walked: where a comment or a
// quoted literal closes, and the escape rule of the backslash. The character rules of Tokenizer
// and the 64-character window rules both use these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace funcscan {
namespace tokenrules {

/// Whether `token` is the newline token.
inline bool isNewline(std::string_view token) {
  return token.size() == 1 && token[0] == '\n';
}

/// Whether `token` is a comment token: one that begins with "//" or "/*".
inline bool isComment(std::string_view token) {
  return token.size() >= 2 && token[0] == '/' && (token[1] == '/' || token[1] == '*');
}

/// Whether a backslash stands right before `at`. No comment or literal opens at a character
/// after a backslash.
inline bool afterBackslash(const char* at) {
  return at[-1] == '\\';
}

/// Whether the character at `at` is escaped, as a quote that would close a literal: a backslash
/// stands right before it, and no other backslash right before that one.
inline bool escaped(const char* at) {
  return afterBackslash(at) && !afterBackslash(at - 1);
}

/// escaped() on masks: bit i of `before1` tells whether a backslash stands right before
/// character i, bit i of `before2` whether one stands two places before it.
inline std::uint64_t escapedMask(std::uint64_t before1, std::uint64_t before2) {
  return before1 & ~before2;
}

/// The token kinds that run on until a closing character: a comment from "//" to the line end, a
/// comment from "/*" to "*/", a quoted literal to its closing quote.
enum class Closing { lineComment, blockComment, quote };

/// Whether the character at `at`, the closing character of its kind ('\n', '/' or the quote),
/// closes: a line comment ends before the first newline that no backslash precedes; a block
/// comment ends with the first "*/" that no backslash precedes; a literal ends at the first
/// matching quote that is not escaped. With `crLfContinues` (line continuations), a backslash
/// before CR LF carries a line comment on as well. Looks up to two characters back.
/// With `cEscapes`, a block comment ends at any "*/" (the caller starts past its opening "/*").
inline bool closesAt(const char* at, Closing closing, bool crLfContinues = false,
                     bool cEscapes = false) {
  switch (closing) {
    case Closing::lineComment:
      return !afterBackslash(at) && !(crLfContinues && at[-1] == '\r' && at[-2] == '\\');
    case Closing::blockComment:
      return at[-1] == '*' && (cEscapes || !afterBackslash(at - 1));
    case Closing::quote:
      return !escaped(at);
  }
  return false;
}

/// Where a comment or literal of this kind, whose body goes on at `from`, closes before `end`:
/// the newline after a line comment, the '/' of "*/", the closing `quote`. Null if not there.
/// The quote's rule is funcscan's; findLiteralEnd has the one of C's escapes.
inline const char* findClose(const char* from, const char* end, Closing closing, char quote,
                             bool crLfContinues = false, bool cEscapes = false) {
  const char target = closing == Closing::lineComment    ? '\n'
                      : closing == Closing::blockComment ? '/'
                                                         : quote;
  for (;;) {
    const char* hit = static_cast<const char*>(std::memchr(from, target, end - from));
    if (!hit) return nullptr;
    if (closesAt(hit, closing, crLfContinues, cEscapes)) return hit;
    from = hit + 1;
  }
}

// The rules of C's escapes (TokenizerOptions::cEscapes): inside a literal a backslash escapes the
// one character after it, so that a run of backslashes pairs up and only an odd run escapes what
// follows; an ordinary literal ends at a line end that no backslash escapes; a block comment ends
// at the first "*/" after its "/*", whatever stands before it.

/// With C's escapes, the characters escaped by the backslashes of `backslash` (one bit each, none
/// escaped from before the first): bit i where an odd run of backslashes ends right before i. A run
/// that reaches the last bit escapes nothing here.
inline std::uint64_t escapedByRuns(std::uint64_t backslash) {
  constexpr std::uint64_t even = 0x5555555555555555u;
  const std::uint64_t runStarts = backslash & ~(backslash << 1);
  // Adding a run's first bit carries through the run to the bit after it; whether the run was odd
  // shows in where that bit lies, against where the run started.
  const std::uint64_t afterEvenStarts = (backslash + (runStarts & even)) & ~backslash;
  const std::uint64_t afterOddStarts = (backslash + (runStarts & ~even)) & ~backslash;
  return (afterEvenStarts & ~even) | (afterOddStarts & even);
}

/// Where a character is read as closing a literal, with C's escapes.
struct LiteralEnd {
  const char* at;      // the closing quote or the line end, or null: not before `end`
  const char* resume;  // with no close: where the search goes on once more is read
};

/// With C's escapes, where the literal whose body goes on at `from`, at no escaped character,
/// ends before `end`: at its closing `quote`, or at a newline that no backslash escapes (a
/// backslash before CR LF escapes both). Where it does not end there, `resume` is `end`, or the
/// backslash before it whose escape is not yet settled, from which the search starts again.
inline LiteralEnd findLiteralEnd(const char* from, const char* end, char quote) {
  const char* p = from;
  while (p < end) {
    const char c = *p;
    if (c == quote || c == '\n') return LiteralEnd{p, nullptr};
    if (c != '\\') {
      ++p;
      continue;
    }
    if (end - p < 2 || (p[1] == '\r' && end - p < 3)) return LiteralEnd{nullptr, p};
    p += p[1] == '\r' && p[2] == '\n' ? 3 : 2;
  }
  return LiteralEnd{nullptr, end};
}

// The rules of C++'s literal forms (TokenizerOptions::cxxLiterals).

/// Whether `word`, right before a quote, is an encoding prefix that joins the literal.
inline bool isEncodingPrefix(std::string_view word) {
  return word == "u8" || word == "u" || word == "U" || word == "L";
}
/// Whether `word`, right before a double quote, opens a raw string literal.
inline bool isRawPrefix(std::string_view word) {
  return word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR";
}
/// Whether `c` may stand in a raw string's delimiter: the printable characters but for ( ) \ and
/// the double quote.
inline bool isDelimiterChar(char c) {
  return c > ' ' && c < 0x7F && c != '(' && c != ')' && c != '\\' && c != '"';
}
/// The longest delimiter of a raw string literal.
constexpr std::size_t longestDelimiter = 16;

}  // namespace tokenrules
}  // namespace funcscan
