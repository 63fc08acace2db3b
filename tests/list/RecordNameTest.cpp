// File names in text records and tags: on random names made of the bytes that matter, the
// written name holds no control byte (and, in text, no ':' before a digit); it is the name itself
// where the name holds none, and else a reader that undoes the escapes as tags(5) describes them
// gets the name back, byte for byte.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "list/Records.h"

namespace funcscan {
namespace list {
namespace {

/// Undoes the escapes: "\\" and the C letters, and "\xHH"; gives "" for an escape it does not
/// know.
std::string unescape(const std::string& written) {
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

TEST(RecordName, EscapedNamesHoldNoSeparatorAndGiveTheNameBack) {
  const std::string alphabet = "ab.:09\\/ x\t\n\r\a\x01\x1b\x7f\xff";
  std::mt19937 random(13);
  std::string escaped;  // one for all the names, as a program may keep it
  for (int round = 0; round < 20000; ++round) {
    std::string name;
    const int length = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < length; ++i) name += alphabet[random() % alphabet.size()];
    for (Format format : {Format::text, Format::ctags}) {
      const std::string written(fileNameInRecords(format, name, escaped));
      SCOPED_TRACE(written);
      for (std::size_t i = 0; i < written.size(); ++i) {
        const auto c = static_cast<unsigned char>(written[i]);
        ASSERT_TRUE(c >= 0x20 && c != 0x7F);
        if (format == Format::text && c == ':' && i + 1 < written.size()) {
          ASSERT_FALSE(written[i + 1] >= '0' && written[i + 1] <= '9');
        }
      }
      bool separatorLike = false;
      for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        separatorLike = separatorLike || c < 0x20 || c == 0x7F ||
                        (format == Format::text && c == ':' && i + 1 < name.size() &&
                         name[i + 1] >= '0' && name[i + 1] <= '9');
      }
      ASSERT_EQ(separatorLike ? unescape(written) : written, name);
    }
    ASSERT_EQ(fileNameInRecords(Format::json, name, escaped), name);
  }
}

}  // namespace
}  // namespace list
}  // namespace funcscan
