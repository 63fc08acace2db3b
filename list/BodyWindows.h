// The classes of a 64-character window as the body walk (list/BodySkipper.h) reads them: the
// two-step classifier that it hands the window rules (tokenizer/WindowRules.h). Most windows of a
// body hold none of the bytes that open or close a comment or a literal, splice lines or start a
// preprocessor line: there the walk needs only words, blanks, line ends, braces and semicolons,
// which come first, with a mask of where those rare bytes stand; the other classes are found only
// in windows that hold one. Not installed.
#pragma once

#include <cstdint>

#include "tokenizer/CharScan.h"
#include "tokenizer/WindowAvx2.h"
#include "tokenizer/WindowMasks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace funcscan {
namespace list {
namespace bodywalk {

/// One window's classes for the body walk.
struct BodyMasks {
  // word, white and term always; the other classes where `rare` is not 0 (or from full()).
  charscan::WindowMasks m;
  std::uint64_t newline;
  std::uint64_t curly;  // '{' and '}'
  std::uint64_t rare;   // quotes, '/', '\\' and '#'
};

/// The rule that the classifiers must equal, one character at a time.
inline BodyMasks classifyBodyPlain(const char* p) {
  BodyMasks b{charscan::classifyWindowPlain(p), 0, 0, 0};
  for (unsigned i = 0; i < charscan::window; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    const char c = p[i];
    if (c == '\n') b.newline |= bit;
    if (c == '{' || c == '}') b.curly |= bit;
    if (c == '\'' || c == '"' || c == '/' || c == '\\' || c == '#') b.rare |= bit;
  }
  return b;
}

/// Where a class key may start in the window at `p`: bit i where p[i] p[i + 1] is "cl", "st" or
/// "un". Reads one character past the window.
inline std::uint64_t keyStartsPlain(const char* p) {
  std::uint64_t starts = 0;
  for (unsigned i = 0; i < charscan::window; ++i) {
    const char a = p[i];
    const char b = p[i + 1];
    if ((a == 'c' && b == 'l') || (a == 's' && b == 't') || (a == 'u' && b == 'n'))
      starts |= std::uint64_t{1} << i;
  }
  return starts;
}

/// The baseline: the first step sixteen characters at a time, the second by the tokenizer's
/// classifier.
struct BaselineBodyWindows {
  using Classes = BodyMasks;
  BodyMasks full(const char* p) const {
    const charscan::WindowMasks m = charscan::classifyWindow(p);
    std::uint64_t curly = 0;
#if defined(__SSE2__)
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      using charscan::detail::equal;
      curly |= charscan::detail::bits(_mm_or_si128(equal(v, '{'), equal(v, '}')), 16 * k);
    }
#else
    curly = classifyBodyPlain(p).curly;
#endif
    return BodyMasks{m, m.white & m.oneChar, curly, m.quote | m.slash | m.backslash | m.hash};
  }
  BodyMasks first(const char* p) const {
#if defined(__SSE2__)
    using charscan::detail::bits;
    using charscan::detail::equal;
    using charscan::detail::inRange;
    BodyMasks b{};
    std::uint64_t semicolon = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      const int shift = 16 * k;
      const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
      b.m.word |= bits(
          _mm_or_si128(_mm_or_si128(inRange(v, '0', 9), inRange(lower, 'a', 25)), equal(v, '_')),
          shift);
      b.m.white |= bits(_mm_or_si128(inRange(v, 9, 4), equal(v, ' ')), shift);
      b.newline |= bits(equal(v, '\n'), shift);
      b.curly |= bits(_mm_or_si128(equal(v, '{'), equal(v, '}')), shift);
      semicolon |= bits(equal(v, ';'), shift);
      const __m128i quotes = _mm_or_si128(equal(v, '\''), equal(v, '"'));
      const __m128i slashes = _mm_or_si128(equal(v, '/'), equal(v, '\\'));
      b.rare |= bits(_mm_or_si128(_mm_or_si128(quotes, slashes), equal(v, '#')), shift);
    }
    b.m.term = b.curly | semicolon;
    return b.rare ? full(p) : b;
#else
    return full(p);
#endif
  }
  std::uint64_t keyStarts(const char* p) const {
#if defined(__SSE2__)
    using charscan::detail::bits;
    using charscan::detail::equal;
    std::uint64_t firsts[3] = {};
    std::uint64_t seconds[3] = {};
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k + 1));
      const int shift = 16 * k;
      firsts[0] |= bits(equal(v, 'c'), shift);
      firsts[1] |= bits(equal(v, 's'), shift);
      firsts[2] |= bits(equal(v, 'u'), shift);
      seconds[0] |= bits(equal(next, 'l'), shift);
      seconds[1] |= bits(equal(next, 't'), shift);
      seconds[2] |= bits(equal(next, 'n'), shift);
    }
    return (firsts[0] & seconds[0]) | (firsts[1] & seconds[1]) | (firsts[2] & seconds[2]);
#else
    return keyStartsPlain(p);
#endif
  }
};

#if FUNCSCAN_HAVE_AVX2
/// With AVX2: the first step from the nibble lookups, the second by the tokenizer's classifier.
struct Avx2BodyWindows {
  using Classes = BodyMasks;
  FUNCSCAN_AVX2 BodyMasks first(const char* p) const {
    namespace avx2 = charscan::avx2;
    const avx2::NibbleTables& tables = avx2::opaqueNibbles();
    BodyMasks b{};
    std::uint64_t semicolon = 0;
    for (int k = 0; k < 2; ++k) {
      const avx2::ClassBytes c = avx2::classBytes(
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k)), tables);
      const int shift = 32 * k;
      const auto at = [shift](std::uint32_t bits) {
        return static_cast<std::uint64_t>(bits) << shift;
      };
      b.m.word |= at(avx2::anyOf(c.second, avx2::digitsAndSome | avx2::lettersAToJ |
                                               avx2::lettersKToO | avx2::underscore));
      b.m.white |= at(avx2::anyOf(c.first, avx2::tabToReturn | avx2::space));
      b.newline |= at(avx2::bitOf<avx2::newline>(c.first));
      b.curly |= at(avx2::bitOf<avx2::curly>(c.first));
      semicolon |= at(avx2::bitOf<avx2::semicolon>(c.first));
      // The quote bit is the top bit of the first byte.
      const __m256i rareSecond = _mm256_and_si256(
          c.second,
          avx2::splat(static_cast<char>(avx2::slashBit | avx2::backslashBit | avx2::hashBit)));
      b.rare |= at(static_cast<std::uint32_t>(_mm256_movemask_epi8(
          _mm256_or_si256(c.first, _mm256_adds_epu8(rareSecond, avx2::splat(0x7F))))));
    }
    b.m.term = b.curly | semicolon;
    if (b.rare) b.m = charscan::Avx2Windows{}(p);
    return b;
  }
  FUNCSCAN_AVX2 BodyMasks full(const char* p) const {
    BodyMasks b = first(p);
    if (!b.rare) b.m = charscan::Avx2Windows{}(p);
    return b;
  }
  FUNCSCAN_AVX2 std::uint64_t keyStarts(const char* p) const {
    std::uint64_t starts = 0;
    for (int k = 0; k < 2; ++k) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
      const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k + 1));
      const __m256i cl = _mm256_and_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('c')),
                                          _mm256_cmpeq_epi8(next, _mm256_set1_epi8('l')));
      const __m256i st = _mm256_and_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('s')),
                                          _mm256_cmpeq_epi8(next, _mm256_set1_epi8('t')));
      const __m256i un = _mm256_and_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('u')),
                                          _mm256_cmpeq_epi8(next, _mm256_set1_epi8('n')));
      const __m256i any = _mm256_or_si256(_mm256_or_si256(cl, st), un);
      starts |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(any)))
                << (32 * k);
    }
    return starts;
  }
};
#endif

/// The body walk's classifiers, for the window rules to choose from.
struct BodyWindows {
  using Baseline = BaselineBodyWindows;
#if FUNCSCAN_HAVE_AVX2
  using Avx2 = Avx2BodyWindows;
#endif
};

}  // namespace bodywalk
}  // namespace list
}  // namespace funcscan
