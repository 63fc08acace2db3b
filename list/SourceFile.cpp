// Whole-file reads: one fstat for the size where there is one, then reads straight into the
// string's storage. Chosen lines: blocks read in turn, the line under way kept while wanted.
#include "list/SourceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace funcscan {
namespace list {
namespace {

int readAll(int fd, std::string& bytes) {
  constexpr std::size_t block = 256 * 1024;
  struct stat info {};
  std::size_t room = block;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    room = static_cast<std::size_t>(info.st_size) + 1;  // one more, to meet the end at once
  bytes.clear();
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(used + std::max(room, used));  // doubles past the size
    const ssize_t got = ::read(fd, &bytes[used], bytes.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      bytes.clear();
      return error;
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  bytes.resize(used);
  return 0;
}

int openForReading(const char* path) {
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

int readLines(const char* path, const std::vector<std::uint64_t>& lines,
              std::vector<std::string>& texts) {
  texts.assign(lines.size(), std::string());
  if (lines.empty()) return 0;
  const int fd = openForReading(path);
  if (fd < 0) return errno;
  constexpr std::size_t block = 64 * 1024;
  std::vector<char> buffer(block);
  std::uint64_t line = 1;
  std::size_t next = 0;  // the first entry of `lines` not yet filled
  std::string current;   // the wanted line under way
  int error = 0;
  auto fill = [&] {
    if (!current.empty() && current.back() == '\r') current.pop_back();
    while (next < lines.size() && lines[next] == line) texts[next++] = current;
    current.clear();
  };
  while (next < lines.size()) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (got == 0) break;
    const char* p = buffer.data();
    const char* const end = p + got;
    while (p < end && next < lines.size()) {
      const char* lf =
          static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      const char* stop = lf == nullptr ? end : lf;
      if (lines[next] == line) current.append(p, static_cast<std::size_t>(stop - p));
      if (lf == nullptr) break;
      if (lines[next] == line) fill();
      ++line;
      p = lf + 1;
    }
  }
  if (error == 0 && next < lines.size() && lines[next] == line) fill();
  ::close(fd);
  return error;
}

int readFailure(const char* path) {
  const int fd = openForReading(path);
  if (fd < 0) return errno;
  char byte;
  ssize_t got;
  do {
    got = ::read(fd, &byte, 1);
  } while (got < 0 && errno == EINTR);
  const int error = got < 0 ? errno : EIO;
  ::close(fd);
  return error;
}

int readWhole(const char* path, std::string& bytes) {
  if (path == nullptr) return readAll(STDIN_FILENO, bytes);
  const int fd = openForReading(path);
  if (fd < 0) return errno;
  const int error = readAll(fd, bytes);
  ::close(fd);
  return error;
}

}  // namespace list
}  // namespace funcscan
