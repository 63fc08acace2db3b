// Reading one ignore file (or a git file that leads to one) whole: what is missing is no rule
// and no fault, what exists but cannot be read is a fault the walk warns of and goes on past.
#pragma once

#include <string>

namespace funcscan {
namespace list {

struct FileRead {
  enum Outcome { read, missing, fault };
  Outcome outcome = read;
  /// For a fault: the errno that tells it, or where that is 0, `message`, a lasting text.
  int error = 0;
  const char* message = "";
};

/// Reads the file `path` into `text` (replacing what it held). A file that is not there (nor
/// the folder it would be in) is `missing`; a folder, a file that cannot be opened or read, or
/// what is not a regular file (a FIFO would hold the walk) is a `fault`. Raises std::bad_alloc
/// where memory for the text runs out.
FileRead readWholeFile(const std::string& path, std::string& text);

}  // namespace list
}  // namespace funcscan
