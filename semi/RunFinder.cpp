// Finding runs ahead from the window rules' bits, and cutting them into tokens later.
#include "semi/RunFinder.h"

#include "semi/EndRule.h"
#include "tokenizer/TokenizerAccess.h"
#include "tokenizer/WindowRules.h"

namespace funcscan {
namespace detail {

// Finds where runs end from the windows' bits, counting tokens without cutting them.
struct RunFinder::Sink {
  const char* base;
  Run* runs;
  std::size_t count;
  const char* runStart;
  // Runs must end this far before the end of what is read, so that a run can be cut again by
  // windows that start anywhere in it.
  const char* lastEnd;
  bool commentsEnd;
  bool holdsHash;
  std::uint32_t tokens;
  std::uint32_t newlines;
  Piece* pieces;
  std::size_t pieceCount;
  std::uint32_t firstPiece;  // of the run under way

  // A window adds at most one piece for each stretch and each token it takes whole.
  bool hasRoom() const {
    return count < runCapacity && pieceCount + charscan::window + 2 <= pieceCapacity;
  }
  /// Ends the run with the token from `lastStart` to `end`; false when no more runs can be had.
  bool endRun(const char* lastStart, const char* end, std::uint32_t runTokens,
              std::uint32_t runNewlines) {
    if (end > lastEnd) return false;
    runs[count++] = Run{static_cast<std::uint32_t>(runStart - base),
                        static_cast<std::uint32_t>(end - base),
                        static_cast<std::uint32_t>(lastStart - base),
                        runTokens,
                        runNewlines,
                        firstPiece};
    // The piece that holds the last token may hold the first tokens of the next run.
    firstPiece = static_cast<std::uint32_t>(pieceCount - 1);
    runStart = end;
    holdsHash = false;
    tokens = newlines = 0;
    return count < runCapacity;
  }
  bool segment(const windowrules::SegmentBits& s) {
    // The tokens that the end rule looks for are tokens of one character, found by their
    // characters: "#" as a token of its own starts and ends at once.
    const std::uint64_t term = s.m.term & s.range;
    const std::uint64_t newline = s.m.white & s.m.oneChar & s.range;
    const std::uint64_t hash = s.m.hash & s.starts & s.ends;
    if (s.ends)
      pieces[pieceCount++] = Piece{static_cast<std::uint32_t>(s.p - base), 0, s.starts, s.ends};
    std::uint64_t left = s.range;
    for (;;) {
      const std::uint64_t newlinesLeft = newline & left;
      const std::uint64_t endsHere =
          endrule::endsOf(term & left, newlinesLeft, hash & left, holdsHash);
      if (!endsHere) {
        tokens += static_cast<std::uint32_t>(__builtin_popcountll(s.ends & left));
        newlines += static_cast<std::uint32_t>(__builtin_popcountll(newlinesLeft));
        if (hash & left) holdsHash = true;
        return true;
      }
      const unsigned at = static_cast<unsigned>(__builtin_ctzll(endsHere));
      const std::uint64_t upTo = left & ((std::uint64_t{2} << at) - 1);
      if (!endRun(s.p + at, s.p + at + 1,
                  tokens + static_cast<std::uint32_t>(__builtin_popcountll(s.ends & upTo)),
                  newlines + static_cast<std::uint32_t>(__builtin_popcountll(newline & upTo)))) {
        return false;
      }
      left &= ~upTo;
    }
  }
  bool whole(const char* start, const char* end, bool comment) {
    pieces[pieceCount++] = Piece{static_cast<std::uint32_t>(start - base),
                                 static_cast<std::uint32_t>(end - start), 0, 0};
    if (comment && commentsEnd) return endRun(start, end, tokens + 1, newlines);
    ++tokens;
    return true;
  }
};

const Run* RunFinder::find(Tokenizer& tokenizer, bool commentsEnd) {
  head = tail = 0;
  found = false;
  // Runs start where the last token handed out ends, so that they hold what the tokens would;
  // tokens cut ahead and not taken are cut again as the runs need them.
  Ahead ahead;
  if (!TokenizerAccess::readAhead(tokenizer, 2 * charscan::window + 1, ahead)) return nullptr;
  const char* const from = ahead.from;
  runBase = from;
  Sink sink{from, runs,   0, from, ahead.limit - charscan::window, commentsEnd, false, 0,
            0,    pieces, 0, 0};
  windowrules::runWindowRules(from, ahead, sink);
  after = static_cast<std::uint32_t>(sink.runStart - from);
  endAtComments = commentsEnd;
  tail = sink.count;
  pieceCount = sink.pieceCount;
  if (tail == 0) return nullptr;
  found = true;
  return &runs[head++];
}

void RunFinder::release(Tokenizer& tokenizer) {
  if (!found) return;
  TokenizerAccess::resumeAt(tokenizer, runBase + (head < tail ? runs[head].start : after));
  found = false;
  head = tail = 0;
}

std::size_t RunFinder::cut(const Run& run, std::uint32_t* offset, std::uint32_t* length) const {
  const std::uint32_t start = run.start;
  if (run.tokens == 1) {
    // A lone "{", "}" or ";", as common a run as any: its one token is its last.
    offset[0] = run.lastStart - start;
    length[0] = run.end - run.lastStart;
    return 1;
  }
  std::size_t count = 0;
  // The run's tokens are the first `run.tokens` from its start on.
  for (std::size_t i = run.firstPiece; i < pieceCount && count < run.tokens; ++i) {
    const Piece& piece = pieces[i];
    if (piece.length > 0) {
      if (piece.at >= start) {
        offset[count] = piece.at - start;
        length[count] = piece.length;
        ++count;
      }
      continue;
    }
    std::uint64_t starts = piece.starts;
    std::uint64_t ends = piece.ends;
    if (piece.at < start) {
      const std::uint32_t before = start - piece.at;
      if (before >= charscan::window) continue;
      starts &= ~std::uint64_t{0} << before;
      ends &= ~std::uint64_t{0} << before;
    }
    // Offsets count from the run's start, which may lie inside the piece: the sum wraps.
    count = windowrules::cutBits(starts, ends, piece.at - start, offset, length, count, run.tokens);
  }
  return count;
}

}  // namespace detail
}  // namespace funcscan
