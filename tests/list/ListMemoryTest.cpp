// funcscan-list's memory on inputs made to hold it: tokens of tens of megabytes (a name, a comment,
// a literal, a raw string, a run of NULs), heads of millions of tokens, and /dev/zero, which never
// ends. Each file is listed whole, the definition after the huge part too, on one thread in
// memory far below the input's size (the most it held, from wait4); /dev/zero is read in memory
// that stays bounded until a signal ends it.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ListSupport.h"

namespace funcscan {
namespace {

using testing_support::listExe;
using testing_support::peakMemoryIsTheProgramsOwn;
using testing_support::Scratch;

// A thread's share of memory: the program itself takes about 4 MB.
constexpr long mostKilobytes = 32 * 1024;
constexpr std::size_t huge = 50 * 1000 * 1000;

struct MeasuredRun {
  std::string out;
  std::string err;
  int status = -1;
  long maxKilobytes = 0;  // the child's largest resident set
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

/// funcscan-list with `args` in `dir`, its output in files there, and what wait4 tells of it.
MeasuredRun runMeasured(const std::vector<std::string>& args, const std::string& dir) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(listExe.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const std::string outPath = dir + "/out";
  const std::string errPath = dir + "/err";
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    execv(listExe.c_str(), argv.data());
    _exit(127);
  }
  MeasuredRun run;
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.maxKilobytes = usage.ru_maxrss;
  run.out = readFile(outPath);
  run.err = readFile(errPath);
  return run;
}

std::string repeat(const std::string& part, std::size_t times) {
  std::string out;
  out.reserve(part.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += part;
  return out;
}

const std::string after = "int after(void) { return 0; }\n";

std::string textRecord(const std::string& file, int line, const std::string& head) {
  return file + ":" + std::to_string(line) + ":5: after " + head + "\n";
}

/// The record of `after`, whose head starts at the start of line `startLine` (0: its own).
std::string jsonRecord(const std::string& file, int line, const std::string& head, bool cut = false,
                       int startLine = 0) {
  return "{\"file\":\"" + file + "\",\"line\":" + std::to_string(line) +
         ",\"column\":5,\"end_line\":" + std::to_string(line) +
         ",\"name\":\"after\",\"scope\":\"\",\"scope_kind\":\"\",\"head\":\"" + head + "\"" +
         (cut ? ",\"head_cut\":true" : "") +
         ",\"start_line\":" + std::to_string(startLine != 0 ? startLine : line) +
         ",\"start_column\":1,\"signature\":\"(void)\",\"static\":false}\n";
}

/// A file of `prefix`, `times` copies of `unit` and `suffix`, written part by part: the test holds
/// none of it, so that the child that it forks starts small.
struct HugeCase {
  const char* file;
  std::string prefix;
  std::string unit;
  std::size_t times;
  std::string suffix;
  std::string text;  // the whole output in each format
  std::string json;
};

void writeCase(const std::string& dir, const HugeCase& c) {
  std::ofstream out(dir + "/" + c.file, std::ios::binary);
  out << c.prefix;
  const std::string block = repeat(c.unit, 4096);
  for (std::size_t i = 0; i < c.times / 4096; ++i) out << block;
  out << repeat(c.unit, c.times % 4096) << c.suffix;
}

std::vector<HugeCase> hugeCases() {
  const std::string plain = "int after(void)";
  const std::size_t rawLines = huge / 8;
  // The head of `head.c` as its record keeps it: its first 64 KiB.
  const std::string longHead = ("int" + repeat(" a", 65533)).substr(0, 65536);
  return {
      {"name.c", "int ", "n", huge, ";\n" + after, textRecord("name.c", 2, plain),
       jsonRecord("name.c", 2, plain)},
      {"comment.c", "/*", "comment /* ", huge / 11, "*/\n" + after,
       textRecord("comment.c", 2, plain), jsonRecord("comment.c", 2, plain)},
      {"literal.c", "const char* s = \"", "\\\" \\\\ ", huge / 6, "\";\n" + after,
       textRecord("literal.c", 2, plain), jsonRecord("literal.c", 2, plain)},
      {"raw.cc", "auto r = R\"x(", "\"x) )\\\n", rawLines, ")x\";\n" + after,
       textRecord("raw.cc", static_cast<int>(rawLines) + 2, plain),
       jsonRecord("raw.cc", static_cast<int>(rawLines) + 2, plain)},
      // The NULs are a token of the head of `after`: a head cut to its first 64 KiB.
      {"nul.c", "int x = 1;\n", std::string(1, '\0'), huge, "\n" + after,
       textRecord("nul.c", 3, repeat("\\x00", 65536) + "\\x[cut]"),
       jsonRecord("nul.c", 3, repeat("\\u0000", 65536), true, 2)},
      // A statement of millions of tokens, then the definition.
      {"statement.c", "int ", "a, ", huge / 3, "z;\n" + after, textRecord("statement.c", 2, plain),
       jsonRecord("statement.c", 2, plain)},
      // A head of millions of tokens with no ";" or "{": the definition's own, cut in its
      // record.
      {"head.c", "int ", "a ", huge / 2, "\n" + after,
       textRecord("head.c", 2, longHead + "\\x[cut]"), jsonRecord("head.c", 2, longHead, true, 1)},
  };
}

TEST(ListMemory, HugeTokensAndHeadsAreListedInBoundedMemory) {
  Scratch scratch;
  for (const HugeCase& c : hugeCases()) {
    writeCase(scratch.dir, c);
    for (const char* format : {"text", "json"}) {
      SCOPED_TRACE(testing::Message() << c.file << ", " << format);
      const MeasuredRun run =
          runMeasured({"-j", "1", std::string("--format=") + format, c.file}, scratch.dir);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err, "");
      const std::string& expected = std::string(format) == "text" ? c.text : c.json;
      EXPECT_EQ(run.out.size(), expected.size());
      EXPECT_TRUE(run.out == expected) << run.out.substr(0, 200);
      if (peakMemoryIsTheProgramsOwn) {
        EXPECT_LT(run.maxKilobytes, mostKilobytes);
      }
    }
  }
}

/// The resident set of process `pid` in kB, from /proc; -1 when it cannot be read.
long residentKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

TEST(ListMemory, EndlessInputIsReadInBoundedMemoryUntilStopped) {
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0) _exit(126);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    signal(SIGTERM, SIG_DFL);
    execl(listExe.c_str(), listExe.c_str(), "-j", "1", "/dev/zero", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(child, 0);
  // Samples over about a second: it reads on all the while, many blocks of NULs.
  long most = 0;
  int samples = 0;
  for (int i = 0; i < 10; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const long now = residentKilobytes(child);
    if (now < 0) break;
    ++samples;
    if (now > most) most = now;
  }
  kill(child, SIGTERM);
  // A watchdog: a program that does not end by the signal within seconds is killed, and fails.
  int status = 0;
  rusage usage{};
  pid_t ended = 0;
  for (int i = 0; i < 100 && ended == 0; ++i) {
    ended = wait4(child, &status, WNOHANG, &usage);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (ended == 0) {
    kill(child, SIGKILL);
    wait4(child, &status, 0, &usage);
  }
  EXPECT_EQ(ended, child);
  EXPECT_EQ(samples, 10) << "it ended before it was stopped";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  if (peakMemoryIsTheProgramsOwn) {
    EXPECT_LT(most, mostKilobytes);
    EXPECT_LT(usage.ru_maxrss, mostKilobytes);
  }
}

}  // namespace
}  // namespace funcscan
