// Collecting semi-expressions: the paths of collect past its inline case, in the order it tries
// them. First the waiting tokens, when the tokenizer's queue holds the whole run among its first
// sixteen; then runs found ahead; then the rest, token by token or the waiting tokens in bulk.
#include "semi/SemiExp.h"

#include <cstring>
#include <iostream>

#include "semi/EndRule.h"
#include "semi/MarkScan.h"
#include "tokenizer/TokenRules.h"
#include "tokenizer/TokenizerAccess.h"

namespace funcscan {

using Access = detail::TokenizerAccess;

SemiExp::SemiExp(Tokenizer* tokenizer) : tokenizer(tokenizer) {
  Access::setTokenMarks(*tokenizer, &endrule::marks);
}

SemiExp::~SemiExp() {
  if (storage != Storage::owned) {
    Access::forget(*tokenizer, this);
    runs.release(*tokenizer);
  }
}

namespace {

static_assert(endrule::alwaysEndsMark == 1 && endrule::newlineMark == 2 && endrule::hashMark == 4 &&
                  endrule::commentMark == 8,
              "the marks are the low four bits");

/// Which of the first sixteen of `count` waiting tokens end the run, told whether a "#" is held
/// (and told so in turn), as endrule::endsOf gives them. `newlineMask` gets the newline tokens
/// among them.
inline unsigned endsInFirst16(const std::uint8_t* mark, std::size_t count, bool commentsTerminate,
                              bool& holdsHash, unsigned& newlineMask) {
  const unsigned valid = count >= 16 ? 0xFFFFu : (1u << count) - 1;
  const markscan::LowBitMasks marks = markscan::lowBitMasks16(mark);
  const unsigned stops = (marks.masks[0] | (commentsTerminate ? marks.masks[3] : 0)) & valid;
  const unsigned hashes = marks.masks[2] & valid;
  newlineMask = marks.masks[1] & valid;
  const unsigned ends = endrule::endsOf(stops, newlineMask, hashes, holdsHash);
  if (!ends && hashes) holdsHash = true;
  return ends;
}

}  // namespace

bool SemiExp::collectNext() {
  if (storage != Storage::owned) {
    Access::forget(*tokenizer, this);
    runs.release(*tokenizer);
    storage = Storage::owned;
    viewOwnStorage();
  }
  spanCount = 0;
  arenaUsed = 0;
  newlines = 0;
  if (!showTokens) {
    // The usual cases, kept short: the whole run is among the first sixteen tokens waiting, or
    // the tokenizer finds it ahead (setting aside the tokens waiting).
    const detail::Waiting waiting = Access::waiting(*tokenizer);
    if (waiting.count > 0) {
      bool holdsHash = false;
      unsigned newlineMask;
      const unsigned ends =
          endsInFirst16(waiting.mark, waiting.count, commentsTerminate, holdsHash, newlineMask);
      if (ends) {
        const unsigned last = ends & (0u - ends);
        borrow(waiting, static_cast<std::size_t>(__builtin_ctz(ends)) + 1,
               markscan::bitsIn16(newlineMask & (2 * last - 1)));
        return true;
      }
    }
    if (takeRun()) return true;
  }
  return collectRest();
}

inline void SemiExp::borrow(const detail::Waiting& waiting, std::size_t count,
                            std::size_t newlineTokens) {
  // The whole run is cut already: read it where it lies.
  viewBase = waiting.base;
  viewOffset = waiting.offset;
  viewLength = waiting.length;
  storage = Storage::waitingInPlace;
  Access::lend(*tokenizer, asBorrower());
  spanCount = count;
  newlines = static_cast<std::int32_t>(newlineTokens);
  Access::takeWaiting(*tokenizer, count);
}

bool SemiExp::takeRun() {
  const detail::Run* next = runs.find(*tokenizer, commentsTerminate);
  if (!next) return false;
  Access::lend(*tokenizer, asBorrower());
  holdRun(*next);
  return true;
}

inline bool SemiExp::takeWaiting(bool& holdsHash) {
  const detail::Waiting waiting = Access::waiting(*tokenizer);
  // Find by their marks how many of the waiting tokens belong to this semi-expression. Most runs
  // are short: one look at the first sixteen marks settles where the run ends and how many
  // newline tokens it holds.
  unsigned newlineMask;
  const unsigned ends =
      endsInFirst16(waiting.mark, waiting.count, commentsTerminate, holdsHash, newlineMask);
  bool ended = ends != 0;
  std::size_t taken;
  std::size_t newlineTokens;
  if (ended || waiting.count <= 16) {
    taken = ended ? static_cast<std::size_t>(__builtin_ctz(ends)) + 1 : waiting.count;
    newlineTokens = markscan::bitsIn16(newlineMask & ((2u << (taken - 1)) - 1));
  } else {
    // The run goes on past the first sixteen, which hold no end. A newline ends it only once a
    // "#" is held, so the search stops at a "#" too and goes on from there.
    const std::uint8_t always = endrule::stopMarks(commentsTerminate);
    std::size_t end = 16;
    if (!holdsHash) {
      end += markscan::firstWithBits(waiting.mark + end, waiting.count - end,
                                     always | endrule::hashMark);
      if (end < waiting.count && (waiting.mark[end] & endrule::hashMark)) {
        holdsHash = true;
        ++end;
      }
    }
    if (holdsHash && end < waiting.count) {
      end += markscan::firstWithBits(waiting.mark + end, waiting.count - end,
                                     always | endrule::newlineMark);
    }
    ended = end < waiting.count;
    taken = ended ? end + 1 : waiting.count;
    newlineTokens = markscan::countWithBits(waiting.mark, taken, endrule::newlineMark);
  }
  if (ended && spanCount == 0) {
    borrow(waiting, taken, newlineTokens);
    return true;
  }
  appendStretch(waiting.base, waiting.offset, waiting.length, taken);
  spanCount += taken;
  newlines += static_cast<std::int32_t>(newlineTokens);
  Access::takeWaiting(*tokenizer, taken);
  return ended;
}

bool SemiExp::collectRest() {
  // Only collect adds tokens here, so whether a "#" is held is known as the tokens arrive.
  bool holdsHash = false;
  for (;;) {
    if (Access::waiting(*tokenizer).count > 0 && !showTokens) {
      if (takeWaiting(holdsHash)) return true;
      continue;
    }
    if (tokenizer->atEnd()) return spanCount > 0;
    std::string_view token = tokenizer->nextTokenView();
    if (showTokens) trace(token);
    append(token);
    if (endrule::isPreprocessorMark(token)) holdsHash = true;
    if (endrule::ends(token, holdsHash, commentsTerminate)) return true;
  }
}

void SemiExp::trace(std::string_view token) const {
  if (tokenrules::isNewline(token)) {
    std::cout << "\n--tok=newline\n";
  } else {
    std::cout << "\n--tok=" << token << "\n" << std::flush;
  }
}

bool SemiExp::terminates(std::string token) const {
  if (token.empty()) return false;
  const bool holdsHash = indexOf(std::string_view(&endrule::preprocessorMark, 1)) < size();
  return endrule::ends(token, holdsHash, commentsTerminate);
}

}  // namespace funcscan
