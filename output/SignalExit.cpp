// The handlers behind SignalExit. A handler that interrupts the scan, or a blocking open or read
// of an input, writes the buffer's whole texts itself, with write(2), and ends the program there:
// nothing waits for the interrupted call to return. A handler that comes while a write of the
// buffer is under way, in its own thread or another, cannot know how much of it went out, so it
// only notes the signal; the handlers are installed without SA_RESTART, so a write that it
// interrupted returns, and the thread that writes ends the program once the write is done.
#include "output/SignalExit.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "output/OutputBuffer.h"

namespace funcscan {

namespace {

constexpr int handled[] = {SIGHUP, SIGINT, SIGTERM};
constexpr int handledCount = sizeof handled / sizeof handled[0];

// The state a handler needs, which only this file touches: set while a SignalExit lives.
OutputBuffer* target = nullptr;
struct sigaction previous[handledCount];
bool installed[handledCount] = {};
// Seen by every thread; noted before the buffer is tried, so that a writer that lets the buffer
// go after the try sees it (both in one order of all threads).
std::atomic<int> pending{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free flag");
// The file a signal removes in place of writing the buffer out, or null.
std::atomic<const char*> removal{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free, "the handler reads it");

void setDefault(int sig) {
  struct sigaction byDefault = {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(sig, &byDefault, nullptr);
}

/// Async-signal-safe throughout: sigaction, sigprocmask, write (in writeCommitted), unlink, raise,
/// _exit.
/// The caller holds the buffer or has taken it. raise sends the signal to the calling thread,
/// in which it is unblocked first.
[[noreturn]] void endBy(int sig) {
  // From here on a further signal ends the program at once, even in a write that never returns.
  sigset_t ours;
  sigemptyset(&ours);
  for (int each : handled) {
    setDefault(each);
    sigaddset(&ours, each);
  }
  sigprocmask(SIG_UNBLOCK, &ours, nullptr);
  // A reader that went away makes the write fail, not end the program by SIGPIPE in place of
  // the signal it got.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  if (const char* path = removal.load()) {
    unlink(path);
  } else if (target != nullptr) {
    target->writeCommitted();
  }
  raise(sig);
  _exit(128 + sig);
}

extern "C" void onSignal(int sig) {
  const int saved = errno;
  pending.store(sig);
  if (target == nullptr || target->takeForSignal()) endBy(sig);
  // A write is under way: the thread that writes ends the program. A second signal of the kind
  // ends it at once.
  setDefault(sig);
  errno = saved;
}

}  // namespace

SignalExit::SignalExit(OutputBuffer& output) {
  target = &output;
  struct sigaction action = {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : handled) sigaddset(&action.sa_mask, sig);
  action.sa_flags = 0;  // no SA_RESTART: a write under way must return to see the signal
  for (int i = 0; i < handledCount; ++i) {
    // A signal ignored at start (nohup, a background job) stays ignored.
    if (sigaction(handled[i], nullptr, &previous[i]) != 0) continue;
    if (previous[i].sa_handler == SIG_IGN) continue;
    installed[i] = sigaction(handled[i], &action, nullptr) == 0;
  }
}

SignalExit::~SignalExit() {
  for (int i = 0; i < handledCount; ++i) {
    if (installed[i]) sigaction(handled[i], &previous[i], nullptr);
    installed[i] = false;
  }
  target = nullptr;
  pending.store(0);
}

void SignalExit::endIfPending(bool held) {
  const int sig = pending.load();
  if (sig == 0 || target == nullptr) return;
  if (!held && !target->takeForSignal()) awaitEnd();  // another signal's handler has it
  endBy(sig);
}

void SignalExit::removeOnSignal(const char* path) {
  removal.store(path);
}

void SignalExit::awaitEnd() {
  for (;;) pause();
}

}  // namespace funcscan
