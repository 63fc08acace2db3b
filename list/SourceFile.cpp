// Whole-file reads: one fstat for the size where there is one, then reads straight into the
// string's storage.
#include "list/SourceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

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

}  // namespace

int readWhole(const char* path, std::string& bytes) {
  if (path == nullptr) return readAll(STDIN_FILENO, bytes);
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  const int error = readAll(fd, bytes);
  ::close(fd);
  return error;
}

}  // namespace list
}  // namespace funcscan
