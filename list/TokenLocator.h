// Where the tokens of a text lie: today's tokenizer hands out token texts without positions, so
// the finder finds each one again in the text it gave the tokenizer. This file is the stopgap
// that source positions of tokens from the tokenizer replace; nothing else depends on how.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace funcscan {
namespace list {

/// A token found in the text: its place and the line and byte column of its first byte.
struct LocatedToken {
  std::size_t offset = 0;
  std::size_t length = 0;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
};

class TokenLocator {
 public:
  explicit TokenLocator(std::string_view text) : text(text) {}

  /// Finds `token`, the next token the tokenizer gave for this text, after the last one found.
  /// The tokenizer skips only white space between tokens (comments are tokens too), so the
  /// token is expected right after the white space; a search covers any other gap. False when
  /// the token is not there, which leaves the place unchanged.
  bool locate(std::string_view token, LocatedToken& found) {
    std::size_t at = next;
    const bool newline = token == "\n";
    while (at < text.size() && isBlank(text[at]) && !(newline && text[at] == '\n')) ++at;
    if (text.compare(at, token.size(), token) != 0) {
      at = text.find(token, next);
      if (at == std::string_view::npos) return false;
    }
    advanceLines(at);
    found.offset = at;
    found.length = token.size();
    found.line = line;
    found.column = at - lineStart + 1;
    next = at + token.size();
    return true;
  }

  /// The line of the text's last byte (1 for an empty text).
  std::uint64_t lastLine() {
    advanceLines(text.empty() ? 0 : text.size() - 1);
    return line;
  }

 private:
  static bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

  /// Counts the line ends before `to`, from where the count stopped.
  void advanceLines(std::size_t to) {
    while (counted < to) {
      const void* lf = std::memchr(text.data() + counted, '\n', to - counted);
      if (lf == nullptr) break;
      counted = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1;
      ++line;
      lineStart = counted;
    }
    counted = to;
  }

  std::string_view text;
  std::size_t next = 0;       // where the search for the next token starts
  std::size_t counted = 0;    // line ends before here are counted
  std::uint64_t line = 1;     // the line at `counted`
  std::size_t lineStart = 0;  // where that line starts
};

}  // namespace list
}  // namespace funcscan
