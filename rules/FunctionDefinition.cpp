// The shape test for the head of a function definition.
#include "rules/FunctionDefinition.h"

#include <array>

namespace funcscan {

bool FunctionDefinition::testOpening(const SemiExp& semi) {
  const std::int32_t n = semi.size();
  const std::int32_t paren = semi.indexOf("(");
  // An index of n or more counts as no "(" found; index 0 must leave here too, since the next line
  // reads the token at paren - 1.
  if (paren >= n || paren == 0) return false;
  // Only the first "(" decides: `if (f(x)) {` is turned away by `if`, though `f` precedes a later
  // one.
  if (isControlKeyword(semi[paren - 1])) return false;
  runActions(semi);
  return true;
}

bool FunctionDefinition::isControlKeyword(std::string_view token) {
  static constexpr std::array<std::string_view, 5> keywords = {"for", "while", "switch", "if",
                                                               "catch"};
  for (std::string_view keyword : keywords) {
    if (token == keyword) return true;
  }
  return false;
}

}  // namespace funcscan
