// funcscan-list's tags file past the 8 MB held in memory, end to end: its runs go to TMPDIR, and
// a temporary space that cannot hold them ends the run with status 2, its reason and nothing on
// standard output; standard streams that the program starts without take no file's place.
// TempSpaceAsRoot mounts a small tmpfs in a mount namespace of its own, so it needs root; it
// skips, saying so, without.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../faults/Processes.h"
#include "ListSupport.h"
#include "tests/support/SpillingTags.h"

namespace funcscan {
namespace {

using testing_support::listExe;
using testing_support::readFile;
using testing_support::Result;
using testing_support::RunOptions;
using testing_support::runProgram;
using testing_support::sameBytes;
using testing_support::Scratch;
using testing_support::SpillingTags;
using testing_support::spillingTags;

const std::string header =
    "!_TAG_FILE_FORMAT\t2\t/extended format; --format=1 will not append ;\" to lines/\n"
    "!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/\n"
    "!_TAG_PROGRAM_NAME\tfuncscan-list\t//\n"
    "!_TAG_PROGRAM_VERSION\t" FUNCSCAN_VERSION "\t//\n";

/// The arguments that list the file of `tags` by all its names, after `before`.
std::vector<std::string> listing(const SpillingTags& tags,
                                 std::vector<std::string> before = {"--format=ctags"}) {
  before.insert(before.end(), tags.names.begin(), tags.names.end());
  return before;
}

/// A folder with two files whose tags spill. big.c, 32,000 definitions by four names: 10.7 MB,
/// a run made as the third name is read and a last one of 2.1 MB at the end. s.c, 620
/// definitions 200 times: 9.2 MB, each name's records passed on once it is read and closed, so
/// that a run is made with no input open.
struct SpillFolder {
  SpillFolder()
      : spread(spillingTags(32000, {"big.c", "./big.c", "././big.c", "./././big.c"})),
        many(spillingTags(620, std::vector<std::string>(200, "s.c"))) {
    scratch.write("big.c", spread.source);
    scratch.write("s.c", many.source);
  }

  Scratch scratch;
  SpillingTags spread;
  SpillingTags many;
};

const SpillFolder& spillFolder() {
  static const SpillFolder folder;
  return folder;
}

/// funcscan-list run with `args` in `dir` by the shell, with standard input from /dev/null and
/// then `redirections` (such as ">&-"), and with `environment` added.
Result runWithRedirections(const std::vector<std::string>& args, const std::string& dir,
                           const std::string& redirections,
                           const std::vector<std::string>& environment = {}) {
  std::vector<std::string> shellArgs = {"-c", "exec \"$0\" \"$@\" </dev/null " + redirections,
                                        listExe};
  shellArgs.insert(shellArgs.end(), args.begin(), args.end());
  RunOptions options;
  options.workingDirectory = dir;
  options.environment = environment;
  return runProgram("/bin/sh", shellArgs, options);
}

/// The names in `folder`, apart from "." and "..", one per line.
std::string folderEntries(const std::string& folder) {
  const std::string list = folder + ".list";
  std::system(("ls -A '" + folder + "' > '" + list + "'").c_str());
  return readFile(list);
}

TEST(ListSpill, RunsGoToTmpdirOrElseTmpAndLeaveNothingThere) {
  const SpillFolder& folder = spillFolder();
  const std::string runs = folder.scratch.dir + "/runs";
  ASSERT_EQ(mkdir(runs.c_str(), 0700), 0);
  for (const SpillingTags* tags : {&folder.spread, &folder.many}) {
    for (const std::string& tmpdir : {runs, std::string()}) {
      for (const char* jobs : {"-j1", "-j4"}) {
        SCOPED_TRACE(tags->names[0] + ", TMPDIR=" + tmpdir + " " + jobs);
        const Result result = runWithRedirections(listing(*tags, {"--format=ctags", jobs}),
                                                  folder.scratch.dir, "", {"TMPDIR=" + tmpdir});
        EXPECT_TRUE(sameBytes(result.out, header + tags->lines));
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(folderEntries(runs), "");
      }
    }
  }
}

TEST(ListSpill, ATmpdirThatCannotHoldRunsEndsTheRunWithNothingWritten) {
  const SpillFolder& folder = spillFolder();
  const std::string missing = folder.scratch.dir + "/missing";
  const std::string file = folder.scratch.dir + "/big.c";
  const struct {
    std::string tmpdir;
    std::string reason;
  } cases[] = {{missing, "No such file or directory"}, {file, "Not a directory"}};
  for (const auto& each : cases) {
    for (const char* jobs : {"-j1", "-j4"}) {
      SCOPED_TRACE(each.tmpdir + " " + jobs);
      const Result result = runWithRedirections(listing(folder.spread, {"--format=ctags", jobs}),
                                                folder.scratch.dir, "", {"TMPDIR=" + each.tmpdir});
      EXPECT_TRUE(result.out.empty()) << result.out.size() << " bytes on standard output";
      EXPECT_EQ(result.err, "funcscan-list: the tags file's sorted runs in " + each.tmpdir + ": " +
                                each.reason + "\n");
      EXPECT_EQ(result.status, 2);
    }
  }
}

TEST(ListSpill, AClosedStandardOutputIsAFailedOneWhateverTheProgramOpens) {
  const SpillFolder& folder = spillFolder();
  const std::vector<std::vector<std::string>> runs = {
      listing(folder.spread),
      listing(folder.many, {"--format=ctags", "-j1"}),
      listing(folder.spread, {"--format=ctags", "-j1", "missing.c"}),
      {"--format=text", "-j1", "big.c"}};
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(args[0] + " " + args[1] + " " + args[2]);
    const Result result = runWithRedirections(args, folder.scratch.dir, ">&-");
    const std::string missing =
        args[2] == "missing.c" ? "funcscan-list: missing.c: No such file or directory\n" : "";
    EXPECT_EQ(result.err, missing + "funcscan-list: standard output: Bad file descriptor\n");
    EXPECT_EQ(result.status, 2);
  }
}

TEST(ListSpill, AClosedStandardErrorLeavesTheTagsFileWhole) {
  // The report of missing.c would otherwise go into the run made before it, with descriptor 2.
  const SpillFolder& folder = spillFolder();
  for (const SpillingTags* tags : {&folder.many, &folder.spread}) {
    for (const char* jobs : {"-j1", "-j4"}) {
      SCOPED_TRACE(tags->names[0] + " " + jobs);
      // Only the first message is tried: a failed write leaves std::cerr failed.
      std::vector<std::string> args = listing(*tags, {"--format=ctags", jobs});
      args.emplace_back("missing.c");
      const Result result = runWithRedirections(args, folder.scratch.dir, "2>&-");
      EXPECT_TRUE(sameBytes(result.out, header + tags->lines));
      EXPECT_EQ(result.status, 2);
    }
  }
}

/// The target of descriptor `fd` of process `pid`, and its open flags as /proc shows them.
std::string descriptor(pid_t pid, int fd) {
  const std::string at = "/proc/" + std::to_string(pid) + "/fd";
  char target[4096];
  const ssize_t length =
      readlink((at + "/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
  if (length < 0) return "closed";
  const std::string info = readFile(at + "info/" + std::to_string(fd));
  const std::size_t flags = info.find("flags:");
  const int mode =
      flags == std::string::npos
          ? -1
          : static_cast<int>(std::strtol(info.c_str() + flags + 6, nullptr, 8) & O_ACCMODE);
  return std::string(target, static_cast<std::size_t>(length)) + (mode == O_RDONLY ? " read-only"
                                                                  : mode == O_WRONLY
                                                                      ? " write-only"
                                                                      : " read-write");
}

TEST(ListSpill, AClosedStandardDescriptorIsDevNullThatFailsAsItWould) {
  // Blocked on a FIFO after the runs of s.c's 200 names, each made with no input open, where the
  // lowest free descriptor would be the closed one.
  const SpillFolder& folder = spillFolder();
  const std::string fifo = folder.scratch.dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::vector<std::string> args = listing(folder.many, {"--format=ctags", "-j1"});
  args.push_back(fifo);
  const struct {
    int fd;
    const char* seen;
    int status;
  } cases[] = {
      {0, "/dev/null write-only", 0}, {1, "/dev/null read-only", 2}, {2, "/dev/null read-only", 0}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.fd);
    std::vector<char*> argv = {const_cast<char*>(listExe.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int null = open("/dev/null", O_RDWR);
      for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
      close(null);
      close(each.fd);
      if (chdir(folder.scratch.dir.c_str()) != 0) _exit(126);
      execv(listExe.c_str(), argv.data());
      _exit(127);
    }
    EXPECT_TRUE(testing_support::waitUntilAllBlocked(child, {"fifo", "partner"}));
    EXPECT_EQ(descriptor(child, each.fd), each.seen);
    const int writer = testing_support::openWriterOnceRead(fifo);
    EXPECT_GE(writer, 0);
    close(writer);
    const testing_support::Ending ending = testing_support::waitAtMost10s(child);
    EXPECT_EQ(ending.status, each.status);
  }
}

TEST(ListSpill, AClosedStandardInputFailsAsAnInputAndIsNoDataByDefault) {
  Scratch scratch;
  scratch.write("a.c", "int f(void) {\n}\n");
  const struct {
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
  } cases[] = {
      {{"-"}, "", "funcscan-list: <stdin>: Bad file descriptor\n", 2},
      {{"a.c", "-"},
       "a.c:1:5: f int f(void)\n",
       "funcscan-list: <stdin>: Bad file descriptor\n",
       2},
      {{"--format=ctags", "-"}, header, "funcscan-list: <stdin>: Bad file descriptor\n", 2},
      {{"--files-from=-"}, "", "funcscan-list: -: Bad file descriptor\n", 2},
      {{}, "a.c:1:5: f int f(void)\n", "", 0},  // the current folder, as for a terminal
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.args.empty() ? "no path" : each.args.back());
    const Result result = runWithRedirections(each.args, scratch.dir, "<&-");
    EXPECT_EQ(result.out, each.out);
    EXPECT_EQ(result.err, each.err);
    EXPECT_EQ(result.status, each.status);
  }
}

/// Skips the test, saying why, unless it runs as root and can mount a tmpfs in a namespace of
/// its own.
#define SKIP_UNLESS_ROOT_CAN_MOUNT()                                                      \
  do {                                                                                    \
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to mount a tmpfs as TMPDIR";         \
    if (std::system("unshare -m --propagation private sh -c "                             \
                    "'mount -t tmpfs -o size=1m none /mnt' >/dev/null 2>&1") != 0)        \
      GTEST_SKIP() << "root, but unshare -m and mount -t tmpfs fail here (a container?)"; \
  } while (false)

/// funcscan-list run with `args` in `dir`, TMPDIR a tmpfs mounted with `options` in a mount
/// namespace of its own; what the tmpfs holds after the run, one name per line, into `left`.
Result runOnTmpfs(const std::string& options, const std::vector<std::string>& args,
                  const std::string& dir, std::string& left) {
  const std::string mountPoint = dir + "/tmpfs";
  mkdir(mountPoint.c_str(), 0700);
  std::vector<std::string> shellArgs = {"-m",
                                        "--propagation",
                                        "private",
                                        "sh",
                                        "-c",
                                        "mount -t tmpfs -o \"$1\" none \"$2\" || exit 97\n"
                                        "folder=$2 program=$3\n"
                                        "shift 3\n"
                                        "TMPDIR=$folder \"$program\" \"$@\"\n"
                                        "status=$?\n"
                                        "ls -A \"$folder\" > \"$folder.left\"\n"
                                        "exit $status\n",
                                        "sh",
                                        options,
                                        mountPoint,
                                        listExe};
  shellArgs.insert(shellArgs.end(), args.begin(), args.end());
  RunOptions run;
  run.workingDirectory = dir;
  Result result = runProgram("/usr/bin/unshare", shellArgs, run);
  left = readFile(mountPoint + ".left");
  return result;
}

TEST(TempSpaceAsRoot, AFullOrReadOnlyTemporarySpaceEndsTheRunWithNothingWritten) {
  SKIP_UNLESS_ROOT_CAN_MOUNT();
  const SpillFolder& folder = spillFolder();
  const struct {
    const char* options;
    const char* when;
    const char* reason;
  } cases[] = {
      {"size=2m", "the first run", "No space left on device"},
      {"size=9m", "the last run, after one that fitted", "No space left on device"},
      {"ro,size=64m", "read-only", "Read-only file system"},
  };
  for (const auto& each : cases) {
    for (const char* jobs : {"-j1", "-j4"}) {
      SCOPED_TRACE(std::string(each.options) + ", " + each.when + ", " + jobs);
      std::string left;
      const Result result = runOnTmpfs(
          each.options, listing(folder.spread, {"--format=ctags", jobs}), folder.scratch.dir, left);
      ASSERT_NE(result.status, 97) << result.err;
      EXPECT_TRUE(result.out.empty()) << result.out.size() << " bytes on standard output";
      EXPECT_EQ(result.err, "funcscan-list: the tags file's sorted runs in " + folder.scratch.dir +
                                "/tmpfs: " + each.reason + "\n");
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(left, "");
    }
  }
  std::printf("TempSpaceAsRoot: ran on tmpfs mounts of its own\n");
}

TEST(TempSpaceAsRoot, ATmpfsWithRoomHoldsTheRunsAndKeepsNone) {
  SKIP_UNLESS_ROOT_CAN_MOUNT();
  const SpillFolder& folder = spillFolder();
  std::string left;
  const Result result = runOnTmpfs("size=16m", listing(folder.spread), folder.scratch.dir, left);
  EXPECT_TRUE(sameBytes(result.out, header + folder.spread.lines));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(left, "");
  std::printf("TempSpaceAsRoot: ran on tmpfs mounts of its own\n");
}

}  // namespace
}  // namespace funcscan
