// Buffered writes to a file descriptor, retried on interruption and on partial writes.
#include "driver/OutputBuffer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace funcscan {

OutputBuffer::OutputBuffer(int fd, std::size_t size) : fd(fd), storage(new char[size]), size(size) {
  setp(storage.get(), storage.get() + size);
}

OutputBuffer::~OutputBuffer() {
  drain();
}

bool OutputBuffer::writeAll(const char* data, std::size_t length) {
  // An earlier failure skips the loop, so `error` keeps the first errno; EINTR leaves it 0 and the
  // same bytes are tried again.
  while (length > 0 && error == 0) {
    ssize_t done = ::write(fd, data, length);
    if (done < 0) {
      if (errno != EINTR) error = errno;
      continue;
    }
    data += done;
    length -= static_cast<std::size_t>(done);
  }
  return error == 0;
}

bool OutputBuffer::drain() {
  bool ok = writeAll(pbase(), pptr() - pbase());
  // Emptied even after a failed write, which drops the held bytes.
  setp(storage.get(), storage.get() + size);
  return ok;
}

OutputBuffer::int_type OutputBuffer::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  // Given eof there is no character to store: the call only drains, and not_eof reports success.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize OutputBuffer::xsputn(const char* s, std::streamsize n) {
  if (error != 0) return 0;
  std::size_t length = static_cast<std::size_t>(n);
  if (length <= static_cast<std::size_t>(epptr() - pptr())) {
    std::memcpy(pptr(), s, length);
    pbump(static_cast<int>(length));
    return n;
  }
  // Held bytes go out first to keep the order. With size 8 and 5 held, 4 more are buffered after
  // the drain, while 8 more bypass the buffer.
  if (!drain()) return 0;
  if (length < size) {
    std::memcpy(pptr(), s, length);
    pbump(static_cast<int>(length));
    return n;
  }
  return writeAll(s, length) ? n : 0;
}

int OutputBuffer::sync() {
  return drain() ? 0 : -1;
}

}  // namespace funcscan
