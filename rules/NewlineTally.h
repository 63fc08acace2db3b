// The newline total: a count of the newline tokens of the semi-expressions tallied since the last
// reset. The driver resets it before each file, so the numbers a report prints are line counts
// within that file.
#pragma once

#include "NeedsCxx17.h"

#include <cstdint>

#include "semi/SemiExp.h"

namespace funcscan {

namespace detail {
// The one total of the process. It is defined here so that the tally, made for every
// semi-expression, is a single add where it is made.
inline std::int64_t newlineTotalSoFar = 0;
}  // namespace detail

/// Adds the number of tokens of `semi` that are exactly "\n" to the newline total.
inline void tallyNewlines(const SemiExp& semi) {
  detail::newlineTotalSoFar += semi.newlineCount();
}
/// The current newline total.
inline std::int64_t newlineTotal() {
  return detail::newlineTotalSoFar;
}
/// Sets the newline total back to 0.
inline void resetNewlineTotal() {
  detail::newlineTotalSoFar = 0;
}

}  // namespace funcscan
