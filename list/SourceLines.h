// The lines of a source as written, for the search patterns of a tags file: kept from the bytes
// that the one reading of a file or of standard input goes through, before CR LF is joined.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tokenizer/CharSource.h"

namespace funcscan {
namespace list {

/// The text of line `line` (1-based) of `text`, without its line end (a CR before the LF
/// dropped); empty past the end. The search goes on from `from`, the start of line `fromLine`,
/// at or before it, and leaves them at the start of `line` (or of the last line there is).
std::string_view lineOf(std::string_view text, std::uint64_t line, std::size_t& from,
                        std::uint64_t& fromLine);

/// Keeps the bytes that a source shows it from the line last asked for on, so that the lines of
/// the records still to come are there and no more: lines are asked in ascending order, as
/// definitions come. Of each line it keeps the first `room` bytes only, so that a line of any
/// length costs at most that; and it lets go, when told, of every line before a floor but a few
/// named ones (those of definitions whose bodies are still being read), so that what it holds
/// does not grow with a body, however long.
class LineKeeper : public ByteWatch {
 public:
  /// Keeps at most `room` bytes of each line, 0 for all of it.
  explicit LineKeeper(std::size_t room = 0) : room(room) {}

  void take(const char* bytes, std::size_t count) override;
  /// Whether the text of line `line` is there as it stays: read to its line end (or to the end of
  /// the input once `ended` is set), or to `room` bytes of it.
  bool whole(std::uint64_t line);
  /// The text of line `line`, at or after the line last asked for, as lineOf gives it but for
  /// what is past `room` bytes of it; empty for a line let go of. It stays while no more bytes
  /// are taken and no lines are let go of.
  std::string_view line(std::uint64_t line);
  /// The byte offset in the input of the start of line `line`, the one line() gave last (CRs
  /// and the bytes past `room` counted): unknownLineStart for a line let go of.
  std::uint64_t lineStart(std::uint64_t line) const;
  /// Lets go of the lines before line `floor` but those of `named` (ascending), which are kept
  /// until they are asked for or passed; so are the lines kept so by an earlier call that
  /// `named` names again or that lie from `floor` on.
  void keepOnly(const std::vector<std::uint64_t>& named, std::uint64_t floor);
  /// Lets go of the lines before line `line` but those kept by keepOnly.
  void dropBefore(std::uint64_t line) { keepOnly({}, line); }
  /// Lets go of the lines after the first one kept from the floor on up to the last
  /// `recentBytes` bytes kept, but those of `named` (ascending): where no floor is told for
  /// long, the bytes read are most likely one token (a comment, a literal) whose lines no
  /// definition names.
  void keepFirstAndRecent(const std::vector<std::uint64_t>& named, std::size_t recentBytes);
  /// The bytes kept from the floor on.
  std::size_t heldBytes() const { return kept.size() - start; }
  /// The bytes of the lines kept below the floor.
  std::size_t namedBytes() const { return namedHeld; }
  /// Says that the input has ended: every line is whole.
  void end() { ended = true; }
  /// Makes the keeper one of a new input that keeps at most `room` bytes of each line (0: all),
  /// with its memory kept.
  void clear(std::size_t room);

 private:
  struct NamedLine {
    std::uint64_t line;
    std::string text;
    std::uint64_t start;  // its offset in the input
  };
  /// Where a line longer than the room lost its rest: at `at` in `kept`, the end of what is kept
  /// of it; `dropped` is the bytes lost there and at every cut before, so that an offset in `kept`
  /// maps to one in the input. Only lines longer than the room make them.
  struct Cut {
    std::size_t at;
    std::uint64_t dropped;
  };

  void appendUnderWay(const char* bytes, std::size_t count);
  std::string_view moveTo(std::uint64_t line);
  void keepNamed(std::uint64_t line, std::string_view text);
  /// Notes that `count` bytes of the line whose kept part ends the kept text were left out.
  void noteDropped(std::size_t count);
  /// The offset in the input of byte `at` of `kept`, the start of a line.
  std::uint64_t inputOffset(std::size_t at) const;

  std::string kept;              // each line from line keptLine on, cut to `room` bytes
  std::uint64_t keptOffset = 0;  // the offset in the input of kept's first byte
  std::vector<Cut> cuts;         // in `kept`, ascending
  std::size_t start = 0;         // where line keptLine starts in `kept`
  std::uint64_t keptLine = 1;    // the floor: the first line kept in `kept`
  std::size_t searched = 0;      // the bytes of `kept` looked through for line ends by whole()
  std::size_t lastStart = 0;     // where the last line whose end whole() found starts
  std::size_t nextStart = 0;     // where the line after it starts
  std::uint64_t endedLines = 0;  // the line ends found in them, counted from line keptLine
  std::size_t lineUnderWay = 0;  // the bytes taken of the line after the last line end taken
  std::vector<NamedLine> named;  // below the floor, ascending, from namedFirst on
  std::size_t namedFirst = 0;
  std::size_t namedHeld = 0;  // the bytes of their texts
  std::size_t room;
  bool ended = false;
};

}  // namespace list
}  // namespace funcscan
