// Runs found ahead: the tokenizer's window rules read ahead, and each run of tokens up to and
// including the first that ends a semi-expression is found from the windows' bits, its tokens and
// newlines counted by popcount without cutting them. A run is cut into tokens only when a token
// other than its last is read. Part of SemiExp's storage, not of what a rule writer uses. The
// window rules read by the tokenizer's options (TokenizerOptions): they stop before a token that
// only the character rules settle there, the runs found end before it, and collect takes it
// token by token.
#pragma once

#include "NeedsCxx17.h"

#include <cstddef>
#include <cstdint>

namespace funcscan {

class Tokenizer;

namespace detail {

/// A run of tokens up to and including the first that ends a semi-expression. Offsets are from
/// the finder's base(); white space may come before the first token.
struct Run {
  std::uint32_t start;
  std::uint32_t end;        // past the last token
  std::uint32_t lastStart;  // where the last token begins
  std::uint32_t tokens;
  std::uint32_t newlines;    // newline tokens
  std::uint32_t firstPiece;  // where the bits of its tokens begin, among the finder's pieces
};

/// Where the tokens of the runs lie, so that a run can be cut without reading it again: the bits
/// of where tokens start and end in a stretch of a window, or one token that lies past a window:
/// a comment, a literal or a long word.
struct Piece {
  std::uint32_t at;      // from the finder's base
  std::uint32_t length;  // of that one token; 0 for a stretch of a window
  std::uint64_t starts;
  std::uint64_t ends;
};

class RunFinder {
 public:
  static constexpr std::size_t runCapacity = 256;
  static constexpr std::size_t pieceCapacity = 1024;

  /// The next run found, or null when none is left or the runs were found with the other rule
  /// for comments; never reads.
  const Run* next(bool commentsEnd) {
    if (head < tail && endAtComments == commentsEnd) return &runs[head++];
    return nullptr;
  }
  /// Reads ahead in `tokenizer` and finds the runs there, forgetting those found before; gives
  /// the first, taken, or null where none can be found. Comment tokens end runs when
  /// `commentsEnd`. The runs and their text stay good until the tokenizer recalls its borrower,
  /// so the caller lends before it reads them.
  const Run* find(Tokenizer& tokenizer, bool commentsEnd);
  /// Where the runs' offsets count from.
  const char* base() const { return runBase; }
  /// Cuts the tokens of a run taken from this finder into `offset` and `length`, which have room
  /// for `run.tokens` entries, with offsets from where the run starts. Gives how many it cut,
  /// which is `run.tokens`.
  std::size_t cut(const Run& run, std::uint32_t* offset, std::uint32_t* length) const;
  /// Forgets the runs, first telling `tokenizer` to go on from the first run not taken.
  void release(Tokenizer& tokenizer);

 private:
  struct Sink;

  const char* runBase = nullptr;
  std::uint32_t after = 0;  // the end of the last run found
  bool found = false;       // runs were found and the tokenizer has not gone on past them
  bool endAtComments = false;
  std::size_t head = 0;
  std::size_t tail = 0;
  std::size_t pieceCount = 0;
  Run runs[runCapacity];
  Piece pieces[pieceCapacity];
};

}  // namespace detail
}  // namespace funcscan
