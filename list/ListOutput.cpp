// Each block of records is committed to the output buffer once written: whole records are what a
// signal writes out. A message flushes the records before it, so that where both go to one
// terminal they show in turn.
#include "list/ListOutput.h"

#include <cstring>
#include <iostream>
#include <utility>

namespace funcscan {
namespace list {

const std::string& displayName(const Input& input) {
  static const std::string standardInput = "<stdin>";
  return input.kind == Input::standardInput ? standardInput : input.path;
}

bool ListOutput::write(std::string& records) {
  if (format == Format::ctags) {
    tags.add(std::move(records));
  } else {
    out.write(records.data(), static_cast<std::streamsize>(records.size()));
    output.commit();
  }
  records.clear();
  return output.failure() == 0;
}

bool ListOutput::report(const Input& input, const char* reason) {
  ++failures;
  out.flush();
  std::cerr << program << ": " << displayName(input) << ": " << reason << "\n";
  return output.failure() == 0;
}

void ListOutput::finish() {
  if (format != Format::ctags || output.failure() != 0) return;
  out << tagsHeader(FUNCSCAN_VERSION);
  output.commit();
  if (const int error = tags.writeTo(out, [this] { output.commit(); })) {
    out.flush();
    std::cerr << program << ": temporary file: " << std::strerror(error) << "\n";
    ++failures;
  }
}

}  // namespace list
}  // namespace funcscan
