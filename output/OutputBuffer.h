// A large output buffer on a file descriptor that remembers the first write failure, so that the
// program can tell a full disk or a closed standard output from success, and that knows which of
// its bytes are whole texts, so that a signal handler can write those out and nothing cut.
// One thread at a time puts text into it (the threads that take turns order their turns); a
// signal handler on any thread may write out the whole texts while that thread goes on.
#pragma once

#include <atomic>
#include <cstddef>
#include <streambuf>

namespace funcscan {

class OutputBuffer : public std::streambuf {
 public:
  /// Takes `size` bytes of storage or, where memory is short, the largest half of it that can be
  /// had, down to a small part held in the object itself: the buffer never fails for memory.
  OutputBuffer(int fd, std::size_t size);
  ~OutputBuffer() override;
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  /// The errno of the first failed write, or 0. After a failure, output is dropped.
  int failure() const { return error; }

  /// Marks everything put so far as whole texts: what a signal may write out.
  void commit() {
    committed.store(static_cast<std::size_t>(pptr() - pbase()), std::memory_order_release);
  }

  /// Takes the buffer for a signal handler, for good: no thread writes it out or moves its
  /// bytes from then on (one that tries waits for the program's end). Gives false while a
  /// thread does, in the middle of a write whose progress the handler cannot know; that thread
  /// ends the program once done (SignalExit::endIfPending). Lock-free: safe in a handler.
  bool takeForSignal() noexcept { return !busy.exchange(true); }

  /// Writes the whole texts not yet written, with write(2) alone: for a signal handler that
  /// took the buffer, or the thread that holds it.
  void writeCommitted() noexcept;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  class Hold;
  bool writeAll(const char* data, std::size_t length, bool stored);
  bool makeRoom(std::size_t wanted);
  bool drain();
  std::size_t held() const { return static_cast<std::size_t>(pptr() - pbase()); }
  std::size_t room() const { return static_cast<std::size_t>(epptr() - pptr()); }

  static constexpr std::size_t fallbackSize = 4096;

  int fd;
  char* storage;
  std::size_t size;
  int error = 0;
  // Offsets into storage: the end of the whole texts, and the end of what is written. What lies
  // between them is what a signal handler writes; the main code keeps committed <= written
  // whenever it moves or reuses the bytes below them.
  std::atomic<std::size_t> committed{0};
  std::atomic<std::size_t> written{0};
  // Set while a thread writes the buffer out or moves its bytes (see Hold), and for good once a
  // signal handler took it.
  std::atomic<bool> busy{false};
  char fallback[fallbackSize];
};

}  // namespace funcscan
