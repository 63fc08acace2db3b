// What the library's own readers do with a Tokenizer beyond taking tokens one by one: take the
// waiting tokens in bulk, by marks they choose; read ahead with the window rules
// (tokenizer/WindowRules.h) and go on from where they found a token boundary; and read the text in
// place, as the tokenizer's one borrower. What these hand out is plain data of
// tokenizer/ReaderViews.h. semi/ and list/ build on it. Not installed: a rule writer never needs
// it.
#pragma once

#include <cstddef>
#include <cstring>

#include "tokenizer/ReaderViews.h"
#include "tokenizer/Tokenizer.h"
#include "tokenizer/WindowMasks.h"

namespace funcscan {
namespace detail {

struct TokenizerAccess {
  /// Marks the tokens cut ahead from now on by `marks`, which must outlive their use; none (all
  /// 0) until this is called.
  static void setTokenMarks(Tokenizer& t, const TokenMarks* marks) {
    if (marks == t.tokenMarks) return;
    t.recall();
    t.dropQueue();
    t.tokenMarks = marks;
    // Without marks the window rules leave the marks as they are: all 0.
    if (!marks) std::memset(t.queueMark, 0, sizeof t.queueMark);
  }

  /// Lets the window rules cut ahead, from now on, only while fewer than `tokens` are waiting and
  /// a window's tokens fit in; at least one window's tokens, at most the queue's capacity. A
  /// reader that passes over most tokens without cutting them (list/BodySkipper.h) keeps so
  /// what is cut ahead of where it takes over small.
  static void setCutAhead(Tokenizer& t, std::size_t tokens) {
    const std::size_t least = charscan::window + 1;
    t.queueRoom = tokens < least                      ? least
                  : tokens > Tokenizer::queueCapacity ? Tokenizer::queueCapacity
                                                      : tokens;
  }

  /// The waiting tokens. Taking them with takeWaiting is the same as taking them one by one.
  static Waiting waiting(const Tokenizer& t) {
    return Waiting{t.queueBase, t.queueOffset + t.queueHead, t.queueLength + t.queueHead,
                   t.queueMark + t.queueHead, t.queueTail - t.queueHead};
  }
  static void takeWaiting(Tokenizer& t, std::size_t count) { t.queueHead += count; }

  /// Gets ready to read ahead from the end of the last token handed out, forgetting the tokens
  /// cut ahead and recalling the borrower. False where nothing has been taken yet or fewer than
  /// `least` characters are read ahead. The text stays in place until the borrower is recalled,
  /// so the reader lends itself before it reads on after another call. The tokenizer stays where
  /// reading ahead began until the reader, recalled, tells it with resumeAt where to go on; so
  /// what the reader takes must end before the last character read, for atEnd to stay right.
  static bool readAhead(Tokenizer& t, std::size_t least, Ahead& ahead) {
    if (t.fresh) return false;
    t.recall();
    t.dropQueue();
    if (static_cast<std::size_t>(t.limit - t.pos) < least) return false;
    ahead = Ahead{t.pos,
                  t.limit,
                  t.returnComments,
                  t.options.cxxLiterals,
                  t.options.lineContinuations,
                  t.options.cEscapes};
    return true;
  }
  /// Makes `at`, a token boundary that reading ahead found, the place where the next token
  /// starts.
  static void resumeAt(Tokenizer& t, const char* at) { t.pos = at; }

  // The ledger of places (tokenizer/PlaceLedger.h) and the count of lines it settles marks by.

  /// The tokenizer's ledger, made when first asked for; it holds no mark after open.
  static PlaceLedger& places(Tokenizer& t);
  /// Where the count of lines stands: the line ends before `at` are counted.
  struct CountPoint {
    const char* at;
    std::uint64_t line;
    std::uint64_t column;
  };
  static CountPoint countPoint(const Tokenizer& t) {
    return CountPoint{t.checkAt, t.checkLine, t.checkColumn};
  }
  static void setCountPoint(Tokenizer& t, const CountPoint& p) {
    t.checkAt = p.at;
    t.checkLine = p.line;
    t.checkColumn = p.column;
  }
  /// Where the token at `offset` starts in the buffer: one handed out since the last refill, or
  /// the last before it. Null where a refill moved its start out of the buffer, which left its
  /// position in `carried`.
  static const char* startOf(const Tokenizer& t, std::uint64_t offset, SourcePosition& carried) {
    if (offset == t.lastOffset) {
      carried = t.lastPosition;
      return nullptr;
    }
    return t.buffer + static_cast<std::size_t>(offset - t.origin);
  }
  /// startOf, for a token that starts in the buffer at or after the count point; else null.
  static const char* startAhead(const Tokenizer& t, std::uint64_t offset) {
    // Before the buffer, the difference wraps past its end.
    const std::uint64_t inBuffer = offset - t.origin;
    if (inBuffer > static_cast<std::uint64_t>(t.limit - t.buffer) || offset == t.lastOffset) {
      return nullptr;
    }
    const char* const p = t.buffer + static_cast<std::size_t>(inBuffer);
    return p >= t.checkAt ? p : nullptr;
  }
  /// The position of `p`, where a token starts, at or after the count point, which moves there.
  static SourcePosition countTo(Tokenizer& t, const char* p) { return t.tokenAt(p); }

  /// Makes `reader` the one borrower, first telling the one before, if any, to give back.
  static void lend(Tokenizer& t, Borrower reader) {
    if (t.borrower.holder != reader.holder) t.recall();
    t.borrower = reader;
  }
  /// Forgets the borrower that is `holder`, without telling it anything.
  static void forget(Tokenizer& t, const void* holder) {
    if (t.borrower.holder == holder) t.borrower = Borrower{nullptr, nullptr};
  }
};

}  // namespace detail
}  // namespace funcscan
