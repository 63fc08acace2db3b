// Where funcscan-list's records go, in the order of its inputs: standard output, or the sort of a
// tags file written out at the end; the failures of inputs go to standard error, each after the
// records before it.
#pragma once

#include <ostream>
#include <string>

#include "list/OrderedOutput.h"
#include "list/PathWalker.h"
#include "list/Records.h"
#include "list/TagSorter.h"
#include "output/OutputBuffer.h"

namespace funcscan {
namespace list {

/// The name of `input` in records and messages: its path, or "<stdin>".
const std::string& displayName(const Input& input);

class ListOutput final : public RecordWriter {
 public:
  /// Writes through `out`, whose buffer is `output`; messages start with `program`.
  ListOutput(const char* program, Format format, std::ostream& out, OutputBuffer& output)
      : program(program), format(format), out(out), output(output) {}

  bool write(std::string& records) override;
  bool report(const Input& input, const char* reason) override;
  /// After the last input: writes the tags file, for that format, with its header; where it
  /// cannot be sorted, nothing, and the reason to standard error.
  void finish();
  /// Whether every input was read and the tags file (if any) written whole.
  bool allRead() const { return failures == 0; }
  /// Whether the tags file (if any) was sorted and written whole: a run that failed so wrote
  /// no whole output.
  bool tagsWhole() const { return !tagsFailed; }

 private:
  const char* program;
  Format format;
  std::ostream& out;
  OutputBuffer& output;
  TagSorter tags;  // a tags file is sorted as a whole
  int failures = 0;
  bool tagsFailed = false;
};

}  // namespace list
}  // namespace funcscan
