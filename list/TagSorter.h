// The lines of a tags file in sorted order with bounded memory: lines are held up to a limit,
// then sorted and written out to a temporary file as a run; the runs are merged at the end.
// A temporary space that fails (no folder, read-only, full) fails the sort as a whole: nothing
// is held in memory instead, so that memory stays bounded, and nothing is written that could pass
// for the whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace funcscan {
namespace list {

class TagSorter {
 public:
  /// The folder of the temporary files: TMPDIR where it is set and not empty, else /tmp.
  static std::string temporaryFolder();

  /// Holds at most about `limit` bytes of lines in memory; the runs go to `folder`.
  explicit TagSorter(std::size_t limit = 8 << 20, std::string folder = temporaryFolder());
  ~TagSorter();
  TagSorter(const TagSorter&) = delete;
  TagSorter& operator=(const TagSorter&) = delete;

  /// Takes `lines`, whole lines each ending in '\n', in the order of the input; past the limit,
  /// the lines held are written out as a run. False, with the lines dropped, once the temporary
  /// space has failed (see failure()). Where memory runs out, raises std::bad_alloc with
  /// nothing of `lines` taken and the lines taken before kept.
  bool add(std::string lines);

  /// Once, after the last add: sorts the lines held, or writes them out as the last run and
  /// reads the first lines of every run, so that what can fail before a byte is written out has
  /// been done. False where the temporary space failed (see failure()); raises std::bad_alloc
  /// where memory ran out.
  bool sort();

  /// After sort() (which it calls where not yet called): writes every line taken, sorted by their
  /// bytes (lines that compare equal in the order they came), to `out`, calling `linesWhole` (where
  /// given) each time what is written so far ends at a line end. False where a run could not be
  /// read back (see failure()), after the lines before; raises std::bad_alloc where a line longer
  /// than a block of the merge finds no memory.
  bool writeTo(std::ostream& out, const std::function<void()>& linesWhole = nullptr);

  /// The errno of the failure of the temporary space, or 0: a run that could not be made,
  /// written whole or read back. From then on, everything fails.
  int failure() const { return error; }
  /// Where the runs go.
  const std::string& folder() const { return runFolder; }

 private:
  struct Run {
    int fd;
    std::uint64_t size;  // the bytes written to it
  };
  struct Merge;

  /// Sorts the lines held and writes them to a new run; false where the temporary space fails.
  /// Raises std::bad_alloc before any change.
  bool spill();

  std::size_t limit;
  std::string runFolder;
  std::vector<std::string> held;  // chunks of whole lines
  std::size_t heldBytes = 0;
  std::vector<Run> runs;                 // sorted, in the order they were made
  std::vector<std::string_view> sorted;  // with no run: every line held, sorted by sort()
  std::unique_ptr<Merge> merge;
  bool readied = false;  // sort() has run
  int error = 0;
};

}  // namespace list
}  // namespace funcscan
