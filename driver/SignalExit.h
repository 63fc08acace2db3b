// Ending by SIGINT, SIGTERM or SIGHUP without losing what is formatted: the whole texts in the
// output buffer are written out, then the program ends by the signal it got, so that a shell or
// `timeout` sees what happened.
#pragma once

namespace funcscan {

class OutputBuffer;

/// While alive, each of SIGINT, SIGTERM and SIGHUP that was not ignored at start writes out the
/// buffer's whole texts and ends the program by the same signal; a second signal of the three
/// ends it at once.
class SignalExit {
 public:
  explicit SignalExit(OutputBuffer& output);
  ~SignalExit();
  SignalExit(const SignalExit&) = delete;
  SignalExit& operator=(const SignalExit&) = delete;

  /// A signal that came while the buffer was being written (and so could not write it out from
  /// the handler) ends the program here, once the write has returned.
  static void endIfPending();
};

}  // namespace funcscan
