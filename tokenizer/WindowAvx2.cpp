// The window classes with 32-byte vectors, built with AVX2 enabled for this file alone and used
// only where the processor has it.
#include <immintrin.h>

#include "tokenizer/WindowMasks.h"

namespace funcscan {
namespace charscan {

WindowMasks classifyWindowAvx2(const char* p);

namespace {

std::uint64_t bits(__m256i m, int shift) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(m))) << shift;
}

__m256i inRange(__m256i v, char low, char count) {
  const __m256i offset = _mm256_sub_epi8(v, _mm256_set1_epi8(low));
  return _mm256_cmpeq_epi8(_mm256_min_epu8(offset, _mm256_set1_epi8(count)), offset);
}

__m256i equal(__m256i v, char c) {
  return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(c));
}

}  // namespace

WindowMasks classifyWindowAvx2(const char* p) {
  WindowMasks m{};
  for (int k = 0; k < 2; ++k) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
    const int shift = 32 * k;
    const __m256i lower = _mm256_or_si256(v, _mm256_set1_epi8(0x20));
    m.word |= bits(_mm256_or_si256(_mm256_or_si256(inRange(v, '0', 9), inRange(lower, 'a', 25)),
                                   equal(v, '_')),
                   shift);
    m.white |= bits(_mm256_or_si256(inRange(v, 9, 4), equal(v, ' ')), shift);
    const __m256i paren = equal(_mm256_or_si256(v, _mm256_set1_epi8(1)), ')');
    const __m256i brackets = _mm256_or_si256(equal(lower, '{'), equal(lower, '}'));
    const __m256i rest =
        _mm256_or_si256(_mm256_or_si256(equal(v, ';'), equal(v, '.')), equal(v, '\n'));
    m.oneChar |= bits(_mm256_or_si256(_mm256_or_si256(paren, brackets), rest), shift);
    m.slash |= bits(equal(v, '/'), shift);
    m.star |= bits(equal(v, '*'), shift);
    m.backslash |= bits(equal(v, '\\'), shift);
    const __m256i doubleQuote = equal(v, '"');
    m.quote |= bits(_mm256_or_si256(equal(v, '\''), doubleQuote), shift);
    m.doubleQuote |= bits(doubleQuote, shift);
  }
  return m;
}

}  // namespace charscan
}  // namespace funcscan
