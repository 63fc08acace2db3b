// What the end-to-end tests share: the program's output texts, built the way the program writes
// them, and scratch directories for files written by a test.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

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
