// The tag lines of one input's section of an Emacs TAGS file, held until the input ends: the
// section's head gives their size in bytes, so none can be written before all are made. Past a
// bound, they go on in an unnamed temporary file, so that a file of millions of definitions
// costs disk, not memory, as a tags file's sort does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace funcscan {
namespace list {

class EtagsSection {
 public:
  /// Holds at most about `limit` bytes of lines in memory, the rest in a file in `folder`.
  explicit EtagsSection(std::string folder, std::size_t limit = 4 << 20)
      : folder(std::move(folder)), limit(limit) {}
  ~EtagsSection();
  EtagsSection(const EtagsSection&) = delete;
  EtagsSection& operator=(const EtagsSection&) = delete;

  /// Where the tag lines are appended, whole lines each, in order; hold() after each few.
  std::string& lines() { return held; }
  /// Moves the lines held to the file once they pass the limit; false once the file has failed
  /// (see failure()), the lines then dropped.
  bool hold();
  /// Drops what a line cut short (by memory that ran out) left after the last whole line.
  void dropPartLine() { held.resize(held.rfind('\n') + 1); }

  /// Appends the section, its head for the file named `file` and then every line taken, to
  /// `out`, calling `pass` each time `out` holds a block or more of whole lines, and once at the
  /// end: `pass` moves out what `out` holds or lets it grow. False where the file could not be read
  /// back (see failure()), with the head and part of the lines passed on.
  bool writeTo(std::string_view file, std::string& out, const std::function<void()>& pass);

  /// Whether writeTo() was called.
  bool ended() const { return writing; }
  /// The errno of the temporary file's failure, or 0.
  int failure() const { return error; }
  /// Where the temporary file goes.
  const std::string& fileFolder() const { return folder; }

 private:
  std::string folder;
  std::size_t limit;
  std::string held;
  std::string partLine;  // of a block read back, after its last line end
  int fd = -1;
  std::uint64_t inFile = 0;  // the bytes of lines written to the file
  int error = 0;
  bool writing = false;
};

}  // namespace list
}  // namespace funcscan
