// Fuzz target: funcscan-list's ignore patterns. The bytes up to the first NUL as an ignore file;
// the rest, split at NULs, as paths (or, where there is no NUL, the file's own lines as paths).
// Each path, made of its parts between slashes, as a file and as a folder: never a crash, and the
// matcher's shortcuts give the general matcher's verdict.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "list/ignore/IgnorePatterns.h"

namespace {

using funcscan::fuzz::fail;
using funcscan::list::IgnorePatterns;

/// `raw` as the matcher takes a path: its parts joined by single slashes, none first or last.
std::string asPath(std::string_view raw) {
  std::string path;
  std::size_t start = 0;
  while (start <= raw.size()) {
    std::size_t end = raw.find('/', start);
    if (end == std::string_view::npos) end = raw.size();
    if (end > start) {
      if (!path.empty()) path += '/';
      path.append(raw.substr(start, end - start));
    }
    start = end + 1;
  }
  return path;
}

std::vector<std::string_view> split(std::string_view text, char at) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find(at, start);
    if (end == std::string_view::npos) end = text.size();
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string_view bytes = input;
  const std::size_t nul = bytes.find('\0');
  const std::string_view lines = bytes.substr(0, nul);
  IgnorePatterns patterns;
  patterns.addLines(lines);
  const std::vector<std::string_view> raws =
      nul == std::string_view::npos ? split(lines, '\n') : split(bytes.substr(nul + 1), '\0');
  for (const std::string_view raw : raws) {
    const std::string path = asPath(raw);
    for (const bool folder : {false, true}) {
      if (patterns.match(path, folder) != patterns.matchGenerally(path, folder))
        fail("the shortcuts and the general matcher differ on \"" + path + "\"" +
                 (folder ? " (a folder)" : ""),
             input);
    }
  }
  return 0;
}
