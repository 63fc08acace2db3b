// The token rules over a block buffer. `pos` is the character ahead; pos[-1] is the current one
// and pos[-2] the one before it, which is all the look-back the rules use. Before the first block
// both look-back places hold NUL, as the window starts.
#include "tokenizer/Tokenizer.h"

#include <cstring>

#include "tokenizer/CharClass.h"
#include "tokenizer/Error.h"

namespace funcscan {

namespace {

constexpr std::size_t lookBack = 2;
// Characters that a refill keeps from `pos` on: at most one, when two are wanted.
constexpr std::size_t keptAhead = 2;

}  // namespace

Tokenizer::Tokenizer(const std::string& text, bool isFile, std::size_t blockSize)
    : blockSize(blockSize < 2 ? 2 : blockSize),
      buffer(new char[lookBack + keptAhead + this->blockSize + 1]) {
  if (isFile || !text.empty()) {
    if (!open(text, isFile)) throw Error("can't open " + text);
  } else {
    open(text, false);
  }
}

bool Tokenizer::open(const std::string& text, bool isFile) {
  stream.reset();
  fileName = text;
  buffer[0] = buffer[1] = '\0';
  pos = limit = buffer.get() + lookBack;
  *limit = '\n';
  tokenStart = nullptr;
  spill.clear();
  fresh = true;
  sourceEnded = true;
  if (isFile) {
    if (text.empty()) return false;
    auto file = std::make_unique<FileSource>(text);
    if (!file->good()) return false;
    stream = std::move(file);
  } else {
    stream = std::make_unique<StringSource>(text);
  }
  sourceEnded = false;
  return true;
}

bool Tokenizer::refill(std::size_t count) {
  if (tokenStart) spill.append(tokenStart, pos - tokenStart);
  char* keepFrom = pos - lookBack;
  std::size_t keep = limit - keepFrom;
  std::memmove(buffer.get(), keepFrom, keep);
  pos = buffer.get() + lookBack;
  limit = buffer.get() + keep;
  if (tokenStart) tokenStart = pos;
  char* bufferEnd = buffer.get() + lookBack + keptAhead + blockSize;
  while (static_cast<std::size_t>(limit - pos) < count && !sourceEnded) {
    std::size_t got = stream->read(limit, bufferEnd - limit);
    if (got == 0) sourceEnded = true;
    limit += got;
  }
  *limit = '\n';  // stops every scan of word characters or blanks at the end of the block
  return static_cast<std::size_t>(limit - pos) >= count;
}

bool Tokenizer::atEnd() {
  return !fresh && !ensure(1);
}

bool Tokenizer::isOneCharToken(unsigned char c) {
  return charclass::table[c] & charclass::oneChar;
}

bool Tokenizer::isWordChar(unsigned char c) {
  return charclass::table[c] & charclass::word;
}

void Tokenizer::skipBlanks(bool newlinesToo) {
  for (;;) {
    char* p = pos;
    if (newlinesToo) {
      while (p < limit && (charclass::of(*p) & charclass::white)) ++p;
    } else {
      while ((charclass::of(*p) & charclass::white) && *p != '\n') ++p;
    }
    pos = p;
    if (pos < limit || !refill(1)) return;
  }
}

bool Tokenizer::startsComment(bool& lineComment) {
  if (pos[-1] == '\\' || !ensure(2)) return false;
  lineComment = pos[1] == '/';
  return lineComment || pos[1] == '*';
}

bool Tokenizer::startsQuote() const {
  return (*pos == '\'' || *pos == '"') && pos[-1] != '\\';
}

std::string_view Tokenizer::finishToken() {
  const char* start = tokenStart;
  tokenStart = nullptr;
  if (spill.empty()) return std::string_view(start, pos - start);
  spill.append(start, pos - start);
  return spill;
}

std::string_view Tokenizer::readComment(bool lineComment) {
  // A line comment ends before the first newline that no backslash precedes; a block comment
  // ends with the first "*/" that no backslash precedes, where the '*' may be the opening one.
  const char target = lineComment ? '\n' : '/';
  tokenStart = pos;
  char* from = pos + 2;
  for (;;) {
    pos = from;
    if (char* hit = static_cast<char*>(std::memchr(pos, target, limit - pos))) {
      pos = hit;
      if (lineComment) {
        if (pos[-1] != '\\') return finishToken();
      } else if (pos[-1] == '*' && pos[-2] != '\\') {
        ++pos;
        return finishToken();
      }
      from = pos + 1;
      continue;
    }
    pos = limit;
    if (!refill(1)) return finishToken();
    from = pos;
  }
}

std::string_view Tokenizer::readQuote() {
  // The literal ends at the first matching quote that is not escaped; a backslash escapes unless
  // a backslash stands right before it.
  const char quote = *pos;
  tokenStart = pos;
  char* from = pos + 1;
  for (;;) {
    pos = from;
    if (char* hit = static_cast<char*>(std::memchr(pos, quote, limit - pos))) {
      pos = hit;
      if (pos[-1] != '\\' || pos[-2] == '\\') {
        ++pos;
        return finishToken();
      }
      from = pos + 1;
      continue;
    }
    pos = limit;
    if (!refill(1)) return finishToken();
    from = pos;
  }
}

std::string_view Tokenizer::readWord() {
  tokenStart = pos;
  for (;;) {
    char* p = pos;
    while (charclass::of(*p) & charclass::word) ++p;
    pos = p;
    if (pos < limit || !refill(1)) return finishToken();
  }
}

std::string_view Tokenizer::readPunctuation() {
  tokenStart = pos++;
  for (;;) {
    if (!ensure(1)) {
      tokenStart = nullptr;
      spill.clear();
      return {};
    }
    if (charclass::of(*pos) & (charclass::white | charclass::oneChar | charclass::word)) break;
    bool lineComment;
    if (*pos == '/' ? startsComment(lineComment) : startsQuote()) break;
    ++pos;
  }
  return finishToken();
}

std::string_view Tokenizer::nextTokenView() {
  spill.clear();
  // White space before the first token is dropped whole, newlines included.
  skipBlanks(fresh);
  fresh = false;
  for (;;) {
    if (!ensure(1)) return {};
    const std::uint8_t cls = charclass::of(*pos);
    if (cls & charclass::oneChar) {
      tokenStart = pos++;
      return finishToken();
    }
    if (cls & charclass::word) return readWord();
    bool lineComment;
    if (*pos == '/' && startsComment(lineComment)) {
      std::string_view comment = readComment(lineComment);
      if (returnComments) return comment;
      // After a dropped comment, white space is dropped whole as at the start.
      spill.clear();
      skipBlanks(true);
      continue;
    }
    if (startsQuote()) return readQuote();
    return readPunctuation();
  }
}

}  // namespace funcscan
