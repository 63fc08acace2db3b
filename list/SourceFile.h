// Reads one input of funcscan-list whole: a named file of any kind, or standard input.
#pragma once

#include <string>

namespace funcscan {
namespace list {

/// Reads all bytes of the file named `path`, or of standard input when `path` is null, into
/// `bytes`, in large blocks. Gives 0, or the errno of the failed open or read.
int readWhole(const char* path, std::string& bytes);

}  // namespace list
}  // namespace funcscan
