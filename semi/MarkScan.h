// Bulk searches over the marks of waiting tokens (one byte per token, see endrule::marks),
// sixteen at a time where the processor allows. Each reads up to fifteen bytes past the last, as
// the tokenizer's mark array allows.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace funcscan {
namespace markscan {

/// The index of the first of `count` bytes that has a bit of `set`, or `count`. Reads up to 15
/// bytes past the last.
inline std::size_t firstWithBits(const std::uint8_t* bytes, std::size_t count, std::uint8_t set) {
#if defined(__SSE2__)
  const __m128i bits = _mm_set1_epi8(static_cast<char>(set));
  for (std::size_t i = 0; i < count; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const unsigned none = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, bits), _mm_setzero_si128())));
    if (none != 0xFFFF) {
      const std::size_t found = i + static_cast<std::size_t>(__builtin_ctz(~none));
      return found < count ? found : count;
    }
  }
  return count;
#else
  std::size_t i = 0;
  while (i < count && !(bytes[i] & set)) ++i;
  return i;
#endif
}

/// How many of `count` bytes have a bit of `set`. Reads up to 15 bytes past the last.
inline std::size_t countWithBits(const std::uint8_t* bytes, std::size_t count, std::uint8_t set) {
#if defined(__SSE2__)
  // Each byte becomes 1 or 0, and the bytes are summed eight at a time.
  alignas(16) static constexpr std::uint8_t keep[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                        0xFF, 0xFF, 0xFF, 0xFF};
  const __m128i bits = _mm_set1_epi8(static_cast<char>(set));
  const __m128i one = _mm_set1_epi8(1);
  __m128i sums = _mm_setzero_si128();
  for (std::size_t i = 0; i < count; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    if (count - i < 16) {
      v = _mm_and_si128(v,
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep + (i + 16 - count))));
    }
    const __m128i has =
        _mm_andnot_si128(_mm_cmpeq_epi8(_mm_and_si128(v, bits), _mm_setzero_si128()), one);
    sums = _mm_add_epi64(sums, _mm_sad_epu8(has, _mm_setzero_si128()));
  }
  return static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
         static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
#else
  std::size_t found = 0;
  for (std::size_t i = 0; i < count; ++i) found += (bytes[i] & set) != 0;
  return found;
#endif
}

/// For the first sixteen bytes, one mask per bit of the low four: bit i of masks[b] tells whether
/// bytes[i] has bit b set.
struct LowBitMasks {
  unsigned masks[4];
};
inline LowBitMasks lowBitMasks16(const std::uint8_t* bytes) {
#if defined(__SSE2__)
  // Shifting each 16-bit lane left by 7 - b brings bit b of every byte to its top bit.
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  return LowBitMasks{{static_cast<unsigned>(_mm_movemask_epi8(_mm_slli_epi16(v, 7))),
                      static_cast<unsigned>(_mm_movemask_epi8(_mm_slli_epi16(v, 6))),
                      static_cast<unsigned>(_mm_movemask_epi8(_mm_slli_epi16(v, 5))),
                      static_cast<unsigned>(_mm_movemask_epi8(_mm_slli_epi16(v, 4)))}};
#else
  LowBitMasks m{};
  for (unsigned i = 0; i < 16; ++i) {
    for (unsigned b = 0; b < 4; ++b) m.masks[b] |= ((bytes[i] >> b) & 1u) << i;
  }
  return m;
#endif
}

/// The number of bits set in a sixteen-bit mask, by table, since the baseline instruction set has
/// no population count.
inline unsigned bitsIn16(unsigned mask) {
  struct Table {
    std::uint8_t count[256];
    constexpr Table() : count() {
      for (unsigned i = 0; i < 256; ++i)
        count[i] = static_cast<std::uint8_t>((i & 1) + count[i / 2]);
    }
  };
  static constexpr Table table;
  return table.count[mask & 0xFF] + table.count[(mask >> 8) & 0xFF];
}

}  // namespace markscan
}  // namespace funcscan
