// Reading, searching, editing and displaying a semi-expression.
#include "semi/SemiExp.h"

#include <cstring>

#include "tokenizer/Error.h"
#include "tokenizer/TokenRules.h"

namespace funcscan {

void SemiExp::outOfRange() {
  throw Error("SemiExp index out of range");
}

void SemiExp::replace(std::int32_t index, std::string_view text) {
  checkIndex(index);
  own();
  if (tokenrules::isNewline(token(index))) --newlines;
  if (tokenrules::isNewline(text)) ++newlines;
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
  if (tokenrules::isNewline(token(index))) --newlines;
  const std::size_t after = spanCount - index - 1;
  std::memmove(offsets.get() + index, offsets.get() + index + 1, after * sizeof(std::uint32_t));
  std::memmove(lengths.get() + index, lengths.get() + index + 1, after * sizeof(std::uint32_t));
  --spanCount;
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
  while (leading < spanCount && tokenrules::isNewline(token(static_cast<std::int32_t>(leading))))
    ++leading;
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
  const bool inPlace = storage != Storage::owned;
  if (inPlace) {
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
  if (inPlace) {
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
