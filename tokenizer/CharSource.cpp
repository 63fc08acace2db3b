// Block delivery in text mode, for files and bytes in memory, and for in-memory texts.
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

std::size_t TextModeSource::joinLineEnds(char* dst, std::size_t n) {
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

void TextModeSource::watchPastEnd(const char* rest, std::size_t count) {
  bool lineEnded = std::memchr(rest, '\n', count) != nullptr;
  watch->take(rest, count);
  char block[4096];
  while (!lineEnded) {
    const std::size_t got = readBytes(block, sizeof block);
    if (got == 0) break;
    const void* lf = std::memchr(block, '\n', got);
    lineEnded = lf != nullptr;
    watch->take(block, lineEnded ? static_cast<const char*>(lf) - block + 1 : got);
  }
}

std::size_t TextModeSource::read(char* dst, std::size_t capacity) {
  while (!ended) {
    std::size_t held = heldCarriageReturn ? 1 : 0;
    if (heldCarriageReturn) dst[0] = '\r';
    heldCarriageReturn = false;
    const std::size_t got = readBytes(dst + held, capacity - held);
    if (got == 0) {
      ended = true;  // the end, or a file that has shrunk since the open
      return held;   // a held CR that nothing followed is a lone CR
    }
    std::size_t n = held + got;
    if (const void* stop = std::memchr(dst + held, 0x1A, got)) {
      n = static_cast<const char*>(stop) - dst;
      if (watch != nullptr) {
        watch->take(dst + held, n - held);
        watchPastEnd(dst + n, held + got - n);
      }
      ended = true;
    } else if (watch != nullptr) {
      watch->take(dst + held, got);
    }
    n = joinLineEnds(dst, n);
    if (n > 0) return n;
  }
  return 0;
}

int FileSource::open(const std::string& name) {
  close();
  restart();
  this->name = name;
  unread = 0;
  // A signal that interrupts the open is no reason to call the file unopenable.
  do {
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  owned = true;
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

int FileSource::adopt(int fd, const std::string& name) {
  close();
  restart();
  this->name = name;
  unread = 0;  // read from where the descriptor stands, which need not be the start
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) return EISDIR;
  this->fd = fd;
  owned = false;
  return 0;
}

void FileSource::close() {
  if (fd >= 0 && owned) ::close(fd);
  fd = -1;
}

std::size_t FileSource::readBytes(char* dst, std::size_t room) {
  if (fd < 0) return 0;
  if (unread != 0 && unread < room) room = static_cast<std::size_t>(unread);
  ssize_t got;
  do {
    got = ::read(fd, dst, room);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    failedRead = errno;
    throw Error("can't read " + name);
  }
  if (unread != 0) {
    unread -= static_cast<std::uint64_t>(got);
    if (unread == 0) ended = true;
  }
  return static_cast<std::size_t>(got);
}

std::size_t BytesSource::readBytes(char* dst, std::size_t room) {
  const std::size_t n = std::min(room, bytes.size() - at);
  std::memcpy(dst, bytes.data() + at, n);
  at += n;
  if (at == bytes.size()) ended = true;
  return n;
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
