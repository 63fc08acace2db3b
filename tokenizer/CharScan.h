// Bulk work on characters for the tokenizer, sixteen at a time where the processor allows: skips
// over runs of one character class, and the classes of a 64-character window. Each reads up to
// fifteen bytes past its end, so buffers must be padded; the skips stop at a newline, which the
// tokenizer puts after the last character it has read.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tokenizer/CharClass.h"
#include "tokenizer/WindowAvx2.h"
#include "tokenizer/WindowMasks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace funcscan {
namespace charscan {

/// The first character at or after `p` that is not a letter, digit or '_'.
inline const char* skipWordChars(const char* p) {
#if defined(__SSE2__)
  for (;;) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i digit = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(25)), letter);
    const __m128i isUnderscore = _mm_cmpeq_epi8(v, _mm_set1_epi8('_'));
    const unsigned word = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(isDigit, isLetter), isUnderscore)));
    if (word != 0xFFFF) return p + __builtin_ctz(~word);
    p += 16;
  }
#else
  while (charclass::of(*p) & charclass::word) ++p;
  return p;
#endif
}

/// The first character at or after `p` that is not white space other than the newline.
inline const char* skipBlanks(const char* p) {
#if defined(__SSE2__)
  for (;;) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Tab to carriage return are 9 to 13; the newline (10) among them is no blank here.
    const __m128i control = _mm_sub_epi8(v, _mm_set1_epi8(9));
    const __m128i isControl = _mm_cmpeq_epi8(_mm_min_epu8(control, _mm_set1_epi8(4)), control);
    const __m128i isNewline = _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'));
    const __m128i isSpace = _mm_cmpeq_epi8(v, _mm_set1_epi8(' '));
    const unsigned blank = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_andnot_si128(isNewline, isControl), isSpace)));
    if (blank != 0xFFFF) return p + __builtin_ctz(~blank);
    p += 16;
  }
#else
  while ((charclass::of(*p) & charclass::white) && *p != '\n') ++p;
  return p;
#endif
}

/// Bit i tells whether p[i] is a newline, for the sixteen bytes from `p` on.
inline unsigned newlinesIn16(const char* p) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
#else
  unsigned bits = 0;
  for (unsigned i = 0; i < 16; ++i) bits |= static_cast<unsigned>(p[i] == '\n') << i;
  return bits;
#endif
}

/// NewlineCount one line end at a time: the plain rule that the block counts must equal.
inline NewlineCount countNewlinesPlain(const char* from, const char* to) {
  NewlineCount n{0, nullptr};
  for (;;) {
    const char* lf =
        static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(to - from)));
    if (!lf) return n;
    ++n.count;
    n.last = lf;
    from = lf + 1;
  }
}

/// NewlineCount sixteen bytes at a time; reads up to fifteen bytes past `to`.
inline NewlineCount countNewlinesBlocks(const char* from, const char* to) {
#if defined(__SSE2__)
  NewlineCount n{0, nullptr};
  const __m128i newline = _mm_set1_epi8('\n');
  for (; from < to; from += 16) {
    unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)), newline)));
    if (to - from < 16) bits &= (1u << (to - from)) - 1;
    if (!bits) continue;
    n.count += static_cast<std::uint64_t>(__builtin_popcount(bits));
    n.last = from + (31 - __builtin_clz(bits));
  }
  return n;
#else
  return countNewlinesPlain(from, to);
#endif
}

#if defined(__SSE2__)
namespace detail {

inline std::uint64_t bits(__m128i m, int shift) {
  return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(m))) << shift;
}

inline __m128i inRange(__m128i v, char low, char count) {
  const __m128i offset = _mm_sub_epi8(v, _mm_set1_epi8(low));
  return _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(count)), offset);
}

inline __m128i equal(__m128i v, char c) {
  return _mm_cmpeq_epi8(v, _mm_set1_epi8(c));
}

}  // namespace detail
#endif

/// The classes of the 64 characters from `p` on, one character at a time from the class table:
/// the plain rule that the vector versions must equal.
inline WindowMasks classifyWindowPlain(const char* p) {
  WindowMasks m{};
  for (int i = 0; i < 64; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    const std::uint8_t cls = charclass::of(p[i]);
    if (cls & charclass::word) m.word |= bit;
    if (cls & charclass::white) m.white |= bit;
    if (cls & charclass::oneChar) m.oneChar |= bit;
    if (p[i] == '/') m.slash |= bit;
    if (p[i] == '*') m.star |= bit;
    if (p[i] == '\\') m.backslash |= bit;
    if (p[i] == '\'' || p[i] == '"') m.quote |= bit;
    if (p[i] == '"') m.doubleQuote |= bit;
    if (cls & charclass::hash) m.hash |= bit;
    if (cls & charclass::term) m.term |= bit;
  }
  return m;
}

/// The classes of the 64 characters from `p` on.
inline WindowMasks classifyWindow(const char* p) {
#if defined(__SSE2__)
  WindowMasks m{};
  using namespace detail;
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    const int shift = 16 * k;
    const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
    m.word |=
        bits(_mm_or_si128(_mm_or_si128(inRange(v, '0', 9), inRange(lower, 'a', 25)), equal(v, '_')),
             shift);
    m.white |= bits(_mm_or_si128(inRange(v, 9, 4), equal(v, ' ')), shift);
    // '(' and ')' differ in the lowest bit, '[' ']' and '{' '}' only in bit 5 besides.
    const __m128i paren = equal(_mm_or_si128(v, _mm_set1_epi8(1)), ')');
    const __m128i brackets = _mm_or_si128(equal(lower, '{'), equal(lower, '}'));
    const __m128i semicolon = equal(v, ';');
    const __m128i rest = _mm_or_si128(_mm_or_si128(semicolon, equal(v, '.')), equal(v, '\n'));
    m.oneChar |= bits(_mm_or_si128(_mm_or_si128(paren, brackets), rest), shift);
    m.term |= bits(_mm_or_si128(_mm_or_si128(equal(v, '{'), equal(v, '}')), semicolon), shift);
    m.slash |= bits(equal(v, '/'), shift);
    m.star |= bits(equal(v, '*'), shift);
    m.backslash |= bits(equal(v, '\\'), shift);
    const __m128i doubleQuote = equal(v, '"');
    m.quote |= bits(_mm_or_si128(equal(v, '\''), doubleQuote), shift);
    m.doubleQuote |= bits(doubleQuote, shift);
    m.hash |= bits(equal(v, '#'), shift);
  }
  return m;
#else
  return classifyWindowPlain(p);
#endif
}

/// classifyWindow as a function object, for the window rules to build on.
struct BaselineWindows {
  WindowMasks operator()(const char* p) const { return classifyWindow(p); }
};

/// Whether this processor runs the AVX2 code, and the environment does not set FUNCSCAN_NO_AVX2
/// to ask for the baseline code (as the tests do, to hold both to the same rules).
inline bool hasAvx2() {
#if FUNCSCAN_HAVE_AVX2
  const char* baseline = std::getenv("FUNCSCAN_NO_AVX2");
  if (baseline && *baseline) return false;
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
#else
  return false;
#endif
}

/// Whether the tokenizer's window rules take the AVX2 code: hasAvx2() as it was first asked, fixed
/// for the rest of the process. Defined with the window rules; the tests ask it to see that the
/// code they hold to the plain rules is the code this processor runs.
bool windowsTakeAvx2();

/// countNewlinesBlocks on the widest blocks this processor runs; reads up to 63 bytes past `to`.
inline NewlineCount countNewlines(const char* from, const char* to) {
#if FUNCSCAN_HAVE_AVX2
  if (windowsTakeAvx2()) {
    return avx2::countNewlines(from, to);
  }
#endif
  return countNewlinesBlocks(from, to);
}

using WindowClassifier = WindowMasks (*)(const char*);

/// The fastest classifier that this processor runs.
inline WindowClassifier bestClassifier() {
#if FUNCSCAN_HAVE_AVX2
  if (hasAvx2()) return classifyWindowAvx2;
#endif
  return classifyWindow;
}

}  // namespace charscan
}  // namespace funcscan
