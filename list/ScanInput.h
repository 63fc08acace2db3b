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

/// How the scan of an input makes the tags of a tags file: the names they go by, their patterns'
/// limit, and the bounds on the lines it keeps for the patterns as it reads.
struct PatternOptions {
  PatternCut cut;  // where the patterns are cut, tag after tag (a copy for each input)
  /// Past this many bytes kept since the finder last told, it is asked again which lines are
  /// still needed: a file with few definitions, or a long body, would otherwise be kept whole.
  std::size_t keptBeforeAsking = 1 << 20;
  /// Past this many more with no answer, the finder is in one token (a comment, a literal) or a
  /// head longer than any real one, whose lines no definition names but the first: all but the
  /// first, those of the bodies opened since, and the last keptRecent bytes go. 0: never.
  std::size_t keptBeforeCutting = 4 << 20;
  std::size_t keptRecent = 2 << 20;
  bool qualified = false;  // a second tag by each qualified name too (see forEachTagName)
};

/// Scans `input`, named `name` in its records, with `scanner` into `outcome` in `format`. The
/// records are passed on (see Outcome::pass) in blocks as they come, so that a large file's
/// records are never all held where it is the input being written out.
void scanInput(const Input& input, std::string_view name, Format format, InputScanner& scanner,
               Outcome& outcome, const PatternOptions& patterns = PatternOptions());

}  // namespace list
}  // namespace funcscan
