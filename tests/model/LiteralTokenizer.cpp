#include "LiteralTokenizer.h"

#include <utility>

namespace funcscan::model {

namespace {

constexpr LiteralTokenizer::Slot backslash = 92;
constexpr LiteralTokenizer::Slot newline = 10;
constexpr LiteralTokenizer::Slot carriageReturn = 13;
constexpr LiteralTokenizer::Slot lineFeed = 10;
constexpr LiteralTokenizer::Slot endOfFileByte = 0x1A;
constexpr LiteralTokenizer::Slot singleQuote = 39;
constexpr LiteralTokenizer::Slot doubleQuote = 34;

LiteralTokenizer::Slot byteAt(const std::string& text, std::size_t i) {
  return static_cast<unsigned char>(text[i]);
}

}  // namespace

std::string textModeDelivery(const std::string& fileBytes) {
  std::string delivered;
  std::size_t i = 0;
  while (i < fileBytes.size()) {
    LiteralTokenizer::Slot b = byteAt(fileBytes, i);
    if (b == endOfFileByte) break;
    if (b == carriageReturn && i + 1 < fileBytes.size() && byteAt(fileBytes, i + 1) == lineFeed) {
      delivered.push_back(static_cast<char>(lineFeed));
      i += 2;
      continue;
    }
    delivered.push_back(static_cast<char>(b));
    i += 1;
  }
  return delivered;
}

std::string stringSourceDelivery(const std::string& text) {
  std::string delivered;
  for (char c : text) {
    if (c == '\0') break;
    delivered.push_back(c);
  }
  return delivered;
}

LiteralTokenizer::LiteralTokenizer(std::string deliveredText) : source(std::move(deliveredText)) {
  // The window starts all NUL (the member initialisers); the set is filled in this order.
  oneCharTokens = std::string("()[]{};.\n");
}

void LiteralTokenizer::setReturnComments(bool value) {
  returnComments = value;
}

bool LiteralTokenizer::atEnd() const {
  return lookahead == endOfInput;
}

bool LiteralTokenizer::streamGood() const {
  return !exhausted;
}

// --- character source ---------------------------------------------------------------------

LiteralTokenizer::Slot LiteralTokenizer::peekChar() {
  if (!putBackBuffer.empty()) return static_cast<unsigned char>(putBackBuffer[0]);
  if (exhausted || position >= source.size()) {
    exhausted = true;
    return endOfInput;
  }
  return byteAt(source, position);
}

LiteralTokenizer::Slot LiteralTokenizer::readChar() {
  if (!putBackBuffer.empty()) {
    Slot c = static_cast<unsigned char>(putBackBuffer[0]);
    putBackBuffer.erase(0, 1);
    return c;
  }
  if (exhausted || position >= source.size()) {
    exhausted = true;
    return endOfInput;
  }
  Slot c = byteAt(source, position);
  position += 1;
  return c;
}

void LiteralTokenizer::advance() {
  twoBack = oneBack;
  oneBack = current;
  current = readChar();
  if (current != endOfInput) consumed += 1;
  lookahead = peekChar();
}

void LiteralTokenizer::putBack(Slot c) {
  // Only characters are ever put back (the one in current); never the end-of-input mark.
  putBackBuffer.push_back(static_cast<char>(c));
  lookahead = c;
  consumed -= 1;
  current = oneBack;
  oneBack = twoBack;
}

// --- character classes --------------------------------------------------------------------

bool LiteralTokenizer::isWhiteSpace(Slot c) {
  return c == 32 || (c >= 9 && c <= 13);
}

bool LiteralTokenizer::isOneCharToken(Slot c) const {
  for (char member : oneCharTokens) {
    if (c == static_cast<unsigned char>(member)) return true;
  }
  return false;
}

bool LiteralTokenizer::isWordChar(Slot c) {
  bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  bool digit = c >= '0' && c <= '9';
  return letter || c == '_' || digit;
}

void LiteralTokenizer::appendSlot(std::string& token, Slot c) {
  if (c == endOfInput) return;
  token.push_back(static_cast<char>(c));
}

// --- token rules --------------------------------------------------------------------------

void LiteralTokenizer::skipBlanks() {
  while (isWhiteSpace(lookahead) && lookahead != newline) advance();
}

bool LiteralTokenizer::atTokenBoundary() const {
  if (isWhiteSpace(lookahead)) return true;
  if (isOneCharToken(lookahead)) return true;
  if (isOneCharToken(current)) return true;
  if (isWordChar(current) && !isWordChar(lookahead)) return true;
  if (!isWordChar(current) && isWordChar(lookahead)) return true;
  return false;
}

bool LiteralTokenizer::startsComment() {
  if (oneBack != backslash && current == '/' && lookahead == '*') {
    inLineComment = false;
    return true;
  }
  if (oneBack != backslash && current == '/' && lookahead == '/') {
    inLineComment = true;
    return true;
  }
  return false;
}

bool LiteralTokenizer::endsComment() const {
  if (inLineComment) return current != backslash && lookahead == newline;
  return oneBack != backslash && current == '*' && lookahead == '/';
}

std::string LiteralTokenizer::readComment() {
  std::string token;
  appendSlot(token, current);
  bool ended = false;
  while (true) {
    if (endsComment()) {
      ended = true;
      break;
    }
    if (!streamGood()) break;
    advance();
    appendSlot(token, current);
  }
  if (ended && !inLineComment) {
    advance();
    appendSlot(token, current);
  }
  return token;
}

bool LiteralTokenizer::startsQuote() {
  if (oneBack != backslash && current == '\'') {
    inCharLiteral = true;
    return true;
  }
  if (oneBack != backslash && current == '"') {
    inCharLiteral = false;
    return true;
  }
  return false;
}

bool LiteralTokenizer::endsQuote() const {
  if (current == backslash && oneBack != backslash) return false;
  Slot closingQuote = inCharLiteral ? singleQuote : doubleQuote;
  return lookahead == closingQuote;
}

std::string LiteralTokenizer::readQuote() {
  std::string token;
  appendSlot(token, current);
  bool ended = false;
  while (true) {
    if (endsQuote()) {
      ended = true;
      break;
    }
    if (!streamGood()) break;
    advance();
    appendSlot(token, current);
  }
  if (ended) {
    advance();
    appendSlot(token, current);
  }
  return token;
}

std::string LiteralTokenizer::nextToken() {
  std::string token;
  skipBlanks();
  // A one-character token ahead is the whole token.
  if (isOneCharToken(lookahead)) {
    advance();
    lastTokenStart = consumed - 1;
    std::string single;
    appendSlot(single, current);
    return single;
  }
  // Otherwise characters are taken one at a time until a boundary ends the token.
  while (true) {
    if (atEnd()) {
      lastTokenStart = source.size();
      return "";
    }
    advance();
    if (token.empty()) lastTokenStart = consumed - 1;
    // A comment or literal ends the token under way, with its first character put back.
    if (startsComment()) {
      if (!token.empty()) {
        putBack(current);
        return token;
      }
      std::string comment = readComment();
      if (returnComments) return comment;
      continue;
    }
    if (startsQuote()) {
      if (!token.empty()) {
        putBack(current);
        return token;
      }
      return readQuote();
    }
    if (!isWhiteSpace(current)) appendSlot(token, current);
    if (atTokenBoundary() && !token.empty()) return token;
  }
}

}  // namespace funcscan::model
