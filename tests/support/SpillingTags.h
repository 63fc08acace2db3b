// Inputs whose tags file passes the 8 MB that funcscan-list's sort holds in memory, so that its
// lines go to runs in the temporary space: one C file of one-line definitions in a shuffled
// order (under 1 MB on disk), named on the command line many times, or several ways, each name
// giving its tag lines (78 bytes and more a definition). Made in the test, with the lines that
// funcscan-list writes for them, sorted.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace funcscan {
namespace testing_support {

struct SpillingTags {
  std::string source;
  std::vector<std::string> names;  // the file's, relative to its folder, as listed
  std::string lines;               // the sorted tag lines of a run over all the names
};

/// A file of `definitions` definitions listed as each of `names`.
inline SpillingTags spillingTags(int definitions, std::vector<std::string> names) {
  std::vector<int> order(static_cast<std::size_t>(definitions));
  for (int i = 0; i < definitions; ++i) order[static_cast<std::size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(11));
  SpillingTags tags;
  tags.names = std::move(names);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < order.size(); ++at) {
    char function[16];
    std::snprintf(function, sizeof function, "f%06d", order[at]);
    const std::string head = "int " + std::string(function) + "(void) {}";
    tags.source += head + "\n";
    const std::string line = std::to_string(at + 1);
    for (const std::string& path : tags.names) {
      lines.push_back(std::string(function) + "\t" + path + "\t/^" + head +
                      "$/;\"\tf\tline:" + line + "\tend:" + line + "\tsignature:(void)\n");
    }
  }
  std::sort(lines.begin(), lines.end());
  for (const std::string& line : lines) tags.lines += line;
  return tags;
}

}  // namespace testing_support
}  // namespace funcscan
