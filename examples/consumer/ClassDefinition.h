// A rule of the consumer's own: the head of a class, struct or union definition.
#pragma once

#include <cstdint>
#include <string_view>

#include <funcscan.h>

/// Matches a semi-expression that ends with "{", holds neither "(" (a function head) nor "="
/// (an initialiser), and has a class key that does not follow "enum". The last class key
/// decides, so `template < class T > struct Holder {` is the struct Holder.
class ClassDefinition : public funcscan::IRule {
 public:
  bool test(const funcscan::SemiExp& semi) override {
    if (keyIndex(semi) == semi.size()) return false;
    runActions(semi);
    return true;
  }

  /// The index of the deciding class key of a match, or size() when `semi` is none.
  static std::int32_t keyIndex(const funcscan::SemiExp& semi) {
    const std::int32_t n = semi.size();
    if (n < 2 || semi[n - 1] != "{" || semi.indexOf("(") < n || semi.indexOf("=") < n) return n;
    for (std::int32_t i = n - 2; i >= 0; --i) {
      const std::string_view token = semi[i];
      if (token == "class" || token == "struct" || token == "union") {
        return i > 0 && semi[i - 1] == "enum" ? n : i;
      }
    }
    return n;
  }
};
