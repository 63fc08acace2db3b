// The window classes with 32-byte vectors. Every function here is built for AVX2 by its own
// attribute, so this header goes into any file, and the code runs only where the processor has
// AVX2, as chosen when the program runs. The bit instructions that came with AVX2 (BMI1, BMI2,
// POPCNT) are taken along.
#pragma once

#include <cstdint>

#include "tokenizer/WindowMasks.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define FUNCSCAN_HAVE_AVX2 1
#define FUNCSCAN_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))
#include <immintrin.h>

namespace funcscan {
namespace charscan {
namespace avx2 {

// The constants live in memory, out of the compiler's sight, so that it takes them as operands
// instead of building each anew in a register in every window.
struct alignas(32) Splat {
  char bytes[32];
};
struct SplatTable {
  Splat of[256];  // each byte value, 32 times
};
extern const SplatTable splats;

FUNCSCAN_AVX2 inline __m256i splat(char c) {
  return _mm256_load_si256(
      reinterpret_cast<const __m256i*>(splats.of[static_cast<unsigned char>(c)].bytes));
}

template <char low, char count>
FUNCSCAN_AVX2 inline __m256i inRange(__m256i v) {
  const __m256i offset = _mm256_sub_epi8(v, splat(low));
  return _mm256_cmpeq_epi8(_mm256_min_epu8(offset, splat(count)), offset);
}

template <char c>
FUNCSCAN_AVX2 inline __m256i equalTo(__m256i v) {
  return _mm256_cmpeq_epi8(v, splat(c));
}

FUNCSCAN_AVX2 inline std::uint64_t bits(__m256i m, int shift) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(m))) << shift;
}

/// Adds the classes of the 32 characters from `p` on to `m`, as bits `shift` on.
FUNCSCAN_AVX2 inline void classifyHalf(const char* p, int shift, WindowMasks& m) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i lower = _mm256_or_si256(v, splat(0x20));
  m.word |= bits(_mm256_or_si256(_mm256_or_si256(inRange<'0', 9>(v), inRange<'a', 25>(lower)),
                                 equalTo<'_'>(v)),
                 shift);
  m.white |= bits(_mm256_or_si256(inRange<9, 4>(v), equalTo<' '>(v)), shift);
  // '(' and ')' differ in the lowest bit, '[' ']' and '{' '}' only in bit 5 besides.
  const __m256i paren = equalTo<')'>(_mm256_or_si256(v, splat(1)));
  const __m256i brackets = _mm256_or_si256(equalTo<'{'>(lower), equalTo<'}'>(lower));
  const __m256i semicolon = equalTo<';'>(v);
  const __m256i rest =
      _mm256_or_si256(_mm256_or_si256(semicolon, equalTo<'.'>(v)), equalTo<'\n'>(v));
  m.oneChar |= bits(_mm256_or_si256(_mm256_or_si256(paren, brackets), rest), shift);
  m.term |=
      bits(_mm256_or_si256(_mm256_or_si256(equalTo<'{'>(v), equalTo<'}'>(v)), semicolon), shift);
  m.slash |= bits(equalTo<'/'>(v), shift);
  m.star |= bits(equalTo<'*'>(v), shift);
  m.backslash |= bits(equalTo<'\\'>(v), shift);
  const __m256i doubleQuote = equalTo<'"'>(v);
  m.quote |= bits(_mm256_or_si256(equalTo<'\''>(v), doubleQuote), shift);
  m.doubleQuote |= bits(doubleQuote, shift);
  m.hash |= bits(equalTo<'#'>(v), shift);
}

}  // namespace avx2

/// The classes of the 64 characters from `p` on; only for processors with AVX2.
struct Avx2Windows {
  FUNCSCAN_AVX2 WindowMasks operator()(const char* p) const {
    WindowMasks m{};
    avx2::classifyHalf(p, 0, m);
    avx2::classifyHalf(p + 32, 32, m);
    return m;
  }
};

FUNCSCAN_AVX2 inline WindowMasks classifyWindowAvx2(const char* p) {
  return Avx2Windows{}(p);
}

}  // namespace charscan
}  // namespace funcscan
#endif
