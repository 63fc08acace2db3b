// Each block of records is committed to the output buffer once written: whole records are what a
// signal writes out. A message flushes the records before it, so that where both go to one
// terminal they show in turn.
// A tags file is written only once its lines are sorted or their runs ready to merge: where the
// temporary space or memory fails before, standard output gets nothing, not even the header,
// since a part of a sorted file would pass for all of it.
#include "list/ListOutput.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>
#include <utility>

namespace funcscan {
namespace list {

const std::string& displayName(const Input& input) {
  static const std::string standardInput = "<stdin>";
  return input.kind == Input::standardInput ? standardInput : input.path;
}

bool ListOutput::write(std::string& records) {
  if (format == Format::ctags) {
    // Memory that runs out here raises, to be the failure of the input alone (see RecordWriter).
    const bool taken = tags.add(std::move(records));
    records.clear();
    return taken;
  }
  out.write(records.data(), static_cast<std::streamsize>(records.size()));
  output.commit();
  records.clear();
  return output.failure() == 0;
}

bool ListOutput::report(const Input& input, const char* reason) {
  const bool warning = input.kind == Input::warning;
  if (!warning) ++failures;
  out.flush();
  std::cerr << program << ": " << displayName(input) << ": " << reason
            << (warning ? " (its rules are not applied)\n" : "\n");
  return output.failure() == 0 && tags.failure() == 0;
}

void ListOutput::finish() {
  if (format != Format::ctags || output.failure() != 0) return;
  try {
    if (tags.sort()) {
      out << tagsHeader(FUNCSCAN_VERSION);
      output.commit();
      tags.writeTo(out, [this] { output.commit(); });
    }
  } catch (const std::bad_alloc&) {
    ++failures;
    tagsFailed = true;
    out.flush();
    std::cerr << program << ": the tags file's sort: " << std::strerror(ENOMEM) << "\n";
    return;
  }
  if (tags.failure() != 0) {
    ++failures;
    tagsFailed = true;
    out.flush();
    std::cerr << program << ": the tags file's sorted runs in " << tags.folder() << ": "
              << std::strerror(tags.failure()) << "\n";
  }
}

}  // namespace list
}  // namespace funcscan
