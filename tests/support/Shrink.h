// Making a failing input small before it is reported, for the randomized differential tests.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace funcscan {
namespace testing_support {

/// Deletes chunks of `input`, halving their size down to single bytes, while `fails` still holds
/// for what is left. `budget` bounds the bytes handed to `fails` in all, so that a failure on a
/// huge input is still reported quickly.
template <typename Fails>
std::string shrink(std::string input, Fails fails, std::size_t budget = 50'000'000) {
  for (std::size_t chunk = (input.size() + 1) / 2; chunk >= 1; chunk /= 2) {
    std::size_t at = 0;
    while (at + chunk <= input.size()) {
      if (budget < input.size()) return input;
      budget -= input.size();
      std::string smaller = input.substr(0, at) + input.substr(at + chunk);
      if (fails(smaller)) {
        input = std::move(smaller);
      } else {
        at += chunk;
      }
    }
  }
  return input;
}

}  // namespace testing_support
}  // namespace funcscan
