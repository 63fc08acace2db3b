// Block delivery for files (with the text-mode translation) and for in-memory texts.
#include "tokenizer/CharSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "tokenizer/Error.h"

namespace funcscan {

int FileSource::open(const std::string& name) {
  close();
  this->name = name;
  heldCarriageReturn = false;
  ended = false;
  unread = 0;
  failedRead = 0;
  // A signal that interrupts the open is no reason to call the file unopenable.
  do {
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  struct stat info;
  const int error = ::fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
  if (error != 0) {
    close();
    return error;
  }
  // A regular file is read whole once its size at the open has been read, which spares the read
  // that would find its end. A size of 0 may be no size at all (the files of /proc), and other
  // kinds of file have none: those are read until a read finds nothing.
  if (S_ISREG(info.st_mode) && info.st_size > 0) unread = static_cast<std::uint64_t>(info.st_size);
  return 0;
}

void FileSource::close() {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::size_t FileSource::joinLineEnds(char* dst, std::size_t n) {
  char* out = dst;
  const char* in = dst;
  const char* end = dst + n;
  for (;;) {
    const char* cr = static_cast<const char*>(std::memchr(in, '\r', end - in));
    const char* stop = cr ? cr : end;
    if (out != in) std::memmove(out, in, stop - in);
    out += stop - in;
    if (!cr) return out - dst;
    in = cr + 1;
    if (in < end) {
      if (*in != '\n') *out++ = '\r';
    } else if (ended) {
      *out++ = '\r';
    } else {
      heldCarriageReturn = true;
    }
  }
}

std::size_t FileSource::read(char* dst, std::size_t capacity) {
  while (fd >= 0 && !ended) {
    std::size_t held = heldCarriageReturn ? 1 : 0;
    if (heldCarriageReturn) dst[0] = '\r';
    heldCarriageReturn = false;
    std::size_t room = capacity - held;
    if (unread != 0 && unread < room) room = static_cast<std::size_t>(unread);
    ssize_t got;
    do {
      got = ::read(fd, dst + held, room);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      failedRead = errno;
      throw Error("can't read " + name);
    }
    if (got == 0) {
      ended = true;  // the end, or a file that has shrunk since the open
      return held;   // a held CR that nothing followed is a lone CR
    }
    if (unread != 0) {
      unread -= static_cast<std::uint64_t>(got);
      if (unread == 0) ended = true;
    }
    std::size_t n = held + static_cast<std::size_t>(got);
    if (const void* stop = std::memchr(dst + held, 0x1A, got)) {
      n = static_cast<const char*>(stop) - dst;
      ended = true;
    }
    n = joinLineEnds(dst, n);
    if (n > 0) return n;
  }
  return 0;
}

void StringSource::open(const std::string& text) {
  // A new string, not the old one's memory: a long text read before is let go.
  this->text = std::string(text.c_str());
  pos = 0;
}

std::size_t StringSource::read(char* dst, std::size_t capacity) {
  std::size_t n = std::min(capacity, text.size() - pos);
  std::memcpy(dst, text.data() + pos, n);
  pos += n;
  return n;
}

}  // namespace funcscan
