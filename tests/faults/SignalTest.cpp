// SIGINT, SIGTERM and SIGHUP in the middle of a run: the program writes out what it has
// formatted, up to the end of the last whole text, and ends by the signal it got. Also a run
// under a memory limit too low for the output buffer, which must still give its output.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "Outputs.h"
#include "Processes.h"

namespace funcscan {
namespace {

using testing_support::banner;
using testing_support::compareWithErrorReports;
using testing_support::Corpus;
using testing_support::Ending;
using testing_support::makeCorpus;
using testing_support::openWriterOnceRead;
using testing_support::readFile;
using testing_support::readToEndAndClose;
using testing_support::Result;
using testing_support::runProgram;
using testing_support::runUnderLimit;
using testing_support::Scratch;
using testing_support::start;
using testing_support::startToFile;
using testing_support::waitFor;
using testing_support::waitUntilBlocked;

const std::string exe = FUNCSCAN_EXE;
const std::string fixtures = FIXTURES_DIR;

TEST(Signals, FinishedFileIsWrittenOutWhenARunBlockedOnAFifoIsEnded) {
  Scratch scratch;
  const std::string finished = fixtures + "/rules.cpp";
  const std::string fifo = scratch.dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string expected = runProgram(exe, {finished}).out + banner(fifo);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    // Blocked in opening the FIFO, which nobody writes; then in reading it, with a writer that
    // writes nothing.
    for (bool opened : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(sig)) +
                   (opened ? ", blocked in read" : ", blocked in open"));
      const std::string outPath = scratch.dir + "/out";
      const pid_t child = startToFile({finished, fifo}, outPath);
      ASSERT_GT(child, 0);
      const int writer = opened ? openWriterOnceRead(fifo) : -1;
      EXPECT_TRUE(!opened || writer >= 0);
      EXPECT_TRUE(opened ? waitUntilBlocked(child, {"pipe_read", "pipe_wait"})
                         : waitUntilBlocked(child, {"fifo", "partner"}));
      kill(child, sig);
      const Ending ending = waitFor(child);
      if (writer >= 0) close(writer);
      EXPECT_EQ(ending.signal, sig);
      EXPECT_EQ(readFile(outPath), expected);
    }
  }
}

/// Whether `end` is where a banner, a report, a closing text or an error report ends in `whole`.
bool atTextEnd(const std::string& whole, std::size_t end) {
  if (end == whole.size()) return true;
  for (const char* next : {"\n\n  line number = ", "\n  Processing file "}) {
    if (whole.compare(end, std::strlen(next), next) == 0) return true;
  }
  return false;
}

TEST(Signals, ARunBlockedInWritingEndsWithWholeTexts) {
  // Far more output than a pipe holds; nobody reads the pipe until the program is blocked in
  // writing it and has got the signal. The write returns what it wrote, the program writes the
  // rest of the whole texts, and ends by the signal.
  Scratch scratch;
  std::string many;
  for (int i = 0; i < 40000; ++i) many += "int f" + std::to_string(i) + "(int a, char* b) {\n}\n";
  const std::string path = scratch.write("many.c", many);
  const std::string whole = runProgram(exe, {path}).out;
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t child = start({path}, pipeEnds[1]);
  close(pipeEnds[1]);
  EXPECT_TRUE(waitUntilBlocked(child, {"pipe_write", "pipe_wait"}));
  kill(child, SIGTERM);
  const std::string out = readToEndAndClose(pipeEnds[0]);
  const Ending ending = waitFor(child);
  EXPECT_EQ(ending.signal, SIGTERM);
  ASSERT_LT(out.size(), whole.size());
  EXPECT_GT(out.size(), 65536u) << "the program wrote less than the pipe held";
  EXPECT_TRUE(whole.compare(0, out.size(), out) == 0) << "not a prefix of the right output";
  EXPECT_TRUE(atTextEnd(whole, out.size())) << "cut inside a text, at byte " << out.size();
}

TEST(Signals, SignalIgnoredAtStartStaysIgnored) {
  // As under nohup: a SIGHUP that the program was started to ignore does not end it.
  Scratch scratch;
  const std::string fifo = scratch.dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string finished = fixtures + "/blank_lines.c";
  const std::string outPath = scratch.dir + "/out";
  const pid_t child = startToFile({finished, fifo}, outPath, {SIGHUP});
  ASSERT_GT(child, 0);
  EXPECT_TRUE(waitUntilBlocked(child, {"fifo", "partner"}));
  kill(child, SIGHUP);
  // Still there: it goes on once the FIFO has a writer, and ends as usual.
  const int writer = open(fifo.c_str(), O_WRONLY);
  EXPECT_GE(writer, 0);
  if (writer >= 0) {
    EXPECT_EQ(write(writer, "int g() {\n", 10), 10);
    close(writer);
  }
  const Ending ending = waitFor(child);
  EXPECT_EQ(ending.signal, 0);
  EXPECT_EQ(ending.status, 0);
  EXPECT_EQ(readFile(outPath), runProgram(exe, {finished}).out + banner(fifo) +
                                   testing_support::report(0, "  int g ( ) {") +
                                   testing_support::closing);
}

TEST(FailedOutput, AFifoAfterTheFirstFileIsNotOpened) {
  // Standard output fails at the first write, which comes after the first file: the FIFO after
  // it, which nobody writes, is not opened, so the run ends (and is killed here if it does not).
  Scratch scratch;
  const std::string fifo = scratch.dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t child = startToFile({fixtures + "/blank_lines.c", fifo}, "/dev/full");
  ASSERT_GT(child, 0);
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 10000 && ended == 0; ++i) {
    ended = waitpid(child, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    ADD_FAILURE() << "still running after ten seconds: it opened the FIFO";
    return;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << "status " << status;
}

TEST(LowMemory, NoLimitEndsTheProgramOtherThanByAReport) {
  // Limits on the address space from where the program barely starts to where it has all it
  // asks for: in between, the output buffer, the tokenizer's storage or both cannot be had. Each
  // run gives either the exact output or reports of memory running out, each in place of the
  // rest of a file, with the whole reports before it.
  const Corpus corpus = makeCorpus({fixtures + "/rules.cpp", fixtures + "/blank_lines.c"});
  Result probe = runUnderLimit(65536, exe, {corpus.files[0]});
  if (probe.status != 0) GTEST_SKIP() << "funcscan does not start under a limit: " << probe.err;
  int exact = 0;
  for (int kib = 4000; kib <= 16000; kib += 250) {
    Result result = runUnderLimit(kib, exe, corpus.files);
    if (result.status == 127) continue;  // the program could not even be loaded
    SCOPED_TRACE("ulimit -v " + std::to_string(kib));
    int ended = 0;
    EXPECT_EQ(compareWithErrorReports(
                  result.out, corpus, [](const std::string&) { return "std::bad_alloc"; }, ended),
              "");
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, ended > 0 ? 2 : 0);
    if (ended == 0) ++exact;
  }
  EXPECT_GT(exact, 0);
}

}  // namespace
}  // namespace funcscan
