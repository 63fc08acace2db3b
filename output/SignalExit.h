// Ending by SIGINT, SIGTERM or SIGHUP without losing what is formatted: the whole texts in the
// output buffer are written out, then the program ends by the signal it got, so that a shell or
// `timeout` sees what happened.
#pragma once

namespace funcscan {

class OutputBuffer;

/// While alive, each of SIGINT, SIGTERM and SIGHUP that was not ignored at start writes out the
/// buffer's whole texts and ends the program by the same signal; a second signal of the three
/// ends it at once.
/// Any thread may get the signal (a program of several threads does better to block them in
/// all but one, so that no other thread's calls are interrupted).
class SignalExit {
 public:
  explicit SignalExit(OutputBuffer& output);
  ~SignalExit();
  SignalExit(const SignalExit&) = delete;
  SignalExit& operator=(const SignalExit&) = delete;

  /// A signal that came while the buffer was held by a write or a move of its bytes (and so
  /// could not be written out from the handler) ends the program here, once the write has
  /// returned: `held` tells whether the calling thread still holds the buffer, else it is taken
  /// first.
  static void endIfPending(bool held);

  /// Has a signal remove the file `path` (null: none) instead of writing the buffer out: a
  /// temporary file that was to replace another is left to no one. `path` must stay until it is
  /// replaced; set it with the signals blocked, right as the file is made.
  static void removeOnSignal(const char* path);

  /// For a thread that finds the buffer taken by a signal handler: waits for the program's end.
  [[noreturn]] static void awaitEnd();
};

}  // namespace funcscan
