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

// Each character's classes as two bytes of bits, looked up by its low and its high four bits:
// a bit is set where both lookups set it, so each bit stands for the characters whose low half is
// in one set and whose high half is in another, and a class is a union of bits. The tables are
// given twice, once for each 16-byte lane.
struct NibbleTables {
  Splat firstLow, firstHigh, secondLow, secondHigh;
};
extern const NibbleTables nibbles;
// The bits of the first byte.
enum : std::uint8_t {
  tabToReturn = 1,  // 9 to 13
  space = 2,        // ' '
  parenOrDot = 4,   // ( ) .
  semicolon = 8,    // ;
  square = 16,      // [ ]
  curly = 32,       // { }
  newline = 64,     // the newline, which is white as well
  quoteBit = 128,   // ' "
};
// The bits of the second byte.
enum : std::uint8_t {
  digitsAndSome = 1,  // 0-9, P-Y, p-y
  lettersAToJ = 2,    // A-J, Q-Z, a-j, q-z: low halves 1 to 10
  lettersKToO = 4,    // K-O, k-o
  underscore = 8,     // _
  slashBit = 16,      // /
  starBit = 32,       // *
  backslashBit = 64,  // \ (the backslash)
  hashBit = 128,      // #
};

FUNCSCAN_AVX2 inline __m256i splat(char c) {
  return _mm256_load_si256(
      reinterpret_cast<const __m256i*>(splats.of[static_cast<unsigned char>(c)].bytes));
}

template <char c>
FUNCSCAN_AVX2 inline __m256i equalTo(__m256i v) {
  return _mm256_cmpeq_epi8(v, splat(c));
}

FUNCSCAN_AVX2 inline __m256i load(const Splat& table) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(table.bytes));
}

/// The nibble tables, at an address whose contents the optimizer is not told: where it sees
/// their values, as with link-time optimization, GCC 12 gets the lookups of the second pair
/// wrong once the classifier is built into a loop. tests/repro/Gcc12LtoNibbles.cpp shows it, and
/// tells when this may go.
inline const NibbleTables& opaqueNibbles() {
  const NibbleTables* tables = &nibbles;
  asm("" : "+r"(tables));
  return *tables;
}

/// Bit i tells whether byte i of `classes` has a bit of `bits` set.
FUNCSCAN_AVX2 inline std::uint32_t anyOf(__m256i classes, char bits) {
  // Adding 127 with saturation sets the top bit of every byte that is not zero.
  return static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_adds_epu8(_mm256_and_si256(classes, splat(bits)), splat(0x7F))));
}

/// Bit i tells whether byte i of `classes` has `bit`, a single bit, set.
template <std::uint8_t bit>
FUNCSCAN_AVX2 inline std::uint32_t bitOf(__m256i classes) {
  constexpr int place = __builtin_ctz(bit);
  static_assert(bit == 1u << place, "one bit");
  if constexpr (place == 7) return static_cast<std::uint32_t>(_mm256_movemask_epi8(classes));
  // Shifting each 16-bit lane left brings the bit of both its bytes to their top bits.
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi16(classes, 7 - place)));
}

/// The two bytes of class bits of each of the 32 characters of `v`.
struct ClassBytes {
  __m256i first;
  __m256i second;
};

FUNCSCAN_AVX2 inline ClassBytes classBytes(__m256i v, const NibbleTables& tables) {
  // Bytes from 128 on have high halves 8 to 15, where both tables hold nothing.
  const __m256i low = _mm256_and_si256(v, splat(0x0F));
  const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), splat(0x0F));
  return ClassBytes{_mm256_and_si256(_mm256_shuffle_epi8(load(tables.firstLow), low),
                                     _mm256_shuffle_epi8(load(tables.firstHigh), high)),
                    _mm256_and_si256(_mm256_shuffle_epi8(load(tables.secondLow), low),
                                     _mm256_shuffle_epi8(load(tables.secondHigh), high))};
}

/// Adds the classes of the 32 characters from `p` on to `m`, as bits `shift` on.
FUNCSCAN_AVX2 inline void classifyHalf(const char* p, int shift, const NibbleTables& tables,
                                       WindowMasks& m) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const ClassBytes bytes = classBytes(v, tables);
  const __m256i first = bytes.first;
  const __m256i second = bytes.second;
  const auto at = [shift](std::uint32_t bits) { return static_cast<std::uint64_t>(bits) << shift; };
  m.word |= at(anyOf(second, digitsAndSome | lettersAToJ | lettersKToO | underscore));
  m.white |= at(anyOf(first, tabToReturn | space));
  m.oneChar |= at(anyOf(first, parenOrDot | semicolon | square | curly | newline));
  m.term |= at(anyOf(first, semicolon | curly));
  m.slash |= at(bitOf<slashBit>(second));
  m.star |= at(bitOf<starBit>(second));
  m.backslash |= at(bitOf<backslashBit>(second));
  m.hash |= at(bitOf<hashBit>(second));
  m.quote |= at(bitOf<quoteBit>(first));
  m.doubleQuote |= at(static_cast<std::uint32_t>(_mm256_movemask_epi8(equalTo<'"'>(v))));
}

/// Bit i tells whether p[i] is a newline, for the 64 bytes from `p` on.
FUNCSCAN_AVX2 inline std::uint64_t newlinesIn64(const char* p) {
  const __m256i newline = splat('\n');
  const std::uint32_t low = static_cast<std::uint32_t>(_mm256_movemask_epi8(
      _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), newline)));
  const std::uint32_t high = static_cast<std::uint32_t>(_mm256_movemask_epi8(
      _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), newline)));
  return low | static_cast<std::uint64_t>(high) << 32;
}

/// The line ends from `from` up to `to`, 64 bytes at a time; reads up to 63 bytes past `to`.
FUNCSCAN_AVX2 inline NewlineCount countNewlines(const char* from, const char* to) {
  std::uint64_t count = 0;
  // Where the last line end stands: in the block at `lastBlock`, its highest bit of `lastBits`.
  const char* lastBlock = nullptr;
  std::uint64_t lastBits = 0;
  for (; to - from >= 64; from += 64) {
    const std::uint64_t bits = newlinesIn64(from);
    count += static_cast<std::uint64_t>(__builtin_popcountll(bits));
    if (bits) {
      lastBlock = from;
      lastBits = bits;
    }
  }
  if (from < to) {
    const std::uint64_t bits = newlinesIn64(from) & ((std::uint64_t{1} << (to - from)) - 1);
    count += static_cast<std::uint64_t>(__builtin_popcountll(bits));
    if (bits) {
      lastBlock = from;
      lastBits = bits;
    }
  }
  return NewlineCount{count, lastBits ? lastBlock + (63 - __builtin_clzll(lastBits)) : nullptr};
}

}  // namespace avx2

/// The classes of the 64 characters from `p` on; only for processors with AVX2.
struct Avx2Windows {
  FUNCSCAN_AVX2 WindowMasks operator()(const char* p) const {
    WindowMasks m{};
    const avx2::NibbleTables& tables = avx2::opaqueNibbles();
    avx2::classifyHalf(p, 0, tables, m);
    avx2::classifyHalf(p + 32, 32, tables, m);
    return m;
  }
};

FUNCSCAN_AVX2 inline WindowMasks classifyWindowAvx2(const char* p) {
  return Avx2Windows{}(p);
}

}  // namespace charscan
}  // namespace funcscan
#endif
