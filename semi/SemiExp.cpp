// Collecting, reading, editing and displaying semi-expressions.
#include "semi/SemiExp.h"

#include <algorithm>
#include <iostream>

#include "tokenizer/Error.h"

namespace funcscan {

void SemiExp::append(std::string_view token) {
  if (static_cast<std::size_t>(count) < tokens.size()) {
    tokens[count].assign(token.data(), token.size());
  } else {
    tokens.emplace_back(token);
  }
  ++count;
}

void SemiExp::erase(std::int32_t index) {
  std::rotate(tokens.begin() + index, tokens.begin() + index + 1, tokens.begin() + count);
  --count;
}

void SemiExp::trace(std::string_view token) const {
  if (token == "\n") {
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
  count = 0;
  // Only collect adds tokens here, so whether a "#" is held is known as the tokens arrive.
  bool holdsHash = false;
  while (!tokenizer->atEnd()) {
    std::string_view token = tokenizer->nextTokenView();
    if (showTokens) trace(token);
    append(token);
    if (token == "#") holdsHash = true;
    if (endsRun(token, holdsHash)) return true;
  }
  return count > 0;
}

bool SemiExp::terminates(std::string token) const {
  if (token.empty()) return false;
  return endsRun(token, indexOf("#") < size());
}

std::string& SemiExp::operator[](std::int32_t index) {
  if (index < 0 || index >= count) throw Error("SemiExp index out of range");
  return tokens[index];
}

const std::string& SemiExp::operator[](std::int32_t index) const {
  if (index < 0 || index >= count) throw Error("SemiExp index out of range");
  return tokens[index];
}

std::int32_t SemiExp::indexOf(std::string_view text) const {
  std::int32_t i = 0;
  while (i < count && tokens[i] != text) ++i;
  return i;
}

bool SemiExp::removeFirst(std::string_view text) {
  std::int32_t i = indexOf(text);
  if (i == count) return false;
  erase(i);
  return true;
}

void SemiExp::dropLeadingNewlines() {
  std::int32_t leading = 0;
  while (leading < count && tokens[leading] == "\n") ++leading;
  std::rotate(tokens.begin(), tokens.begin() + leading, tokens.begin() + count);
  count -= leading;
}

void SemiExp::lowerCase() {
  for (std::int32_t i = 0; i < count; ++i) {
    for (char& c : tokens[i]) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
}

std::string SemiExp::render() const {
  if (count == 0) return std::string();
  std::string text = " ";
  for (std::int32_t i = 0; i < count; ++i) {
    if (tokens[i] == "\n") continue;
    text += ' ';
    text += tokens[i];
  }
  return text;
}

bool SemiExp::looksLikeComment(std::string_view text) {
  return text.size() >= 2 && text[0] == '/' && (text[1] == '/' || text[1] == '*');
}

}  // namespace funcscan
