// A large output buffer on a file descriptor that remembers the first write failure, so that the
// program can tell a full disk or a closed standard output from success, and that knows which of
// its bytes are whole texts, so that a signal handler can write those out and nothing cut.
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

  /// Writes the whole texts not yet written, with write(2) alone: safe in a signal handler that
  /// interrupted anything but a write of this buffer (see writing()).
  void writeCommitted() noexcept;

  /// Whether a write of this buffer is under way, whose progress a signal handler cannot know.
  bool writing() const { return inWrite.load(std::memory_order_acquire); }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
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
  std::atomic<bool> inWrite{false};
  char fallback[fallbackSize];
};

}  // namespace funcscan
