// The lines kept for a tags file's patterns, held to lineOf on the whole text: taken in blocks of
// every size, asked line by line as records ask them, with lines let go of between the asks; each
// line kept only as far as its pattern reads, and the lines let go of below a floor but those
// named, so that what is held stays bounded however long the lines or the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "list/Records.h"
#include "list/SourceLines.h"

namespace funcscan {
namespace list {
namespace {

std::string wholeLine(std::string_view text, std::uint64_t line) {
  std::size_t from = 0;
  std::uint64_t fromLine = 1;
  return std::string(lineOf(text, line, from, fromLine));
}

/// Takes `text` into `keeper` in blocks of `block` bytes from `taken` on, until line `line` is
/// whole.
void takeUntilWhole(LineKeeper& keeper, const std::string& text, std::size_t block,
                    std::size_t& taken, std::uint64_t line) {
  while (!keeper.whole(line)) {
    if (taken == text.size()) {
      keeper.end();
      continue;
    }
    const std::size_t n = std::min(block, text.size() - taken);
    keeper.take(text.data() + taken, n);
    taken += n;
  }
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
          takeUntilWhole(keeper, text, block, taken, line);
          if (way == lookedAhead) keeper.whole(line + 1);
          EXPECT_EQ(std::string(keeper.line(line)), wholeLine(text, line)) << "line " << line;
        }
      }
    }
  }
}

std::string pattern(std::string_view line, std::size_t limit) {
  bool cut = false;
  return std::string(patternOfLine(line, limit, cut)) + (cut ? "" : "$");
}

TEST(SourceLines, LinesKeptToTheirRoomGiveThePatternsOfTheWholeLines) {
  // Lines about the limit of 8, with a CR and a character of two bytes on every side of it, and
  // lines far longer; the last without a line end.
  const std::size_t limit = 8;
  std::string text;
  for (std::size_t length = 0; length <= 14; ++length) {
    const std::string x(length, 'x');
    text += x + "\n" + x + "\r\n" + x + "\xc3\xa9\n" + x + "\r\r\n" + x + "\xc3\xa9\xc3\xa9\r\n";
  }
  text += "int f() {" + std::string(100000, 'y') + "\r\n" + std::string(5000, '\r') + "\n";
  text += "last line, with no line end";
  std::uint64_t lines = 1;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  for (const std::size_t block : {1, 2, 7, 9, 11, 12, 13, 64, 4096, 1 << 20}) {
    SCOPED_TRACE("block " + std::to_string(block));
    LineKeeper keeper(patternLineRoom(limit));
    std::size_t taken = 0;
    for (std::uint64_t line = 1; line <= lines; ++line) {
      takeUntilWhole(keeper, text, block, taken, line);
      EXPECT_EQ(pattern(keeper.line(line), limit), pattern(wholeLine(text, line), limit))
          << "line " << line;
      // No line costs more than its room, however long.
      EXPECT_LE(keeper.heldBytes(), block + 2 * patternLineRoom(limit) + 2) << "line " << line;
    }
  }
}

TEST(SourceLines, ALineIsWholeOnceItsRoomIsTaken) {
  LineKeeper keeper(10);
  keeper.take("int f() {}", 9);
  EXPECT_FALSE(keeper.whole(1));
  keeper.take("} and more", 10);
  EXPECT_TRUE(keeper.whole(1));
  EXPECT_FALSE(keeper.whole(2));
  EXPECT_EQ(keeper.line(1), "int f() {}");
  keeper.take(" and more\nint g", 15);
  EXPECT_EQ(keeper.line(1), "int f() {}");
  keeper.end();
  EXPECT_TRUE(keeper.whole(2));
  EXPECT_EQ(keeper.line(2), "int g");
}

TEST(SourceLines, TheLinesNamedStayBelowTheFloorAndNoOthers) {
  // A body of many lines after its definition's line, let go of as the finder tells where it is,
  // with the definitions' lines named: what is held stays that of a few lines.
  std::string text = "int f(void)\n{\n";
  const std::uint64_t bodyLines = 20000;
  for (std::uint64_t i = 0; i < bodyLines; ++i) text += "  x = " + std::to_string(i) + ";\n";
  text += "} int g(void) {\n}\n";
  const std::uint64_t closing = bodyLines + 3;
  for (const std::size_t block : {1, 100, 5000}) {
    SCOPED_TRACE("block " + std::to_string(block));
    LineKeeper keeper(patternLineRoom(patternLimit));
    std::size_t taken = 0;
    std::size_t mostHeld = 0;
    for (std::uint64_t line = 3; line < closing; line += 7) {
      takeUntilWhole(keeper, text, block, taken, line);
      keeper.keepOnly({1}, line);
      mostHeld = std::max(mostHeld, keeper.heldBytes() + keeper.namedBytes());
    }
    EXPECT_LE(mostHeld, block + 200);
    // The body ends on the line where g starts: kept from the floor on.
    takeUntilWhole(keeper, text, block, taken, closing);
    keeper.keepOnly({1}, closing);
    EXPECT_EQ(keeper.line(1), "int f(void)");
    EXPECT_EQ(keeper.line(closing), "} int g(void) {");
    // Asked, a named line goes: none is kept below the floor any more.
    EXPECT_EQ(keeper.namedBytes(), 0u);
  }
}

TEST(SourceLines, NamedLinesStayUntilNamedNoMore) {
  const std::string text = "one\ntwo\nthree\nfour\nfive\nsix\nseven\n";
  LineKeeper keeper;
  keeper.take(text.data(), text.size());
  keeper.keepOnly({1, 3}, 4);
  keeper.keepOnly({3}, 5);  // line 1 named no more; line 4, now below the floor, named never
  EXPECT_EQ(keeper.namedBytes(), 5u);
  EXPECT_EQ(keeper.line(1), "");
  EXPECT_EQ(keeper.line(3), "three");
  EXPECT_EQ(keeper.line(4), "");
  EXPECT_EQ(keeper.line(5), "five");
  EXPECT_EQ(keeper.line(7), "seven");
}

TEST(SourceLines, LongRunsWithNoFloorKeepTheirFirstLineTheNamedAndTheRecentOnes) {
  // What one long comment makes the keeper take, with a definition before it and one in it.
  std::string text = "int f(void) { /* first\n";
  for (int i = 0; i < 1000; ++i) text += "comment line " + std::to_string(i) + "\n";
  text += "int g(void) {\n";
  for (int i = 0; i < 1000; ++i) text += "comment line " + std::to_string(i) + "\n";
  text += "*/ }\nint h(void) {}\n";
  LineKeeper keeper(patternLineRoom(patternLimit));
  keeper.take(text.data(), text.size());
  keeper.keepFirstAndRecent({1002}, 64);
  EXPECT_LE(keeper.heldBytes(), 64u);
  EXPECT_EQ(keeper.line(1), "int f(void) { /* first");
  EXPECT_EQ(keeper.line(1002), "int g(void) {");
  EXPECT_EQ(keeper.line(1500), "");
  EXPECT_EQ(keeper.line(2003), "*/ }");
  EXPECT_EQ(keeper.line(2004), "int h(void) {}");
}

/// The offset in `text` of the start of each line, the first at index 1.
std::vector<std::uint64_t> lineStarts(std::string_view text) {
  std::vector<std::uint64_t> starts = {0, 0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') starts.push_back(i + 1);
  }
  return starts;
}

TEST(SourceLines, LineStartsAreOffsetsInTheWholeTextWhateverWasCutOrLetGoOf) {
  // Lines longer than the room (cut, over several blocks too), CRs that count, and enough bytes
  // that the kept text is moved down as the floor goes on; lines named below the floor, and the
  // lines of a long run kept by keepFirstAndRecent.
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    text += std::string(static_cast<std::size_t>(i * 37 % 101), i % 3 == 0 ? 'x' : 'y');
    text += i % 7 == 0 ? "\r\n" : "\n";
    if (i % 500 == 0) text += std::string(70000, 'z') + "\n";
  }
  const std::vector<std::uint64_t> starts = lineStarts(text);
  const std::uint64_t lines = starts.size() - 1;
  for (const std::size_t room : {std::size_t{0}, std::size_t{12}, patternLineRoom(100)}) {
    for (const std::size_t block : {std::size_t{7}, std::size_t{4096}, std::size_t{1} << 20}) {
      SCOPED_TRACE("room " + std::to_string(room) + ", block " + std::to_string(block));
      LineKeeper keeper(room);
      std::size_t taken = 0;
      std::uint64_t line = 1;
      for (; line <= lines / 2; line += 5) {
        takeUntilWhole(keeper, text, block, taken, line);
        keeper.line(line);
        ASSERT_EQ(keeper.lineStart(line), starts[line]) << "line " << line;
        // The floor is a line that the finder has read into, as it always is.
        takeUntilWhole(keeper, text, block, taken, line + 1);
        keeper.keepOnly({1, line}, line + 1);
      }
      EXPECT_EQ(keeper.lineStart(2), unknownLineStart);  // let go of
      // The floor is the line after the last one asked, line - 4.
      takeUntilWhole(keeper, text, block, taken, lines);
      keeper.keepFirstAndRecent({line + 3}, 1000);
      for (const std::uint64_t asked : {line - 4, line + 3, lines - 2}) {
        keeper.line(asked);
        EXPECT_EQ(keeper.lineStart(asked), starts[asked]) << "line " << asked;
      }
    }
  }
}

}  // namespace
}  // namespace list
}  // namespace funcscan
