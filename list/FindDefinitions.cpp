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
#include "tokenizer/PlaceLedger.h"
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
  // No token need be held whole to find a head: a long one is held by its first bytes.
  options.cutTokensAt = longestToken;
  return options;
}

/// The tokens of a tokenizer, for the finder.
class TokenizerSource {
 public:
  static constexpr std::size_t cutAhead = 65;
  // Comments come as tokens, which the finder passes over: a dropped comment takes the line
  // end after it along, and a preprocessor line after it would start no line.
  TokenizerSource(Tokenizer& tokenizer, bool plain)
      : tokenizer(tokenizer), places(detail::TokenizerAccess::places(tokenizer)), plain(plain) {
    tokenizer.setReturnComments(true);
    // A body is walked from the last token handed out, and the tokens cut past it are dropped:
    // few are cut at a time.
    detail::TokenizerAccess::setCutAhead(tokenizer, plain ? ~std::size_t{0} : cutAhead);
  }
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
  /// The last token's place, marked in the tokenizer's ledger; on the plain path its line and
  /// column are found at once, as they were always found, for the fast path to be held to.
  TokenPlace place() {
    const std::uint64_t offset = places.mark(tokenizer);
    if (plain) places.at(tokenizer, offset);
    return TokenPlace{offset};
  }
  /// Whether sixteen bytes can be read from the start of `token`, one that next() gave: always.
  static constexpr bool readable16(std::string_view) { return detail::readableAfterToken >= 16; }
  /// The line and column of a place that place() gave and the finder still holds.
  SourcePosition positionOf(const TokenPlace& at) { return places.at(tokenizer, at.offset); }
  /// The finder holds no place any more, or none after `last`.
  void releasePlaces() { places.forgetAll(); }
  void releasePlacesAfter(const TokenPlace& last) { places.forgetAfter(last.offset); }
  /// Whether the places kept have grown well past those the finder held when it last said.
  bool placesOutgrown() const { return places.outgrown(); }
  /// The finder holds only the places at `held`, in order and each once.
  void keepPlaces(const std::vector<std::uint64_t>& held) { places.keepOnly(held); }
  /// Asked at the end of input: the line of the last byte (1 for an empty input).
  std::uint64_t lastLine() {
    const SourcePosition p = tokenizer.tokenPosition();
    return p.column == 1 && p.line > 1 ? p.line - 1 : p.line;
  }

 protected:
  Tokenizer& tokenizer;
  detail::PlaceLedger& places;
  bool plain;  // every token read one by one, those of bodies and preprocessor lines too
};

struct Forward {
  const DefinitionSink& to;
  void operator()(Definition& d) const { to(d); }
};

template <typename Source>
void run(Source& source, const DefinitionSink& sink, FinderStore& store,
         const FinderOptions& options) {
  Forward forward{sink};
  DefinitionFinder<Source, Forward> finder(source, forward, store, options.language,
                                           options.lineFloor, options.extraFields);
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
      run(tokens, sink, store, options);
      return 0;
    }
    Tokenizer& tokenizer = parts->tokenizer;
    tokenizer.open(source);
    TokenizerSource tokens(tokenizer, options.plainTokens);
    try {
      run(tokens, sink, parts->store, options);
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
