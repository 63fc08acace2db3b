// The reads of funcscan-list besides the finder's own: standard input whole, chosen lines of a
// file for the tags file, and why a file cannot be read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace funcscan {
namespace list {

/// Reads all bytes of the file named `path`, or of standard input when `path` is null, into
/// `bytes`, in large blocks. Gives 0, or the errno of the failed open or read.
int readWhole(const char* path, std::string& bytes);

/// Puts the text of each line numbered in `lines` (1-based, ascending, repeats allowed), without
/// its line end, into `texts`, reading the file named `path` in blocks. Gives 0, or the errno
/// of the failed open or read.
int readLines(const char* path, const std::vector<std::uint64_t>& lines,
              std::vector<std::string>& texts);

/// Why the file named `path` cannot be read: the errno of opening it or of its first read, or
/// EIO when both work now.
int readFailure(const char* path);

}  // namespace list
}  // namespace funcscan
