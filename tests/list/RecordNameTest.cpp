// File names in text records and tags, on random names made of the bytes that matter. Text: the
// written name holds only printable ASCII and valid UTF-8, no ':' before a digit, and a '\' only
// as the start of a "\xHH"; replacing each by its byte gives the name back, and a name with none
// of the bytes that need one is written as it is. Tags: the written name holds no control byte;
// it is the name itself where the name holds none, and else a reader that undoes the escapes as
// tags(5) describes them gets the name back, byte for byte.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "list/Records.h"
#include "list/TextEscape.h"

namespace funcscan {
namespace list {
namespace {

const std::string alphabet = "ab.:09\\/ x\t\n\r\a\x01\x1b\x7f\xff\xc3\xa9";

std::string randomName(std::mt19937& random) {
  std::string name;
  const int length = 1 + static_cast<int>(random() % 12);
  for (int i = 0; i < length; ++i) name += alphabet[random() % alphabet.size()];
  return name;
}

/// Undoes the escapes of tags: "\\" and the C letters, and "\xHH"; gives "" for an escape it
/// does not know.
std::string unescapeTags(const std::string& written) {
  std::string name;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i] != '\\') {
      name += written[i];
      continue;
    }
    if (++i == written.size()) return "";
    const std::string letters = "\\abtnvfr";
    const std::string bytes = "\\\a\b\t\n\v\f\r";
    const std::size_t letter = letters.find(written[i]);
    if (letter != std::string::npos) {
      name += bytes[letter];
    } else if (written[i] == 'x' && i + 2 < written.size()) {
      name += static_cast<char>(std::stoi(written.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      return "";
    }
  }
  return name;
}

/// Undoes the escapes of text records: each "\xHH" (upper-case digits) is its byte, and a '\'
/// that starts none is kept; gives "" where a "\x" is not followed by two such digits.
std::string unescapeText(const std::string& written) {
  const std::string hex = "0123456789ABCDEF";
  std::string name;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written.compare(i, 2, "\\x") != 0) {
      name += written[i];
      continue;
    }
    if (i + 3 >= written.size()) return "";
    const std::size_t high = hex.find(written[i + 2]);
    const std::size_t low = hex.find(written[i + 3]);
    if (high == std::string::npos || low == std::string::npos) return "";
    name += static_cast<char>(high * 16 + low);
    i += 3;
  }
  return name;
}

TEST(RecordName, TextNamesAreTextAndGiveTheNameBack) {
  std::mt19937 random(13);
  std::string escaped;  // one for all the names, as a program may keep it
  for (int round = 0; round < 20000; ++round) {
    const std::string name = randomName(random);
    const std::string written(fileNameInRecords(Format::text, name, escaped));
    SCOPED_TRACE(written);
    bool plain = true;
    for (std::size_t i = 0; i < written.size(); ++i) {
      const auto c = static_cast<unsigned char>(written[i]);
      if (c == 0xC3) {  // the one sequence of the alphabet that is valid UTF-8
        ASSERT_LT(i + 1, written.size());
        ASSERT_EQ(static_cast<unsigned char>(written[++i]), 0xA9);
        continue;
      }
      ASSERT_TRUE(c >= 0x20 && c < 0x7F);
      if (c == ':' && i + 1 < written.size()) {
        ASSERT_FALSE(written[i + 1] >= '0' && written[i + 1] <= '9');
      }
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
      const auto c = static_cast<unsigned char>(name[i]);
      const char next = i + 1 < name.size() ? name[i + 1] : '\0';
      const bool utf8 = (c == 0xC3 && static_cast<unsigned char>(next) == 0xA9) ||
                        (c == 0xA9 && i > 0 && static_cast<unsigned char>(name[i - 1]) == 0xC3);
      plain = plain && (utf8 || (c >= 0x20 && c < 0x7F)) && !(c == '\\' && next == 'x') &&
              !(c == ':' && next >= '0' && next <= '9');
    }
    if (plain) {
      ASSERT_EQ(written, name);
    }
    ASSERT_EQ(unescapeText(written), name);
  }
}

TEST(RecordName, TagsNamesHoldNoControlByteAndGiveTheNameBack) {
  std::mt19937 random(13);
  std::string escaped;
  for (int round = 0; round < 20000; ++round) {
    const std::string name = randomName(random);
    const std::string written(fileNameInRecords(Format::ctags, name, escaped));
    SCOPED_TRACE(written);
    bool control = false;
    for (const char b : written) {
      const auto c = static_cast<unsigned char>(b);
      ASSERT_TRUE(c >= 0x20 && c != 0x7F);
    }
    for (const char b : name) {
      const auto c = static_cast<unsigned char>(b);
      control = control || c < 0x20 || c == 0x7F;
    }
    ASSERT_EQ(control ? unescapeTags(written) : written, name);
    ASSERT_EQ(fileNameInRecords(Format::json, name, escaped), name);
  }
}

}  // namespace
}  // namespace list
}  // namespace funcscan
