// The function-definition rule: a semi-expression that ends with "{", holds a "(", and whose
// token before the first "(" is not one of the control keywords for, while, switch, if, catch.
#pragma once

#include "NeedsCxx17.h"

#include <string_view>

#include "rules/IRule.h"

namespace funcscan {

class FunctionDefinition : public IRule {
 public:
  /// A semi-expression that is empty, or whose first "(" is its first token, has no name before
  /// the parenthesis and is no match.
  bool test(const SemiExp& semi) override {
    // Most semi-expressions end otherwise; they leave here, inline where the caller knows the
    // rule, before anything else is set up.
    const std::int32_t n = semi.size();
    if (n == 0 || semi[n - 1] != "{") return false;
    return testOpening(semi);
  }

  /// True for exactly "for", "while", "switch", "if" and "catch", with case.
  static bool isControlKeyword(std::string_view token);

 private:
  /// The rest of the test, for a semi-expression that ends with "{".
  bool testOpening(const SemiExp& semi);
};

}  // namespace funcscan
