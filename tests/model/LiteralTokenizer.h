// A slow, literal reference model of the tokenizer, kept for the tests.
//
// Every operation is written out step by step, one character at a time, over a text held in
// memory, with no buffering and no shortcuts, so that it can be checked by eye against the token
// rules. The production Tokenizer is held to this model by the differential test.
//
// The model reads the text it is given exactly as it is (NUL bytes included). What a file or a
// string source would deliver is produced beforehand by textModeDelivery or
// stringSourceDelivery.
#pragma once

#include <cstddef>
#include <string>

namespace funcscan::model {

// The bytes a file source delivers from the file's raw bytes: CR LF becomes LF, a CR that no LF
// follows stays, and a byte 0x1A ends the input (it and everything after it are dropped).
std::string textModeDelivery(const std::string& fileBytes);

// The bytes a string source delivers: the text up to its first NUL byte, or all of it.
std::string stringSourceDelivery(const std::string& text);

// The token rules beyond the plain ones, each off unless chosen (TokenizerOptions names the same).
struct Dialect {
  // Raw string literals with their prefixes, encoding prefixes joined to their literal, digit
  // separators inside numbers.
  bool cxxLiterals = false;
  // A backslash before a line end (LF or CR LF) is white space outside comments and literals,
  // and carries a line comment on also before CR LF.
  bool lineContinuations = false;
  // C's escapes: in a literal a backslash escapes the one character after it (CR LF as one), an
  // ordinary literal ends before a line end that no backslash escapes, and a block comment ends at
  // the first "*/" after its "/*".
  bool cEscapes = false;
};

class LiteralTokenizer {
 public:
  // A window slot: a byte value 0..255, or endOfInput.
  using Slot = int;
  static constexpr Slot endOfInput = -1;

  // The text is the already-delivered input.
  explicit LiteralTokenizer(std::string deliveredText, Dialect dialect = Dialect{});

  void setReturnComments(bool value);
  bool atEnd() const;
  std::string nextToken();
  // Where the token last given starts in the delivered text, as an index; the end of the text
  // for the empty token that ends the input.
  std::size_t tokenStart() const { return lastTokenStart; }

  // Character source and window.
  void advance();
  Slot readChar();
  Slot peekChar();
  void putBack(Slot c);
  bool streamGood() const;
  // The character `distance` places past the lookahead, without taking anything.
  Slot peekPast(std::size_t distance) const;

  // Token rules.
  void skipBlanks();
  bool isOneCharToken(Slot c) const;
  static bool isWordChar(Slot c);
  static bool isWhiteSpace(Slot c);
  bool atTokenBoundary() const;
  bool startsComment();
  bool endsComment() const;
  std::string readComment();
  bool startsQuote();
  bool endsQuote() const;
  std::string readQuote();
  /// Takes the rest of a quoted literal, up to and with its closing quote, onto `token`.
  void finishQuote(std::string& token);

  // The dialect's rules.
  bool continuationAhead() const;
  void skipContinuation();
  bool continuationAtCurrent() const;
  bool separatorAhead(const std::string& token) const;
  static bool isEncodingPrefix(const std::string& word);
  static bool isRawPrefix(const std::string& word);
  static bool isDelimiterChar(Slot c);
  std::string readRaw();

  Slot twoBack = 0;
  Slot oneBack = 0;
  Slot current = 0;
  Slot lookahead = 0;

 private:
  static void appendSlot(std::string& token, Slot c);

  std::string source;
  std::size_t position = 0;
  // Set once a look or a take has met the end of the source; from then on the stream is not
  // good and yields only endOfInput.
  bool exhausted = false;
  // How many characters have been taken into `current`, less those put back.
  std::size_t consumed = 0;
  std::size_t lastTokenStart = 0;

  Dialect dialect;
  std::string oneCharTokens;
  std::string putBackBuffer;
  bool returnComments = false;
  bool inLineComment = false;
  bool inCharLiteral = false;
  // With C's escapes, in a literal: the character ahead is escaped.
  bool escapeAhead = false;
  // With C's escapes, in a block comment: how many of its characters have been taken.
  std::size_t commentLength = 0;
};

}  // namespace funcscan::model
