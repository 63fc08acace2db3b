// Passing over the rest of a preprocessor line whose kind is settled, up to the line end that
// ends it, without handing its tokens to the finder one by one: first the tokens the tokenizer has
// cut ahead, each by its first and last byte, then the text past them as a sink of the window
// rules (tokenizer/WindowRules.h), which pass over comments, literals and line continuations.
// What the finder's machine keeps of such a line's tokens (list/DefinitionFinder.h) is whether
// the last one ends with a backslash, which carries the line on past its next line end; comments
// change nothing. The walk stops where the rules leave a token to the character rules, and the
// tokenizer goes on from there token by token. A line of no kind that matters to the finder
// (list/DirectiveKind.h) that ends plainly takes along the plain lines of no kind right after it,
// as in a header of #define lines: the finder would only have read them to their ends. Not
// installed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "list/DirectiveKind.h"
#include "tokenizer/CharClass.h"
#include "tokenizer/CharScan.h"
#include "tokenizer/ReaderViews.h"
#include "tokenizer/TokenRules.h"
#include "tokenizer/Tokenizer.h"
#include "tokenizer/TokenizerAccess.h"
#include "tokenizer/WindowRules.h"

namespace funcscan {
namespace list {

/// The sink of the window rules that walks a preprocessor line to the line end that ends it.
struct DirectiveWalk {
  const char* endAt;  // the newline token that ends the line, once found
  bool continued;     // the last token passed ends with a backslash

  bool hasRoom() const { return true; }

  bool segment(const windowrules::SegmentBits& s) {
    const charscan::WindowMasks& m = s.m;
    // Every character of a token, the newline tokens among them.
    const std::uint64_t tokenChars = ~(m.white & ~m.oneChar) & s.range;
    for (std::uint64_t ends = m.white & m.oneChar & s.range; ends; ends &= ends - 1) {
      const unsigned at = static_cast<unsigned>(__builtin_ctzll(ends));
      if (!continuedBefore(m, tokenChars & ((std::uint64_t{1} << at) - 1))) {
        endAt = s.p + at;
        continued = false;
        return false;
      }
    }
    continued = continuedBefore(m, tokenChars);
    return true;
  }

  /// A comment changes nothing; a literal is a token that ends with its quote, or, with C's
  /// escapes, before the line end that ends it; a long word ends with no backslash.
  bool whole(const char*, const char* end, bool comment) {
    if (!comment) continued = end[-1] == '\\';
    return true;
  }

 private:
  /// Whether the last of the token characters `before` is a backslash; `continued` for none.
  bool continuedBefore(const charscan::WindowMasks& m, std::uint64_t before) const {
    return before ? (m.backslash >> (63 - __builtin_clzll(before)) & 1) != 0 : continued;
  }
};

namespace directivewalk {

/// Where the line from `from` ends, at its first newline before `limit`, when no block comment,
/// literal or backslash comes before it (a line comment ends there too): null where one may, or
/// where no newline comes. Reads up to fifteen bytes past `limit`, which the tokenizer pads, and
/// stops at its sentinel newline.
inline const char* plainLineEnd(const char* from, const char* limit) {
#if defined(__SSE2__)
  for (const char* p = from; p < limit; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const auto is = [v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    const __m128i opensComment = _mm_and_si128(is('/'), _mm_cmpeq_epi8(after, _mm_set1_epi8('*')));
    const unsigned newlines = static_cast<unsigned>(_mm_movemask_epi8(is('\n')));
    const unsigned others = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(opensComment, is('\\')), _mm_or_si128(is('"'), is('\'')))));
    const unsigned before = newlines ? (newlines & (0u - newlines)) - 1 : 0xFFFFu;
    if (others & before) return nullptr;
    if (newlines) {
      const char* const newline = p + __builtin_ctz(newlines);
      return newline < limit ? newline : nullptr;
    }
  }
  return nullptr;
#else
  for (const char* p = from; p < limit; ++p) {
    if (*p == '\n') return p;
    if ((*p == '/' && p[1] == '*') || *p == '\\' || *p == '"' || *p == '\'') return nullptr;
  }
  return nullptr;
#endif
}

#if FUNCSCAN_HAVE_AVX2
/// plainLineEnd, 32 bytes at a time: the lines of a run are mostly longer than 16. Reads up to 32
/// bytes past `limit`.
FUNCSCAN_AVX2 inline const char* plainLineEndAvx2(const char* from, const char* limit) {
  for (const char* p = from; p < limit; p += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
    const __m256i opensComment = _mm256_and_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('/')),
                                                  _mm256_cmpeq_epi8(after, _mm256_set1_epi8('*')));
    const std::uint32_t newlines = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n'))));
    const std::uint32_t others = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_or_si256(opensComment, _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\\'))),
                        _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('"')),
                                        _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\''))))));
    const std::uint32_t before = newlines ? (newlines & (0u - newlines)) - 1 : 0xFFFFFFFFu;
    if (others & before) return nullptr;
    if (newlines) {
      const char* const newline = p + __builtin_ctz(newlines);
      return newline < limit ? newline : nullptr;
    }
  }
  return nullptr;
}
#endif

/// Where the run of preprocessor lines of no kind right after the newline `end` ends: at the
/// newline that ends the last of them, or at `end` where none comes. A line is taken only where
/// nothing but blanks and blank lines come before its "#", nothing but spaces and tabs between
/// that and its name, and no block comment, literal or backslash before its newline, which lies
/// before `limit`. Reads the tokenizer's padding past `limit`, up to its sentinel newline.
inline const char* plainLinesOfNoKind(const char* end, const char* limit) {
#if FUNCSCAN_HAVE_AVX2
  static const bool avx2 = charscan::windowsTakeAvx2();
#endif
  for (;;) {
    const char* p = end + 1;
    while (p < limit && (*p == ' ' || *p == '\t' || *p == '\n' || (*p == '\r' && p[1] == '\n'))) {
      ++p;
    }
    if (p >= limit || *p != '#') return end;
    const char* name = p + 1;
    while (*name == ' ' || *name == '\t') ++name;
    // Other white space may stand before the name, which only the character rules tell.
    if (*name != '\n' && !(charclass::of(*name) & charclass::word)) return end;
    const char* const nameEnd = charscan::skipWordChars(name);
    if (nameEnd >= limit) return end;
    if (kindOfDirective(std::string_view(name, static_cast<std::size_t>(nameEnd - name))) !=
        DirectiveKind::none) {
      return end;
    }
#if FUNCSCAN_HAVE_AVX2
    const char* const lineEnd =
        avx2 ? plainLineEndAvx2(nameEnd, limit) : plainLineEnd(nameEnd, limit);
#else
    const char* const lineEnd = plainLineEnd(nameEnd, limit);
#endif
    if (!lineEnd) return end;
    end = lineEnd;
  }
}

/// What follows a waiting token that ends a line of no kind, for the run of such lines.
struct NextLine {
  enum Kind { stop, goesOn, outOfTokens } kind;
  std::size_t at;  // with goesOn: the waiting token after the next line's name
};

/// Looks past the waiting token `newline`, which ends a line of no kind, for the next line: it
/// goesOn where it is a preprocessor line of no kind, whose tokens up to its name set
/// `continued`; the run stops where a token of code or a line of a kind comes first, and needs
/// the text past the tokens where they end before that is known. Blank lines and comments may
/// come before its "#", as the finder reads them: as white space, the line start kept.
inline NextLine nextLineOfNoKind(const detail::Waiting& w, std::size_t newline, bool& continued) {
  const auto text = [&w](std::size_t i) {
    return std::string_view(w.base + w.offset[i], w.length[i]);
  };
  std::size_t i = newline + 1;
  while (i < w.count && (w.base[w.offset[i]] == '\n' || tokenrules::isComment(text(i)))) ++i;
  if (i == w.count) return NextLine{NextLine::outOfTokens, 0};
  const std::string_view hash = text(i);
  if (hash[0] != '#') return NextLine{NextLine::stop, 0};
  // "##" or the like: a line of no kind.
  if (hash.size() > 1) {
    continued = hash.back() == '\\';
    return NextLine{NextLine::goesOn, i + 1};
  }
  ++i;
  while (i < w.count && tokenrules::isComment(text(i))) ++i;
  if (i == w.count) return NextLine{NextLine::outOfTokens, 0};
  const std::string_view name = text(i);
  // A "#" alone on its line, or a name of no kind.
  if (name[0] == '\n') {
    continued = false;
    return NextLine{NextLine::goesOn, i};
  }
  if (kindOfDirective(name) != DirectiveKind::none) return NextLine{NextLine::stop, 0};
  continued = name.back() == '\\';
  return NextLine{NextLine::goesOn, i + 1};
}

}  // namespace directivewalk

/// Where the waiting tokens end right after the newline of a line of no kind: passes over the
/// run of plain lines of no kind that the text after it holds, from the last token taken.
inline void passRunPastWaiting(Tokenizer& tokenizer) {
  using detail::TokenizerAccess;
  detail::Ahead ahead;
  if (!TokenizerAccess::readAhead(tokenizer, 1, ahead)) return;
  // Reading ahead begins past the last token taken: only blanks lie before the newline.
  const char* const end = directivewalk::plainLineEnd(ahead.from, ahead.limit);
  TokenizerAccess::resumeAt(tokenizer,
                            end ? directivewalk::plainLinesOfNoKind(end, ahead.limit) : ahead.from);
}

/// Passes over the preprocessor line under way in `tokenizer` up to the newline token that ends
/// it, which is left to be read; `continued` is the finder's state, before and after: whether the
/// last token ends with a backslash. With `ofNoKind`, the line's kind is none, and a run of plain
/// lines of no kind after it may be passed over too, up to the newline that ends the last.
/// Comments must come as tokens.
inline void skipDirective(Tokenizer& tokenizer, bool& continued, bool ofNoKind) {
  using detail::TokenizerAccess;
  const detail::Waiting waiting = TokenizerAccess::waiting(tokenizer);
  for (std::size_t i = 0; i < waiting.count; ++i) {
    const char* const token = waiting.base + waiting.offset[i];
    const std::size_t length = waiting.length[i];
    if (*token == '\n') {
      if (continued) {
        continued = false;
        continue;
      }
      const directivewalk::NextLine next =
          ofNoKind ? directivewalk::nextLineOfNoKind(waiting, i, continued)
                   : directivewalk::NextLine{directivewalk::NextLine::stop, 0};
      if (next.kind == directivewalk::NextLine::goesOn) {
        i = next.at - 1;
        continue;
      }
      TokenizerAccess::takeWaiting(tokenizer, i);
      if (next.kind == directivewalk::NextLine::outOfTokens) passRunPastWaiting(tokenizer);
      return;
    } else if (!tokenrules::isComment(std::string_view(token, length))) {
      continued = token[length - 1] == '\\';
    }
  }
  TokenizerAccess::takeWaiting(tokenizer, waiting.count);
  detail::Ahead ahead;
  if (!TokenizerAccess::readAhead(tokenizer, 1, ahead) || !ahead.returnComments) return;
  // Most lines end plainly, at their first newline; the last token before it, if any, is no
  // backslash.
  if (!continued) {
    if (const char* const end = directivewalk::plainLineEnd(ahead.from, ahead.limit)) {
      TokenizerAccess::resumeAt(
          tokenizer, ofNoKind ? directivewalk::plainLinesOfNoKind(end, ahead.limit) : end);
      return;
    }
  }
  constexpr std::size_t walkable = 2 * charscan::window + 1;
  if (static_cast<std::size_t>(ahead.limit - ahead.from) < walkable) {
    TokenizerAccess::resumeAt(tokenizer, ahead.from);
    return;
  }
  DirectiveWalk walk{nullptr, continued};
  const char* end = windowrules::runWindowRules(ahead.from, ahead, walk);
  if (walk.endAt) end = walk.endAt;
  TokenizerAccess::resumeAt(tokenizer, ofNoKind && walk.endAt
                                           ? directivewalk::plainLinesOfNoKind(end, ahead.limit)
                                           : end);
  continued = walk.continued;
}

}  // namespace list
}  // namespace funcscan
