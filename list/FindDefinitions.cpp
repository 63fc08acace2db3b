// The finder's entry points: the machine of list/DefinitionFinder.h on the tokens of a source read
// in text mode (a file, standard input, bytes in memory), streamed through the tokenizer in
// blocks.
// The tokenizer gives each token's offset, and the line and column only of the names of
// definitions and the braces that end their bodies.
#include <string>
#include <string_view>
#include <vector>

#include "list/BodySkipper.h"
#include "list/Definition.h"
#include "list/DefinitionFinder.h"
#include "list/DirectiveSkipper.h"
#include "list/FinderStore.h"
#include "tokenizer/CharSource.h"
#include "tokenizer/Error.h"
#include "tokenizer/Tokenizer.h"
#include "tokenizer/TokenizerAccess.h"

namespace funcscan {
namespace list {
namespace {

TokenizerOptions tokenizerOptions() {
  TokenizerOptions options;
  options.positions = true;
  options.cxxLiterals = true;
  options.lineContinuations = true;
  options.cEscapes = true;
  return options;
}

/// The tokens of a tokenizer, for the finder.
class TokenizerSource {
 public:
  static constexpr std::size_t cutAhead = 65;
  // Comments come as tokens, which the finder passes over: a dropped comment takes the line
  // end after it along, and a preprocessor line after it would start no line.
  TokenizerSource(Tokenizer& tokenizer, bool plain) : tokenizer(tokenizer), plain(plain) {
    tokenizer.setReturnComments(true);
    // A body is walked from the last token handed out, and the tokens cut past it are dropped:
    // few are cut at a time.
    detail::TokenizerAccess::setCutAhead(tokenizer, plain ? ~std::size_t{0} : cutAhead);
  }
  ~TokenizerSource() { detail::TokenizerAccess::watchRefills(tokenizer, {nullptr, nullptr}); }
  std::string_view next() { return tokenizer.nextTokenView(); }
  template <typename Body>
  void skipBody(Body& body, bool& atLineStart) {
    if (!plain) list::skipBody(tokenizer, body, atLineStart);
  }
  void skipDirective(bool& continued, bool ofNoKind) {
    if (!plain) list::skipDirective(tokenizer, continued, ofNoKind);
  }
  void position(std::uint64_t& line, std::uint64_t& column) {
    const SourcePosition p = tokenizer.tokenPosition();
    line = p.line;
    column = p.column;
  }
  /// The last token's offset; its line and column too on the plain path, which keeps them as
  /// they were always found, for the fast path to be held to.
  TokenPlace place() {
    if (!plain) return TokenPlace{tokenizer.tokenOffset(), 0, 0};
    const SourcePosition p = tokenizer.tokenPosition();
    return TokenPlace{tokenizer.tokenOffset(), p.line, p.column};
  }
  /// Whether sixteen bytes can be read from the start of `token`, one that next() gave: always.
  static constexpr bool readable16(std::string_view) { return detail::readableAfterToken >= 16; }
  void settle(TokenPlace& at) {
    const SourcePosition p = tokenizer.positionAtOffset(at.offset);
    at.line = p.line;
    at.column = p.column;
  }
  template <typename Finder>
  void watchRefills(Finder* finder) {
    detail::TokenizerAccess::watchRefills(tokenizer, {&Finder::beforeRefill, finder});
  }
  /// Asked at the end of input: the line of the last byte (1 for an empty input).
  std::uint64_t lastLine() {
    const SourcePosition p = tokenizer.tokenPosition();
    return p.column == 1 && p.line > 1 ? p.line - 1 : p.line;
  }

 protected:
  Tokenizer& tokenizer;
  bool plain;  // every token read one by one, those of bodies and preprocessor lines too
};

struct Forward {
  const DefinitionSink& to;
  void operator()(Definition& d) const { to(d); }
};

template <typename Source>
void run(Source& source, const DefinitionSink& sink, FinderStore& store, Language language) {
  Forward forward{sink};
  DefinitionFinder<Source, Forward> finder(source, forward, store, language);
  finder.run();
}

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

Language languageOfPath(std::string_view path) {
  if (endsWith(path, ".c")) return Language::c;
  if (endsWith(path, ".h")) return Language::either;
  if (endsWith(path, ".C") || endsWith(path, ".H")) return Language::cxx;
  for (std::string_view extension : sourceExtensions) {
    if (endsWith(path, extension)) return Language::cxx;
  }
  return Language::either;
}

void findDefinitions(const std::string& source, const FinderOptions& options,
                     const DefinitionSink& sink) {
  BytesSource bytes(source);
  SourceScanner().scan(bytes, options, sink);  // bytes in memory give no read error
}

std::vector<Definition> findDefinitions(const std::string& source, const FinderOptions& options) {
  std::vector<Definition> out;
  findDefinitions(source, options, [&out](Definition& d) { out.push_back(std::move(d)); });
  return out;
}

int findDefinitionsInFile(const std::string& path, const FinderOptions& options,
                          const DefinitionSink& sink) {
  FileSource file;
  if (const int error = file.open(path)) return error;
  return SourceScanner().scan(file, options, sink);
}

/// A tokenizer, opened on each source in turn, and the finder's store.
struct SourceScanner::Parts {
  Tokenizer tokenizer{std::string(), false, tokenizerOptions()};
  FinderStore store;
};

SourceScanner::SourceScanner() : parts(new Parts) {}

SourceScanner::~SourceScanner() = default;

int SourceScanner::scan(TextModeSource& source, const FinderOptions& options,
                        const DefinitionSink& sink) {
  try {
    if (options.blockSize != 0) {
      Tokenizer tokenizer(std::string(), false, tokenizerOptions(), options.blockSize);
      tokenizer.open(source);
      TokenizerSource tokens(tokenizer, options.plainTokens);
      FinderStore store;
      run(tokens, sink, store, options.language);
      return 0;
    }
    Tokenizer& tokenizer = parts->tokenizer;
    tokenizer.open(source);
    TokenizerSource tokens(tokenizer, options.plainTokens);
    try {
      run(tokens, sink, parts->store, options.language);
    } catch (...) {
      tokenizer.open(std::string(), false);  // lets go of the source
      throw;
    }
    tokenizer.open(std::string(), false);
  } catch (const Error&) {
    if (source.readError() == 0) throw;
    return source.readError();
  }
  return 0;
}

}  // namespace list
}  // namespace funcscan
