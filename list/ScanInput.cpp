// One input of funcscan-list scanned into its records: a file or standard input, streamed
// through the finder in blocks, with the lines of its definitions for a tags file kept from the
// same reading.
#include "list/ScanInput.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "list/Definition.h"
#include "list/EtagsSection.h"
#include "list/InputScanner.h"
#include "list/SourceLines.h"
#include "list/TagSorter.h"
#include "tokenizer/CharSource.h"

namespace funcscan {
namespace list {

namespace {

/// Takes the definitions of a scan into its records. For a tags file, it watches the bytes read
/// for the lines of the definitions, and holds a definition back until its line has been read
/// to its end (or as far as its pattern reads). Handed to the finder by reference, so that no
/// copy of it is made for each input.
class RecordTaker final : public ByteWatch, public LineFloor {
 public:
  static constexpr std::size_t block = 64 * 1024;

  RecordTaker(std::string_view name, Format format, const PatternOptions& patterns,
              LineKeeper& lines, Outcome& outcome, EtagsSection* section)
      : name(name),
        format(format),
        patterns(patterns),
        outcome(outcome),
        lines(lines),
        section(section),
        cut(patterns.cut) {
    lines.clear(patternLineRoom(patterns.cut.length));
  }

  void operator()(Definition& d) {
    if (!holdsLines(format)) {
      append(d, std::string_view());
    } else if (waiting.empty() && lines.whole(d.line)) {
      append(d, lines.line(d.line));
    } else {
      waiting.push_back(std::move(d));
    }
  }
  void take(const char* bytes, std::size_t count) override {
    lines.take(bytes, count);
    takeWaiting();
    const std::size_t held = lines.heldBytes();
    wanted = held > heldWhenTold + patterns.keptBeforeAsking;
    if (patterns.keptBeforeCutting != 0 &&
        held > heldWhenTold + patterns.keptBeforeAsking + patterns.keptBeforeCutting) {
      std::sort(opened.begin(), opened.end());
      lines.keepFirstAndRecent(opened, patterns.keptRecent);
      opened.clear();
      heldWhenTold = lines.heldBytes();
    }
  }
  void noneBefore(std::uint64_t line) override {
    // The definitions held back name lines not read to their ends: those stay.
    lines.keepOnly(named, waiting.empty() ? line : std::min(line, waiting.front().line));
    opened.clear();  // named, or on the floor
    heldWhenTold = lines.heldBytes();
    wanted = false;
  }
  /// After the scan: the lines of the definitions still held are as whole as they get.
  void finish() {
    lines.end();
    takeWaiting();
  }

 private:
  /// Right after lines.line(d.line) for a tags format, which gave `lineText`.
  void append(const Definition& d, std::string_view lineText) {
    if (format == Format::etags) {
      appendToSection(d, lineText);
      return;
    }
    const std::size_t length = format == Format::ctags ? cut.next(d.line, lineText.size()) : 0;
    appendRecord(format, name, d, lineText, outcome.records, length, unknownLineStart,
                 patterns.qualified);
    if (outcome.records.size() >= block) outcome.pass();
  }
  void appendToSection(const Definition& d, std::string_view lineText) {
    const std::size_t length = cut.next(d.line, recordedLineBytes(format, d, lineText));
    std::string& to = section->lines();
    appendRecord(format, name, d, lineText, to, length, lines.lineStart(d.line),
                 patterns.qualified);
    // A temporary file that failed drops the rest: the input is reported failed at its end.
    if (to.size() >= block) section->hold();
  }
  void takeWaiting() {
    std::size_t done = 0;
    while (done < waiting.size() && lines.whole(waiting[done].line)) {
      append(waiting[done], lines.line(waiting[done].line));
      ++done;
    }
    waiting.erase(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(done));
  }

  std::string_view name;
  Format format;
  const PatternOptions& patterns;
  Outcome& outcome;
  LineKeeper& lines;                // the worker's, whose memory stays from input to input
  EtagsSection* section;            // etags: where its tag lines go
  std::size_t heldWhenTold = 0;     // the bytes kept from the floor on when the finder last told
  std::vector<Definition> waiting;  // in order, for lines not yet read to their ends
  PatternCut cut;                   // this input's, from patterns.cut
};

/// Ends the etags section of the input named `name` into `outcome`: its head, then its lines.
void endSection(EtagsSection& section, std::string_view name, Outcome& outcome) {
  if (section.failure() == 0)
    section.writeTo(name, outcome.records, [&outcome] { outcome.pass(); });
  if (section.failure() != 0 && !outcome.failed()) {
    outcome.exception = "the TAGS section's temporary file in " + section.fileFolder() + ": " +
                        std::strerror(section.failure());
  }
}

/// After the scan raised: the section of the whole lines made before, unless it was being
/// written out (what was passed of it stays), or memory is still short.
void endSectionAfterRaise(Format format, EtagsSection& section, std::string_view name,
                          Outcome& outcome) {
  if (format != Format::etags || section.ended()) return;
  try {
    section.dropPartLine();
    endSection(section, name, outcome);
  } catch (const std::bad_alloc&) {
    outcome.records.resize(outcome.records.rfind('\n') + 1);
  }
}

}  // namespace

void scanInput(const Input& input, std::string_view name, Format format, InputScanner& scanner,
               Outcome& outcome, const PatternOptions& patterns) {
  if (format == Format::etags && !etagsFileNameWritable(name)) {
    outcome.exception = "a name with a line end cannot stand in a TAGS file";
    return;
  }
  EtagsSection section(format == Format::etags ? TagSorter::temporaryFolder() : std::string());
  try {
    FileSource source;
    outcome.error = input.kind == Input::standardInput ? source.adopt(STDIN_FILENO, "-")
                                                       : source.open(input.path);
    if (outcome.error != 0) return;
    RecordTaker taker{name, format, patterns, scanner.lines, outcome, &section};
    if (holdsLines(format)) source.watchBytes(&taker);
    FinderOptions options;
    options.language = languageOfPath(input.path);
    options.extraFields = format != Format::text;
    if (holdsLines(format)) options.lineFloor = &taker;
    outcome.error = scanner.source.scan(source, options, std::ref(taker));
    // After a failed read, a definition whose line was not read to its end has no pattern.
    if (outcome.error == 0) taker.finish();
    // The section of an input that failed holds what was found before, as the other formats
    // write it.
    if (format == Format::etags) endSection(section, name, outcome);
  } catch (const std::bad_alloc&) {
    // Memory ran out, most likely while a record was written: every record is one line, and
    // the one cut short is dropped, so that what is written out is whole records. It is
    // reported as everywhere else in the program, in the system's words for ENOMEM.
    outcome.records.resize(outcome.records.rfind('\n') + 1);
    outcome.error = ENOMEM;
    endSectionAfterRaise(format, section, name, outcome);
  } catch (const std::exception& error) {
    outcome.records.resize(outcome.records.rfind('\n') + 1);
    outcome.exception = error.what();
    endSectionAfterRaise(format, section, name, outcome);
  }
}

}  // namespace list
}  // namespace funcscan
