// Fuzz target: the byte handling of funcscan-list's text around its scan. The bytes as a list of
// paths, ended by line ends or by NULs (the last byte chooses), through the walker as
// --files-from and --files0-from read them: never a crash, every path in the order of the list
// and holding no NUL, every empty name between NULs and every line with a NUL a failure named by
// its place. The bytes as a part of a text record: every byte written is printable ASCII or part
// of valid UTF-8 (checked here by decoding, apart from the escape's own check), with no ':'
// before a digit where the file name asks for it; each "\xHH" turned back into its byte gives
// the bytes, plain bytes are written as they are, and the look by blocks agrees with the look
// by words.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "list/PathWalker.h"
#include "list/TextEscape.h"

namespace {

using namespace funcscan::list;
using funcscan::fuzz::fail;

/// The length of the valid UTF-8 sequence at `at`, decoded to its code point; 0 for none.
std::size_t decodedLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  std::uint32_t point = 0;
  if (lead >= 0xC0 && lead < 0xE0) {
    length = 2;
    point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3;
    point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead < 0xF8) {
    length = 4;
    point = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[at + i]);
    if ((c & 0xC0) != 0x80) return 0;
    point = point << 6 | (c & 0x3F);
  }
  const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < least[length] || point > 0x10FFFF || (point >= 0xD800 && point < 0xE000)) return 0;
  return length;
}

/// Each "\xHH" of `written` as its byte; the rest as it is.
std::string unescaped(std::string_view written, const std::string& input) {
  const auto digit = [&](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    fail("a \\x not followed by two upper-case hex digits: " + std::string(written), input);
  };
  std::string bytes;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written.substr(i, 2) != "\\x") {
      bytes += written[i];
      continue;
    }
    if (i + 3 >= written.size()) fail("a \\x cut short: " + std::string(written), input);
    bytes += static_cast<char>(digit(written[i + 2]) * 16 + digit(written[i + 3]));
    i += 3;
  }
  return bytes;
}

void checkEscape(const std::string& input, bool colonBeforeDigit) {
  std::string written;
  appendTextEscaped(input, colonBeforeDigit, written);
  for (std::size_t i = 0; i < written.size();) {
    const auto c = static_cast<unsigned char>(written[i]);
    if (c >= 0x20 && c < 0x7F) {
      if (colonBeforeDigit && c == ':' && i + 1 < written.size() && written[i + 1] >= '0' &&
          written[i + 1] <= '9')
        fail("a ':' before a digit written as it is", input);
      ++i;
      continue;
    }
    const std::size_t length = decodedLength(written, i);
    if (length == 0) fail("a byte that is no text: " + std::to_string(c), input);
    i += length;
  }
  if (unescaped(written, input) != input) fail("the escapes do not give the bytes back", input);
  const bool plain = textPlain(input);
  if (plain != textescape::plainByWords(input.data(), input.size()))
    fail("the look by blocks and the look by words disagree", input);
  if (plain && !colonBeforeDigit && written != input)
    fail("plain bytes not written as they are", input);
}

/// The walk of `input` as a list ended by `separator`, against the list split here.
void checkList(const std::string& input, char separator) {
  std::FILE* list = fmemopen(const_cast<char*>(input.data()), input.size(), "r");
  if (list == nullptr) return;  // fmemopen takes no empty buffer on some systems
  // An extension that every name ends in: each name is an input as it is, looked at by nothing.
  PathWalker walker({}, {""}, list, "L", separator);
  std::vector<std::string> expected;
  std::size_t from = 0;
  std::size_t number = 0;
  while (from < input.size()) {
    std::size_t end = input.find(separator, from);
    if (end == std::string::npos) end = input.size();
    const std::string name = input.substr(from, end - from);
    from = end + 1;
    ++number;
    if (name.empty() && separator == '\n') continue;
    if (name.empty() || name.find('\0') != std::string::npos) {
      expected.push_back("failure L:" + std::to_string(number));
    } else {
      expected.push_back("file " + name);
    }
  }
  std::vector<std::string> got;
  Input one;
  while (walker.next(one)) {
    if (one.kind == Input::file && one.path.find('\0') != std::string::npos)
      fail("a path with a NUL", input);
    got.push_back(one.kind == Input::file ? "file " + one.path : "failure " + one.path);
    if (got.size() > input.size() + 1) fail("more inputs than names", input);
  }
  std::fclose(list);
  if (got != expected) {
    fail("the walk gives " + std::to_string(got.size()) + " inputs, the list " +
             std::to_string(expected.size()),
         input);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const bool last = size > 0 && (data[size - 1] & 1) != 0;
  checkEscape(input, last);
  checkList(input, last ? '\0' : '\n');
  return 0;
}
