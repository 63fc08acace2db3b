// SemiExp's token storage: the arena it owns, and the tokens it reads in place, where the
// tokenizer keeps them, until they change or the tokenizer moves on (see SemiExp::Storage); and
// the search, which reads the tokens where they lie, in the same file as the cutting it may need.
#include "semi/SemiExp.h"

#include <cstring>
#include <limits>
#include <stdexcept>

#include "tokenizer/TokenRules.h"
#include "tokenizer/TokenizerAccess.h"

namespace funcscan {

using Access = detail::TokenizerAccess;

void SemiExp::grow(std::size_t more, std::size_t bytes) {
  if (more > spanCapacity - spanCount) {
    if (more > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - spanCount) {
      throw std::length_error("SemiExp holds too many tokens");
    }
    std::size_t capacity = spanCapacity < 256 ? 256 : spanCapacity * 2;
    if (capacity < spanCount + more) capacity = spanCount + more;
    std::unique_ptr<std::uint32_t[]> grownOffsets(new std::uint32_t[capacity]);
    std::unique_ptr<std::uint32_t[]> grownLengths(new std::uint32_t[capacity]);
    if (spanCount > 0 && storage == Storage::owned) {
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
  if (storage == Storage::owned) viewOwnStorage();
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
  if (tokenrules::isNewline(text)) ++newlines;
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
    reserve(0, stretchBytes + detail::readableAfterWaiting);
    char* to = arena.get() + used;
    const char* from = base + stretchStart;
    if (stretchBytes <= detail::readableAfterWaiting) {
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
  storage = Storage::runInPlace;
  reserve(count, 0);
  spanCount = runs.cut(*run, offsets.get(), lengths.get());
  viewBase = runStart;
  viewOffset = offsets.get();
  viewLength = lengths.get();
}

void SemiExp::giveBack() {
  // Only a whole semi-expression is ever read in place, so the arena is empty. Should the copy
  // fail, the semi-expression is left empty. The runs found ahead go too: the tokenizer goes on
  // from the first not taken.
  cutRun();
  runs.release(*tokenizer);
  if (storage == Storage::runInPlace) {
    // A run cut where it lies, its spans ours already: they count from its start, which goes
    // first in the arena.
    const std::size_t bytes = static_cast<std::size_t>(runEnd - runStart);
    storage = Storage::owned;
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
  storage = Storage::owned;
  spanCount = 0;
  arenaUsed = 0;
  viewOwnStorage();
  appendStretch(base, offset, length, count);
  spanCount = count;
}

void SemiExp::giveBackTo(void* semi) {
  static_cast<SemiExp*>(semi)->giveBack();
}

void SemiExp::own() {
  cutRun();
  if (storage != Storage::owned) {
    Access::forget(*tokenizer, this);
    giveBack();
  }
}

// The search reads the tokens where they lie, and can tell from a run's text alone that a
// token of one character is missing.
std::int32_t SemiExp::indexOf(std::string_view text) const {
  const std::int32_t n = size();
  if (storage == Storage::runUncut && text.size() == 1 &&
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

}  // namespace funcscan
