// The tags file's sort in runs on disk, held to the sort in memory: the same bytes for any
// limit, from one byte (a run per chunk) to more than all lines.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "list/Records.h"
#include "list/TagSorter.h"

namespace funcscan {
namespace list {
namespace {

TEST(TagSorter, RunsOnDiskGiveTheBytesOfTheSortInMemory) {
  std::mt19937 random(7);
  std::vector<std::string> chunks;
  for (int c = 0; c < 40; ++c) {
    std::string chunk;
    const int lines = static_cast<int>(random() % 30);
    for (int i = 0; i < lines; ++i) {
      // Few distinct names, so that many lines share a name and some are equal whole.
      chunk += "n" + std::to_string(random() % 12) + "\tf" + std::to_string(random() % 3) +
               ".c\t/^x$/;\"\tf\tline:" + std::to_string(random() % 5) + "\n";
    }
    chunks.push_back(chunk);
  }
  const std::string expected = sortedTagLines(chunks);
  for (std::size_t limit :
       {std::size_t{1}, std::size_t{100}, std::size_t{5000}, std::size_t{1} << 30}) {
    TagSorter sorter(limit);
    for (const std::string& chunk : chunks) sorter.add(chunk);
    std::ostringstream out;
    EXPECT_EQ(sorter.writeTo(out), 0) << limit;
    EXPECT_EQ(out.str(), expected) << limit;
  }
  TagSorter empty(1);
  std::ostringstream out;
  EXPECT_EQ(empty.writeTo(out), 0);
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace list
}  // namespace funcscan
