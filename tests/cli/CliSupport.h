// What the end-to-end tests share: the program's output texts, built the way the program writes
// them, a comparison of outputs that stays short however long they are, and scratch directories
// for files written by a test.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/Traces.h"

namespace funcscan {
namespace testing_support {

/// "\n  Processing file NAME\n  ", a row of hyphens under "Processing file NAME", "\n\n".
inline std::string banner(const std::string& name) {
  return "\n  Processing file " + name + "\n  " + std::string(name.size() + 16, '-') + "\n\n";
}

/// The report of one function definition.
inline std::string report(int line, const std::string& display) {
  return "\n\n  line number = " + std::to_string(line) + "\n  FuncDef Stmt: " + display;
}

/// What ends a file that was scanned to its end.
inline const std::string closing = "\n\n";

/// What ends a file that an error ended.
inline std::string errorReport(const std::string& message) {
  return "\n  " + message + "\n\n";
}

/// Success when `got` holds the bytes of `expected`; else both sizes, the first offset where they
/// differ and some bytes of each around it, escaped. A failure on outputs of megabytes is reported
/// at once, in a few lines (EXPECT_EQ would compute a line diff of all of it).
inline testing::AssertionResult sameBytes(const std::string& got, const std::string& expected) {
  if (got == expected) return testing::AssertionSuccess();
  const std::size_t at = static_cast<std::size_t>(
      std::mismatch(
          got.begin(),
          got.begin() + static_cast<std::ptrdiff_t>(std::min(got.size(), expected.size())),
          expected.begin())
          .first -
      got.begin());
  constexpr std::size_t before = 40;
  constexpr std::size_t after = 80;
  const std::size_t from = at < before ? 0 : at - before;
  auto around = [&](const std::string& text) {
    return "\"" + testing_support::escaped(text.substr(from, at - from)) + "\" ^ \"" +
           testing_support::escaped(text.substr(std::min(at, text.size()), after)) + "\"";
  };
  return testing::AssertionFailure()
         << "the output differs from the expected bytes at offset " << at << " (got " << got.size()
         << " bytes, expected " << expected.size() << "); from offset " << from
         << ", ^ marking the first difference:\n  got:      " << around(got)
         << "\n  expected: " << around(expected);
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// A scratch directory for the files of one test, removed with everything in it.
class Scratch {
 public:
  Scratch() {
    std::string pattern = testing::TempDir() + "funcscan_cli_XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) dir = pattern;
  }
  ~Scratch() {
    if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  std::string write(const std::string& name, const std::string& bytes) const {
    std::string path = dir + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  std::string dir;
};

}  // namespace testing_support
}  // namespace funcscan
