// Scanning one input of funcscan-list into its records, as each thread of the ordered scan does.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "list/OrderedScan.h"
#include "list/PathWalker.h"
#include "list/Records.h"

namespace funcscan {
namespace list {

/// Takes a block of whole records out of `records` (and leaves it empty): writes them out, or
/// hands them to the tags file's sort.
using RecordSink = std::function<void(std::string& records)>;

/// Scans `input`, named `name` in its records, into `outcome` in `format`. With `sink`, the
/// records go to it as they come, in blocks, whenever outcome.mayWriteNow allows (every input
/// before this one has been handed over), so that a large file's records are never all held.
void scanInput(const Input& input, std::string_view name, Format format, Outcome& outcome,
               const RecordSink* sink);

}  // namespace list
}  // namespace funcscan
