// SemiExp: the tokens of one semi-expression, a run of tokens that ends at "{", "}", ";", a
// newline once the run holds a "#" token (the end of a preprocessor line) or, when switched on,
// a comment token. Collected from a Tokenizer, then read, searched, edited and displayed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tokenizer/Tokenizer.h"

namespace funcscan {

class SemiExp {
 public:
  /// Reads from `tokenizer`, which it does not own and which must outlive every collect.
  explicit SemiExp(Tokenizer* tokenizer) : tokenizer(tokenizer) {}

  /// When true, a comment token ends a semi-expression.
  void setCommentsTerminate(bool on) { commentsTerminate = on; }
  /// When true, collect writes every token it takes to standard output.
  void setShowTokens(bool on) { showTokens = on; }

  /// Reads the next semi-expression, replacing the one held. False when the input was already at
  /// its end; then the semi-expression is empty.
  bool collect();

  std::int32_t size() const { return count; }
  /// The token at `index`; raises Error "SemiExp index out of range" outside 0 to size() - 1.
  std::string& operator[](std::int32_t index);
  const std::string& operator[](std::int32_t index) const;

  /// The index of the first token equal to `text`, or size() when there is none.
  std::int32_t indexOf(std::string_view text) const;
  /// Erases the first token equal to `text`; false when there is none.
  bool removeFirst(std::string_view text);
  /// Removes the newline tokens at the front.
  void dropLeadingNewlines();
  /// Lower-cases 'A' to 'Z' in every token; every other byte stays.
  void lowerCase();

  /// The display text: two spaces before the first token shown, single spaces between tokens,
  /// newline tokens left out; empty for an empty semi-expression.
  std::string render() const;

  /// Whether `token`, just stored as the last token, ends the semi-expression.
  bool terminates(std::string token) const;
  /// Whether `text` begins with "//" or "/*".
  static bool looksLikeComment(std::string_view text);

 private:
  /// Stores a token after the ones held, reusing the storage of earlier collects.
  void append(std::string_view token);
  /// Moves the token at `index` to the end of the held ones and forgets it.
  void erase(std::int32_t index);
  void trace(std::string_view token) const;
  /// The terminator test of terminates(), told whether a "#" token is held.
  bool endsRun(std::string_view token, bool holdsHash) const;

  Tokenizer* tokenizer;
  // Slots 0 to count - 1 hold the tokens; the slots after them keep their storage for reuse.
  std::vector<std::string> tokens;
  std::int32_t count = 0;
  bool showTokens = false;
  bool commentsTerminate = false;
};

}  // namespace funcscan
