// The finder's entry points: the machine of list/DefinitionFinder.h on the tokens of a file,
// streamed through the tokenizer's file source in blocks (a text in memory is made such a file).
// The tokenizer gives each token's offset, and the line and column only of the names of
// definitions and the braces that end their bodies.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "list/BodySkipper.h"
#include "list/Definition.h"
#include "list/DefinitionFinder.h"
#include "list/DirectiveSkipper.h"
#include "list/FinderStore.h"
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
void run(Source& source, const DefinitionSink& sink, FinderStore& store, Language language) {
  Forward forward{sink};
  DefinitionFinder<Source, Forward> finder(source, forward, store, language);
  finder.run();
}

/// What a thread keeps from file to file: a tokenizer, opened on each in turn, and the finder's
/// store, so that their memory is had once.
struct ThreadScanner {
  Tokenizer tokenizer{std::string(), false, tokenizerOptions()};
  FinderStore store;
};

// A plain pointer, not a thread_local object: the C library ends the program when it has no
// memory to note a thread's destructor, and the threads are started where memory may be short.
thread_local ThreadScanner* threadScanner = nullptr;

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

void releaseThreadScanner() {
  delete threadScanner;
  threadScanner = nullptr;
}

void findDefinitions(const std::string& source, const FinderOptions& options,
                     const DefinitionSink& sink) {
  // The text is read as a file is (a text source would end at a NUL byte, and CR LF and 0x1A
  // would read otherwise): from a file in memory that holds it.
  const int fd = memfd_create("funcscan-list", MFD_CLOEXEC);
  if (fd < 0) throw std::bad_alloc();
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  for (std::size_t done = 0; done < source.size();) {
    const ssize_t wrote = ::write(fd, source.data() + done, source.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) throw std::bad_alloc();
    done += static_cast<std::size_t>(wrote);
  }
  if (!findDefinitionsInFile("/proc/self/fd/" + std::to_string(fd), options, sink))
    throw std::bad_alloc();
}

std::vector<Definition> findDefinitions(const std::string& source, const FinderOptions& options) {
  std::vector<Definition> out;
  findDefinitions(source, options, [&out](Definition& d) { out.push_back(std::move(d)); });
  return out;
}

bool findDefinitionsInFile(const std::string& path, const FinderOptions& options,
                           const DefinitionSink& sink) {
  if (options.blockSize != 0) {
    Tokenizer tokenizer(path, true, tokenizerOptions(), options.blockSize);
    TokenizerSource tokens(tokenizer, options.plainTokens);
    FinderStore store;
    run(tokens, sink, store, options.language);
    return true;
  }
  if (threadScanner == nullptr) threadScanner = new ThreadScanner;
  Tokenizer& tokenizer = threadScanner->tokenizer;
  if (!tokenizer.open(path, true)) return false;
  TokenizerSource tokens(tokenizer, options.plainTokens);
  try {
    run(tokens, sink, threadScanner->store, options.language);
  } catch (...) {
    tokenizer.open(std::string(), false);  // lets go of the file
    throw;
  }
  tokenizer.open(std::string(), false);
  return true;
}

}  // namespace list
}  // namespace funcscan
