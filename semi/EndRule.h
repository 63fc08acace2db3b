// Where a semi-expression ends: the one home of that rule. It is written first as the plain test
// on a token's text; the forms that follow apply the same rule to many tokens at once, as bit
// masks: over the marks of the tokenizer's waiting tokens, and over the character classes of a
// 64-character window. Not installed.
#pragma once

#include <cstdint>
#include <string_view>

#include "tokenizer/CharClass.h"
#include "tokenizer/ReaderViews.h"
#include "tokenizer/TokenRules.h"

namespace funcscan {
namespace endrule {

// The plain rule. A semi-expression ends with the first token that is "{", "}" or ";"; a
// newline token once the semi-expression holds a "#" token (the end of a preprocessor line);
// or, where comments end semi-expressions, a comment token.

/// Whether `c`, as a token of its own, always ends a semi-expression.
constexpr bool alwaysEnds(char c) {
  return c == '{' || c == '}' || c == ';';
}
/// The token after which newline tokens end the semi-expression.
constexpr char preprocessorMark = '#';

/// Whether `token`, just added, ends a semi-expression that holds a "#" token before it (or is
/// one) when `holdsHash`.
inline bool ends(std::string_view token, bool holdsHash, bool commentsEnd) {
  if (token.size() == 1 && alwaysEnds(token[0])) return true;
  if (token == "\n") return holdsHash;
  return commentsEnd && tokenrules::isComment(token);
}
/// Whether `token` makes the newlines after it end the semi-expression.
inline bool isPreprocessorMark(std::string_view token) {
  return token.size() == 1 && token[0] == preprocessorMark;
}

// The same rule on masks, bit i for token i (or for character i of a window). Given the tokens
// that always end, the newline tokens and the "#" tokens, the lowest bit of the result is where
// the semi-expression ends: the first that always ends, or the first newline after the first "#"
// unless something ended it before that "#". Without a bit set it goes on, and holds a "#" from
// then on if one was among the tokens.
template <typename Mask>
inline Mask endsOf(Mask stops, Mask newlines, Mask hashes, bool holdsHash) {
  if (holdsHash) return stops | newlines;
  if (!hashes) return stops;
  const Mask firstHash = hashes & (Mask{0} - hashes);
  if (stops & (firstHash - 1)) return stops;
  return stops | (newlines & ~(2 * firstHash - 1));
}

// The marks of the waiting tokens: bits the tokenizer stores for each token it cuts ahead, by the
// table below, so that the tokens that end semi-expressions are found among many at once.
enum : std::uint8_t {
  alwaysEndsMark = 1,  // "{", "}" or ";"
  newlineMark = 2,     // "\n"
  hashMark = 4,        // "#"
  commentMark = 8,     // a comment
};

constexpr detail::TokenMarks makeMarks() {
  detail::TokenMarks marks{};
  for (int c = 0; c < 256; ++c) {
    if (alwaysEnds(static_cast<char>(c))) marks.oneByte[c] = alwaysEndsMark;
  }
  marks.oneByte[static_cast<unsigned char>('\n')] = newlineMark;
  marks.oneByte[static_cast<unsigned char>(preprocessorMark)] = hashMark;
  marks.comment = commentMark;
  return marks;
}
inline constexpr detail::TokenMarks marks = makeMarks();

/// The mark of one token, as the tokenizer stores it.
inline std::uint8_t markOf(std::string_view token) {
  if (token.size() == 1) return marks.oneByte[static_cast<unsigned char>(token[0])];
  return tokenrules::isComment(token) ? marks.comment : 0;
}

/// The marks that end a semi-expression whatever it holds.
inline std::uint8_t stopMarks(bool commentsEnd) {
  return alwaysEndsMark | (commentsEnd ? commentMark : 0);
}

// The classes of a window that the rule reads: tokens of one character are found by their
// characters, and the window's `term` and `hash` classes are those characters.
constexpr bool classesMatch() {
  for (int c = 0; c < 256; ++c) {
    const bool term = charclass::table[c] & charclass::term;
    const bool hash = charclass::table[c] & charclass::hash;
    if (term != alwaysEnds(static_cast<char>(c)) || hash != (c == preprocessorMark)) return false;
  }
  return true;
}
static_assert(classesMatch(), "the window classes are the characters of the rule");

}  // namespace endrule
}  // namespace funcscan
