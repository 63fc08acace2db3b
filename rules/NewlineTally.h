// The newline total: a count of the newline tokens of the semi-expressions tallied since the last
// reset. The driver resets it before each file, so the numbers a report prints are line counts
// within that file.
#pragma once

#include <cstdint>

#include "semi/SemiExp.h"

namespace funcscan {

/// Adds the number of tokens of `semi` that are exactly "\n" to the newline total.
void tallyNewlines(const SemiExp& semi);
/// The current newline total.
std::int64_t newlineTotal();
/// Sets the newline total back to 0.
void resetNewlineTotal();

}  // namespace funcscan
