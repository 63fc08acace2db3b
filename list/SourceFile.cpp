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

LineReader::~LineReader() {
  if (fd >= 0) ::close(fd);
}

int LineReader::open(const char* path) {
  fd = openForReading(path);
  return fd < 0 ? errno : 0;
}

bool LineReader::fill() {
  if (buffer.empty()) buffer.resize(64 * 1024);
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    if (got <= 0) return false;
    at = 0;
    end = static_cast<std::size_t>(got);
    return true;
  }
}

int LineReader::read(std::uint64_t line, std::string& text) {
  if (line == lastLine) {  // a second definition on the same line
    text = last;
    return 0;
  }
  text.clear();
  // Past the lines before it, then the line itself up to its line end, which is taken too.
  bool found = false;
  while (!found) {
    if (at == end && !fill()) break;
    const void* lf = std::memchr(buffer.data() + at, '\n', end - at);
    const std::size_t stop =
        lf == nullptr ? end
                      : static_cast<std::size_t>(static_cast<const char*>(lf) - buffer.data());
    if (lineAt == line) text.append(buffer.data() + at, stop - at);
    at = lf == nullptr ? end : stop + 1;
    if (lf == nullptr) continue;
    found = lineAt == line;
    ++lineAt;
  }
  if (!text.empty() && text.back() == '\r') text.pop_back();
  lastLine = line;
  last = text;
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
