// The ordered scan on its own: records come in the walk's order however the threads finish, no
// more inputs are scanned ahead than the window holds, a failed output leaves no thread behind,
// and a folder named as a file has its files in its place.
#include "list/OrderedScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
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

/// Keeps the records written and the failures reported, in turn; stops after `writesAllowed`
/// writes where that is not 0. Called from one thread at a time.
class Kept final : public RecordWriter {
 public:
  bool write(std::string& records) override {
    std::lock_guard<std::mutex> lock(mutex);
    written.push_back(records);
    records.clear();
    return writesAllowed == 0 || written.size() < writesAllowed;
  }
  bool report(const Input&, const char* reason) override {
    std::lock_guard<std::mutex> lock(mutex);
    written.back() += std::string(" ") + reason;
    return true;
  }
  std::size_t count() {
    std::lock_guard<std::mutex> lock(mutex);
    return written.size();
  }

  std::vector<std::string> written;
  std::size_t writesAllowed = 0;

 private:
  std::mutex mutex;
};

TEST(OrderedScan, RecordsComeInOrderWithinTheWindow) {
  Scratch scratch;
  // More inputs than the window of three threads holds.
  const std::vector<std::string> paths =
      makeFiles(scratch, static_cast<int>(windowPerThread * 3 + 60));
  for (std::size_t jobs : {1u, 3u, 8u}) {
    PathWalker walker({scratch.dir}, {".c"});
    Kept kept;
    std::mutex mutex;
    int started = 0;
    int mostAhead = 0;  // the most inputs started and not yet written
    scanInOrder(
        walker, jobs,
        [&](const Input& input, InputScanner&, Outcome& outcome) {
          {
            std::lock_guard<std::mutex> lock(mutex);
            ++started;
            mostAhead = std::max(mostAhead, started - static_cast<int>(kept.count()));
          }
          // Later inputs finish first now and then, so that the window must put them back.
          const int n = std::stoi(input.path.substr(input.path.size() - 5, 3));
          std::this_thread::sleep_for(std::chrono::microseconds((n % 7 == 0) ? 3000 : 100));
          outcome.records = input.path;
        },
        kept);
    EXPECT_EQ(kept.written, paths) << jobs;
    EXPECT_LE(mostAhead, static_cast<int>(jobs == 1 ? 1 : windowPerThread * jobs)) << jobs;
  }
}

TEST(OrderedScan, EachScanStartsFromAnOutcomeOfNoScan) {
  // Outcomes are kept from input to input for their memory: none of what one held is left, and
  // each failure is reported after its records.
  Scratch scratch;
  const std::vector<std::string> paths = makeFiles(scratch, 40);
  for (std::size_t jobs : {1u, 3u}) {
    PathWalker walker({scratch.dir}, {".c"});
    std::atomic<int> notFresh{0};
    Kept kept;
    scanInOrder(
        walker, jobs,
        [&](const Input& input, InputScanner&, Outcome& outcome) {
          if (!outcome.records.empty() || outcome.error != 0 || !outcome.exception.empty())
            ++notFresh;
          outcome.records += input.path;
          const int n = std::stoi(input.path.substr(input.path.size() - 5, 3));
          if (n % 3 == 1) outcome.error = EIO;
          if (n % 3 == 2) outcome.exception = "raised";
        },
        kept);
    EXPECT_EQ(notFresh, 0) << jobs;
    ASSERT_EQ(kept.written.size(), paths.size()) << jobs;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      EXPECT_EQ(kept.written[i], paths[i] + (i % 3 == 0   ? ""
                                             : i % 3 == 1 ? " Input/output error"
                                                          : " raised"))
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
    Kept kept;
    scanInOrder(
        walker, 8,
        [&](const Input&, InputScanner&, Outcome& outcome) {
          {
            std::lock_guard<std::mutex> lock(mutex);
            if (std::find(threads.begin(), threads.end(), std::this_thread::get_id()) ==
                threads.end())
              threads.push_back(std::this_thread::get_id());
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          outcome.records = "x";
        },
        kept);
    EXPECT_EQ(kept.written.size(), count);
    if (count == 1) {
      EXPECT_EQ(threads.size(), 1u);
    } else {
      EXPECT_GT(threads.size(), 1u);
      EXPECT_LE(threads.size(), 8u);
    }
  }
}

TEST(OrderedScan, AFailedOutputWritesNothingMore) {
  Scratch scratch;
  makeFiles(scratch, static_cast<int>(windowPerThread * 4 + 200));
  PathWalker walker({scratch.dir}, {".c"});
  std::atomic<int> scanned{0};
  Kept kept;
  kept.writesAllowed = 10;
  scanInOrder(
      walker, 4,
      [&](const Input&, InputScanner&, Outcome& outcome) {
        ++scanned;
        outcome.records = "x";
      },
      kept);
  EXPECT_EQ(kept.written.size(), 10u);
  EXPECT_LE(scanned.load(), static_cast<int>(10 + windowPerThread * 4));
}

TEST(OrderedScan, APathThatIsAFolderHasItsFilesInItsPlace) {
  // Taken for a file by its name, opened, found a folder: its files come where it stood.
  Scratch scratch;
  const std::string a = scratch.write("a.c", "");
  const std::string b = scratch.write("b.c", "");
  ASSERT_EQ(std::system(("mkdir '" + scratch.dir + "/d.c'").c_str()), 0);
  scratch.write("d.c/1.c", "");
  scratch.write("d.c/2.c", "");
  const std::string folder = scratch.dir + "/d.c";
  for (std::size_t jobs : {1u, 3u}) {
    PathWalker walker({a, folder, b, folder}, {".c"});
    Kept kept;
    scanInOrder(
        walker, jobs,
        [&](const Input& input, InputScanner&, Outcome& outcome) {
          outcome.error = input.mayBeFolder && input.path == folder ? EISDIR : 0;
          outcome.records = input.path.substr(scratch.dir.size() + 1);
        },
        kept);
    EXPECT_EQ(kept.written,
              (std::vector<std::string>{"a.c", "d.c/1.c", "d.c/2.c", "b.c", "d.c/1.c", "d.c/2.c"}))
        << jobs;
  }
}

}  // namespace
}  // namespace list
}  // namespace funcscan
