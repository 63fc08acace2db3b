// The newline total lives for the whole process, outside any one file's pipeline.
#include "rules/NewlineTally.h"

namespace funcscan {

namespace {
std::int64_t total = 0;
}  // namespace

void tallyNewlines(const SemiExp& semi) {
  total += semi.newlineCount();
}

std::int64_t newlineTotal() {
  return total;
}

void resetNewlineTotal() {
  total = 0;
}

}  // namespace funcscan
