// Unnamed temporary files for what the program holds on disk beyond its memory (the sorted runs
// of a tags file, an Emacs section too large to hold): unlinked at once, closed on exec and held
// above descriptor 2, so that they outlive no run of the program and take no standard stream's
// place.
#pragma once

#include <cstddef>
#include <string>

namespace funcscan {
namespace list {

/// A new temporary file in `folder`, read-write, with no name, closed on exec; -1 with errno
/// where it cannot be made.
int openTemporaryFile(const std::string& folder);

/// Writes all `size` bytes at `data` to `fd`; gives 0 or the errno of the failure.
int writeAll(int fd, const char* data, std::size_t size);

}  // namespace list
}  // namespace funcscan
