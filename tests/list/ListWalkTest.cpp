// funcscan-list's walk where it cannot go on, and its inputs that can be read only once: folders
// past PATH_MAX and links that loop, reported with the system's reason; runs short of file
// descriptors, every open and folder that fails named with its reason; FIFOs and pipes as PATHs
// and as standard input, read once in every format into what the same bytes in a file give, a
// slow writer's pieces too; a FIFO found in a folder, passed over and never opened. Each run is
// under a watchdog, so that a hang fails the test instead of holding it.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ListSupport.h"

namespace funcscan {
namespace {

using testing_support::listExe;
using testing_support::Result;
using testing_support::runList;
using testing_support::runProgram;
using testing_support::sameBytes;
using testing_support::Scratch;
using testing_support::writeTree;

const std::string formats[] = {"--format=text", "--format=json", "--format=ctags"};

/// The status that the watchdog gives a run it had to kill.
constexpr int killedByWatchdog = 128 + SIGKILL;

/// `script` run by the shell with $0 the program and $1... `args`, in `dir`, killed with the
/// shell if it is still going after a minute.
Result runUnderWatchdog(const std::string& script, const std::vector<std::string>& args,
                        const std::string& dir) {
  std::vector<std::string> all = {"-s", "KILL", "60", "/bin/sh", "-c", script, listExe};
  all.insert(all.end(), args.begin(), args.end());
  testing_support::RunOptions options;
  options.workingDirectory = dir;
  return runProgram(access("/usr/bin/timeout", X_OK) == 0 ? "/usr/bin/timeout" : "/bin/timeout",
                    all, options);
}

/// A child that writes `bytes` into the FIFO `fifo` in pieces of `piece` bytes, sleeping a few
/// milliseconds after each, and ends; it gives up after a minute if nobody opens the FIFO.
pid_t writeInPieces(const std::string& fifo, const std::string& bytes, std::size_t piece) {
  const pid_t child = fork();
  if (child != 0) return child;
  alarm(60);
  const int fd = open(fifo.c_str(), O_WRONLY);
  if (fd < 0) _exit(1);
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::size_t size = std::min(piece, bytes.size() - at);
    if (write(fd, bytes.data() + at, size) != static_cast<ssize_t>(size)) _exit(1);
    if (piece < bytes.size()) usleep(3000);
  }
  _exit(0);
}

/// `text` with each `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

/// Definitions of several shapes over more than a pipe holds, so that the lines of the tags
/// span the reads: heads over several lines, a line of 5,000 bytes, CR LF line ends.
std::string manyDefinitions() {
  std::string text = "static long\nspread(long b)\n{\n  return b;\n}\r\n";
  for (int i = 0; i < 3000; ++i)
    text += "int f" + std::to_string(i) + "(int a) {\n  return a;\n}\n";
  text += "int wide(" + std::string(5000, ' ') + "int z) { return z; }\r\n";
  text += "struct S { int m() const { return 1; } };\n";
  return text;
}

TEST(ListWalk, FoldersPastPathMaxAreReportedAsTooLong) {
  // 1,500 folders "dddd" nested in "deep", made relative to each other since their paths soon
  // outgrow PATH_MAX; a source at three depths: near the top, in the last folder whose path
  // fits (its own path does not), and far below it.
  Scratch scratch;
  constexpr int depth = 1500;
  const auto pathAt = [](int level) {
    std::string path = "deep";
    for (int i = 0; i < level; ++i) path += "/dddd";
    return path;
  };
  int lastFitting = 0;  // the deepest folder whose path a stat takes
  while (pathAt(lastFitting + 1).size() < PATH_MAX) ++lastFitting;
  int folder = open(scratch.dir.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  for (int level = 0; level <= depth; ++level) {
    const char* name = level == 0 ? "deep" : "dddd";
    ASSERT_EQ(mkdirat(folder, name, 0755), 0) << level;
    const int inner = openat(folder, name, O_RDONLY | O_DIRECTORY);
    ASSERT_GE(inner, 0) << level;
    close(folder);
    folder = inner;
    if (level == 10 || level == lastFitting || level == 1200) {
      const int file = openat(folder, "f.c", O_WRONLY | O_CREAT, 0644);
      const std::string text = "int f(void) {\n}\n";
      ASSERT_EQ(write(file, text.data(), text.size()), static_cast<ssize_t>(text.size()));
      close(file);
    }
  }
  close(folder);
  for (const char* jobs : {"-j1", "-j3"}) {
    const Result result = runList({jobs, "deep"}, scratch.dir);
    EXPECT_EQ(result.out, pathAt(10) + "/f.c:1:5: f int f(void)\n") << jobs;
    // In the last folder that fits, "dddd" comes before "f.c".
    EXPECT_EQ(result.err, "funcscan-list: " + pathAt(lastFitting + 1) +
                              ": File name too long\n"
                              "funcscan-list: " +
                              pathAt(lastFitting) + "/f.c: File name too long\n")
        << jobs;
    EXPECT_EQ(result.status, 2) << jobs;
  }
  // Named as PATHs: a folder and a source past PATH_MAX, which their one look tells.
  const std::string tooDeep = pathAt(lastFitting + 1);
  const Result named = runList({tooDeep, tooDeep + "/f.c"}, scratch.dir);
  EXPECT_EQ(named.out, "");
  EXPECT_EQ(named.err, "funcscan-list: " + tooDeep + ": File name too long\nfuncscan-list: " +
                           tooDeep + "/f.c: File name too long\n");
  EXPECT_EQ(named.status, 2);
}

TEST(ListWalk, LinksThatLoopAreReportedWithTheSystemsReason) {
  Scratch scratch;
  writeTree(scratch, "d/a.c", "int a(void) {\n}\n");
  writeTree(scratch, "d/z.c", "int z(void) {\n}\n");
  // A link to itself, named as a source and not, and two links to each other.
  const struct {
    const char* target;
    const char* link;
  } links[] = {{"loop", "d/loop"}, {"self.c", "d/self.c"}, {"pong", "d/ping"}, {"ping", "d/pong"}};
  for (const auto& each : links)
    ASSERT_EQ(symlink(each.target, (scratch.dir + "/" + each.link).c_str()), 0);
  const Result result = runList({"d", "d/loop/x.c"}, scratch.dir);
  EXPECT_EQ(result.out, "d/a.c:1:5: a int a(void)\nd/z.c:1:5: z int z(void)\n");
  EXPECT_EQ(result.err,
            "funcscan-list: d/loop: Too many levels of symbolic links\n"
            "funcscan-list: d/ping: Too many levels of symbolic links\n"
            "funcscan-list: d/pong: Too many levels of symbolic links\n"
            "funcscan-list: d/self.c: Too many levels of symbolic links\n"
            "funcscan-list: d/loop/x.c: Too many levels of symbolic links\n");
  EXPECT_EQ(result.status, 2);
}

TEST(ListWalk, ARunShortOfDescriptorsNamesEachOpenThatFailedWithTheSystemsReason) {
  // Four descriptors: standard input, output, error and one more, which the walk's folder and
  // four threads' files take in turn. What fails is a file or a folder, each named with
  // "Too many open files"; every other file is listed, in order.
#ifdef FUNCSCAN_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtime opens descriptors of its own (to look at memory), "
                  "which the limit denies it";
#endif
  Scratch scratch;
  std::vector<std::string> files;
  for (int i = 0; i < 60; ++i) {
    const std::string path =
        "t/" + std::to_string(i % 4) + "/" + std::to_string(i / 4 % 3) + "/f" + std::to_string(i);
    files.push_back(path + ".c");
    writeTree(scratch, files.back(), "int f" + std::to_string(i) + "(void) {\n}\n");
  }
  std::sort(files.begin(), files.end());
  // The descriptors below the limit that this process may have left open to its children.
  const std::string closeAbove2 = "exec 3>&- 4>&- 5>&-; ";
  int failures = 0;
  // What fails depends on how many opens the threads have at once, which a loaded machine may
  // make one at a time: the limits are tried again, a few rounds at most, until something has
  // failed (below 4, the program's loader itself finds no descriptor).
  const char* const limits[] = {"4", "5", "6"};
  for (std::size_t round = 0; round < 3 * 20 && (failures == 0 || round % 3 != 0); ++round) {
    const char* const limit = limits[round % 3];
    const Result result = runUnderWatchdog(closeAbove2 + "ulimit -n \"$1\" && exec \"$0\" -j4 t",
                                           {limit}, scratch.dir);
    SCOPED_TRACE(std::string("ulimit -n ") + limit + "\n" + result.err);
    std::string expected;
    std::string::size_type at = 0;
    std::vector<std::string> named;
    for (std::string::size_type end; (end = result.err.find('\n', at)) != std::string::npos;
         at = end + 1) {
      const std::string line = result.err.substr(at, end - at);
      const std::string tail = ": Too many open files";
      ASSERT_EQ(line.compare(0, 15, "funcscan-list: "), 0) << line;
      ASSERT_GT(line.size(), 15 + tail.size()) << line;
      ASSERT_EQ(line.compare(line.size() - tail.size(), tail.size(), tail), 0) << line;
      named.push_back(line.substr(15, line.size() - 15 - tail.size()));
    }
    for (const std::string& file : files) {
      bool reported = false;
      for (const std::string& name : named)
        reported = reported || file == name || file.compare(0, name.size() + 1, name + "/") == 0;
      const std::string number =
          file.substr(file.rfind('f') + 1, file.size() - file.rfind('f') - 3);
      if (!reported) expected += file + ":1:5: f" + number + " int f" + number + "(void)\n";
    }
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.status, named.empty() ? 0 : 2);
    failures += static_cast<int>(named.size());
  }
  EXPECT_GT(failures, 0) << "no open failed: the limits test nothing";
}

TEST(ListWalk, FifosAndPipesAreReadOnceAsTheSameBytesInAFile) {
  Scratch scratch;
  const std::string text = manyDefinitions();
  scratch.write("same.c", text);
  for (const char* name : {"fifo.c", "fifo"})
    ASSERT_EQ(mkfifo((scratch.dir + "/" + name).c_str(), 0600), 0);
  for (const std::string& format : formats) {
    const Result file = runList({format, "same.c"}, scratch.dir);
    ASSERT_EQ(file.status, 0) << format;
    ASSERT_GT(file.out.size(), 3000u * 10) << format;
    // A FIFO named as a source (read without a look first) and one named otherwise, each with
    // a writer at once and one that writes slowly in pieces that cut lines.
    for (const char* fifo : {"fifo.c", "fifo"}) {
      for (const std::size_t piece : {text.size(), std::size_t{4093}}) {
        SCOPED_TRACE(format + " " + fifo + " in pieces of " + std::to_string(piece));
        const pid_t writer = writeInPieces(scratch.dir + "/" + fifo, text, piece);
        const Result result =
            runUnderWatchdog("exec \"$0\" \"$1\" -j2 \"$2\"", {format, fifo}, scratch.dir);
        int status = 0;
        waitpid(writer, &status, 0);
        EXPECT_NE(result.status, killedByWatchdog) << "hung";
        EXPECT_TRUE(sameBytes(result.out, replaced(file.out, "same.c", fifo)));
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(status, 0) << "the writer did not write it all";
      }
    }
    // A pipe as /dev/fd/3 and as standard input, named and not.
    const struct {
      const char* script;
      const char* name;
    } pipes[] = {
        {"cat same.c | exec \"$0\" \"$1\" /dev/fd/3 3<&0 </dev/null", "/dev/fd/3"},
        {"cat same.c | exec \"$0\" \"$1\"", "<stdin>"},
        {"cat same.c | exec \"$0\" \"$1\" -", "<stdin>"},
    };
    for (const auto& pipe : pipes) {
      SCOPED_TRACE(format + " " + pipe.script);
      const Result result = runUnderWatchdog(pipe.script, {format}, scratch.dir);
      EXPECT_NE(result.status, killedByWatchdog) << "hung";
      EXPECT_TRUE(sameBytes(result.out, replaced(file.out, "same.c", pipe.name)));
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(result.status, 0);
    }
  }
}

TEST(ListWalk, AFifoFoundInAFolderIsPassedOverUnopened) {
  // Nobody writes the FIFO: opened, it would hold the walk for ever.
  Scratch scratch;
  writeTree(scratch, "d/a.c", "int a(void) {\n}\n");
  writeTree(scratch, "d/c.c", "int c(void) {\n}\n");
  ASSERT_EQ(mkfifo((scratch.dir + "/d/b.c").c_str(), 0600), 0);
  ASSERT_EQ(symlink("b.c", (scratch.dir + "/d/link.c").c_str()), 0);
  for (const std::string& format : formats) {
    for (const char* jobs : {"-j1", "-j3"}) {
      SCOPED_TRACE(format + " " + jobs);
      const Result result =
          runUnderWatchdog("exec \"$0\" \"$1\" \"$2\" d", {format, jobs}, scratch.dir);
      EXPECT_NE(result.status, killedByWatchdog) << "hung";
      EXPECT_EQ(result.out, runList({format, "d/a.c", "d/c.c"}, scratch.dir).out);
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(result.status, 0);
    }
  }
}

}  // namespace
}  // namespace funcscan
