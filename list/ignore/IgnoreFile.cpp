// The file is opened without blocking, so that a FIFO in its place is told by its kind and never
// waited on.
#include "list/ignore/IgnoreFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace funcscan {
namespace list {
namespace {

/// Closes the descriptor it holds, however the reading ends.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd(fd) {}
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  const int fd;
};

FileRead faultOf(int error, const char* message = "") {
  FileRead result;
  result.outcome = FileRead::fault;
  result.error = error;
  result.message = message;
  return result;
}

}  // namespace

FileRead readWholeFile(const std::string& path, std::string& text) {
  text.clear();
  const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.fd < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
      FileRead result;
      result.outcome = FileRead::missing;
      return result;
    }
    return faultOf(error);
  }
  struct stat info {};
  if (fstat(file.fd, &info) != 0) return faultOf(errno);
  if (S_ISDIR(info.st_mode)) return faultOf(EISDIR);
  if (!S_ISREG(info.st_mode)) return faultOf(0, "not a regular file");
  char block[16384];
  for (;;) {
    const ssize_t got = ::read(file.fd, block, sizeof block);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return faultOf(errno);
    }
    text.append(block, static_cast<std::size_t>(got));
  }
  return FileRead();
}

}  // namespace list
}  // namespace funcscan
