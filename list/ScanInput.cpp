// One input of funcscan-list scanned into its records: a file streamed through the finder, or
// standard input read whole (it cannot be read a second time for the tags file's lines).
#include "list/ScanInput.h"

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "list/Definition.h"
#include "list/SourceFile.h"

namespace funcscan {
namespace list {

namespace {

/// Takes the definitions of a file's scan into its records, with their lines for a tags file.
/// Handed to the finder by reference, so that no copy of it is made for each file.
struct RecordTaker {
  static constexpr std::size_t block = 64 * 1024;

  RecordTaker(const Input& input, std::string_view name, Format format, Outcome& outcome,
              const RecordSink* sink)
      : input(input), name(name), format(format), outcome(outcome), sink(sink) {}

  const Input& input;
  std::string_view name;
  Format format;
  Outcome& outcome;
  const RecordSink* sink;
  LineReader lines;  // for a tags file: the line of each definition, read as the scan goes
  bool linesOpen = false;
  std::string lineText;
  int linesError = 0;

  void operator()(Definition& d) {
    if (format == Format::ctags && linesError == 0) {
      if (!linesOpen) {
        linesError = lines.open(input.path.c_str());
        linesOpen = true;
      }
      if (linesError == 0) linesError = lines.read(d.line, lineText);
    }
    if (linesError != 0) return;
    appendRecord(format, name, d, lineText, outcome.records);
    if (sink != nullptr && outcome.records.size() >= block &&
        (!outcome.mayWriteNow || outcome.mayWriteNow())) {
      (*sink)(outcome.records);
    }
  }
};

}  // namespace

void scanInput(const Input& input, std::string_view name, Format format, Outcome& outcome,
               const RecordSink* sink) {
  try {
    if (input.kind == Input::standardInput) {
      std::string bytes;  // standard input cannot be read twice, for the tags' lines
      outcome.error = readWhole(nullptr, bytes);
      if (outcome.error != 0) return;
      const std::vector<Definition> definitions = findDefinitions(bytes, FinderOptions{});
      appendRecords(format, name, bytes, definitions, outcome.records);
      return;
    }
    RecordTaker taker{input, name, format, outcome, sink};
    FinderOptions options;
    options.language = languageOfPath(input.path);
    outcome.error = findDefinitionsInFile(input.path, options, std::ref(taker));
    if (outcome.error != 0) return;
    outcome.error = taker.linesError;
  } catch (const std::exception& error) {
    // Memory ran out, most likely while a record was written: every record is one line, and
    // the one cut short is dropped, so that what is written out is whole records.
    outcome.records.resize(outcome.records.rfind('\n') + 1);
    outcome.exception = error.what();
  }
}

}  // namespace list
}  // namespace funcscan
