// A file in the test's temporary folder that holds given bytes, for tests that read the same
// bytes as a file and as a text; removed when it goes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace funcscan::test {

class ScratchFile {
 public:
  explicit ScratchFile(std::string_view bytes = {}) {
    std::string pattern = testing::TempDir() + "funcscan_XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
      ADD_FAILURE() << "cannot create a temporary file from " << pattern;
      return;
    }
    ::close(fd);
    filePath = name.data();
    write(bytes);
  }
  ~ScratchFile() {
    if (!filePath.empty()) std::remove(filePath.c_str());
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  /// Replaces what the file holds with `bytes`.
  void write(std::string_view bytes) {
    std::FILE* file = std::fopen(filePath.c_str(), "wb");
    const bool written =
        file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file == nullptr || std::fclose(file) != 0 || !written)
      ADD_FAILURE() << "cannot write " << filePath;
  }
  const std::string& path() const { return filePath; }

 private:
  std::string filePath;
};

}  // namespace funcscan::test
