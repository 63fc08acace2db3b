// The reads of funcscan-list besides the finder's own: standard input whole, chosen lines of a
// file for the tags file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace funcscan {
namespace list {

/// Reads all bytes of the file named `path`, or of standard input when `path` is null, into
/// `bytes`, in large blocks. Gives 0, or the errno of the failed open or read.
int readWhole(const char* path, std::string& bytes);

/// Reads chosen lines of a file in blocks, in ascending order: the search patterns of tags.
class LineReader {
 public:
  LineReader() = default;
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  /// Opens the file named `path`; gives 0 or the errno of the failed open.
  int open(const char* path);
  /// Puts the text of line `line` (1-based, at or after the line last asked), without its line
  /// end, into `text` (empty past the end). Gives 0 or the errno of a failed read.
  int read(std::uint64_t line, std::string& text);

 private:
  bool fill();  // reads the next block; false at the end or on an error (then `error` is set)

  int fd = -1;
  std::vector<char> buffer;
  std::size_t at = 0;
  std::size_t end = 0;
  std::uint64_t lineAt = 1;  // the line that starts at `at`
  std::uint64_t lastLine = 0;
  std::string last;  // the text of lastLine
  int error = 0;
};

}  // namespace list
}  // namespace funcscan
