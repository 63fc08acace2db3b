// The look for bytes that a text record may escape, by blocks and by words (where there are no
// SIMD instructions), finds each such byte
// at every place of texts of every size up to a few blocks, and the escape writes exactly those
// that need one.
#include "list/TextEscape.h"

#include <gtest/gtest.h>

#include <string>

namespace funcscan {
namespace list {
namespace {

TEST(TextEscape, EveryByteAtEveryPlaceIsSeenAndEscapedAsItNeeds) {
  const std::string hex = "0123456789ABCDEF";
  for (int c = 0; c < 256; ++c) {
    const char byte = static_cast<char>(c);
    const bool mayNeed = c < 0x20 || c >= 0x7F || c == '\\';
    // A lone byte from 0x80 up is no UTF-8; a '\' needs an escape before an 'x' only.
    const bool needs = (c < 0x20 || c >= 0x7F) && c != '\\';
    for (std::size_t size = 1; size <= 40; ++size) {
      for (std::size_t at = 0; at < size; ++at) {
        std::string text(size, 'y');
        text[at] = byte;
        SCOPED_TRACE(std::to_string(c) + " at " + std::to_string(at) + " of " +
                     std::to_string(size));
        ASSERT_EQ(textPlain(text), !mayNeed);
        ASSERT_EQ(textescape::plainByWords(text.data(), text.size()), !mayNeed);
        std::string written;
        appendTextEscaped(text, false, written);
        std::string expected = text;
        if (needs) expected.replace(at, 1, std::string("\\x") + hex[c >> 4] + hex[c & 15]);
        ASSERT_EQ(written, expected);
      }
    }
  }
}

}  // namespace
}  // namespace list
}  // namespace funcscan
