// Temporary files made so that no other process can name them: O_TMPFILE where the file
// system has it, else a named file unlinked at once.
#include "list/TemporaryFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace funcscan {
namespace list {
namespace {

/// `fd`, or a descriptor of 3 or more in its place (closed on exec), with `fd` closed: -1 with
/// errno where none can be had.
int aboveStandardStreams(int fd) {
  if (fd > STDERR_FILENO) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int reason = errno;
  close(fd);
  errno = reason;
  return moved;
}

}  // namespace

int openTemporaryFile(const std::string& folder) {
#ifdef O_TMPFILE
  const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return aboveStandardStreams(fd);
  // Only a kernel or a file system without unnamed files is worth the try of a named one.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
#endif
  std::string path = folder + "/funcscan-list-XXXXXX";
  const int named = mkostemp(path.data(), O_CLOEXEC);
  if (named < 0) return -1;
  if (unlink(path.c_str()) != 0) {
    const int reason = errno;
    close(named);
    errno = reason;
    return -1;
  }
  return aboveStandardStreams(named);
}

int writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = ::write(fd, data, size);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (wrote == 0) return ENOSPC;  // a file that takes nothing takes nothing more on a retry
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return 0;
}

}  // namespace list
}  // namespace funcscan
