// Scans the inputs of a walk on several threads and puts their records through one ordered
// output (list/OrderedOutput.h), so that the output is that of one thread byte for byte.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "list/OrderedOutput.h"
#include "list/PathWalker.h"

namespace funcscan {
namespace list {

struct InputScanner;

/// What scanning one input gives: its records as they come, and why it could not be scanned.
struct Outcome {
  std::string records;    // whole records not yet passed on
  int error = 0;          // the errno of a failed open or read, or 0
  std::string exception;  // the message of an error raised by the scan, or empty
  bool failed() const { return error != 0 || !exception.empty(); }
  /// Passes the records so far on to the input's ticket, which writes them out now where every
  /// input before it is written; with no output, they stay.
  void pass() {
    if (output != nullptr) output->append(ticket, records);
  }

  OrderedOutput* output = nullptr;
  OrderedOutput::Ticket ticket = OrderedOutput::atEnd;
};

/// Scans `input` into `outcome` with `scanner`, the calling thread's own.
using ScanInput = std::function<void(const Input& input, InputScanner& scanner, Outcome& outcome)>;

/// The inputs per thread that may be scanned ahead of the one being written out.
constexpr std::size_t windowPerThread = 64;

/// Runs `scan` on each input of `walker`, with `jobs` threads, and writes their records and
/// failures to `writer` in the walk's order; at most windowPerThread inputs per thread are held
/// at a time. Inputs that are failures of the walk are not scanned. An input that turns out a
/// folder (see Input::mayBeFolder) is replaced by the inputs found in it, in turn. Stops once the
/// writer fails; raises again on the calling thread what the writer raised.
void scanInOrder(PathWalker& walker, std::size_t jobs, const ScanInput& scan, RecordWriter& writer);

}  // namespace list
}  // namespace funcscan
