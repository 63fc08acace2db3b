// SemiExp: the tokens of one semi-expression, a run of tokens that ends at "{", "}", ";", a
// newline once the run holds a "#" token (the end of a preprocessor line) or, when switched on,
// a comment token (the rule: semi/EndRule.h). Collected from a Tokenizer, then read, searched,
// edited and displayed.
//
// The tokens' bytes lie end to end in one arena that each collect reuses, so collecting costs a
// copy per token and no allocation once the arena has grown to fit. Most semi-expressions need
// not even that: they are read where the tokenizer keeps them, and copied only when they are
// changed or the tokenizer moves on (see Storage). Most are found ahead, whole, from the window
// rules' bit masks (semi/RunFinder.h), and not cut into tokens until one of them other than the
// last is read.
#pragma once

#include "NeedsCxx17.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "semi/RunFinder.h"
#include "tokenizer/Tokenizer.h"

namespace funcscan {

namespace detail {
struct Waiting;  // tokenizer/ReaderViews.h
}

class SemiExp {
 public:
  /// The token at one index, open to change in place: assign a new text to it.
  class TokenRef {
   public:
    TokenRef(const TokenRef&) = default;
    TokenRef& operator=(std::string_view text) {
      semi->replace(index, text);
      return *this;
    }
    /// Assigns the other token's text; the reference itself stays where it is.
    TokenRef& operator=(const TokenRef& other) { return *this = other.view(); }
    operator std::string_view() const { return semi->token(index); }
    std::string_view view() const { return semi->token(index); }
    friend bool operator==(const TokenRef& a, std::string_view b) { return a.view() == b; }
    friend bool operator!=(const TokenRef& a, std::string_view b) { return a.view() != b; }

   private:
    friend class SemiExp;
    TokenRef(SemiExp* semi, std::int32_t index) : semi(semi), index(index) {}
    SemiExp* semi;
    std::int32_t index;
  };

  /// Reads from `tokenizer`, which it does not own and which must outlive every collect.
  explicit SemiExp(Tokenizer* tokenizer);
  SemiExp(const SemiExp&) = delete;
  SemiExp& operator=(const SemiExp&) = delete;
  ~SemiExp();

  /// When true, a comment token ends a semi-expression.
  void setCommentsTerminate(bool on) { commentsTerminate = on; }
  /// When true, collect writes every token it takes to standard output.
  void setShowTokens(bool on) { showTokens = on; }

  /// Reads the next semi-expression, replacing the one held. False when the input was already at
  /// its end; then the semi-expression is empty.
  bool collect() {
    // The most common case by far, kept inline: the semi-expression held is read in place, so
    // this one is the borrower already, and the tokenizer has found the next run.
    if (storage != Storage::owned && !showTokens) {
      if (const detail::Run* next = runs.next(commentsTerminate)) {
        holdRun(*next);
        return true;
      }
    }
    return collectNext();
  }

  std::int32_t size() const { return static_cast<std::int32_t>(spanCount); }
  /// The token at `index`; raises Error "SemiExp index out of range" outside 0 to size() - 1.
  /// A view stays valid until the semi-expression changes or its tokenizer is called.
  std::string_view operator[](std::int32_t index) const {
    checkIndex(index);
    return token(index);
  }
  TokenRef operator[](std::int32_t index) {
    checkIndex(index);
    return TokenRef(this, index);
  }

  /// The index of the first token equal to `text`, or size() when there is none.
  std::int32_t indexOf(std::string_view text) const;
  /// Erases the first token equal to `text`; false when there is none.
  bool removeFirst(std::string_view text);
  /// Removes the newline tokens at the front.
  void dropLeadingNewlines();
  /// Lower-cases 'A' to 'Z' in every token; every other byte stays.
  void lowerCase();
  /// How many tokens are exactly "\n".
  std::int32_t newlineCount() const { return newlines; }

  /// The display text: two spaces before the first token shown, single spaces between tokens,
  /// newline tokens left out; empty for an empty semi-expression.
  std::string render() const;
  /// Appends the display text to `text`.
  void renderTo(std::string& text) const;

  /// Whether `token`, just stored as the last token, ends the semi-expression.
  bool terminates(std::string token) const;
  /// Whether `text` begins with "//" or "/*".
  static bool looksLikeComment(std::string_view text);

 private:
  /// Where the tokens are held. Each collect starts from `owned`.
  enum class Storage : std::uint8_t {
    owned,           // in the arena, the spans in offsets and lengths
    waitingInPlace,  // the tokenizer's waiting tokens, read where it keeps them, spans and all
    runInPlace,      // a run found ahead and cut: our spans, the text in the tokenizer's buffer
    runUncut,        // a run found ahead and not cut yet: its size, newlines and last token known
  };

  // Collecting (SemiExp.cpp); collect's inline case is above.

  /// collect past its inline case.
  bool collectNext();
  /// Takes the tokenizer's next run whole as the semi-expression; false where there is none.
  bool takeRun();
  /// Holds `next`, a run found ahead, as the semi-expression, uncut; this must be the
  /// tokenizer's borrower, and the arena empty.
  void holdRun(const detail::Run& next) {
    run = &next;
    const char* base = runs.base();
    runStart = base + next.start;
    runLast = base + next.lastStart;
    runEnd = base + next.end;
    spanCount = next.tokens;
    newlines = static_cast<std::int32_t>(next.newlines);
    storage = Storage::runUncut;
  }
  /// Takes the waiting tokens of the tokenizer up to the first terminator; gives whether one was
  /// met.
  bool takeWaiting(bool& holdsHash);
  /// Reads the `count` waiting tokens in place as the whole semi-expression.
  void borrow(const detail::Waiting& waiting, std::size_t count, std::size_t newlineTokens);
  /// collect past its usual cases: token by token, or the waiting tokens in bulk.
  bool collectRest();
  void trace(std::string_view token) const;

  // Token storage (SemiExpStorage.cpp).

  std::string_view token(std::int32_t index) const {
    if (storage == Storage::runUncut) {
      // The last token of a run is known before it is cut; the others are cut first.
      if (static_cast<std::size_t>(index) + 1 == spanCount) {
        return std::string_view(runLast, static_cast<std::size_t>(runEnd - runLast));
      }
      cutRun();
    }
    return std::string_view(viewBase + viewOffset[index], viewLength[index]);
  }
  /// Cuts the tokens of a run taken whole, where the tokenizer keeps them. Seen from outside,
  /// nothing changes, so this is done on the first read, const or not.
  void cutRun() const {
    if (storage == Storage::runUncut) const_cast<SemiExp*>(this)->cutRunNow();
  }
  void cutRunNow();
  /// Points the view at the arena and the span arrays.
  void viewOwnStorage() {
    viewBase = arena.get();
    viewOffset = offsets.get();
    viewLength = lengths.get();
  }
  /// Copies tokens read in place into the arena, before they change or the tokenizer moves on.
  void giveBack();
  /// giveBack as the tokenizer calls it.
  static void giveBackTo(void* semi);
  detail::Borrower asBorrower() { return detail::Borrower{&SemiExp::giveBackTo, this}; }
  /// Makes the tokens owned, before they change.
  void own();
  /// Stores `count` tokens that lie in order in one stretch of memory, readable for
  /// detail::readableAfterWaiting bytes past the start of each, and not in the arena.
  void appendStretch(const char* base, const std::uint32_t* offset, const std::uint32_t* length,
                     std::size_t count);
  /// Makes room for `more` tokens and `bytes` bytes of text. Raises std::length_error past
  /// INT32_MAX tokens or 4 GiB of text.
  void reserve(std::size_t more, std::size_t bytes) {
    if (more > spanCapacity - spanCount || bytes > arenaCapacity - arenaUsed) grow(more, bytes);
  }
  void grow(std::size_t more, std::size_t bytes);
  /// Stores `text` after the tokens held.
  void append(std::string_view text);
  /// Copies `text` to the end of the arena and gives its offset there.
  std::size_t store(std::string_view text);

  // Editing (SemiExpEdit.cpp).

  void checkIndex(std::int32_t index) const {
    if (index < 0 || index >= size()) outOfRange();
  }
  [[noreturn]] static void outOfRange();
  void replace(std::int32_t index, std::string_view text);
  void erase(std::int32_t index);

  Tokenizer* tokenizer;
  // The arena holds at most 4 GiB, so that 32-bit spans reach all of it.
  std::unique_ptr<char[]> arena;
  std::size_t arenaUsed = 0;
  std::size_t arenaCapacity = 0;
  // Token i of the arena is lengths[i] bytes at arena + offsets[i].
  std::unique_ptr<std::uint32_t[]> offsets;
  std::unique_ptr<std::uint32_t[]> lengths;
  std::size_t spanCount = 0;
  std::size_t spanCapacity = 0;
  std::int32_t newlines = 0;
  // Token i is viewLength[i] bytes at viewBase + viewOffset[i]: in the arena unless `storage`
  // says otherwise.
  const char* viewBase = nullptr;
  const std::uint32_t* viewOffset = nullptr;
  const std::uint32_t* viewLength = nullptr;
  Storage storage = Storage::owned;
  bool showTokens = false;
  bool commentsTerminate = false;
  // The run held, while `storage` is runUncut or runInPlace: one of those `runs` found, which
  // stay until the next find. Its text lies from runStart to runEnd in the tokenizer's buffer,
  // and its last token starts at runLast.
  const detail::Run* run = nullptr;
  const char* runStart = nullptr;
  const char* runLast = nullptr;
  const char* runEnd = nullptr;
  // Runs found ahead, while this is the tokenizer's borrower.
  detail::RunFinder runs;
};

}  // namespace funcscan
