// The tokenizer's ledger of places: offsets of tokens handed out that a reader marks, to ask
// their lines and columns later, at any time and in any order. The tokenizer finds the position
// of every mark it still holds before a refill drops the text the mark lies in, so no reader is
// told of refills; the reader forgets the marks it no longer holds, which keeps the ledger as
// small as what it holds. Reached through TokenizerAccess::places, with options.positions.
// Not installed: a rule writer asks tokenPosition.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tokenizer/Tokenizer.h"
#include "tokenizer/TokenizerAccess.h"

namespace funcscan {
namespace detail {

class PlaceLedger {
 public:
  /// Marks the token that `t` handed out last and gives its offset (Tokenizer::tokenOffset).
  /// Marks are made in the order of the text; one costs a store, and its line no count until
  /// it is asked or its text is about to go.
  std::uint64_t mark(const Tokenizer& t) {
    const std::uint64_t offset = t.tokenOffset();
    offsets.push_back(offset);
    return offset;
  }

  /// The position of the token marked at `offset`, which must not be forgotten.
  SourcePosition at(Tokenizer& t, std::uint64_t offset) {
    // Mostly the count of lines has not reached the mark: it counts on to it, and a later ask,
    // rarer still, counts again from the anchor.
    if (const char* const p = TokenizerAccess::startAhead(t, offset)) {
      return TokenizerAccess::countTo(t, p);
    }
    return atBehind(t, offset);
  }

  /// Forgets every mark: the reader holds none.
  void forgetAll() {
    offsets.clear();
    anchored = false;
  }
  /// Forgets the marks after `offset`: the reader holds none of them.
  void forgetAfter(std::uint64_t offset);

  /// Keeps only the marks at `held`, the offsets that the reader holds, in order and each once:
  /// the marks it let go of between those it holds.
  void keepOnly(const std::vector<std::uint64_t>& held);
  /// Whether the marks have grown well past those that keepOnly last kept.
  bool outgrown() const { return offsets.size() > 2 * keptLast + keptMarks; }

  std::size_t size() const { return offsets.size(); }

  // The tokenizer's side (Tokenizer.cpp).

  /// Before the count of lines moves on from where it stands: the marks that it passes may be
  /// asked later, counted from here.
  void beforeCountMoves(const Tokenizer& t) {
    if (!anchored && !offsets.empty()) {
      anchor = TokenizerAccess::countPoint(t);
      anchored = true;
    }
  }
  /// Settles every mark: a refill is about to drop the text.
  void settleAll(Tokenizer& t);
  /// The text that the anchor lies in has gone, with every mark not settled.
  void dropAnchor() { anchored = false; }
  /// Forgets every mark, and the room that a large file made the ledger take.
  void reset();

 private:
  static constexpr std::size_t keptMarks = 1 << 12;

  /// A mark's position, once found. An entry holds for the mark at its index whose offset it
  /// names: the entries of forgotten marks stay, and one holds again only for a mark of the
  /// same token.
  struct Settled {
    std::uint64_t offset;
    SourcePosition at;  // a line of 0: not found
  };

  /// at() for a mark that the count of lines has passed, or whose start a refill moved out.
  SourcePosition atBehind(Tokenizer& t, std::uint64_t offset);
  bool isSettled(std::size_t i) const {
    return positions[i].at.line != 0 && positions[i].offset == offsets[i];
  }
  SourcePosition settle(Tokenizer& t, std::size_t i);
  SourcePosition store(std::size_t i, SourcePosition at) {
    positions[i] = Settled{offsets[i], at};
    return at;
  }

  std::vector<std::uint64_t> offsets;  // of the marks, in the order of the text
  std::vector<Settled> positions;      // at least as many as the marks
  // Where the count stood when it first moved on while marks were held, at or before every
  // mark that it has passed and not settled, which are counted from here when asked. It stays
  // when marks are forgotten, before any made later, until the text it lies in goes.
  TokenizerAccess::CountPoint anchor{};
  std::size_t keptLast = 0;  // the marks that keepOnly kept last
  bool anchored = false;
};

}  // namespace detail
}  // namespace funcscan
