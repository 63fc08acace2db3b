// Worker threads that leave the signals sent to the program to the thread that started them.
// A handler then runs on that thread alone, and no worker's open or read is interrupted by one.
#pragma once

#include <pthread.h>
#include <signal.h>

namespace funcscan {
namespace list {

/// While alive, the calling thread blocks every signal that is sent to the process as a whole
/// (SIGINT, SIGTERM, SIGHUP and the like), so that the threads it starts meanwhile start with
/// them blocked; its own mask is as before afterwards. The signals that a thread raises by what
/// it does itself stay open: faults, and SIGPIPE and SIGXFSZ from its writes, whose default ends
/// the program as it does with one thread.
class ProcessSignalsBlocked {
 public:
  ProcessSignalsBlocked() {
    sigset_t signals;
    sigfillset(&signals);
    for (int own : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT, SIGPIPE, SIGXFSZ})
      sigdelset(&signals, own);
    blocked = pthread_sigmask(SIG_BLOCK, &signals, &saved) == 0;
  }
  ~ProcessSignalsBlocked() {
    if (blocked) pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  }
  ProcessSignalsBlocked(const ProcessSignalsBlocked&) = delete;
  ProcessSignalsBlocked& operator=(const ProcessSignalsBlocked&) = delete;

 private:
  sigset_t saved;
  bool blocked;
};

}  // namespace list
}  // namespace funcscan
