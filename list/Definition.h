// What funcscan-list reports: one record per function definition, and the finder that makes the
// records of one source text. The rest of the program (the command line, the walk over folders,
// the threads and the output formats) sees the finder only through findDefinitions and the
// SourceScanner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace funcscan {

class TextModeSource;

namespace list {

/// The kind of the innermost scope of a definition, as the tags file names it.
enum class ScopeKind : std::uint8_t { none, namespaceScope, classScope, structScope, unionScope };

/// One function definition of a source text. Lines and columns are 1-based; a line ends at each
/// LF (so CR LF is one line end), inside comments and literals too; columns count bytes.
struct Definition {
  std::uint64_t line = 0;     // the line of the name
  std::uint64_t column = 0;   // the column of the name's first byte
  std::uint64_t endLine = 0;  // the line of the brace that closes the body
  std::string name;           // unqualified, as C++ spells it: "norm", "~Widget", "operator()"
  std::string scope;  // enclosing namespaces and classes joined by "::"; empty at file scope
  ScopeKind scopeKind = ScopeKind::none;  // of the last part of `scope`
  std::string head;      // the head as written, from its first token to the body's "{" (left out),
                         // each run of white space folded into one space
  bool headCut = false;  // `head` is the first bytes of a longer head (see longestHead)
  // Asked for (FinderOptions::extraFields), else 0, empty and false:
  std::uint64_t startLine = 0;    // the line of the head's first token, and so of its first byte
  std::uint64_t startColumn = 0;  // the column of that byte
  std::string signature;  // the parameter list as `head` writes it, "(" to ")"; where the head
                          // is cut, cut as well: to longestHead bytes, and where the head's
                          // middle was let go inside the list, to its part before
  bool internal = false;  // internal linkage: `static` at namespace scope, or in a namespace with
                          // no name (the `static` that a macro stands for is not seen)
};

/// The longest head that a record holds whole, in bytes: nearly five times the longest head of a
/// definition in the kernel, /usr/include and Boost (13,236 bytes, in Boost.Phoenix). A longer
/// head is cut to its first bytes, at most this many, on a UTF-8 boundary, and marked (headCut).
/// So is a head that holds a token cut at longestToken, whatever its length.
inline constexpr std::size_t longestHead = 1 << 16;

/// The longest token that the finder reads whole, in bytes; of a longer one it holds the first
/// bytes only (TokenizerOptions::cutTokensAt), which tell its kind as well: no head's name,
/// keyword or punctuation is that long, and a head that holds one is longer than longestHead.
inline constexpr std::size_t longestToken = 1 << 16;

/// The language a source is written in, as its name tells.
enum class Language : std::uint8_t {
  either,  // a header, standard input, a name with no known extension: C++, but for what only
           // C reads (a K&R C definition whose parameters are named with C++'s keywords)
  c,       // C++'s own keywords are identifiers
  cxx,
};

/// The extensions of C and C++ sources and headers, the ones a folder is searched for unless
/// told otherwise: ".c" is C, ".h" either, and the others C++.
inline constexpr std::string_view sourceExtensions[] = {".c",   ".h",   ".cc",  ".cpp", ".cxx",
                                                        ".c++", ".hh",  ".hpp", ".hxx", ".h++",
                                                        ".inl", ".ipp", ".tcc", ".tpp"};

/// The language of the file named `path`, by its extension: ".c" is C, those of sourceExtensions
/// but ".h" and the capital ".C" and ".H" are C++, any other either.
Language languageOfPath(std::string_view path);

/// How the finder reads. It always reads C++'s literal forms (raw strings, digit separators,
/// encoding prefixes) and line continuations as the compiler does.
/// A reader that keeps the text of the lines the definitions name (a tags file's patterns), told
/// by the finder, while it asks (`wanted`), which lines a definition still to come may name, so
/// that it can let go of the others: those from a floor on (the first line of the heads held, or
/// else of the last token read), and `named` below it, the lines of the definitions found and not
/// yet handed over (whose bodies are being read). The finder tells it between statements, at
/// preprocessor lines and in bodies. Where it cannot tell for long (inside one long token), the
/// reader may let go of lines on its own: of those after the floor, the lines of the definitions
/// whose bodies opened since (`opened`) are the ones it must keep.
class LineFloor {
 public:
  virtual ~LineFloor() = default;
  /// `named` is filled first: ascending, each line once, all before `line`.
  virtual void noneBefore(std::uint64_t line) = 0;

  bool wanted = false;
  std::vector<std::uint64_t> named;
  std::vector<std::uint64_t> opened;  // appended by the finder; the reader empties it
};

struct FinderOptions {
  std::size_t blockSize = 0;  // of the reads from the file, 0 for the tokenizer's default; small
                              // sizes put block ends everywhere, for tests
  bool plainTokens = false;   // read every token one by one, also inside bodies: the plain path
                              // that the tests hold the fast one to
  Language language = Language::either;
  LineFloor* lineFloor = nullptr;  // none: no lines are kept
  bool extraFields = true;         // the start of each head, its signature and its linkage, which
                                   // text records leave out: false costs less
};

/// Takes each definition as it is found; it may move from it.
using DefinitionSink = std::function<void(Definition&)>;

/// Hands the definitions of `source`, the bytes of one file, to `sink` in the order of their
/// names in the text, each once its body has ended. Raises as the form below does.
void findDefinitions(const std::string& source, const FinderOptions& options,
                     const DefinitionSink& sink);

/// The same for the file named `path`, read in blocks as it is scanned. Gives 0, or the errno of
/// the open (EISDIR for a folder) or the read that failed; raises as the form below does.
int findDefinitionsInFile(const std::string& path, const FinderOptions& options,
                          const DefinitionSink& sink);

/// What a thread keeps from source to source, so that their memory is had once: a tokenizer and
/// the finder's store. Each thread that scans holds its own; the functions below have one for
/// the call.
class SourceScanner {
 public:
  SourceScanner();
  ~SourceScanner();
  SourceScanner(const SourceScanner&) = delete;
  SourceScanner& operator=(const SourceScanner&) = delete;

  /// Hands the definitions of `source`, read from where it stands, to `sink` as findDefinitions
  /// does. Gives 0, or the errno of the read of `source` that failed; raises as the forms below
  /// do.
  int scan(TextModeSource& source, const FinderOptions& options, const DefinitionSink& sink);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts;
};

/// The definitions of `source`, the bytes of one file, in the order of their names in the text.
/// Any byte may occur. Raises std::bad_alloc when memory runs out and funcscan::Error on a fault
/// of the library; the caller reports either for that file and goes on.
std::vector<Definition> findDefinitions(const std::string& source, const FinderOptions& options);

}  // namespace list
}  // namespace funcscan
