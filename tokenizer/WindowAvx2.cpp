// The window classes with 32-byte vectors, built with AVX2 enabled for this file alone and used
// only where the processor has it.
#include <immintrin.h>

#include "tokenizer/WindowMasks.h"

namespace funcscan {
namespace charscan {

WindowMasks classifyWindowAvx2(const char* p);

namespace {

// The two halves of the window, and the two halves with bit 5 set (lower-case letters).
struct Halves {
  __m256i v[2];
  __m256i lower[2];
};

inline __m256i splat(char c) {
  return _mm256_set1_epi8(c);
}

inline __m256i inRange(__m256i v, char low, char count) {
  const __m256i offset = _mm256_sub_epi8(v, splat(low));
  return _mm256_cmpeq_epi8(_mm256_min_epu8(offset, splat(count)), offset);
}

inline __m256i equalTo(char c, __m256i v) {
  return _mm256_cmpeq_epi8(v, splat(c));
}

// One mask for the whole window from a test of one half at a time, so that few vectors are live.
template <typename Test>
inline std::uint64_t mask(const Halves& h, Test test) {
  const std::uint32_t low = static_cast<std::uint32_t>(_mm256_movemask_epi8(test(h, 0)));
  const std::uint32_t high = static_cast<std::uint32_t>(_mm256_movemask_epi8(test(h, 1)));
  return static_cast<std::uint64_t>(low) | (static_cast<std::uint64_t>(high) << 32);
}

}  // namespace

WindowMasks classifyWindowAvx2(const char* p) {
  Halves h;
  for (int k = 0; k < 2; ++k) {
    h.v[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
    h.lower[k] = _mm256_or_si256(h.v[k], splat(0x20));
  }
  WindowMasks m;
  m.word = mask(h, [](const Halves& x, int k) {
    return _mm256_or_si256(_mm256_or_si256(inRange(x.v[k], '0', 9), inRange(x.lower[k], 'a', 25)),
                           equalTo('_', x.v[k]));
  });
  m.white = mask(h, [](const Halves& x, int k) {
    return _mm256_or_si256(inRange(x.v[k], 9, 4), equalTo(' ', x.v[k]));
  });
  m.oneChar = mask(h, [](const Halves& x, int k) {
    // '(' and ')' differ in the lowest bit, '[' ']' and '{' '}' only in bit 5 besides.
    const __m256i paren = equalTo(')', _mm256_or_si256(x.v[k], splat(1)));
    const __m256i brackets = _mm256_or_si256(equalTo('{', x.lower[k]), equalTo('}', x.lower[k]));
    const __m256i rest = _mm256_or_si256(
        _mm256_or_si256(equalTo(';', x.v[k]), equalTo('.', x.v[k])), equalTo('\n', x.v[k]));
    return _mm256_or_si256(_mm256_or_si256(paren, brackets), rest);
  });
  m.slash = mask(h, [](const Halves& x, int k) { return equalTo('/', x.v[k]); });
  m.star = mask(h, [](const Halves& x, int k) { return equalTo('*', x.v[k]); });
  m.backslash = mask(h, [](const Halves& x, int k) { return equalTo('\\', x.v[k]); });
  m.doubleQuote = mask(h, [](const Halves& x, int k) { return equalTo('"', x.v[k]); });
  m.quote = m.doubleQuote | mask(h, [](const Halves& x, int k) { return equalTo('\'', x.v[k]); });
  return m;
}

}  // namespace charscan
}  // namespace funcscan
