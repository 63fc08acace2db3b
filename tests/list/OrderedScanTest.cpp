// The ordered scan on its own: outcomes come in the walk's order however the threads finish,
// no more inputs are scanned ahead than the window holds, and a stop leaves no thread behind.
#include "list/OrderedScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CliSupport.h"

namespace funcscan {
namespace list {
namespace {

using testing_support::Scratch;

/// A folder of `count` files named so that their sorted order is their number's.
std::vector<std::string> makeFiles(const Scratch& scratch, int count) {
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d.c", i);  // three digits: fewer than 1,000 files
    paths.push_back(scratch.write(name, std::to_string(i)));
  }
  return paths;
}

struct Tally {
  std::mutex mutex;
  int started = 0;
  int delivered = 0;
  int mostAhead = 0;  // the most inputs started and not yet handed over
};

TEST(OrderedScan, OutcomesComeInOrderWithinTheWindow) {
  Scratch scratch;
  // More inputs than the window of three threads holds.
  const std::vector<std::string> paths =
      makeFiles(scratch, static_cast<int>(windowPerThread * 3 + 60));
  for (std::size_t jobs : {1u, 3u, 8u}) {
    PathWalker walker({scratch.dir}, {".c"});
    Tally tally;
    std::vector<std::string> order;
    scanInOrder(
        walker, jobs,
        [&](const Input& input, Outcome& outcome) {
          {
            std::lock_guard<std::mutex> lock(tally.mutex);
            ++tally.started;
            tally.mostAhead = std::max(tally.mostAhead, tally.started - tally.delivered);
          }
          // Later inputs finish first now and then, so that the window must put them back.
          const int n = std::stoi(input.path.substr(input.path.size() - 5, 3));
          std::this_thread::sleep_for(std::chrono::microseconds((n % 7 == 0) ? 3000 : 100));
          outcome.records = input.path;
        },
        [&](const Input&, Outcome& outcome) {
          std::lock_guard<std::mutex> lock(tally.mutex);
          ++tally.delivered;
          order.push_back(outcome.records);
          return true;
        });
    EXPECT_EQ(order, paths) << jobs;
    EXPECT_LE(tally.mostAhead, static_cast<int>(jobs == 1 ? 1 : windowPerThread * jobs)) << jobs;
  }
}

TEST(OrderedScan, EachScanStartsFromAnOutcomeOfNoScan) {
  // Outcomes are kept from input to input for their memory: none of what one held is left.
  Scratch scratch;
  const std::vector<std::string> paths = makeFiles(scratch, 40);
  for (std::size_t jobs : {1u, 3u}) {
    PathWalker walker({scratch.dir}, {".c"});
    std::atomic<int> notFresh{0};
    std::vector<std::string> delivered;
    scanInOrder(
        walker, jobs,
        [&](const Input& input, Outcome& outcome) {
          if (!outcome.records.empty() || outcome.error != 0 || !outcome.exception.empty() ||
              (jobs == 1 && outcome.mayWriteNow))
            ++notFresh;
          outcome.records += input.path;
          const int n = std::stoi(input.path.substr(input.path.size() - 5, 3));
          if (n % 3 == 1) outcome.error = 5;
          if (n % 3 == 2) outcome.exception = "raised";
        },
        [&](const Input&, Outcome& outcome) {
          delivered.push_back(outcome.records + " " + std::to_string(outcome.error) + " " +
                              outcome.exception);
          return true;
        });
    EXPECT_EQ(notFresh, 0) << jobs;
    ASSERT_EQ(delivered.size(), paths.size()) << jobs;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      EXPECT_EQ(delivered[i], paths[i] + (i % 3 == 0   ? " 0 "
                                          : i % 3 == 1 ? " 5 "
                                                       : " 0 raised"))
          << jobs;
    }
  }
}

// A thread is started only when an input finds every thread busy: one input, one thread.
TEST(OrderedScan, ThreadsStartAsInputsNeedThem) {
  Scratch scratch;
  const std::vector<std::string> paths = makeFiles(scratch, 40);
  for (std::size_t count : {std::size_t{1}, paths.size()}) {
    std::vector<std::string> some(paths.begin(), paths.begin() + static_cast<long>(count));
    PathWalker walker(some, {".c"});
    std::mutex mutex;
    std::vector<std::thread::id> threads;
    int delivered = 0;
    scanInOrder(
        walker, 8,
        [&](const Input&, Outcome&) {
          {
            std::lock_guard<std::mutex> lock(mutex);
            if (std::find(threads.begin(), threads.end(), std::this_thread::get_id()) ==
                threads.end())
              threads.push_back(std::this_thread::get_id());
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        },
        [&](const Input&, Outcome&) { return ++delivered > 0; });
    EXPECT_EQ(delivered, static_cast<int>(count));
    if (count == 1) {
      EXPECT_EQ(threads.size(), 1u);
    } else {
      EXPECT_GT(threads.size(), 1u);
      EXPECT_LE(threads.size(), 8u);
    }
  }
}

TEST(OrderedScan, AStopHandsOverNothingMore) {
  Scratch scratch;
  makeFiles(scratch, static_cast<int>(windowPerThread * 4 + 200));
  PathWalker walker({scratch.dir}, {".c"});
  std::atomic<int> scanned{0};
  int delivered = 0;
  scanInOrder(
      walker, 4, [&](const Input&, Outcome&) { ++scanned; },
      [&](const Input&, Outcome&) { return ++delivered < 10; });
  EXPECT_EQ(delivered, 10);
  EXPECT_LE(scanned.load(), static_cast<int>(10 + windowPerThread * 4));
}

}  // namespace
}  // namespace list
}  // namespace funcscan
