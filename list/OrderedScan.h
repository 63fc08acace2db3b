// Scans the inputs of a walk on several threads and hands the outcomes over in the order of the
// inputs, so that the output is that of one thread byte for byte.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "list/PathWalker.h"

namespace funcscan {
namespace list {

/// What scanning one input gave: its records, or why it could not be scanned.
struct Outcome {
  std::string records;
  /// Whether the scan may write its records out itself now, since every input before it has
  /// been handed over; null where it always may (one thread). Set by scanInOrder.
  std::function<bool()> mayWriteNow;
  int error = 0;          // the errno of a failed read, or 0
  std::string exception;  // the message of an error raised by the scan, or empty
  bool failed() const { return error != 0 || !exception.empty(); }
  /// Makes the outcome one of no scan yet, with the memory of its records kept for the next.
  void clear() {
    records.clear();
    mayWriteNow = nullptr;
    error = 0;
    exception.clear();
  }
};

using ScanInput = std::function<void(const Input& input, Outcome& outcome)>;
/// Takes the outcome of `input`; false stops the walk (no more outcomes are handed over).
using DeliverOutcome = std::function<bool(const Input& input, Outcome& outcome)>;

/// The inputs per thread that may be scanned ahead of the one to be handed over next.
constexpr std::size_t windowPerThread = 64;

/// Runs `scan` on each input of `walker` and `deliver` on the outcomes, in the walk's order.
/// With `jobs` above 1, that many threads scan while at most windowPerThread inputs per thread
/// wait to be handed over, and `deliver` runs on whichever of them finishes the input next in
/// turn (never on two at once); inputs that are failures of the walk are not scanned. What
/// `deliver` raises stops the scan and is raised again on the calling thread. An input that
/// turns out a folder (see Input::mayBeFolder) is replaced by the inputs found in it, in turn.
void scanInOrder(PathWalker& walker, std::size_t jobs, const ScanInput& scan,
                 const DeliverOutcome& deliver);

}  // namespace list
}  // namespace funcscan
