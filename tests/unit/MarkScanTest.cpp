// The bulk searches over token marks against plain loops, on random marks.
#include "semi/MarkScan.h"

#include <gtest/gtest.h>

#include <random>

namespace funcscan {
namespace markscan {
namespace {

TEST(MarkScan, SearchesAgreeWithPlainLoops) {
  std::mt19937 rng(13);
  std::uniform_int_distribution<int> kind(0, 15);
  std::uniform_int_distribution<std::size_t> length(0, 70);
  std::uint8_t kinds[70 + 16];
  for (int round = 0; round < 2000; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    // Sparse kinds, as in real token runs, and bytes past the count that must not count.
    for (std::uint8_t& k : kinds) k = static_cast<std::uint8_t>(kind(rng) < 12 ? 0 : kind(rng));
    const std::size_t count = length(rng);
    const std::uint8_t set = static_cast<std::uint8_t>(1 + round % 15);
    std::size_t first = 0;
    while (first < count && !(kinds[first] & set)) ++first;
    std::size_t found = 0;
    for (std::size_t i = 0; i < count; ++i) found += (kinds[i] & set) != 0;
    EXPECT_EQ(firstWithBits(kinds, count, set), first);
    EXPECT_EQ(countWithBits(kinds, count, set), found);
    const LowBitMasks masks = lowBitMasks16(kinds);
    for (unsigned b = 0; b < 4; ++b) {
      unsigned plain = 0;
      for (unsigned i = 0; i < 16; ++i) plain |= ((kinds[i] >> b) & 1u) << i;
      EXPECT_EQ(masks.masks[b], plain) << "bit " << b;
    }
  }
}

}  // namespace
}  // namespace markscan
}  // namespace funcscan
