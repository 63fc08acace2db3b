// The tags file's sort in runs on disk, held to the sort in memory: the same bytes for any
// limit, from one byte (a run per chunk) to more than all lines, and for lines longer than a
// block of the merge. The runs in the folder asked for, unlinked, closed on exec and above the
// standard descriptors even where those are closed; a temporary space that fails fails all.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CliSupport.h"
#include "list/Records.h"
#include "list/TagSorter.h"

namespace funcscan {
namespace list {
namespace {

using testing_support::Scratch;

/// Every line of `chunks` through a sorter of `limit` in `folder`, as written out.
std::string sortedThrough(const std::vector<std::string>& chunks, std::size_t limit,
                          const std::string& folder = TagSorter::temporaryFolder()) {
  TagSorter sorter(limit, folder);
  for (const std::string& chunk : chunks) EXPECT_TRUE(sorter.add(chunk));
  std::ostringstream out;
  EXPECT_TRUE(sorter.sort());
  EXPECT_TRUE(sorter.writeTo(out));
  EXPECT_EQ(sorter.failure(), 0);
  return out.str();
}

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
    EXPECT_EQ(sortedThrough(chunks, limit), expected) << limit;
  }
  EXPECT_EQ(sortedThrough({}, 1), "");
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
    EXPECT_EQ(sortedThrough(chunks, limit), expected) << limit;
  }
}

TEST(TagSorter, LinesLongerThanABlockOfTheMerge) {
  // Lines of 1 byte to several blocks, some sharing a long prefix, so that each reader puts
  // lines together across its blocks and compares past them.
  std::mt19937 random(3);
  const std::string prefix(70000, 'p');
  const std::size_t lengths[] = {0, 10, 65535, 65536, 200000};
  std::vector<std::string> chunks;
  for (int c = 0; c < 12; ++c) {
    std::string chunk;
    for (int i = 0; i < 3; ++i) {
      const std::size_t length = lengths[random() % 5];
      const char letter = static_cast<char>('a' + random() % 3);
      chunk += (random() % 2 != 0 ? prefix : "") + std::string(length, letter) + "\n";
    }
    chunks.push_back(chunk);
  }
  const std::string expected = sortedTagLines(chunks);
  for (std::size_t limit : {std::size_t{1}, std::size_t{150000}}) {
    EXPECT_TRUE(sortedThrough(chunks, limit) == expected) << limit;
  }
}

TEST(TagSorter, TheTemporaryFolderIsTmpdirOrElseTmp) {
  const char* saved = std::getenv("TMPDIR");
  const std::string before = saved != nullptr ? saved : "";
  const struct {
    const char* value;  // nullptr: unset
    const char* folder;
  } cases[] = {{"/some/where", "/some/where"}, {"", "/tmp"}, {nullptr, "/tmp"}};
  for (const auto& each : cases) {
    if (each.value != nullptr) {
      setenv("TMPDIR", each.value, 1);
    } else {
      unsetenv("TMPDIR");
    }
    EXPECT_EQ(TagSorter::temporaryFolder(), each.folder) << each.folder;
    EXPECT_EQ(TagSorter().folder(), each.folder);
  }
  if (saved != nullptr) {
    setenv("TMPDIR", before.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

/// The names in `folder`, but "." and "..".
std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    // One thread reads its own DIR: readdir is safe, and readdir_r is deprecated.
    // cppcheck-suppress readdirCalled
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

/// The descriptors of this process open on a file in `folder`.
std::vector<int> descriptorsIn(const std::string& folder) {
  std::vector<int> found;
  for (const std::string& name : entries("/proc/self/fd")) {
    char target[4096];
    const std::string link = "/proc/self/fd/" + name;
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0) continue;
    if (std::string(target, static_cast<std::size_t>(length)).rfind(folder + "/", 0) == 0)
      found.push_back(static_cast<int>(std::strtol(name.c_str(), nullptr, 10)));
  }
  return found;
}

TEST(TagSorter, RunsAreUnnamedFilesOfTheFolderClosedOnExec) {
  Scratch scratch;
  TagSorter sorter(1, scratch.dir);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(sorter.add("n" + std::to_string(i) + "\n"));
  const std::vector<int> runs = descriptorsIn(scratch.dir);
  EXPECT_EQ(runs.size(), 3u);
  for (int fd : runs) {
    EXPECT_GT(fd, 2);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << fd;
  }
  EXPECT_EQ(entries(scratch.dir), std::vector<std::string>{});
  ASSERT_TRUE(sorter.sort());
  std::ostringstream out;
  EXPECT_TRUE(sorter.writeTo(out));
  EXPECT_EQ(out.str(), "n0\nn1\nn2\n");
}

TEST(TagSorter, RunsKeepOffTheStandardDescriptorsEvenWhereThoseAreClosed) {
  // In a child with 0, 1 and 2 closed: each run would otherwise take one of them.
  Scratch scratch;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int fd = 0; fd <= 2; ++fd) close(fd);
    int status = 0;
    {
      TagSorter sorter(1, scratch.dir);
      for (const char* line : {"c\n", "a\n", "b\n", "d\n"}) status |= sorter.add(line) ? 0 : 1;
      for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) status |= 2;
      }
      std::ostringstream out;
      status |= sorter.sort() && sorter.writeTo(out) ? 0 : 4;
      if (out.str() != "a\nb\nc\nd\n") status |= 8;
    }
    _exit(status);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a run failed, 2: a run took 0, 1 or 2, 4: the merge "
                                       "failed, 8: the lines differ";
}

TEST(TagSorter, ATemporarySpaceThatFailsFailsAllWithItsReason) {
  Scratch scratch;
  const std::string file = scratch.write("file", "");
  const struct {
    std::string folder;
    int error;
  } cases[] = {{scratch.dir + "/missing", ENOENT}, {file, ENOTDIR}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.folder);
    TagSorter sorter(4, each.folder);
    EXPECT_TRUE(sorter.add("ab\n"));
    EXPECT_FALSE(sorter.add("cd\n"));  // the first run
    EXPECT_EQ(sorter.failure(), each.error);
    EXPECT_EQ(sorter.folder(), each.folder);
    EXPECT_FALSE(sorter.add("ef\n"));
    EXPECT_FALSE(sorter.sort());
    std::ostringstream out;
    EXPECT_FALSE(sorter.writeTo(out));
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(sorter.failure(), each.error);
  }
  // A folder that goes away after the first run: the second fails, and so does the last one
  // that sort() would write.
  const std::string going = scratch.dir + "/going";
  for (bool lastRun : {false, true}) {
    ASSERT_EQ(mkdir(going.c_str(), 0700), 0);
    TagSorter sorter(4, going);
    EXPECT_TRUE(sorter.add("abcd\n"));
    ASSERT_EQ(rmdir(going.c_str()), 0);
    if (lastRun) {
      EXPECT_TRUE(sorter.add("e\n"));
    } else {
      EXPECT_FALSE(sorter.add("efgh\n"));
    }
    EXPECT_FALSE(sorter.sort());
    EXPECT_EQ(sorter.failure(), ENOENT);
  }
}

}  // namespace
}  // namespace list
}  // namespace funcscan
