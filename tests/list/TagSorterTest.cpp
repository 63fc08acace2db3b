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

// The order written out: by bytes, unsigned, the whole line (so "line:10" before "line:9", a tab
// before any letter), equal lines kept, in memory and in runs on disk.
TEST(TagSorter, LinesInTheOrderOfTheirBytes) {
  const std::vector<std::string> chunks = {
      "zeta\tb.c\t/^z$/;\"\tf\tline:1\nalpha\tb.c\t/^a$/;\"\tf\tline:2\n",
      "\xc3\xa9t\xc3\xa9\ta.c\t/^e$/;\"\tf\tline:3\nalphabet\ta.c\t/^b$/;\"\tf\tline:1\n"
      "alpha\ta.c\t/^a$/;\"\tf\tline:9\n",
      "Alpha\ta.c\t/^A$/;\"\tf\tline:5\nalpha\tb.c\t/^a$/;\"\tf\tline:2\n"
      "alpha\ta.c\t/^a$/;\"\tf\tline:10\n",
  };
  const std::string expected =
      "Alpha\ta.c\t/^A$/;\"\tf\tline:5\n"
      "alpha\ta.c\t/^a$/;\"\tf\tline:10\n"
      "alpha\ta.c\t/^a$/;\"\tf\tline:9\n"
      "alpha\tb.c\t/^a$/;\"\tf\tline:2\n"
      "alpha\tb.c\t/^a$/;\"\tf\tline:2\n"
      "alphabet\ta.c\t/^b$/;\"\tf\tline:1\n"
      "zeta\tb.c\t/^z$/;\"\tf\tline:1\n"
      "\xc3\xa9t\xc3\xa9\ta.c\t/^e$/;\"\tf\tline:3\n";
  EXPECT_EQ(sortedTagLines(chunks), expected);
  for (std::size_t limit : {std::size_t{1}, std::size_t{60}, std::size_t{1} << 30}) {
    TagSorter sorter(limit);
    for (const std::string& chunk : chunks) sorter.add(chunk);
    std::ostringstream out;
    EXPECT_EQ(sorter.writeTo(out), 0) << limit;
    EXPECT_EQ(out.str(), expected) << limit;
  }
}

}  // namespace
}  // namespace list
}  // namespace funcscan
