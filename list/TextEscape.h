// The bytes of funcscan-list's text records, so that every reader takes them as text: grep in
// any locale, editors' error lists, a terminal. One rule for every part of a record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace funcscan {
namespace list {

/// The length of the well-formed UTF-8 sequence that starts at `p` (Unicode's table of
/// well-formed byte sequences: no overlong form, no surrogate, nothing past U+10FFFF), of the
/// `left` bytes there; 0 when none starts there.
std::size_t utf8SequenceLength(const unsigned char* p, std::size_t left);

/// Where to cut `text` so as to keep at most its first `limit` bytes (at most text.size()): at
/// `limit`, or back at the start of the well-formed UTF-8 sequence that it would split. Any
/// other byte is a character of its own, cut anywhere.
std::size_t characterCut(std::string_view text, std::size_t limit);

/// Appends "\xHH", `c` in two upper-case hex digits.
void appendHexEscape(unsigned char c, std::string& out);

namespace textescape {

/// Whether a byte of `x` is one that textPlain looks for. Each test is exact for the word as a
/// whole: a borrow or a carry starts only at a byte that the same test finds.
inline bool wordMayNeedEscape(std::uint64_t x) {
  constexpr std::uint64_t ones = 0x0101010101010101;
  constexpr std::uint64_t highBits = ones * 0x80;
  const std::uint64_t backslashes = x ^ (ones * '\\');
  const std::uint64_t below20 = (x - ones * 0x20) & ~x;
  const std::uint64_t from7F = x | (x + ones);  // a byte from 0x80 up, or one that 1 brings there
  const std::uint64_t backslash = (backslashes - ones) & ~backslashes;
  return ((below20 | from7F | backslash) & highBits) != 0;
}

inline std::uint64_t load8(const char* p) {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  return x;
}

/// The bytes of a text of fewer than 8 bytes in one word, the first four and the last four (or
/// the first, middle and last), overlapping, the rest of the word an 'a'.
inline std::uint64_t shortWord(const char* p, std::size_t n) {
  if (n >= 4) {
    std::uint32_t first;
    std::uint32_t last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    return first | std::uint64_t{last} << 32;
  }
  const auto byte = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
  return 0x6161616161000000 | byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16;
}

/// textPlain a word at a time, the last word overlapping the one before: where there are no
/// SIMD instructions, and for the tests.
inline bool plainByWords(const char* p, std::size_t n) {
  if (n == 0) return true;
  if (n < 8) return !wordMayNeedEscape(shortWord(p, n));
  for (std::size_t i = 0; i + 8 < n; i += 8) {
    if (wordMayNeedEscape(load8(p + i))) return false;
  }
  return !wordMayNeedEscape(load8(p + n - 8));
}

#if defined(__SSE2__)
/// Each byte less 0x20, and a '\' as 0xFF: a byte to look at is then one above 0x5E.
inline __m128i fromSpace(__m128i v) {
  const __m128i backslash = _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'));
  return _mm_or_si128(_mm_sub_epi8(v, _mm_set1_epi8(0x20)), backslash);
}

/// textPlain sixteen bytes at a time, the last block overlapping the one before, with one test
/// at the end of the largest byte of all; a text of fewer than 16 bytes in one block.
inline bool plainByBlocks(const char* p, std::size_t n) {
  __m128i most;
  if (n >= 16) {
    most = _mm_setzero_si128();
    for (std::size_t i = 0; i + 16 < n; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      most = _mm_max_epu8(most, fromSpace(v));
    }
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
    most = _mm_max_epu8(most, fromSpace(last));
  } else if (n >= 8) {
    const auto first = static_cast<long long>(load8(p));
    const auto last = static_cast<long long>(load8(p + n - 8));
    most = fromSpace(_mm_set_epi64x(last, first));
  } else if (n > 0) {
    most = fromSpace(_mm_set_epi64x(0x6161616161616161, static_cast<long long>(shortWord(p, n))));
  } else {
    return true;
  }
  const __m128i top = _mm_set1_epi8(0x5E);
  return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(most, top), top)) == 0xFFFF;
}
#endif

}  // namespace textescape

/// Whether `bytes` hold none of the bytes that appendTextEscaped may escape: a control byte,
/// DEL, a '\' or any byte from 0x80 up (valid UTF-8 too, which the escape then keeps as it is).
/// A quick look, for the parts of every record, with no look at one byte at a time.
inline bool textPlain(std::string_view bytes) {
#if defined(__SSE2__)
  return textescape::plainByBlocks(bytes.data(), bytes.size());
#else
  return textescape::plainByWords(bytes.data(), bytes.size());
#endif
}

/// Appends `bytes` as a text record writes them: each control byte (0x00 to 0x1F), DEL and each
/// byte that is no part of valid UTF-8 as "\xHH", a '\' before an 'x' as "\x5C", and, with
/// `colonBeforeDigit`, a ':' before a digit as "\x3A". Valid UTF-8 and every other byte are
/// written as they are. Each "\x" written is so the start of an escape, and replacing each
/// "\xHH" by its byte gives `bytes` back.
void appendTextEscaped(std::string_view bytes, bool colonBeforeDigit, std::string& out);

}  // namespace list
}  // namespace funcscan
