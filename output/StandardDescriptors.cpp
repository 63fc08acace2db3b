// As gnulib's stdopen does it: a descriptor is closed where fcntl says EBADF, and /dev/null takes
// the lowest free descriptor, which is that one once those below it are open.
#include "output/StandardDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace funcscan {

int openClosedStandardDescriptors() noexcept {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (opened < 0) return errno;
    // Not the one asked for only where the descriptor was opened meanwhile: then it is open.
    if (opened != fd) close(opened);
  }
  return 0;
}

}  // namespace funcscan
