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

LiteralTokenizer::LiteralTokenizer(std::string deliveredText, Dialect dialect)
    : source(std::move(deliveredText)), dialect(dialect) {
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

LiteralTokenizer::Slot LiteralTokenizer::peekPast(std::size_t distance) const {
  // What lies ahead: the characters put back, then the rest of the source; the lookahead is the
  // first of them.
  std::size_t at = distance + 1;
  if (at < putBackBuffer.size()) return static_cast<unsigned char>(putBackBuffer[at]);
  at -= putBackBuffer.size();
  if (position + at < source.size()) return byteAt(source, position + at);
  return endOfInput;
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
  while (true) {
    if (isWhiteSpace(lookahead) && lookahead != newline) {
      advance();
    } else if (continuationAhead()) {
      skipContinuation();
    } else {
      return;
    }
  }
}

bool LiteralTokenizer::atTokenBoundary() const {
  if (isWhiteSpace(lookahead)) return true;
  if (continuationAhead()) return true;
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
  if (inLineComment) {
    bool continued = current == backslash;
    if (dialect.lineContinuations && current == carriageReturn && oneBack == backslash) {
      continued = true;
    }
    return !continued && lookahead == newline;
  }
  // With C's escapes a backslash does not matter; the star must not be the opener's.
  if (dialect.cEscapes) return commentLength >= 3 && current == '*' && lookahead == '/';
  return oneBack != backslash && current == '*' && lookahead == '/';
}

std::string LiteralTokenizer::readComment() {
  std::string token;
  appendSlot(token, current);
  commentLength = 1;
  bool ended = false;
  while (true) {
    if (endsComment()) {
      ended = true;
      break;
    }
    if (!streamGood()) break;
    advance();
    appendSlot(token, current);
    ++commentLength;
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
  if (dialect.cEscapes) {
    if (escapeAhead) return false;
    return lookahead == (inCharLiteral ? singleQuote : doubleQuote) || lookahead == newline;
  }
  if (current == backslash && oneBack != backslash) return false;
  Slot closingQuote = inCharLiteral ? singleQuote : doubleQuote;
  return lookahead == closingQuote;
}

std::string LiteralTokenizer::readQuote() {
  std::string token;
  appendSlot(token, current);
  finishQuote(token);
  return token;
}

void LiteralTokenizer::finishQuote(std::string& token) {
  // What has been taken so far is the opening quote or characters that escape nothing.
  escapeAhead = false;
  bool ended = false;
  while (true) {
    if (endsQuote()) {
      ended = true;
      break;
    }
    if (!streamGood()) break;
    advance();
    appendSlot(token, current);
    if (dialect.cEscapes) {
      // A backslash escapes the character after it; an escaped CR escapes the LF after it too.
      const bool escaped = escapeAhead;
      escapeAhead = (!escaped && current == backslash) ||
                    (escaped && current == carriageReturn && lookahead == lineFeed);
    }
  }
  // With C's escapes a line end ends the literal, and is none of it.
  if (ended && !(dialect.cEscapes && lookahead == newline)) {
    advance();
    appendSlot(token, current);
  }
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
    // A line continuation is white space (one ahead ends the token under way, as a boundary).
    if (continuationAtCurrent()) {
      skipContinuation();
      if (!token.empty()) return token;
      continue;
    }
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
    if (dialect.cxxLiterals && isWordChar(current) && !isWordChar(lookahead)) {
      // A digit separator carries a number on.
      while (separatorAhead(token)) {
        advance();
        appendSlot(token, current);
        advance();
        appendSlot(token, current);
      }
      const bool wordEnds = !isWordChar(lookahead);
      // A prefix joins the literal it stands right before.
      if (wordEnds && lookahead == doubleQuote && isRawPrefix(token)) {
        advance();
        return token + readRaw();
      }
      if (wordEnds && (lookahead == doubleQuote || lookahead == singleQuote) &&
          isEncodingPrefix(token)) {
        advance();
        startsQuote();
        return token + readQuote();
      }
    }
    if (atTokenBoundary() && !token.empty()) return token;
  }
}

// --- the dialect's rules -----------------------------------------------------------------

// A line continuation: a backslash, then LF or CR LF.
bool LiteralTokenizer::continuationAhead() const {
  if (!dialect.lineContinuations || lookahead != backslash) return false;
  if (peekPast(0) == lineFeed) return true;
  return peekPast(0) == carriageReturn && peekPast(1) == lineFeed;
}

bool LiteralTokenizer::continuationAtCurrent() const {
  if (!dialect.lineContinuations || current != backslash) return false;
  if (lookahead == lineFeed) return true;
  return lookahead == carriageReturn && peekPast(0) == lineFeed;
}

// Takes the rest of a continuation: from its backslash ahead, or from its backslash as the
// current character, up to and including its LF.
void LiteralTokenizer::skipContinuation() {
  if (lookahead == backslash) advance();
  if (lookahead == carriageReturn) advance();
  advance();
}

// A digit separator: the word so far is a number (it starts with a digit), a quote ' follows it,
// and a word character follows the quote.
bool LiteralTokenizer::separatorAhead(const std::string& token) const {
  if (token.empty() || token[0] < '0' || token[0] > '9') return false;
  return lookahead == singleQuote && isWordChar(peekPast(0));
}

bool LiteralTokenizer::isEncodingPrefix(const std::string& word) {
  return word == "u8" || word == "u" || word == "U" || word == "L";
}

bool LiteralTokenizer::isRawPrefix(const std::string& word) {
  return word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR";
}

// The characters of a raw string's delimiter: the printable ones but for ( ) \ and the double
// quote.
bool LiteralTokenizer::isDelimiterChar(Slot c) {
  if (c < 0x21 || c > 0x7E) return false;
  return c != '(' && c != ')' && c != backslash && c != doubleQuote;
}

// A raw string literal from its opening quote, the current character: up to sixteen delimiter
// characters and "(", then everything up to the first ")", delimiter and quote. A delimiter that
// breaks off (another character, a seventeenth, the end of input) makes an ordinary literal of
// it, read on from there by the ordinary rules.
std::string LiteralTokenizer::readRaw() {
  std::string token;
  appendSlot(token, current);
  std::string delimiter;
  while (true) {
    if (lookahead == '(') {
      advance();
      appendSlot(token, current);
      break;
    }
    if (!isDelimiterChar(lookahead) || delimiter.size() == 16) {
      inCharLiteral = false;
      // The ordinary rules from here on: the characters taken so far are neither quote nor
      // backslash.
      finishQuote(token);
      return token;
    }
    advance();
    appendSlot(token, current);
    delimiter.push_back(static_cast<char>(current));
  }
  const std::size_t bodyStart = token.size();
  const std::string closing = ")" + delimiter + "\"";
  while (lookahead != endOfInput) {
    advance();
    appendSlot(token, current);
    if (token.size() >= bodyStart + closing.size() &&
        token.compare(token.size() - closing.size(), closing.size(), closing) == 0) {
      return token;
    }
  }
  return token;
}

}  // namespace funcscan::model
