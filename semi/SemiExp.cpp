// Collecting, reading, editing and displaying semi-expressions.
#include "semi/SemiExp.h"

#include <array>
#include <cstring>
#include <iostream>
#include <limits>
#include <stdexcept>

#include "tokenizer/Error.h"

namespace funcscan {

namespace {

bool isNewline(std::string_view token) {
  return token.size() == 1 && token[0] == '\n';
}

}  // namespace

void SemiExp::grow(std::size_t more, std::size_t bytes) {
  if (more > spanCapacity - spanCount) {
    if (more > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - spanCount) {
      throw std::length_error("SemiExp holds too many tokens");
    }
    std::size_t capacity = spanCapacity < 256 ? 256 : spanCapacity * 2;
    if (capacity < spanCount + more) capacity = spanCount + more;
    std::unique_ptr<Span[]> grown(new Span[capacity]);
    if (spanCount > 0) std::memcpy(grown.get(), spans.get(), spanCount * sizeof(Span));
    spans = std::move(grown);
    spanCapacity = capacity;
  }
  if (bytes > arenaCapacity - arenaUsed) {
    std::size_t capacity = arenaCapacity < 4096 ? 4096 : arenaCapacity * 2;
    if (capacity < arenaUsed + bytes) capacity = arenaUsed + bytes;
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (arenaUsed > 0) std::memcpy(grown.get(), arena.get(), arenaUsed);
    arena = std::move(grown);
    arenaCapacity = capacity;
  }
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
  spans[spanCount].offset = offset;
  spans[spanCount].length = text.size();
  ++spanCount;
  if (isNewline(text)) ++newlines;
}

bool SemiExp::appendWaiting(bool& holdsHash) {
  const Tokenizer::Waiting waiting = tokenizer->waiting();
  // First find how many of the waiting tokens belong to this semi-expression, by their kinds:
  // a newline ends it only once a "#" is held.
  unsigned ends = Tokenizer::braceOrSemicolon | (commentsTerminate ? Tokenizer::commentToken : 0) |
                  (holdsHash ? Tokenizer::newlineToken : 0);
  std::int32_t newlineTokens = 0;
  std::size_t tokenBytes = 0;
  bool ended = false;
  std::size_t taken = 0;
  while (taken < waiting.count) {
    const unsigned kind = waiting.kind[taken];
    tokenBytes += waiting.length[taken];
    ++taken;
    newlineTokens += static_cast<std::int32_t>((kind & Tokenizer::newlineToken) >> 1);
    ends |= (kind & Tokenizer::hashToken) >> 1;
    if (kind & ends) {
      ended = true;
      break;
    }
  }
  // The waiting tokens lie in order in one stretch of the tokenizer's buffer. Unless white space
  // makes up most of it, that stretch is copied whole, and the tokens point into the copy.
  const char* stretch = waiting.data[0];
  const std::size_t stretchBytes =
      static_cast<std::size_t>(waiting.data[taken - 1] - stretch) + waiting.length[taken - 1];
  const bool whole = stretchBytes <= 2 * tokenBytes + 64;
  reserve(taken, whole ? stretchBytes : tokenBytes);
  Span* out = spans.get() + spanCount;
  std::size_t used = arenaUsed;
  if (whole) {
    std::memcpy(arena.get() + used, stretch, stretchBytes);
    for (std::size_t i = 0; i < taken; ++i) {
      out[i].offset = used + static_cast<std::size_t>(waiting.data[i] - stretch);
      out[i].length = waiting.length[i];
    }
    used += stretchBytes;
  } else {
    for (std::size_t i = 0; i < taken; ++i) {
      std::memcpy(arena.get() + used, waiting.data[i], waiting.length[i]);
      out[i].offset = used;
      out[i].length = waiting.length[i];
      used += waiting.length[i];
    }
  }
  arenaUsed = used;
  spanCount += taken;
  newlines += newlineTokens;
  holdsHash = (ends & Tokenizer::newlineToken) != 0;
  tokenizer->takeWaiting(taken);
  return ended;
}

void SemiExp::replace(std::int32_t index, std::string_view text) {
  checkIndex(index);
  if (isNewline(token(index))) --newlines;
  if (isNewline(text)) ++newlines;
  Span& span = spans[index];
  if (text.size() <= span.length) {
    std::memmove(arena.get() + span.offset, text.data(), text.size());
  } else {
    std::string copy(text);  // `text` may lie in the arena, which store may move
    span.offset = store(copy);
  }
  span.length = text.size();
}

void SemiExp::erase(std::int32_t index) {
  if (isNewline(token(index))) --newlines;
  std::memmove(spans.get() + index, spans.get() + index + 1,
               (spanCount - index - 1) * sizeof(Span));
  --spanCount;
}

void SemiExp::trace(std::string_view token) const {
  if (isNewline(token)) {
    std::cout << "\n--tok=newline\n";
  } else {
    std::cout << "\n--tok=" << token << "\n" << std::flush;
  }
}

bool SemiExp::endsRun(std::string_view token, bool holdsHash) const {
  if (token.size() == 1) {
    char c = token[0];
    if (c == '{' || c == '}' || c == ';') return true;
    if (c == '\n' && holdsHash) return true;
  }
  return commentsTerminate && looksLikeComment(token);
}

bool SemiExp::collect() {
  spanCount = 0;
  arenaUsed = 0;
  newlines = 0;
  // Only collect adds tokens here, so whether a "#" is held is known as the tokens arrive.
  bool holdsHash = false;
  for (;;) {
    if (tokenizer->waiting().count > 0 && !showTokens) {
      if (appendWaiting(holdsHash)) return true;
      continue;
    }
    if (tokenizer->atEnd()) return spanCount > 0;
    std::string_view token = tokenizer->nextTokenView();
    if (showTokens) trace(token);
    append(token);
    if (token.size() == 1 && token[0] == '#') holdsHash = true;
    if (endsRun(token, holdsHash)) return true;
  }
}

bool SemiExp::terminates(std::string token) const {
  if (token.empty()) return false;
  return endsRun(token, indexOf("#") < size());
}

void SemiExp::checkIndex(std::int32_t index) const {
  if (index < 0 || index >= size()) throw Error("SemiExp index out of range");
}

std::string_view SemiExp::operator[](std::int32_t index) const {
  checkIndex(index);
  return token(index);
}

SemiExp::TokenRef SemiExp::operator[](std::int32_t index) {
  checkIndex(index);
  return TokenRef(this, index);
}

std::int32_t SemiExp::indexOf(std::string_view text) const {
  const std::int32_t n = size();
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
  std::size_t leading = 0;
  while (leading < spanCount && isNewline(token(static_cast<std::int32_t>(leading)))) ++leading;
  if (leading == 0) return;
  std::memmove(spans.get(), spans.get() + leading, (spanCount - leading) * sizeof(Span));
  spanCount -= leading;
  newlines -= static_cast<std::int32_t>(leading);
}

void SemiExp::lowerCase() {
  for (std::size_t i = 0; i < spanCount; ++i) {
    char* c = arena.get() + spans[i].offset;
    for (char* end = c + spans[i].length; c < end; ++c) {
      if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
    }
  }
}

std::string SemiExp::render() const {
  if (spanCount == 0) return std::string();
  std::string text = " ";
  for (std::int32_t i = 0; i < size(); ++i) {
    std::string_view t = token(i);
    if (isNewline(t)) continue;
    text += ' ';
    text += t;
  }
  return text;
}

bool SemiExp::looksLikeComment(std::string_view text) {
  return text.size() >= 2 && text[0] == '/' && (text[1] == '/' || text[1] == '*');
}

}  // namespace funcscan
