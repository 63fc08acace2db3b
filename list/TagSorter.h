// The lines of a tags file in sorted order with bounded memory: lines are held up to a limit,
// then sorted and written out to a temporary file as a run; the runs are merged at the end.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace funcscan {
namespace list {

class TagSorter {
 public:
  /// Holds at most about `limit` bytes of lines in memory.
  explicit TagSorter(std::size_t limit = 8 << 20) : limit(limit) {}
  ~TagSorter();
  TagSorter(const TagSorter&) = delete;
  TagSorter& operator=(const TagSorter&) = delete;

  /// Takes `lines`, whole lines each ending in '\n', in the order of the input.
  void add(std::string lines);

  /// Writes every line taken, sorted by their bytes (lines that compare equal in the order
  /// they came), to `out`, calling `linesWhole` (where given) each time what is written so far
  /// ends at a line end. Gives 0, or the errno of a failed temporary file.
  int writeTo(std::ostream& out, const std::function<void()>& linesWhole = nullptr);

 private:
  /// Sorts the lines held and writes them to a new run; keeps them held when no file can be had.
  void spill();

  std::size_t limit;
  std::vector<std::string> held;  // chunks of whole lines
  std::size_t heldBytes = 0;
  std::vector<std::FILE*> runs;  // sorted, in the order they were made
  int error = 0;
};

}  // namespace list
}  // namespace funcscan
