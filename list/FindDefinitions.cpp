// The finder's entry points: the machine of list/DefinitionFinder.h on the tokens of a file,
// streamed through the tokenizer's file source in blocks, or of a text in memory. The tokenizer
// gives each token's place, asked only for the tokens of heads and the braces that end bodies.
#include <cstring>
#include <string>
#include <vector>

#include "list/Definition.h"
#include "list/DefinitionFinder.h"
#include "tokenizer/Tokenizer.h"

namespace funcscan {
namespace list {
namespace {

TokenizerOptions tokenizerOptions() {
  TokenizerOptions options;
  options.positions = true;
  options.cxxLiterals = true;
  options.lineContinuations = true;
  return options;
}

/// The tokens of a tokenizer, for the finder.
class TokenizerSource {
 public:
  // Comments come as tokens, which the finder passes over: a dropped comment takes the line
  // end after it along, and a preprocessor line after it would start no line.
  explicit TokenizerSource(Tokenizer& tokenizer) : tokenizer(tokenizer) {
    tokenizer.setReturnComments(true);
  }
  std::string_view next() { return tokenizer.nextTokenView(); }
  void position(std::uint64_t& line, std::uint64_t& column) {
    const SourcePosition p = tokenizer.tokenPosition();
    line = p.line;
    column = p.column;
  }
  /// Asked at the end of input: the line of the last byte (1 for an empty input).
  std::uint64_t lastLine() {
    const SourcePosition p = tokenizer.tokenPosition();
    return p.column == 1 && p.line > 1 ? p.line - 1 : p.line;
  }

 protected:
  Tokenizer& tokenizer;
};

/// A text with NUL bytes, which a text source would end at the first: the tokenizer reads a
/// copy with 0x01 in their place (which it classes as it classes NUL, so tokens keep their
/// places), and each token is taken from the text itself at the place the tokenizer gives.
class NulTextSource : public TokenizerSource {
 public:
  NulTextSource(Tokenizer& tokenizer, std::string_view text)
      : TokenizerSource(tokenizer), text(text) {}
  std::string_view next() {
    const std::string_view token = tokenizer.nextTokenView();
    if (token.empty()) return token;
    const SourcePosition p = tokenizer.tokenPosition();
    while (line < p.line) {
      const void* lf = std::memchr(text.data() + lineStart, '\n', text.size() - lineStart);
      if (lf == nullptr) break;
      lineStart = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1;
      ++line;
    }
    const std::size_t offset = lineStart + p.column - 1;
    if (offset + token.size() > text.size()) return token;
    return text.substr(offset, token.size());
  }

 private:
  std::string_view text;
  std::uint64_t line = 1;
  std::size_t lineStart = 0;
};

struct Forward {
  const DefinitionSink& to;
  void operator()(Definition& d) const { to(d); }
};

template <typename Source>
void run(Source& source, const DefinitionSink& sink) {
  Forward forward{sink};
  DefinitionFinder<Source, Forward> finder(source, forward);
  finder.run();
}

}  // namespace

void findDefinitions(const std::string& source, const FinderOptions&, const DefinitionSink& sink) {
  if (source.find('\0') == std::string::npos) {
    Tokenizer tokenizer(source, false, tokenizerOptions());
    TokenizerSource tokens(tokenizer);
    run(tokens, sink);
    return;
  }
  std::string withoutNul = source;
  for (char& c : withoutNul) {
    if (c == '\0') c = '\1';
  }
  Tokenizer tokenizer(withoutNul, false, tokenizerOptions());
  NulTextSource tokens(tokenizer, source);
  run(tokens, sink);
}

std::vector<Definition> findDefinitions(const std::string& source, const FinderOptions& options) {
  std::vector<Definition> out;
  findDefinitions(source, options, [&out](Definition& d) { out.push_back(std::move(d)); });
  return out;
}

bool findDefinitionsInFile(const std::string& path, const FinderOptions&,
                           const DefinitionSink& sink) {
  // One tokenizer per thread, opened on file after file: its buffer is made once.
  thread_local Tokenizer tokenizer(std::string(), false, tokenizerOptions());
  if (!tokenizer.open(path, true)) return false;
  TokenizerSource tokens(tokenizer);
  try {
    run(tokens, sink);
  } catch (...) {
    tokenizer.open(std::string(), false);  // lets go of the file
    throw;
  }
  tokenizer.open(std::string(), false);
  return true;
}

}  // namespace list
}  // namespace funcscan
