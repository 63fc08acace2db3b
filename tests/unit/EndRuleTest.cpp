// The mask form of the end rule against its plain form, on random runs of tokens.
#include "semi/EndRule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace funcscan {
namespace {

// Works out the first ending token twice, once from bit masks through endsOf() and once by a loop
// over ends(). For x, newline, #, newline the end is at 3, or at 1 when a "#" was held before.
TEST(EndRule, MasksFindThePlainEnd) {
  static const char* const vocabulary[] = {"{", "}",   ";",     "\n", "#",
                                           "x", "//c", "/*c*/", "##", "/"};
  // The fixed seed gives the same runs each time, so a failing round can be repeated.
  std::mt19937 rng(17);
  std::uniform_int_distribution<std::size_t> pick(0, sizeof vocabulary / sizeof *vocabulary - 1);
  for (int round = 0; round < 5000; ++round) {
    // With the next line, six rounds in a row cover all four pairs of the two flags.
    const bool commentsEnd = round % 2 == 0;
    const bool heldBefore = round % 3 == 0;
    std::vector<std::string> tokens;
    std::uint64_t stops = 0, newlines = 0, hashes = 0;
    for (unsigned i = 0; i < 64; ++i) {
      tokens.emplace_back(vocabulary[pick(rng)]);
      const std::uint8_t mark = endrule::markOf(tokens.back());
      // Bit i stands for token i. The one must be 64 bits wide, as i goes up to 63.
      const std::uint64_t bit = std::uint64_t{1} << i;
      if (mark & endrule::stopMarks(commentsEnd)) stops |= bit;
      if (mark & endrule::newlineMark) newlines |= bit;
      if (mark & endrule::hashMark) hashes |= bit;
    }
    unsigned plainEnd = 64;
    bool holdsHash = heldBefore;
    for (unsigned i = 0; i < 64; ++i) {
      if (endrule::isPreprocessorMark(tokens[i])) holdsHash = true;
      if (endrule::ends(tokens[i], holdsHash, commentsEnd)) {
        plainEnd = i;
        break;
      }
    }
    const std::uint64_t found = endrule::endsOf(stops, newlines, hashes, heldBefore);
    // The lowest set bit is the earliest end. __builtin_ctzll is undefined for 0, so no end
    // becomes 64, the value plainEnd starts from.
    const unsigned maskEnd = found ? static_cast<unsigned>(__builtin_ctzll(found)) : 64;
    EXPECT_EQ(maskEnd, plainEnd) << "round " << round;
  }
}

TEST(EndRule, MarksAreThoseOfThePlainRule) {
  for (const char* token : {"{", "}", ";"}) {
    EXPECT_EQ(endrule::markOf(token), endrule::alwaysEndsMark) << token;
    EXPECT_TRUE(endrule::ends(token, false, false)) << token;
  }
  EXPECT_EQ(endrule::markOf("\n"), endrule::newlineMark);
  EXPECT_EQ(endrule::markOf("#"), endrule::hashMark);
  EXPECT_EQ(endrule::markOf("// c"), endrule::commentMark);
  EXPECT_EQ(endrule::markOf("/*"), endrule::commentMark);
  for (const char* token : {"", "/", "/=", "*/", "##", "x", "{{", "(", "\r"}) {
    EXPECT_EQ(endrule::markOf(token), 0) << token;
    EXPECT_FALSE(endrule::ends(token, true, true)) << token;
  }
  // A newline ends a run only if a "#" is held.
  EXPECT_FALSE(endrule::ends("\n", false, true));
  EXPECT_TRUE(endrule::ends("\n", true, false));
  EXPECT_FALSE(endrule::ends("// c", true, false));
}

}  // namespace
}  // namespace funcscan
