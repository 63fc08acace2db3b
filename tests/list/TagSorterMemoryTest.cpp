// The tags file's sort with every allocation failed in turn, once and from there on, with a limit
// so small that it spills all the time and lines longer than a block of the merge: add takes a
// block whole or, raising, nothing of it; sort and writeTo raise, and what was written before is
// a prefix of whole lines; no failure passes for one of the temporary space, and no run stays
// open. This program's operator new fails where the test says (its only use of the global state).
#include <dirent.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <random>
#include <streambuf>
#include <string>
#include <vector>

#include "CliSupport.h"
#include "list/Records.h"
#include "list/TagSorter.h"

namespace {

/// Allocations left before they fail (-1: none fail), and whether they go on failing then.
long allocationsLeft = -1;
bool failingFromThen = false;
long allocationsMade = 0;

void* allocate(std::size_t size) {
  ++allocationsMade;
  if (allocationsLeft == 0) {
    if (!failingFromThen) allocationsLeft = -1;
    throw std::bad_alloc();
  }
  if (allocationsLeft > 0) --allocationsLeft;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete[](void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
}

namespace funcscan {
namespace list {
namespace {

/// An output into storage had before, so that writing takes no memory; what passes it is lost.
class FixedSink : public std::streambuf {
 public:
  explicit FixedSink(std::size_t size) : storage(size) {
    setp(storage.data(), storage.data() + storage.size());
  }
  std::string text() const { return std::string(pbase(), pptr()); }

 private:
  std::vector<char> storage;
};

/// The number of descriptors this process has open.
std::size_t openDescriptors() {
  std::size_t count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    // One thread reads its own DIR: readdir is safe, and readdir_r is deprecated.
    // cppcheck-suppress readdirCalled
    while (readdir(dir) != nullptr) ++count;
    closedir(dir);
  }
  return count;
}

struct Outcome {
  std::vector<bool> taken;  // each block: taken by add, or raised
  bool addFailed = false;   // an add gave false: a failure of the temporary space
  bool sorted = false;
  bool written = false;
  std::string out;
  int failure = 0;
};

Outcome sortWithAllocationsFailing(const std::vector<std::string>& blocks,
                                   const std::string& folder, long at, bool fromThen) {
  std::vector<std::string> copies = blocks;
  Outcome outcome;
  outcome.taken.reserve(blocks.size());
  FixedSink sink(1 << 20);
  std::ostream out(&sink);
  {
    TagSorter sorter(300, folder);
    allocationsLeft = at;
    failingFromThen = fromThen;
    for (std::string& block : copies) {
      try {
        outcome.addFailed = !sorter.add(std::move(block)) || outcome.addFailed;
        outcome.taken.push_back(true);
      } catch (const std::bad_alloc&) {
        outcome.taken.push_back(false);
      }
    }
    try {
      outcome.sorted = sorter.sort();
      outcome.written = outcome.sorted && sorter.writeTo(out);
    } catch (const std::bad_alloc&) {
    }
    allocationsLeft = -1;
    outcome.failure = sorter.failure();
  }
  outcome.out = sink.text();
  return outcome;
}

TEST(TagSorterMemory, EveryAllocationFailedInTurn) {
  std::mt19937 random(5);
  std::vector<std::string> blocks;
  for (int b = 0; b < 24; ++b) {
    std::string block;
    const int lines = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < lines; ++i) {
      const std::size_t length = random() % 13 == 0 ? 70000 : random() % 40;
      block += "n" + std::to_string(random() % 9) + std::string(length, 'x') + "\tb" +
               std::to_string(b) + "\n";
    }
    blocks.push_back(block);
  }
  testing_support::Scratch scratch;
  const std::size_t descriptors = openDescriptors();
  allocationsMade = 0;
  const Outcome clean = sortWithAllocationsFailing(blocks, scratch.dir, -1, false);
  const long allocations = allocationsMade;
  ASSERT_TRUE(clean.written);
  ASSERT_EQ(clean.out, sortedTagLines(blocks));
  ASSERT_GT(allocations, 50);
  for (long at = 0; at <= allocations; ++at) {
    for (bool fromThen : {false, true}) {
      SCOPED_TRACE("allocation " + std::to_string(at + 1) + (fromThen ? " and on" : " alone"));
      const Outcome outcome = sortWithAllocationsFailing(blocks, scratch.dir, at, fromThen);
      std::vector<std::string> taken;
      for (std::size_t b = 0; b < blocks.size(); ++b) {
        if (outcome.taken[b]) taken.push_back(blocks[b]);
      }
      const std::string expected = sortedTagLines(taken);
      EXPECT_FALSE(outcome.addFailed);
      EXPECT_EQ(outcome.failure, 0);
      if (outcome.written) {
        EXPECT_TRUE(outcome.out == expected);
      } else if (outcome.sorted) {
        EXPECT_TRUE(expected.compare(0, outcome.out.size(), outcome.out) == 0 &&
                    (outcome.out.empty() || outcome.out.back() == '\n'));
      } else {
        EXPECT_EQ(outcome.out, "");
      }
      if (!fromThen && at < allocations) {
        // One failure drops one block at most (std::stable_sort does without the memory it
        // asks for, where it has none, so that a failure may change nothing).
        EXPECT_LE(blocks.size() - taken.size(), 1u);
      }
    }
  }
  EXPECT_EQ(openDescriptors(), descriptors);
}

}  // namespace
}  // namespace list
}  // namespace funcscan
