// The escapes of text records, and the UTF-8 check that the JSON strings share.
#include "list/TextEscape.h"

namespace funcscan {
namespace list {
namespace {

// Copies text in one forward pass: a byte below 0x80 is judged by its value and the byte after it,
// while a higher one goes to the UTF-8 check, whose length says how many bytes to keep whole. A
// length of 0 escapes one byte, and the scan resumes at the next. The cut relies on the same
// check, so both agree on what one character is.
bool isDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::size_t utf8SequenceLength(const unsigned char* p, std::size_t left) {
  const unsigned char c = p[0];
  auto continues = [&](std::size_t i, unsigned char low, unsigned char high) {
    return i < left && p[i] >= low && p[i] <= high;
  };
  if (c >= 0xC2 && c <= 0xDF) return continues(1, 0x80, 0xBF) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    // After E0 a second byte below 0xA0 would be overlong; after ED one above 0x9F would make a
    // surrogate.
    const unsigned char low = c == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = c == 0xED ? 0x9F : 0xBF;
    return continues(1, low, high) && continues(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    const unsigned char low = c == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = c == 0xF4 ? 0x8F : 0xBF;
    return continues(1, low, high) && continues(2, 0x80, 0xBF) && continues(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

std::size_t characterCut(std::string_view text, std::size_t limit) {
  if (limit >= text.size()) return text.size();
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  // A sequence has at most 4 bytes, so one that the cut splits starts at most 3 before it: with 61
  // E2 82 AC and limit 3, 82 is passed over, E2 gives 1 + 3 > 3, and the cut is 1.
  for (std::size_t back = 1; back <= 3 && back <= limit; ++back) {
    const std::size_t start = limit - back;
    if ((bytes[start] & 0xC0) != 0x80) {
      return start + utf8SequenceLength(bytes + start, text.size() - start) > limit ? start : limit;
    }
  }
  return limit;
}

void appendHexEscape(unsigned char c, std::string& out) {
  static constexpr char hex[] = "0123456789ABCDEF";
  // No terminating zero here, so sizeof gives exactly the 4 characters.
  const char escape[] = {'\\', 'x', hex[c >> 4], hex[c & 15]};
  out.append(escape, sizeof escape);
}

void appendTextEscaped(std::string_view bytes, bool colonBeforeDigit, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p < end) {
    const unsigned char c = *p;
    const bool hasNext = p + 1 < end;
    if (c >= 0x80) {
      const std::size_t length = utf8SequenceLength(p, static_cast<std::size_t>(end - p));
      if (length != 0) {
        out.append(reinterpret_cast<const char*>(p), length);
        p += length;
        continue;
      }
      appendHexEscape(c, out);
    } else if (c < 0x20 || c == 0x7F || (c == '\\' && hasNext && p[1] == 'x') ||
               (colonBeforeDigit && c == ':' && hasNext && isDigit(p[1]))) {
      appendHexEscape(c, out);
    } else {
      out += static_cast<char>(c);
    }
    ++p;
  }
}

}  // namespace list
}  // namespace funcscan
