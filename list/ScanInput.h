// Scanning one input of funcscan-list into its records, as each thread of the ordered scan does.
#pragma once

#include <string>
#include <string_view>

#include "list/Definition.h"
#include "list/OrderedScan.h"
#include "list/PathWalker.h"
#include "list/Records.h"

namespace funcscan {
namespace list {

/// Scans `input`, named `name` in its records, with `scanner` into `outcome` in `format`. The
/// records are passed on (see Outcome::pass) in blocks as they come, so that a large file's
/// records are never all held where it is the input being written out. Tags' patterns are cut at
/// `patternLength` bytes (0: never).
void scanInput(const Input& input, std::string_view name, Format format, InputScanner& scanner,
               Outcome& outcome, std::size_t patternLength = patternLimit);

}  // namespace list
}  // namespace funcscan
