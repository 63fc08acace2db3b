// Fuzz target: funcscan-list's finder and its three record formats on arbitrary bytes, read as C,
// as C++ or as either (by the first byte). The definitions of a text come in the order of their
// names, within the text's lines, each body ending at or after its name and each head starting at
// or before it, its signature a part of the head where the head is whole; the same bytes read in
// small blocks, which puts block ends inside tokens, heads and line ends, give the same
// definitions, and so does the plain path that reads every token of the bodies one by one; every
// text record is one line, every JSON record one valid JSON object whose strings are valid UTF-8,
// every tag line three tab-separated fields and a search pattern that vim reads back as the source
// line. The tags of the file as funcscan-list scans it, its lines kept as they are read (each to
// the room its pattern needs, the others let go of as the finder tells, told at every chance), are
// those made from the whole text with lineOf, their patterns cut at a limit the input chooses.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "list/Definition.h"
#include "list/InputScanner.h"
#include "list/OrderedScan.h"
#include "list/PathWalker.h"
#include "list/Records.h"
#include "list/ScanInput.h"

namespace {

using namespace funcscan;
using namespace funcscan::list;
using funcscan::fuzz::fail;

/// A JSON value's grammar, enough to hold a record to it: objects, strings, numbers, true and
/// false.
class JsonChecker {
 public:
  explicit JsonChecker(std::string_view text) : text(text) {}
  bool objectLine() {
    if (!object()) return false;
    return at == text.size() - 1 && text[at] == '\n';
  }

 private:
  bool object() {
    if (!take('{')) return false;
    if (take('}')) return true;
    do {
      if (!string() || !take(':') || !value()) return false;
    } while (take(','));
    return take('}');
  }
  bool value() {
    if (at < text.size() && text[at] == '"') return string();
    for (const std::string_view literal : {"true", "false"}) {
      if (text.substr(at, literal.size()) == literal) {
        at += literal.size();
        return true;
      }
    }
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at > start && !(text[start] == '0' && at > start + 1);
  }
  bool string() {
    if (!take('"')) return false;
    while (at < text.size()) {
      const auto c = static_cast<unsigned char>(text[at]);
      if (c == '"') {
        ++at;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        if (++at >= text.size()) return false;
        const char e = text[at];
        if (e == 'u') {
          for (int i = 0; i < 4; ++i) {
            if (++at >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[at])))
              return false;
          }
        } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
          return false;
        }
        ++at;
        continue;
      }
      if (c < 0x80) {
        ++at;
        continue;
      }
      // Valid UTF-8 only: the escapes stand for every other byte.
      std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
      if (length == 0 || c > 0xF4 || at + length > text.size()) return false;
      const auto c1 = static_cast<unsigned char>(text[at + 1]);
      if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xF0 && c1 < 0x90) ||
          (c == 0xF4 && c1 > 0x8F))
        return false;
      for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return false;
      }
      at += length;
    }
    return false;
  }
  bool take(char c) {
    if (at < text.size() && text[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  std::string_view text;
  std::size_t at = 0;
};

std::uint64_t lineCount(const std::string& bytes) {
  std::uint64_t lines = 1;
  for (char c : bytes) lines += c == '\n';
  return lines;
}

std::string render(const std::vector<Definition>& definitions) {
  std::string out;
  for (const Definition& d : definitions) {
    out += std::to_string(d.line) + ":" + std::to_string(d.column) + "-" +
           std::to_string(d.endLine) + " " + d.scope + " " + d.name + " " + d.head + " | " +
           std::to_string(d.startLine) + ":" + std::to_string(d.startColumn) + " " + d.signature +
           (d.internal ? " static" : "") + "\n";
  }
  return out;
}

/// The language the input is read in, from its first byte: each of them in turn.
Language languageOf(const std::string& input) {
  static constexpr Language languages[] = {Language::either, Language::c, Language::cxx};
  return input.empty() ? Language::either : languages[static_cast<unsigned char>(input[0]) % 3];
}

FinderOptions optionsFor(const std::string& input) {
  FinderOptions options;
  options.language = languageOf(input);
  return options;
}

std::vector<Definition> inBlocks(const std::string& bytes, std::size_t blockSize,
                                 const std::string& input, bool plainTokens = false) {
  char name[] = "/dev/shm/funcscan-lister-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) fail("no scratch file", input);
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    fail("scratch file not written", input);
  ::close(fd);
  std::vector<Definition> out;
  FinderOptions options = optionsFor(input);
  options.blockSize = blockSize;
  options.plainTokens = plainTokens;
  const int error =
      findDefinitionsInFile(name, options, [&out](Definition& d) { out.push_back(d); });
  std::remove(name);
  if (error != 0) fail("scratch file not read", input);
  return out;
}

/// The tags of `input` in `format` as funcscan-list makes them from a file, with `patterns`; the
/// file's name gives the language that `input` is read in.
std::string scannedTags(const std::string& input, Format format, const PatternOptions& patterns) {
  static constexpr const char* suffixes[] = {".h", ".c", ".cpp"};  // either, C, C++
  const char* const suffix = suffixes[static_cast<int>(languageOf(input))];
  std::string name = std::string("/dev/shm/funcscan-tags-XXXXXX") + suffix;
  const int fd = mkstemps(name.data(), static_cast<int>(std::string_view(suffix).size()));
  if (fd < 0) fail("no scratch file", input);
  if (::write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
    fail("scratch file not written", input);
  ::close(fd);
  Input file;
  file.path = name;
  InputScanner scanner;
  Outcome outcome;
  scanInput(file, "f.c", format, scanner, outcome, patterns);
  std::remove(name.c_str());
  if (outcome.failed()) fail("scratch file not scanned", input);
  return outcome.records;
}

void checkLines(std::string_view records, Format format, const std::string& input) {
  std::size_t start = 0;
  while (start < records.size()) {
    const std::size_t lf = records.find('\n', start);
    if (lf == std::string_view::npos) fail("a record without its line end", input);
    const std::string_view line = records.substr(start, lf + 1 - start);
    if (format == Format::json && !JsonChecker(line).objectLine())
      fail("a JSON record that is no JSON object: " + std::string(line), input);
    if (format == Format::ctags) {
      std::size_t tabs = 0;
      for (char c : line) tabs += c == '\t';
      if (tabs < 4 || line.find("\t/^") == std::string_view::npos ||
          line.find("/;\"\tf\tline:") == std::string_view::npos)
        fail("a tag line out of shape: " + std::string(line), input);
    }
    start = lf + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::vector<Definition> definitions = findDefinitions(input, optionsFor(input));
  const std::uint64_t lines = lineCount(input);
  std::uint64_t previous = 1;
  for (const Definition& d : definitions) {
    if (d.line < previous || d.line > lines || d.column < 1 || d.endLine < d.line ||
        d.endLine > lines || d.name.empty())
      fail("a definition out of place: " + render({d}), input);
    previous = d.line;
    if (d.name.find('\n') != std::string::npos || d.head.find('\n') != std::string::npos)
      fail("a line end in a name or head: " + render({d}), input);
    // The head starts at its first token, at or before the name; an uncut head holds the
    // signature, what the rules took for the parameter list (in a text that is no code, such as
    // "operator()#x(int)", more than the parentheses).
    if (d.startLine < 1 || d.startColumn < 1 ||
        (d.startLine == d.line ? d.startColumn > d.column : d.startLine > d.line))
      fail("a head that starts out of place: " + render({d}), input);
    if (d.signature.empty() || (!d.headCut && d.head.find(d.signature) == std::string::npos))
      fail("a signature that is no part of the head: " + render({d}), input);
  }
  const std::size_t blockSize = 2 + (size == 0 ? 0 : data[size - 1] % 63);
  const std::string whole = render(definitions);
  const std::string blocks = render(inBlocks(input, blockSize, input));
  if (whole != blocks) {
    fail("blocks of " + std::to_string(blockSize) + " bytes give other definitions:\n" + blocks +
             "whole:\n" + whole,
         input);
  }
  // The bodies passed over without their tokens, against every token read one by one.
  const std::string plain = render(inBlocks(input, 0, input, true));
  if (whole != plain) {
    fail(
        "reading every token gives other definitions:\n" + plain + "passing over bodies:\n" + whole,
        input);
  }
  for (Format format : {Format::text, Format::json, Format::ctags}) {
    std::string records;
    appendRecords(format, "f\xff.c", input, definitions, records);
    std::size_t count = 0;
    for (char c : records) count += c == '\n';
    if (count != definitions.size()) fail("not one line per definition", input);
    checkLines(records, format, input);
  }
  // Limits from none through a few bytes to the program's, and the finder asked at every chance.
  PatternOptions patterns;
  const std::size_t choice = size < 2 ? 0 : data[size - 2] % 32;
  patterns.cut.length = choice == 0 ? 0 : choice == 31 ? patternLimit : choice;
  // The share of a crowded line: the program's, or a few patterns' worth.
  if (size >= 4 && data[size - 4] % 2 == 0) {
    patterns.cut.sharedByLine = data[size - 4] % 64;
    patterns.cut.crowdedLength = 1 + data[size - 4] % 7;
  }
  patterns.keptBeforeAsking = size < 3                  ? 0
                              : data[size - 3] % 4 == 0 ? 1 << 20
                                                        : data[size - 3] % 64;
  patterns.keptBeforeCutting = 0;
  std::string tags;
  appendRecords(Format::ctags, "f.c", input, definitions, tags, patterns.cut);
  const std::string scanned = scannedTags(input, Format::ctags, patterns);
  if (scanned != tags) {
    fail("the tags of the lines kept as read, limit " + std::to_string(patterns.cut.length) +
             ", asked past " + std::to_string(patterns.keptBeforeAsking) + " bytes:\n" + scanned +
             "from the whole text:\n" + tags,
         input);
  }
  // The same for an Emacs section, whose offsets the keeper counts past the bytes it cut.
  std::string tagLines;
  appendRecords(Format::etags, "f.c", input, definitions, tagLines, patterns.cut);
  std::string section;
  appendEtagsSectionHead("f.c", tagLines.size(), section);
  section += tagLines;
  const std::string scannedSection = scannedTags(input, Format::etags, patterns);
  if (scannedSection != section) {
    fail("the etags section of the lines kept as read, limit " +
             std::to_string(patterns.cut.length) + ":\n" + scannedSection +
             "from the whole text:\n" + section,
         input);
  }
  return 0;
}
