// The lines of a source as written, for the search patterns of a tags file: kept from the bytes
// that the one reading of a file or of standard input goes through, before CR LF is joined.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tokenizer/CharSource.h"

namespace funcscan {
namespace list {

/// The text of line `line` (1-based) of `text`, without its line end (a CR before the LF
/// dropped); empty past the end. The search goes on from `from`, the start of line `fromLine`,
/// at or before it, and leaves them at the start of `line` (or of the last line there is).
std::string_view lineOf(std::string_view text, std::uint64_t line, std::size_t& from,
                        std::uint64_t& fromLine);

/// Keeps the bytes that a source shows it from the start of the line last asked for on, so that
/// the lines of the records still to come are there and no more: lines are asked in ascending
/// order, as definitions come.
class LineKeeper : public ByteWatch {
 public:
  void take(const char* bytes, std::size_t count) override;
  /// Whether line `line` has been read to its end: its line end, or the end of the input once
  /// `ended` is set.
  bool whole(std::uint64_t line);
  /// The text of line `line`, at or after the line last asked for, as lineOf gives it; it stays
  /// while no more bytes are taken.
  std::string_view line(std::uint64_t line);
  /// Lets go of the lines before line `line` (at or after the line last asked for): no record
  /// will ask for them.
  void dropBefore(std::uint64_t line) {
    if (line > keptLine) this->line(line);
  }
  /// The bytes kept from the line last asked for on.
  std::size_t heldBytes() const { return kept.size() - start; }
  /// Says that the input has ended: every line is whole.
  void end() { ended = true; }
  /// Makes the keeper one of a new input, with its memory kept.
  void clear();

 private:
  std::string kept;              // the bytes from the start of line keptLine on
  std::size_t start = 0;         // where line keptLine starts in `kept`
  std::uint64_t keptLine = 1;    // the first line kept
  std::size_t searched = 0;      // the bytes of `kept` looked through for line ends by whole()
  std::size_t lastStart = 0;     // where the last line whose end whole() found starts
  std::size_t nextStart = 0;     // where the line after it starts
  std::uint64_t endedLines = 0;  // the line ends found in them, counted from line keptLine
  bool ended = false;
};

}  // namespace list
}  // namespace funcscan
