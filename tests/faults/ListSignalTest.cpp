// funcscan-list ended by a signal in the middle of a run, on one thread and on several: the
// records written out are whole ones, those of the inputs handed over before the signal, and the
// program ends by the signal it got, without a word and without hanging. A reader that goes away
// ends it by SIGPIPE, as it ends funcscan.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../cli/RunProgram.h"
#include "Processes.h"

namespace funcscan {
namespace {

using testing_support::Ending;
using testing_support::openWriterOnceRead;
using testing_support::readFile;
using testing_support::readToEndAndClose;
using testing_support::runProgram;
using testing_support::runUnderLimit;
using testing_support::Scratch;
using testing_support::start;
using testing_support::waitAtMost10s;
using testing_support::waitUntilAllBlocked;

const char* const listExe = FUNCSCAN_LIST_EXE;
const std::string fixtures = FIXTURES_DIR;

/// funcscan-list started on `args` with its standard output and error in new files.
pid_t startList(const std::vector<std::string>& args, const std::string& outPath,
                const std::string& errPath) {
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (out < 0 || err < 0) return -1;
  const pid_t child = start(args, out, {}, {}, listExe, err);
  close(out);
  close(err);
  return child;
}

TEST(ListSignals, RecordsBeforeAFifoThatNeverEndsAreWrittenOutAndTheSignalEndsTheRun) {
  Scratch scratch;
  const std::string finished = fixtures + "/rules.cpp";
  const std::string fifo = scratch.dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const char* format : {"text", "json", "ctags"}) {
    // A tags file is written once sorted as a whole: nothing of it before the end.
    const std::string expected =
        std::string(format) == "ctags"
            ? ""
            : runProgram(listExe, {"--format=" + std::string(format), finished}).out;
    ASSERT_TRUE(std::string(format) == "ctags" || !expected.empty());
    for (const char* jobs : {"-j1", "-j4"}) {
      for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        // Blocked in opening the FIFO, which nobody writes; then in reading it, with a writer
        // that writes nothing.
        for (bool opened : {false, true}) {
          SCOPED_TRACE(std::string(format) + " " + jobs + ", " + strsignal(sig) +
                       (opened ? ", blocked in read" : ", blocked in open"));
          const std::string outPath = scratch.dir + "/out";
          const std::string errPath = scratch.dir + "/err";
          const pid_t child = startList({jobs, "--format=" + std::string(format), finished, fifo},
                                        outPath, errPath);
          ASSERT_GT(child, 0);
          const int writer = opened ? openWriterOnceRead(fifo) : -1;
          EXPECT_TRUE(!opened || writer >= 0);
          EXPECT_TRUE(opened ? waitUntilAllBlocked(child, {"pipe_read", "pipe_wait"})
                             : waitUntilAllBlocked(child, {"fifo", "partner"}));
          kill(child, sig);
          const Ending ending = waitAtMost10s(child);
          if (writer >= 0) close(writer);
          EXPECT_EQ(ending.signal, sig);
          EXPECT_EQ(readFile(outPath), expected);
          EXPECT_EQ(readFile(errPath), "");
        }
      }
    }
  }
}

/// The signals blocked in thread `task` of process `pid`, from its SigBlk line.
unsigned long long blockedSignals(pid_t pid, const std::string& task) {
  const std::string status = readFile("/proc/" + std::to_string(pid) + "/task/" + task + "/status");
  const std::size_t at = status.find("SigBlk:");
  return at == std::string::npos ? 0 : std::stoull(status.substr(at + 7), nullptr, 16);
}

TEST(ListSignals, WorkersLeaveTheSignalsToTheFirstThread) {
  // So the handler runs where no scan is under way, and interrupts no worker's open or read.
  // SIGPIPE stays open in all, since a worker may write the records.
  // A worker starts only when every one is busy: three inputs that never end keep three.
  Scratch scratch;
  std::vector<std::string> args{"-j3"};
  for (const char* name : {"/fifo1", "/fifo2", "/fifo3"}) {
    args.push_back(scratch.dir + name);
    ASSERT_EQ(mkfifo(args.back().c_str(), 0600), 0);
  }
  const pid_t child = startList(args, scratch.dir + "/out", scratch.dir + "/err");
  ASSERT_GT(child, 0);
  EXPECT_TRUE(waitUntilAllBlocked(child, {"fifo", "partner"}));
  auto bit = [](int sig) { return 1ULL << (sig - 1); };
  const unsigned long long ending = bit(SIGINT) | bit(SIGTERM) | bit(SIGHUP);
  int workers = 0;
  for (const std::string& task : testing_support::threadsOf(child)) {
    const unsigned long long blocked = blockedSignals(child, task);
    SCOPED_TRACE("thread " + task);
    EXPECT_EQ(blocked & bit(SIGPIPE), 0u);
    if (task == std::to_string(child)) {
      EXPECT_EQ(blocked & ending, 0u);
    } else {
      EXPECT_EQ(blocked & ending, ending);
      ++workers;
    }
  }
  EXPECT_EQ(workers, 3);
  kill(child, SIGTERM);
  EXPECT_EQ(waitAtMost10s(child).signal, SIGTERM);
}

TEST(ListLowMemory, NoLimitEndsTheRunOtherThanByItsReports) {
  // Limits on the address space from where the program barely starts to where it has the
  // threads it asks for: in between, a thread, a buffer or a file's records cannot be had. A
  // thread that cannot be started leaves the work to those that could, or to the first one;
  // memory running out is a file's error report. Never a signal, never a record lost before it.
  const std::vector<std::string> files = {fixtures + "/rules.cpp", fixtures + "/blank_lines.c",
                                          fixtures + "/comment_lines.c"};
  const auto probe = runUnderLimit(65536, listExe, {files[0]});
  if (probe.status != 0)
    GTEST_SKIP() << "funcscan-list does not start under a limit: " << probe.err;
  for (const std::string format : {"--format=text", "--format=ctags"}) {
    SCOPED_TRACE(format);
    std::vector<std::string> whole = {"-j1", format};
    whole.insert(whole.end(), files.begin(), files.end());
    const std::string expected = runProgram(listExe, whole).out;
    ASSERT_FALSE(expected.empty());
    int exact = 0;
    for (int kib = 4000; kib <= 40000; kib += 250) {
      std::vector<std::string> args = {"-j4", format};
      args.insert(args.end(), files.begin(), files.end());
      const auto result = runUnderLimit(kib, listExe, args);
      if (result.status == 127) continue;  // the program could not even be loaded
      SCOPED_TRACE("ulimit -v " + std::to_string(kib));
      EXPECT_EQ(result.signal, 0) << result.err;
      if (result.status == 0) {
        EXPECT_EQ(result.out, expected);
        EXPECT_EQ(result.err, "");
        ++exact;
        continue;
      }
      EXPECT_EQ(result.status, 2);
      // What failed says why; what is written is whole records of the files in their order.
      EXPECT_NE(result.err.find(": Cannot allocate memory\n"), std::string::npos) << result.err;
      EXPECT_TRUE(result.out.empty() || result.out.back() == '\n');
    }
    EXPECT_GT(exact, 0);
  }
}

/// A file of `count` small functions, whose records fill far more than a pipe and the output
/// buffer.
std::string manyFunctions(int count) {
  std::string many;
  for (int i = 0; i < count; ++i) many += "int f" + std::to_string(i) + "(int a, char* b) {\n}\n";
  return many;
}

TEST(ListSignals, ARunBlockedInWritingEndsWithWholeRecords) {
  // Nobody reads the pipe until the program is blocked in writing it and has got the signal.
  // With four threads the records of the one file are written by the thread that scans it while
  // the signal goes to the first thread: the write returns, the writer writes out the rest of
  // the whole records and ends the program by the signal. The sorted tags file, written at the
  // end, ends in whole lines too.
  Scratch scratch;
  const std::string path = scratch.write("many.c", manyFunctions(60000));
  for (const char* format : {"--format=text", "--format=ctags"}) {
    const std::string whole = runProgram(listExe, {format, path}).out;
    for (const char* jobs : {"-j1", "-j4"}) {
      SCOPED_TRACE(std::string(format) + " " + jobs);
      int pipeEnds[2];
      ASSERT_EQ(pipe(pipeEnds), 0);
      const pid_t child = start({jobs, format, path}, pipeEnds[1], {}, {}, listExe);
      close(pipeEnds[1]);
      EXPECT_TRUE(waitUntilAllBlocked(child, {"pipe_write", "pipe_wait"}));
      kill(child, SIGTERM);
      const std::string out = readToEndAndClose(pipeEnds[0]);
      const Ending ending = waitAtMost10s(child);
      EXPECT_EQ(ending.signal, SIGTERM);
      ASSERT_LT(out.size(), whole.size());
      EXPECT_GT(out.size(), 65536u) << "the program wrote less than the pipe held";
      EXPECT_TRUE(whole.compare(0, out.size(), out) == 0) << "not a prefix of the right output";
      EXPECT_EQ(out.back(), '\n') << "cut inside a record, at byte " << out.size();
    }
  }
}

TEST(ListSignals, StandardInputIsStreamedNotReadWhole) {
  // A pipe whose writer has written many definitions and waits: the records of what came so far
  // are written out on the signal, whole, as those of a file are; none would be were standard
  // input read to its end first.
  const std::string part = manyFunctions(20000);
  Scratch scratch;
  const std::string whole = runProgram(listExe, {scratch.write("part.c", part)}).out;
  for (const char* jobs : {"-j1", "-j4"}) {
    SCOPED_TRACE(jobs);
    const std::string outPath = scratch.dir + "/out";
    int input[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    const int saved = dup(STDIN_FILENO);
    dup2(input[0], STDIN_FILENO);  // the child's standard input, without the close-on-exec
    const pid_t child = startList({jobs, "-"}, outPath, scratch.dir + "/err");
    dup2(saved, STDIN_FILENO);
    close(saved);
    close(input[0]);
    ASSERT_GT(child, 0);
    std::thread writer([&] {
      for (std::size_t done = 0; done < part.size();) {
        const ssize_t wrote = write(input[1], part.data() + done, part.size() - done);
        if (wrote <= 0) break;
        done += static_cast<std::size_t>(wrote);
      }
    });
    writer.join();
    EXPECT_TRUE(waitUntilAllBlocked(child, {"pipe_read", "pipe_wait"}));
    kill(child, SIGTERM);
    const Ending ending = waitAtMost10s(child);
    close(input[1]);
    EXPECT_EQ(ending.signal, SIGTERM);
    const std::string out = readFile(outPath);
    std::string name = whole;  // the records name the file; those of standard input "<stdin>"
    for (std::size_t at = 0; (at = name.find(scratch.dir + "/part.c", at)) != std::string::npos;)
      name.replace(at, scratch.dir.size() + 7, "<stdin>");
    ASSERT_GT(out.size(), 65536u) << "the records of what was read were held";
    EXPECT_LT(out.size(), name.size());
    EXPECT_TRUE(name.compare(0, out.size(), out) == 0) << "not a prefix of the right output";
    EXPECT_EQ(out.back(), '\n') << "cut inside a record, at byte " << out.size();
  }
}

TEST(ListSignals, AReaderThatGoesAwayEndsTheRunBySigpipeQuietly) {
  // As `funcscan-list | head` does, on one thread and on several: the program does not go on
  // for nothing, nor says a word.
  Scratch scratch;
  const std::string path = scratch.write("many.c", manyFunctions(60000));
  for (const char* jobs : {"-j1", "-j4"}) {
    SCOPED_TRACE(jobs);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    close(pipeEnds[0]);
    const std::string errPath = scratch.dir + "/err";
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(err, 0);
    const pid_t child = start({jobs, path, path}, pipeEnds[1], {}, {}, listExe, err);
    close(pipeEnds[1]);
    close(err);
    const Ending ending = waitAtMost10s(child);
    EXPECT_EQ(ending.signal, SIGPIPE);
    EXPECT_EQ(readFile(errPath), "");
  }
}

}  // namespace
}  // namespace funcscan
