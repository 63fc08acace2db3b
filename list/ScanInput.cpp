// One input of funcscan-list scanned into its records: a file or standard input, streamed
// through the finder in blocks, with the lines of its definitions for a tags file kept from the
// same reading.
#include "list/ScanInput.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "list/Definition.h"
#include "list/InputScanner.h"
#include "list/SourceLines.h"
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
              LineKeeper& lines, Outcome& outcome)
      : name(name),
        format(format),
        patterns(patterns),
        outcome(outcome),
        lines(lines),
        cut(patterns.cut) {
    lines.clear(patternLineRoom(patterns.cut.length));
  }

  void operator()(Definition& d) {
    if (format != Format::ctags) {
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
  void append(const Definition& d, std::string_view lineText) {
    const std::size_t length = format == Format::ctags ? cut.next(d.line, lineText.size()) : 0;
    appendRecord(format, name, d, lineText, outcome.records, length, patterns.qualified);
    if (outcome.records.size() >= block) outcome.pass();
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
  std::size_t heldWhenTold = 0;     // the bytes kept from the floor on when the finder last told
  std::vector<Definition> waiting;  // in order, for lines not yet read to their ends
  PatternCut cut;                   // this input's, from patterns.cut
};

}  // namespace

void scanInput(const Input& input, std::string_view name, Format format, InputScanner& scanner,
               Outcome& outcome, const PatternOptions& patterns) {
  try {
    FileSource source;
    outcome.error = input.kind == Input::standardInput ? source.adopt(STDIN_FILENO, "-")
                                                       : source.open(input.path);
    if (outcome.error != 0) return;
    RecordTaker taker{name, format, patterns, scanner.lines, outcome};
    if (format == Format::ctags) source.watchBytes(&taker);
    FinderOptions options;
    options.language = languageOfPath(input.path);
    options.extraFields = format != Format::text;
    if (format == Format::ctags) options.lineFloor = &taker;
    outcome.error = scanner.source.scan(source, options, std::ref(taker));
    // After a failed read, a definition whose line was not read to its end has no pattern.
    if (outcome.error == 0) taker.finish();
  } catch (const std::bad_alloc&) {
    // Memory ran out, most likely while a record was written: every record is one line, and
    // the one cut short is dropped, so that what is written out is whole records. It is
    // reported as everywhere else in the program, in the system's words for ENOMEM.
    outcome.records.resize(outcome.records.rfind('\n') + 1);
    outcome.error = ENOMEM;
  } catch (const std::exception& error) {
    outcome.records.resize(outcome.records.rfind('\n') + 1);
    outcome.exception = error.what();
  }
}

}  // namespace list
}  // namespace funcscan
