// The program under faults made by the preload library of this folder: every allocation of a run
// failed in turn, reads and writes interrupted, cut short and failed at every position of a run,
// opens refused. Each run is held to what the program promises: an interruption or a short
// transfer changes nothing; a failed read or allocation gives a report for that file alone, the
// other files' output intact and status 2; a failed write gives one line on standard error,
// status 2 and a prefix of the right output; never a death by a signal. funcscan-list's tags
// file the same, and its runs in the temporary space: a failed write or open of a run gives
// nothing on standard output, a failed read a prefix, each with the reason and status 2.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "FaultRuns.h"
#include "Outputs.h"
#include "Processes.h"
#include "tests/support/SpillingTags.h"

namespace funcscan {
namespace {

using testing_support::allCalls;
using testing_support::banner;
using testing_support::compareWithErrorReports;
using testing_support::Corpus;
using testing_support::environmentFor;
using testing_support::Fault;
using testing_support::FaultRun;
using testing_support::firstDifference;
using testing_support::makeCorpus;
using testing_support::readFile;
using testing_support::Result;
using testing_support::RunOptions;
using testing_support::runWith;
using testing_support::Scratch;
using testing_support::startToFile;
using testing_support::waitFor;
using testing_support::waitUntilBlocked;

const std::string exe = FUNCSCAN_EXE;
const std::string listExe = FUNCSCAN_LIST_EXE;
const std::string fixtures = FIXTURES_DIR;

/// rules.cpp, the bundled example and a file that ends inside a comment.
const Corpus& smallCorpus() {
  static Scratch scratch;
  static const Corpus corpus = makeCorpus({
      fixtures + "/rules.cpp",
      fixtures + "/../../examples/sample.cpp",
      scratch.write("open_comment.c", "int f(int a) {\n  return a;\n}\n/* int g() {\n"),
      fixtures + "/blank_lines.c",
  });
  return corpus;
}

/// Several MiB of output, so that the output buffer is written many times over: forty thousand
/// definitions, then one report larger than the buffer, then a small file.
const Corpus& largeCorpus() {
  static Scratch scratch;
  static const Corpus corpus = [] {
    std::string many;
    for (int i = 0; i < 40000; ++i)
      many += "int f" + std::to_string(i) + "(int a, char* b) {\n  return a;\n}\n";
    const std::string huge = "int " + std::string(3 << 19, 'n') + "(void) {\n}\n";
    return makeCorpus(
        {scratch.write("many.c", many), scratch.write("huge.c", huge), fixtures + "/rules.cpp"});
  }();
  return corpus;
}

void expectExact(const FaultRun& run, const Corpus& corpus) {
  EXPECT_EQ(run.result.signal, 0);
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.result.err, "");
  EXPECT_TRUE(run.result.out == corpus.whole) << firstDifference(run.result.out, corpus.whole);
}

/// One file ended in its error report (or, for a fault the program gets round, none did).
void expectReportForOneFile(const FaultRun& run, const Corpus& corpus,
                            const std::function<std::string(const std::string&)>& message,
                            bool mayGetRound = false) {
  int ended = 0;
  const std::string difference = compareWithErrorReports(run.result.out, corpus, message, ended);
  EXPECT_EQ(difference, "");
  EXPECT_EQ(run.result.signal, 0);
  EXPECT_EQ(run.result.err, "");
  if (mayGetRound && ended == 0) {
    EXPECT_EQ(run.result.status, 0);
  } else {
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(run.result.status, 2);
  }
}

std::string badAlloc(const std::string&) {
  return "std::bad_alloc";
}

TEST(FaultInjection, EveryAllocationFailedInTurn) {
  const Corpus& corpus = smallCorpus();
  const unsigned long allocations = runWith(corpus.files, {}).counts.malloc;
  ASSERT_GT(allocations, 0u) << "the library counted no allocation";
  for (unsigned long at = 1; at <= allocations + 1; ++at) {
    // One allocation fails; then memory stays short from that one on.
    for (unsigned long times : {1ul, allCalls}) {
      const Fault fault{"malloc", "null", at, times};
      SCOPED_TRACE(fault.describe());
      const FaultRun run = runWith(corpus.files, fault);
      if (times == 1) {
        // The output buffer's storage may fail: a smaller one does the same work.
        expectReportForOneFile(run, corpus, badAlloc, true);
      } else {
        int ended = 0;
        EXPECT_EQ(compareWithErrorReports(run.result.out, corpus, badAlloc, ended), "");
        EXPECT_EQ(run.result.signal, 0);
        EXPECT_EQ(run.result.status, ended > 0 ? 2 : 0);
      }
      if (at <= allocations) {
        EXPECT_GE(run.counts.faults, 1u);
      }
    }
  }
}

TEST(FaultInjection, ListerWritesWholeRecordsWhateverAllocationFails) {
  // Memory short from each allocation on: the records written are whole lines of the full run's
  // output, in its order; the run ends with status 2 or, where it needed no more, 0.
  const Corpus& corpus = smallCorpus();
  for (const char* format : {"--format=text", "--format=json"}) {
    SCOPED_TRACE(format);
    std::vector<std::string> args = {"-j1", format};
    args.insert(args.end(), corpus.files.begin(), corpus.files.end());
    const FaultRun full = runWith(args, {}, {}, listExe);
    ASSERT_EQ(full.result.status, 0);
    for (unsigned long at = 1; at <= full.counts.malloc; ++at) {
      const Fault fault{"malloc", "null", at, allCalls};
      SCOPED_TRACE(fault.describe());
      const Result result = runWith(args, fault, {}, listExe).result;
      EXPECT_EQ(result.signal, 0);
      EXPECT_TRUE(result.status == 0 || result.status == 2) << result.status;
      std::istringstream lines(result.out);
      std::size_t from = 0;
      for (std::string line; std::getline(lines, line);) {
        const std::size_t found = full.result.out.find(line + "\n", from);
        ASSERT_TRUE(found != std::string::npos &&
                    (found == 0 || full.result.out[found - 1] == '\n'))
            << "not a whole record in turn: " << line;
        from = found + line.size() + 1;
      }
      EXPECT_TRUE(result.out.empty() || result.out.back() == '\n') << result.out;
    }
  }
}

/// The lines of `text`, each with its '\n'.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  return lines;
}

/// What differs between `out`, a tags file whose run wrote `err`, and `full`, the whole one, or
/// "": the files that `err` names may miss lines, every other line is there, in order; where
/// the run failed as a whole (a message naming no file, or the sort's own), nothing at all.
std::string tagsDifference(const std::string& out, const std::string& err,
                           const std::string& full) {
  const std::string prefix = "funcscan-list: ";
  std::vector<std::string> reported;
  bool wholeRunFailed = false;
  for (const std::string& line : linesOf(err)) {
    if (line.rfind(prefix, 0) != 0) return "a message without the program's name: " + line;
    const std::size_t colon = line.find(": ", prefix.size());
    const std::string subject =
        colon == std::string::npos ? "" : line.substr(prefix.size(), colon - prefix.size());
    if (subject.empty() || subject.rfind("the tags file's", 0) == 0) {
      wholeRunFailed = true;
    } else {
      reported.push_back(subject);
    }
  }
  if (wholeRunFailed) return out.empty() ? "" : "a failed run with a tags file: " + err;
  const std::vector<std::string> got = linesOf(out);
  std::size_t next = 0;
  for (const std::string& line : linesOf(full)) {
    if (next < got.size() && got[next] == line) {
      ++next;
      continue;
    }
    const std::size_t tab = line.find('\t');
    const std::string file = line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1);
    if (line[0] == '!' || std::find(reported.begin(), reported.end(), file) == reported.end())
      return "a line missing: " + line;
  }
  return next == got.size() ? "" : "a line that the whole file has not there: " + got[next];
}

TEST(FaultInjection, ListersTagsFileWhateverAllocationFails) {
  // Every allocation failed in turn, once and from there on: the tags file is whole but for the
  // files reported, or the run failed as a whole and standard output has nothing.
  const Corpus& corpus = smallCorpus();
  std::vector<std::string> args = {"-j1", "--format=ctags"};
  args.insert(args.end(), corpus.files.begin(), corpus.files.end());
  const FaultRun full = runWith(args, {}, {}, listExe);
  ASSERT_EQ(full.result.status, 0);
  ASSERT_GT(full.result.out.size(), 1000u);
  for (unsigned long at = 1; at <= full.counts.malloc; ++at) {
    for (unsigned long times : {1ul, allCalls}) {
      const Fault fault{"malloc", "null", at, times};
      SCOPED_TRACE(fault.describe());
      const Result result = runWith(args, fault, {}, listExe).result;
      EXPECT_EQ(result.signal, 0);
      EXPECT_EQ(result.status, result.err.empty() ? 0 : 2) << result.err;
      EXPECT_EQ(tagsDifference(result.out, result.err, full.result.out), "");
    }
  }
}

TEST(FaultInjection, ListersTagsRunsUnderFailedWritesOpensAndReads) {
  // big.c by four names: one run while the last name is read (write 1, open 5 of 6), the last
  // one when the walk ends (write 2, open 6), then standard output; the reads of the runs come
  // last.
  Scratch scratch;
  const testing_support::SpillingTags tags =
      testing_support::spillingTags(32000, {"big.c", "./big.c", "././big.c", "./././big.c"});
  scratch.write("big.c", tags.source);
  const std::string runs = scratch.dir + "/runs";
  ASSERT_EQ(mkdir(runs.c_str(), 0700), 0);
  std::vector<std::string> args = {"-j1", "--format=ctags"};
  args.insert(args.end(), tags.names.begin(), tags.names.end());
  RunOptions options;
  options.workingDirectory = scratch.dir;
  options.environment = {"TMPDIR=" + runs};
  const FaultRun full = runWith(args, {}, options, listExe);
  ASSERT_EQ(full.result.status, 0);
  ASSERT_EQ(full.counts.open, 6u);
  const std::string& whole = full.result.out;
  const std::string failed = "funcscan-list: the tags file's sorted runs in " + runs + ": ";
  const struct {
    Fault fault;
    const char* reason;  // nullptr: no failure
    bool prefix;         // the merge had begun writing
  } cases[] = {
      {{"write", "enospc", 1, 1, -1, 0, true}, "No space left on device", false},
      {{"write", "eio", 2, 1, -1, 0, true}, "Input/output error", false},
      {{"write", "zero", 1, 1, -1, 0, true}, "No space left on device", false},
      {{"write", "short", 1, allCalls, -1, 0, true}, nullptr, false},
      {{"write", "eintr", 0, 1, 0.5, 3, true}, nullptr, false},
      {{"open", "emfile", 5}, "Too many open files", false},
      {{"open", "eacces", 6}, "Permission denied", false},
      // The last reads are of the runs, in blocks of 64 KB: 160 of them.
      {{"read", "eio", full.counts.read - 10}, "Input/output error", true},
      {{"read", "eio", full.counts.read}, "Input/output error", true},
      {{"read", "short", 1, allCalls}, nullptr, false},
      {{"read", "eintr", 0, 1, 0.5, 4}, nullptr, false},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.fault.describe());
    const FaultRun run = runWith(args, each.fault, options, listExe);
    EXPECT_EQ(run.result.signal, 0);
    EXPECT_GE(run.counts.faults, 1u);
    if (each.reason == nullptr) {
      EXPECT_TRUE(run.result.out == whole) << firstDifference(run.result.out, whole);
      EXPECT_EQ(run.result.err, "");
      EXPECT_EQ(run.result.status, 0);
      continue;
    }
    EXPECT_EQ(run.result.err, failed + each.reason + "\n");
    EXPECT_EQ(run.result.status, 2);
    if (each.prefix) {
      const std::string& out = run.result.out;
      EXPECT_TRUE(out.size() < whole.size() && whole.compare(0, out.size(), out) == 0 &&
                  out.back() == '\n')
          << firstDifference(out, whole.substr(0, out.size()));
    } else {
      EXPECT_TRUE(run.result.out.empty()) << run.result.out.size() << " bytes written";
    }
  }
}

/// Faults that a call is tried again after, made at each of the `calls` calls of a kind and at a
/// seeded rate, change nothing in the output; gives the run with every call cut short.
FaultRun expectRetriedFaultsChangeNothing(const Corpus& corpus, const char* call,
                                          std::initializer_list<const char*> modes,
                                          unsigned long calls, unsigned long times,
                                          unsigned long seeds) {
  for (const char* mode : modes) {
    for (unsigned long at = 1; at <= calls; ++at) {
      for (unsigned long repeat : {1ul, times}) {
        const Fault fault{call, mode, at, repeat};
        SCOPED_TRACE(fault.describe());
        const FaultRun run = runWith(corpus.files, fault);
        expectExact(run, corpus);
        EXPECT_GE(run.counts.faults, 1u);
      }
    }
    for (unsigned long seed = 1; seed <= seeds; ++seed) {
      const Fault fault{call, mode, 0, 1, 0.5, seed};
      SCOPED_TRACE(fault.describe());
      expectExact(runWith(corpus.files, fault), corpus);
    }
  }
  // Every call cut to half: blocks of every size, down to single bytes.
  const Fault fault{call, "short", 1, allCalls};
  SCOPED_TRACE(fault.describe());
  FaultRun run = runWith(corpus.files, fault);
  expectExact(run, corpus);
  return run;
}

TEST(FaultInjection, InterruptedAndShortReadsChangeNothing) {
  const Corpus& corpus = smallCorpus();
  const unsigned long reads = runWith(corpus.files, {}).counts.read;
  ASSERT_GT(reads, 0u) << "the library counted no read";
  expectRetriedFaultsChangeNothing(corpus, "read", {"eintr", "short"}, reads, 5, 10);
}

TEST(FaultInjection, FailedReadEndsThatFileOnly) {
  const Corpus& corpus = smallCorpus();
  const unsigned long reads = runWith(corpus.files, {}).counts.read;
  for (const char* mode : {"eio", "eacces"}) {
    for (unsigned long at = 1; at <= reads; ++at) {
      const Fault fault{"read", mode, at};
      SCOPED_TRACE(fault.describe());
      expectReportForOneFile(runWith(corpus.files, fault), corpus,
                             [](const std::string& name) { return "can't read " + name; });
    }
  }
}

TEST(FaultInjection, RefusedOpenEndsThatFileOnly) {
  const Corpus& corpus = smallCorpus();
  const unsigned long opens = runWith(corpus.files, {}).counts.open;
  ASSERT_EQ(opens, corpus.files.size());
  for (const char* mode : {"emfile", "eacces"}) {
    for (unsigned long at = 1; at <= opens; ++at) {
      const Fault fault{"open", mode, at};
      SCOPED_TRACE(fault.describe());
      expectReportForOneFile(runWith(corpus.files, fault), corpus,
                             [](const std::string& name) { return "can't open " + name; });
    }
  }
}

TEST(FaultInjection, ListerReportsAFailedOpenOrReadWithTheSystemsReason) {
  // The one open of each file and its reads tell why it failed; nothing opens it again to ask.
  Scratch scratch;
  const std::string a = scratch.write("a.c", "int f(void) {\n}\n");
  const std::string b = scratch.write("b.c", "int g(void) {\n}\n");
  const std::string recordA = a + ":1:5: f int f(void)\n";
  const std::string recordB = b + ":1:5: g int g(void)\n";
  const struct {
    Fault fault;
    std::string out;
    std::string err;
  } cases[] = {
      {{"open", "emfile", 1}, recordB, a + ": Too many open files"},
      {{"open", "eacces", 2}, recordA, b + ": Permission denied"},
      {{"read", "eacces", 1}, recordB, a + ": Permission denied"},
      {{"read", "eio", 2}, recordA, b + ": Input/output error"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.fault.describe());
    const FaultRun run = runWith({"-j1", a, b}, each.fault, {}, listExe);
    EXPECT_EQ(run.result.out, each.out);
    EXPECT_EQ(run.result.err, "funcscan-list: " + each.err + "\n");
    EXPECT_EQ(run.result.status, 2);
    EXPECT_EQ(run.result.signal, 0);
    EXPECT_EQ(run.counts.open, 2u);
  }
}

TEST(FaultInjection, InterruptedOpenChangesNothing) {
  const Corpus& corpus = smallCorpus();
  for (unsigned long at = 1; at <= corpus.files.size(); ++at) {
    const Fault fault{"open", "eintr", at};
    SCOPED_TRACE(fault.describe());
    expectExact(runWith(corpus.files, fault), corpus);
  }
}

TEST(FaultInjection, InterruptedShortAndEmptyWritesChangeNothing) {
  const Corpus& corpus = largeCorpus();
  const unsigned long writes = runWith(corpus.files, {}).counts.write;
  ASSERT_GT(writes, 2u) << "the output should need several writes";
  const FaultRun run =
      expectRetriedFaultsChangeNothing(corpus, "write", {"eintr", "short", "zero"}, writes, 3, 5);
  EXPECT_GT(run.counts.write, 4 * writes);
}

TEST(FaultInjection, FailedWriteGivesTheReportAndAPrefix) {
  const Corpus& corpus = largeCorpus();
  const unsigned long writes = runWith(corpus.files, {}).counts.write;
  const struct {
    const char* mode;
    unsigned long times;
    const char* reason;
  } cases[] = {
      {"eio", 1, "Input/output error"},
      {"enospc", 1, "No space left on device"},
      {"epipe", 1, "Broken pipe"},
      // A descriptor that takes nothing, tried a bounded number of times.
      {"zero", allCalls, "No space left on device"},
      {"eintr", allCalls, "Interrupted system call"},
  };
  for (const auto& each : cases) {
    for (unsigned long at = 1; at <= writes; ++at) {
      const Fault fault{"write", each.mode, at, each.times};
      SCOPED_TRACE(fault.describe());
      const FaultRun run = runWith(corpus.files, fault);
      EXPECT_EQ(run.result.signal, 0);
      EXPECT_EQ(run.result.status, 2);
      EXPECT_EQ(run.result.err,
                std::string("funcscan: can't write standard output: ") + each.reason + "\n");
      EXPECT_LT(run.result.out.size(), corpus.whole.size());
      EXPECT_TRUE(corpus.whole.compare(0, run.result.out.size(), run.result.out) == 0)
          << firstDifference(run.result.out, corpus.whole.substr(0, run.result.out.size()));
    }
  }
}

TEST(FaultInjection, NoFileIsOpenedOnceStandardOutputHasFailed) {
  // The failure shows in the first file, whether its output is larger than the output buffer or
  // small; the files after it are not even opened (one of them could be a FIFO that nobody
  // writes).
  RunOptions full;
  full.stdoutPath = "/dev/full";
  for (const Corpus* corpus : {&smallCorpus(), &largeCorpus()}) {
    SCOPED_TRACE(corpus->files[0]);
    const FaultRun run = runWith(corpus->files, {}, full);
    EXPECT_EQ(run.result.err, "funcscan: can't write standard output: No space left on device\n");
    EXPECT_EQ(run.result.status, 2);
    EXPECT_EQ(run.counts.open, 1u);
  }
}

TEST(FaultInjection, SignalWithShortAndInterruptedWritesWritesOutTheWholeTexts) {
  // A run blocked on a FIFO after its files, ended by SIGTERM while every write of standard
  // output is cut short, or every other one interrupted: what the program writes out from the
  // handler is all that was formatted, whole.
  const Corpus& corpus = smallCorpus();
  Scratch scratch;
  const std::string fifo = scratch.dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::vector<std::string> args = corpus.files;
  args.push_back(fifo);
  const Fault faults[] = {{"write", "short", 1, allCalls},
                          {"write", "eintr", 0, 1, 0.5, 1},
                          {"write", "eintr", 0, 1, 0.5, 2}};
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.describe());
    const std::string outPath = scratch.dir + "/out";
    const pid_t child = startToFile(args, outPath, {}, environmentFor(fault, ""));
    ASSERT_GT(child, 0);
    EXPECT_TRUE(waitUntilBlocked(child, {"fifo", "partner"}));
    kill(child, SIGTERM);
    EXPECT_EQ(waitFor(child).signal, SIGTERM);
    const std::string out = readFile(outPath);
    const std::string expected = corpus.whole + banner(fifo);
    EXPECT_TRUE(out == expected) << firstDifference(out, expected);
  }
}

}  // namespace
}  // namespace funcscan
