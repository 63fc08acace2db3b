// Collecting, reading, editing and displaying semi-expressions.
#include "semi/SemiExp.h"

#include <array>
#include <cstring>
#include <iostream>
#include <limits>
#include <stdexcept>

#include "semi/EndRule.h"
#include "semi/MarkScan.h"
#include "tokenizer/Error.h"

namespace funcscan {

namespace {

bool isNewline(std::string_view token) {
  return token.size() == 1 && token[0] == '\n';
}

}  // namespace

SemiExp::SemiExp(Tokenizer* tokenizer) : tokenizer(tokenizer) {
  tokenizer->setTokenMarks(&endrule::marks);
}

void SemiExp::grow(std::size_t more, std::size_t bytes) {
  if (more > spanCapacity - spanCount) {
    if (more > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - spanCount) {
      throw std::length_error("SemiExp holds too many tokens");
    }
    std::size_t capacity = spanCapacity < 256 ? 256 : spanCapacity * 2;
    if (capacity < spanCount + more) capacity = spanCount + more;
    std::unique_ptr<std::uint32_t[]> grownOffsets(new std::uint32_t[capacity]);
    std::unique_ptr<std::uint32_t[]> grownLengths(new std::uint32_t[capacity]);
    if (spanCount > 0 && !borrowed) {
      std::memcpy(grownOffsets.get(), offsets.get(), spanCount * sizeof(std::uint32_t));
      std::memcpy(grownLengths.get(), lengths.get(), spanCount * sizeof(std::uint32_t));
    }
    offsets = std::move(grownOffsets);
    lengths = std::move(grownLengths);
    spanCapacity = capacity;
  }
  if (bytes > arenaCapacity - arenaUsed) {
    constexpr std::size_t maxArena = std::numeric_limits<std::uint32_t>::max();
    if (bytes > maxArena - arenaUsed) throw std::length_error("SemiExp holds too much text");
    std::size_t capacity = arenaCapacity < 4096 ? 4096 : arenaCapacity * 2;
    if (capacity < arenaUsed + bytes) capacity = arenaUsed + bytes;
    if (capacity > maxArena) capacity = maxArena;
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (arenaUsed > 0) std::memcpy(grown.get(), arena.get(), arenaUsed);
    arena = std::move(grown);
    arenaCapacity = capacity;
  }
  if (!borrowed) viewOwnStorage();
}

std::size_t SemiExp::store(std::string_view text) {
  reserve(0, text.size());
  std::size_t offset = arenaUsed;
  if (!text.empty()) std::memcpy(arena.get() + offset, text.data(), text.size());
  arenaUsed += text.size();
  return offset;
}

void SemiExp::append(std::string_view text) {
  reserve(1, 0);
  const std::size_t offset = store(text);
  offsets[spanCount] = static_cast<std::uint32_t>(offset);
  lengths[spanCount] = static_cast<std::uint32_t>(text.size());
  ++spanCount;
  if (isNewline(text)) ++newlines;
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

inline bool SemiExp::takeWaiting(bool& holdsHash) {
  const Tokenizer::Waiting waiting = tokenizer->waiting();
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
  tokenizer->takeWaiting(taken);
  return ended;
}

inline void SemiExp::borrow(const Tokenizer::Waiting& waiting, std::size_t count,
                            std::size_t newlineTokens) {
  // The whole run is cut already: read it where it lies.
  viewBase = waiting.base;
  viewOffset = waiting.offset;
  viewLength = waiting.length;
  borrowed = true;
  tokenizer->lend(this);
  spanCount = count;
  newlines = static_cast<std::int32_t>(newlineTokens);
  tokenizer->takeWaiting(count);
}

void SemiExp::appendStretch(const char* base, const std::uint32_t* offset,
                            const std::uint32_t* length, std::size_t count) {
  // Unless white space makes up most of the stretch, it is copied whole, and the tokens point
  // into the copy.
  reserve(count, 0);
  std::uint32_t* outOffsets = offsets.get() + spanCount;
  std::uint32_t* outLengths = lengths.get() + spanCount;
  std::size_t used = arenaUsed;
  const std::size_t stretchStart = offset[0];
  const std::size_t shift = used - stretchStart;
  std::size_t tokenBytes = 0;
  for (std::size_t i = 0; i < count; ++i) {
    tokenBytes += length[i];
    outOffsets[i] = static_cast<std::uint32_t>(shift + offset[i]);
    outLengths[i] = length[i];
  }
  const std::size_t stretchBytes = offset[count - 1] - stretchStart + length[count - 1];
  if (stretchBytes <= 2 * tokenBytes + 64) {
    reserve(0, stretchBytes + Tokenizer::readableAfterWaiting);
    char* to = arena.get() + used;
    const char* from = base + stretchStart;
    if (stretchBytes <= Tokenizer::readableAfterWaiting) {
      // Short stretches, the most of them, move in fixed-size pieces without a call.
      for (std::size_t k = 0; k < stretchBytes; k += 16) std::memcpy(to + k, from + k, 16);
    } else {
      std::memcpy(to, from, stretchBytes);
    }
    used += stretchBytes;
  } else {
    reserve(0, tokenBytes);
    for (std::size_t i = 0; i < count; ++i) {
      std::memcpy(arena.get() + used, base + offset[i], length[i]);
      outOffsets[i] = static_cast<std::uint32_t>(used);
      used += length[i];
    }
  }
  arenaUsed = used;
}

void SemiExp::cutRunNow() {
  // The tokens go into the span arrays, pointing into the tokenizer's buffer.
  const std::size_t count = spanCount;
  spanCount = 0;
  uncut = false;
  reserve(count, 0);
  spanCount = runs.cut(run, offsets.get(), lengths.get());
  viewBase = runStart;
  viewOffset = offsets.get();
  viewLength = lengths.get();
}

bool SemiExp::takeRun() {
  const detail::Run* next = runs.find(*tokenizer, commentsTerminate);
  if (!next) return false;
  borrowed = true;
  tokenizer->lend(this);
  holdRun(*next);
  return true;
}

void SemiExp::giveBack() {
  // Only a whole semi-expression is ever read in place, so the arena is empty. Should the copy
  // fail, the semi-expression is left empty. The runs found ahead go too: the tokenizer goes on
  // from the first not taken.
  cutRun();
  runs.release(*tokenizer);
  if (viewOffset == offsets.get()) {
    // A run cut where it lies, its spans ours already: they count from its start, which goes
    // first in the arena.
    const std::size_t bytes = static_cast<std::size_t>(runEnd - runStart);
    borrowed = false;
    const std::size_t count = spanCount;
    spanCount = 0;
    reserve(0, bytes);
    std::memcpy(arena.get(), runStart, bytes);
    arenaUsed = bytes;
    spanCount = count;
    viewOwnStorage();
    return;
  }
  const char* base = viewBase;
  const std::uint32_t* offset = viewOffset;
  const std::uint32_t* length = viewLength;
  const std::size_t count = spanCount;
  borrowed = false;
  spanCount = 0;
  arenaUsed = 0;
  viewOwnStorage();
  appendStretch(base, offset, length, count);
  spanCount = count;
}

void SemiExp::replace(std::int32_t index, std::string_view text) {
  checkIndex(index);
  own();
  if (isNewline(token(index))) --newlines;
  if (isNewline(text)) ++newlines;
  if (text.size() <= lengths[index]) {
    std::memmove(arena.get() + offsets[index], text.data(), text.size());
  } else {
    std::string copy(text);  // `text` may lie in the arena, which store may move
    offsets[index] = static_cast<std::uint32_t>(store(copy));
  }
  lengths[index] = static_cast<std::uint32_t>(text.size());
}

void SemiExp::erase(std::int32_t index) {
  own();
  if (isNewline(token(index))) --newlines;
  const std::size_t after = spanCount - index - 1;
  std::memmove(offsets.get() + index, offsets.get() + index + 1, after * sizeof(std::uint32_t));
  std::memmove(lengths.get() + index, lengths.get() + index + 1, after * sizeof(std::uint32_t));
  --spanCount;
}

void SemiExp::trace(std::string_view token) const {
  if (isNewline(token)) {
    std::cout << "\n--tok=newline\n";
  } else {
    std::cout << "\n--tok=" << token << "\n" << std::flush;
  }
}

bool SemiExp::collectNext() {
  if (borrowed) {
    tokenizer->forget(this);
    runs.release(*tokenizer);
    borrowed = false;
    uncut = false;
    viewOwnStorage();
  }
  spanCount = 0;
  arenaUsed = 0;
  newlines = 0;
  if (!showTokens) {
    // The usual cases, kept short: the whole run is among the first sixteen tokens waiting, or
    // the tokenizer finds it ahead (setting aside the tokens waiting).
    const Tokenizer::Waiting waiting = tokenizer->waiting();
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

bool SemiExp::collectRest() {
  // Only collect adds tokens here, so whether a "#" is held is known as the tokens arrive.
  bool holdsHash = false;
  for (;;) {
    if (tokenizer->waiting().count > 0 && !showTokens) {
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

bool SemiExp::terminates(std::string token) const {
  if (token.empty()) return false;
  const bool holdsHash = indexOf(std::string_view(&endrule::preprocessorMark, 1)) < size();
  return endrule::ends(token, holdsHash, commentsTerminate);
}

void SemiExp::outOfRange() {
  throw Error("SemiExp index out of range");
}

std::int32_t SemiExp::indexOf(std::string_view text) const {
  const std::int32_t n = size();
  if (uncut && text.size() == 1 &&
      !std::memchr(runStart, text[0], static_cast<std::size_t>(runEnd - runStart))) {
    // Every token lies in the run's text, so where the character is not there, neither is the
    // token, and the run need not be cut to tell.
    return n;
  }
  cutRun();
  if (text.size() == 1) {
    // The usual search, for "(" or "#": one byte to compare.
    const char c = text[0];
    std::int32_t i = 0;
    while (i < n && !(viewLength[i] == 1 && viewBase[viewOffset[i]] == c)) ++i;
    return i;
  }
  std::int32_t i = 0;
  while (i < n && token(i) != text) ++i;
  return i;
}

bool SemiExp::removeFirst(std::string_view text) {
  std::int32_t i = indexOf(text);
  if (i == size()) return false;
  erase(i);
  return true;
}

void SemiExp::dropLeadingNewlines() {
  own();
  std::size_t leading = 0;
  while (leading < spanCount && isNewline(token(static_cast<std::int32_t>(leading)))) ++leading;
  if (leading == 0) return;
  const std::size_t rest = spanCount - leading;
  std::memmove(offsets.get(), offsets.get() + leading, rest * sizeof(std::uint32_t));
  std::memmove(lengths.get(), lengths.get() + leading, rest * sizeof(std::uint32_t));
  spanCount -= leading;
  newlines -= static_cast<std::int32_t>(leading);
}

void SemiExp::lowerCase() {
  own();
  for (std::size_t i = 0; i < spanCount; ++i) {
    char* c = arena.get() + offsets[i];
    for (char* end = c + lengths[i]; c < end; ++c) {
      if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
    }
  }
}

std::string SemiExp::render() const {
  std::string text;
  renderTo(text);
  return text;
}

void SemiExp::renderTo(std::string& text) const {
  if (spanCount == 0) return;
  cutRun();
  const std::size_t count = spanCount;
  // Tokens read in place lie in order in one stretch, which bounds the text; they may be read on
  // past their ends, so the short ones, the most of them, are copied in one sixteen-byte piece
  // into room left after the text. Tokens in the arena are measured first.
  std::size_t room;
  if (borrowed) {
    room = viewOffset[count - 1] + viewLength[count - 1] - viewOffset[0] + count + 1 + 16;
  } else {
    room = 1;
    for (std::size_t i = 0; i < count; ++i) room += 1 + viewLength[i];
  }
  const std::size_t start = text.size();
  text.resize(start + room);
  char* const first = &text[start];
  char* out = first;
  *out++ = ' ';
  if (borrowed) {
    // A newline token is written like any other and then written over, which costs less than a
    // branch that guesses wrong; every token read in place has a first byte to look at.
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t size = viewLength[i];
      const char* from = viewBase + viewOffset[i];
      *out = ' ';
      if (size <= 16) {
        std::memcpy(out + 1, from, 16);
      } else {
        std::memcpy(out + 1, from, size);
      }
      const bool newline = (size == 1) & (*from == '\n');
      out += newline ? 0 : size + 1;
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t size = viewLength[i];
      const char* from = viewBase + viewOffset[i];
      if (size == 1 && *from == '\n') continue;
      *out++ = ' ';
      if (size > 0) std::memcpy(out, from, size);  // an empty token may have no storage at all
      out += size;
    }
  }
  text.resize(start + static_cast<std::size_t>(out - first));
}

bool SemiExp::looksLikeComment(std::string_view text) {
  return tokenrules::isComment(text);
}

}  // namespace funcscan
