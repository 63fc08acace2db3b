// One input of funcscan-list scanned into its records: a file streamed through the finder, or
// standard input read whole (it cannot be read a second time for the tags file's lines).
#include "list/ScanInput.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "list/Definition.h"
#include "list/SourceFile.h"
#include "tokenizer/Error.h"

namespace funcscan {
namespace list {

void scanInput(const Input& input, const std::string& name, Format format, Outcome& outcome,
               std::ostream* direct) {
  try {
    if (input.kind == Input::standardInput) {
      std::string bytes;  // standard input cannot be read twice, for the tags' lines
      outcome.error = readWhole(nullptr, bytes);
      if (outcome.error != 0) return;
      const std::vector<Definition> definitions = findDefinitions(bytes, FinderOptions{});
      appendRecords(format, name, bytes, definitions, outcome.records);
      return;
    }
    constexpr std::size_t directBlock = 64 * 1024;
    std::vector<Definition> tagged;  // the tags file needs the lines, read once the scan is done
    bool scanned = false;
    try {
      scanned = findDefinitionsInFile(input.path, FinderOptions{}, [&](Definition& d) {
        if (format == Format::ctags) {
          tagged.push_back(std::move(d));
          return;
        }
        appendRecord(format, name, d, {}, outcome.records);
        if (direct != nullptr && outcome.records.size() >= directBlock &&
            (!outcome.mayWriteNow || outcome.mayWriteNow())) {
          direct->write(outcome.records.data(),
                        static_cast<std::streamsize>(outcome.records.size()));
          outcome.records.clear();
        }
      });
    } catch (const Error&) {
      // The tokenizer says that it could not read; the system says why.
      outcome.error = readFailure(input.path.c_str());
      return;
    }
    if (!scanned) {
      outcome.error = readFailure(input.path.c_str());
      return;
    }
    if (format == Format::ctags && !tagged.empty()) {
      std::vector<std::uint64_t> lines;
      lines.reserve(tagged.size());
      for (const Definition& d : tagged) lines.push_back(d.line);
      std::vector<std::string> texts;
      outcome.error = readLines(input.path.c_str(), lines, texts);
      if (outcome.error != 0) return;
      for (std::size_t i = 0; i < tagged.size(); ++i)
        appendRecord(format, name, tagged[i], texts[i], outcome.records);
    }
  } catch (const std::exception& error) {
    outcome.exception = error.what();
  }
}

}  // namespace list
}  // namespace funcscan
