// Buffered writes to a file descriptor, retried on interruption and on partial writes, with the
// bytes that form whole texts kept apart from the text in progress.
#include "output/OutputBuffer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "output/SignalExit.h"

namespace funcscan {

namespace {

// Tries in a row that move nothing (a write that gives 0, or is interrupted without a signal of
// ours behind it) before a write counts as failed: a descriptor that takes nothing must not hold
// the program for ever.
constexpr int idleLimit = 100;

// What a write that gives 0 is reported as: the device took nothing, as a full one does.
constexpr int noProgressError = ENOSPC;

}  // namespace

/// The buffer held while its bytes are written out or moved, so that no signal handler writes
/// from it meanwhile. Letting it go ends the program where a signal came in the while.
class OutputBuffer::Hold {
 public:
  explicit Hold(OutputBuffer& buffer) : buffer(buffer) {
    if (buffer.busy.exchange(true)) SignalExit::awaitEnd();  // a handler has it, for good
  }
  ~Hold() {
    buffer.busy.store(false);
    SignalExit::endIfPending(false);
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  OutputBuffer& buffer;
};

OutputBuffer::OutputBuffer(int fd, std::size_t size) : fd(fd), storage(nullptr), size(size) {
  // malloc, not a nothrow new: that one throws and catches inside, and where memory is so short
  // that the runtime could not set aside room for exceptions at start, a throw ends the program.
  while (this->size > fallbackSize) {
    storage = static_cast<char*>(std::malloc(this->size));
    if (storage != nullptr) break;
    this->size /= 2;
  }
  if (storage == nullptr) {
    storage = fallback;
    this->size = fallbackSize;
  }
  setp(storage, storage + this->size);
}

OutputBuffer::~OutputBuffer() {
  drain();
  if (storage != fallback) std::free(storage);
}

bool OutputBuffer::writeAll(const char* data, std::size_t length, bool stored) {
  int idle = 0;
  while (length > 0 && error == 0) {
    ssize_t done = ::write(fd, data, length);
    if (done > 0) {
      data += done;
      length -= static_cast<std::size_t>(done);
      if (stored) written.fetch_add(static_cast<std::size_t>(done), std::memory_order_release);
      idle = 0;
    } else if (done < 0 && errno != EINTR) {
      error = errno;
    } else if (++idle == idleLimit) {
      error = done < 0 ? EINTR : noProgressError;
    }
    // A signal that came while the write was under way ends the program now that its progress
    // is known.
    SignalExit::endIfPending(true);
  }
  return error == 0;
}

void OutputBuffer::writeCommitted() noexcept {
  std::size_t from = written.load(std::memory_order_acquire);
  const std::size_t to = committed.load(std::memory_order_acquire);
  int idle = 0;
  while (error == 0 && from < to && idle < idleLimit) {
    ssize_t done = ::write(fd, storage + from, to - from);
    if (done > 0) {
      from += static_cast<std::size_t>(done);
      written.store(from, std::memory_order_release);
      idle = 0;
    } else if (done < 0 && errno != EINTR) {
      return;
    } else {
      ++idle;
    }
  }
}

bool OutputBuffer::makeRoom(std::size_t wanted) {
  // The whole texts go out; the text in progress moves to the front, so that a signal never
  // finds a part of it written.
  const std::size_t whole = committed.load(std::memory_order_relaxed);
  const std::size_t partial = held() - whole;
  if (whole > 0) {
    Hold hold(*this);
    if (!writeAll(storage + written.load(std::memory_order_relaxed),
                  whole - written.load(std::memory_order_relaxed), true))
      return false;
    committed.store(0, std::memory_order_release);
    std::memmove(storage, storage + whole, partial);
    written.store(0, std::memory_order_release);
    setp(storage, storage + size);
    pbump(static_cast<int>(partial));
  }
  if (room() >= wanted) return true;
  // A text in progress that leaves no room is written as it stands.
  return drain();
}

bool OutputBuffer::drain() {
  Hold hold(*this);
  const std::size_t from = written.load(std::memory_order_relaxed);
  bool ok = writeAll(storage + from, held() - from, true);
  committed.store(0, std::memory_order_release);
  written.store(0, std::memory_order_release);
  setp(storage, storage + size);
  return ok;
}

OutputBuffer::int_type OutputBuffer::overflow(int_type c) {
  if (error != 0 || !makeRoom(1)) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize OutputBuffer::xsputn(const char* s, std::streamsize n) {
  if (error != 0) return 0;
  const std::size_t length = static_cast<std::size_t>(n);
  if (length > room() && !makeRoom(length < size ? length : size)) return 0;
  if (length <= room()) {
    std::memcpy(pptr(), s, length);
    pbump(static_cast<int>(length));
    return n;
  }
  // Larger than the whole buffer: written straight from where it is, after what is held.
  if (!drain()) return 0;
  Hold hold(*this);
  return writeAll(s, length, false) ? n : 0;
}

int OutputBuffer::sync() {
  return drain() ? 0 : -1;
}

}  // namespace funcscan
