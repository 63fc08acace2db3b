// Collecting, reading, editing and displaying semi-expressions.
#include "semi/SemiExp.h"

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

std::size_t SemiExp::store(std::string_view text) {
  if (text.size() > arenaCapacity - arenaUsed) {
    std::size_t wanted = arenaUsed + text.size();
    std::size_t capacity = arenaCapacity < 4096 ? 4096 : arenaCapacity;
    while (capacity < wanted) capacity *= 2;
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (arenaUsed > 0) std::memcpy(grown.get(), arena.get(), arenaUsed);
    arena = std::move(grown);
    arenaCapacity = capacity;
  }
  std::size_t offset = arenaUsed;
  if (!text.empty()) std::memcpy(arena.get() + offset, text.data(), text.size());
  arenaUsed += text.size();
  return offset;
}

void SemiExp::append(std::string_view text) {
  if (spans.size() == static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::length_error("SemiExp holds too many tokens");
  }
  // Filled field by field: a whole Span built on the stack and copied in stalls on the copy.
  const std::size_t offset = store(text);
  spans.emplace_back();
  spans.back().offset = offset;
  spans.back().length = text.size();
  if (isNewline(text)) ++newlines;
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
  spans.erase(spans.begin() + index);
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
  spans.clear();
  arenaUsed = 0;
  newlines = 0;
  // Only collect adds tokens here, so whether a "#" is held is known as the tokens arrive.
  bool holdsHash = false;
  while (!tokenizer->atEnd()) {
    std::string_view token = tokenizer->nextTokenView();
    if (showTokens) trace(token);
    append(token);
    if (token.size() == 1 && token[0] == '#') holdsHash = true;
    if (endsRun(token, holdsHash)) return true;
  }
  return !spans.empty();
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
  while (leading < spans.size() && isNewline(token(static_cast<std::int32_t>(leading)))) ++leading;
  spans.erase(spans.begin(), spans.begin() + leading);
  newlines -= static_cast<std::int32_t>(leading);
}

void SemiExp::lowerCase() {
  for (const Span& span : spans) {
    char* c = arena.get() + span.offset;
    for (char* end = c + span.length; c < end; ++c) {
      if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
    }
  }
}

std::string SemiExp::render() const {
  if (spans.empty()) return std::string();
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
