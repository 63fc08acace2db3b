// Runs of the program that a test watches while they go on: started with standard output on a
// descriptor of the test's choosing, waited for until blocked in the kernel, then ended.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "../cli/CliSupport.h"
#include "../cli/RunProgram.h"

namespace funcscan {
namespace testing_support {

/// funcscan (or the program `exe`) started with its standard output on `outFd` (and its standard
/// error on `errFd`, unless -1), the four signals at their default action whatever this process
/// was started with (a background job ignores SIGINT), but for those in `ignored`.
/// `environment` holds NAME=VALUE entries added to its environment.
inline pid_t start(const std::vector<std::string>& args, int outFd,
                   std::initializer_list<int> ignored = {},
                   const std::vector<std::string>& environment = {}, const char* exe = FUNCSCAN_EXE,
                   int errFd = -1) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(exe));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
    for (int sig : ignored) signal(sig, SIG_IGN);
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    dup2(outFd, STDOUT_FILENO);
    close(outFd);
    if (errFd >= 0) {
      dup2(errFd, STDERR_FILENO);
      close(errFd);
    }
    execv(exe, argv.data());
    _exit(127);
  }
  return child;
}

/// funcscan started with its standard output on a new file at `outPath`; -1 if that fails.
inline pid_t startToFile(const std::vector<std::string>& args, const std::string& outPath,
                         std::initializer_list<int> ignored = {},
                         const std::vector<std::string>& environment = {}) {
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (out < 0) return -1;
  const pid_t child = start(args, out, ignored, environment);
  close(out);
  return child;
}

inline std::string procEntry(pid_t pid, const char* entry) {
  return readFile("/proc/" + std::to_string(pid) + "/" + entry);
}

/// Waits until the process sleeps in a kernel function whose name holds one of `where` (kernels
/// name them differently; where the kernel does not tell, until it sleeps at all). Gives false if
/// it does not within ten seconds.
inline bool waitUntilBlocked(pid_t pid, std::initializer_list<const char*> where) {
  for (int i = 0; i < 10000; ++i) {
    const std::string stat = procEntry(pid, "stat");
    const std::size_t close = stat.rfind(')');
    const bool sleeping = close != std::string::npos && stat.compare(close + 2, 1, "S") == 0;
    if (sleeping) {
      const std::string wchan = procEntry(pid, "wchan");
      if (wchan.empty() || wchan == "0") return true;
      for (const char* name : where) {
        if (wchan.find(name) != std::string::npos) return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

/// The thread ids of process `pid`, from /proc.
inline std::vector<std::string> threadsOf(pid_t pid) {
  std::vector<std::string> threads;
  if (DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/task").c_str())) {
    // readdir_r is deprecated: readdir on a DIR of its own is safe.
    // cppcheck-suppress readdirCalled
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') threads.emplace_back(entry->d_name);
    }
    closedir(dir);
  }
  return threads;
}

/// Like waitUntilBlocked, for every thread of the process: each sleeps, and one of them in a
/// kernel function whose name holds one of `where`. The threads are looked at one after another,
/// so a thread seen asleep may have been woken since by one seen later: the state must hold on
/// several looks in a row, some milliseconds apart.
inline bool waitUntilAllBlocked(pid_t pid, std::initializer_list<const char*> where) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task/";
  int looksInARow = 0;
  for (int i = 0; i < 10000; ++i) {
    bool allSleep = true;
    bool oneThere = false;
    for (const std::string& thread : threadsOf(pid)) {
      const std::string stat = readFile(tasks + thread + "/stat");
      const std::size_t close = stat.rfind(')');
      allSleep = allSleep && close != std::string::npos && stat.compare(close + 2, 1, "S") == 0;
      const std::string wchan = readFile(tasks + thread + "/wchan");
      for (const char* name : where) oneThere = oneThere || wchan.find(name) != std::string::npos;
      oneThere = oneThere || wchan.empty() || wchan == "0";
    }
    looksInARow = allSleep && oneThere ? looksInARow + 1 : 0;
    if (looksInARow == 4) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(looksInARow > 0 ? 5 : 1));
  }
  return false;
}

struct Ending {
  int signal = 0;  // the signal that ended the program, or 0
  int status = -1;
};

inline Ending endingOf(int status) {
  Ending ending;
  if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
  if (WIFEXITED(status)) ending.status = WEXITSTATUS(status);
  return ending;
}

inline Ending waitFor(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return endingOf(status);
}

/// Waits for the process to end, for ten seconds at most: then it is killed (a hang) and the
/// ending says so by SIGKILL.
inline Ending waitAtMost10s(pid_t pid) {
  for (int i = 0; i < 10000; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return endingOf(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(pid, SIGKILL);
  return waitFor(pid);
}

/// Everything read from `fd` up to its end (a read fault ends it too), which it then closes.
inline std::string readToEndAndClose(int fd) {
  std::string out;
  char chunk[65536];
  for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) != 0;) {
    if (got > 0) out.append(chunk, static_cast<std::size_t>(got));
    if (got < 0 && errno != EINTR) break;
  }
  close(fd);
  return out;
}

/// Opens `fifo` for writing, without waiting, once the program has it open for reading (ten
/// seconds at most); -1 where it never did.
inline int openWriterOnceRead(const std::string& fifo) {
  for (int i = 0; i < 10000; ++i) {
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) return writer;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return -1;
}

/// `exe` on `args` with its address space limited to `kib` KiB (ulimit -v); status 127 where it
/// could not even be loaded.
inline Result runUnderLimit(int kib, const std::string& exe, const std::vector<std::string>& args) {
  std::vector<std::string> shell = {"-c", "ulimit -v \"$1\" && shift && exec \"$@\"", "sh",
                                    std::to_string(kib), exe};
  shell.insert(shell.end(), args.begin(), args.end());
  return runProgram("/bin/sh", shell);
}

}  // namespace testing_support
}  // namespace funcscan
