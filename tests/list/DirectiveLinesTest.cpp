// Where a preprocessor line ends plainly (list/DirectiveSkipper.h), sixteen and thirty-two bytes
// at a time, against the plain rule byte by byte: on random lines of the bytes that decide
// (newlines, slashes, stars, backslashes, quotes) among others, read from every place, with the
// limit anywhere and the tokenizer's sentinel newline and padding after it.
#include "list/DirectiveSkipper.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace funcscan {
namespace list {
namespace directivewalk {
namespace {

const char* plainRule(const char* from, const char* limit) {
  for (const char* p = from; p < limit; ++p) {
    if (*p == '\n') return p;
    if ((*p == '/' && p[1] == '*') || *p == '\\' || *p == '"' || *p == '\'') return nullptr;
  }
  return nullptr;
}

TEST(DirectiveLines, PlainLineEndsAsThePlainRule) {
  std::mt19937 random(31);
  const std::string bytes = "aaaaaaaa        \t#_09/*\n\\\"'\r";
  std::uniform_int_distribution<std::size_t> pick(0, bytes.size() - 1);
  for (int round = 0; round < 2000; ++round) {
    const std::size_t size = 1 + random() % 150;
    std::string text(size + 1 + 64, '\0');
    for (std::size_t i = 0; i < size; ++i) {
      // Newlines and the bytes that stop a plain line seldom, so that lines run long.
      text[i] = random() % 4 == 0 ? bytes[pick(random)] : bytes[random() % 17];
    }
    text[size] = '\n';  // the sentinel at the limit
    const char* const limit = text.data() + size;
    for (std::size_t from = 0; from < size; ++from) {
      const char* const expected = plainRule(text.data() + from, limit);
      SCOPED_TRACE(testing::Message() << "round " << round << ", from " << from);
      EXPECT_EQ(plainLineEnd(text.data() + from, limit), expected);
#if FUNCSCAN_HAVE_AVX2
      if (charscan::hasAvx2()) {
        EXPECT_EQ(plainLineEndAvx2(text.data() + from, limit), expected);
      }
#endif
    }
  }
}

}  // namespace
}  // namespace directivewalk
}  // namespace list
}  // namespace funcscan
