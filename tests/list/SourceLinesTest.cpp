// The lines kept for a tags file's patterns, held to lineOf on the whole text: taken in blocks of
// every size, asked line by line as records ask them, with lines let go of between the asks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "list/SourceLines.h"

namespace funcscan {
namespace list {
namespace {

std::string wholeLine(std::string_view text, std::uint64_t line) {
  std::size_t from = 0;
  std::uint64_t fromLine = 1;
  return std::string(lineOf(text, line, from, fromLine));
}

TEST(SourceLines, KeptLinesAreThoseOfTheWholeTextAtEveryBlockSize) {
  std::string text;
  for (int i = 1; i <= 40; ++i) {
    text += "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i * 7 % 23), 'x');
    text += i % 5 == 0 ? "\r\n" : "\n";
  }
  text += "last, with no line end";
  const std::uint64_t lines = 41;
  for (const std::size_t block : {1, 3, 16, 100, 5000}) {
    // Asked each line (step 1), every third (step 3); with the lines before each let go of
    // first, as the finder lets go of them where it holds nothing; and with the bytes taken
    // looked through past the line asked, so that the line whose end was found last is not it.
    enum Way { plain, dropped, lookedAhead };
    for (const std::uint64_t step : {1, 3}) {
      for (const Way way : {plain, dropped, lookedAhead}) {
        SCOPED_TRACE("block " + std::to_string(block) + ", step " + std::to_string(step) +
                     ", way " + std::to_string(way));
        LineKeeper keeper;
        std::size_t taken = 0;
        for (std::uint64_t line = 1; line <= lines; line += step) {
          if (way == dropped) keeper.dropBefore(line);
          while (!keeper.whole(line)) {
            if (taken == text.size()) {
              keeper.end();
              continue;
            }
            const std::size_t n = std::min(block, text.size() - taken);
            keeper.take(text.data() + taken, n);
            taken += n;
          }
          if (way == lookedAhead) keeper.whole(line + 1);
          EXPECT_EQ(std::string(keeper.line(line)), wholeLine(text, line)) << "line " << line;
        }
      }
    }
  }
}

}  // namespace
}  // namespace list
}  // namespace funcscan
