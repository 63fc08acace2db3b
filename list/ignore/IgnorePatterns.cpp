// Matching paths against the patterns of an ignore file.
#include "list/ignore/IgnorePatterns.h"

namespace funcscan {
namespace list {

struct IgnorePatterns::Pattern {};

void IgnorePatterns::addLines(std::string_view) {}
void IgnorePatterns::addPattern(std::string_view) {}
bool IgnorePatterns::empty() const {
  return patterns.empty();
}
IgnoreVerdict IgnorePatterns::match(std::string_view, bool) const {
  return IgnoreVerdict::none;
}

}  // namespace list
}  // namespace funcscan
