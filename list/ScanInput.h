// Scanning one input of funcscan-list into its records, as each thread of the ordered scan does.
#pragma once

#include <ostream>
#include <string>

#include "list/OrderedScan.h"
#include "list/PathWalker.h"
#include "list/Records.h"

namespace funcscan {
namespace list {

/// Scans `input`, named `name` in its records, into `outcome` in `format`. With `direct`, the
/// records go to it as they come, in blocks, whenever outcome.mayWriteNow allows (every input
/// before this one has been handed over), so that a large file's records are not all held; a
/// tags file's lines are always held, to be sorted.
void scanInput(const Input& input, const std::string& name, Format format, Outcome& outcome,
               std::ostream* direct);

}  // namespace list
}  // namespace funcscan
