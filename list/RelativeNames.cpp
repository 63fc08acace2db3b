// Paths are taken apart at '/', and the parts of the way and of the path joined again with one
// '/' between.
#include "list/RelativeNames.h"

#include <unistd.h>

#include <cstdlib>

namespace funcscan {
namespace list {
namespace {

/// The parts of `path` between its '/'s, leaving out the empty ones and ".".
std::vector<std::string_view> partsOf(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty() && part != ".") parts.push_back(part);
    path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
  }
  return parts;
}

}  // namespace

RelativeNames::RelativeNames(std::string_view tagsFolder, std::string_view currentFolder) {
  const std::vector<std::string_view> from = partsOf(tagsFolder);
  const std::vector<std::string_view> to = partsOf(currentFolder);
  std::size_t shared = 0;
  while (shared < from.size() && shared < to.size() && from[shared] == to[shared]) ++shared;
  way.assign(from.size() - shared, "..");
  way.insert(way.end(), to.begin() + static_cast<std::ptrdiff_t>(shared), to.end());
}

std::string RelativeNames::operator()(std::string_view path) const {
  if (!path.empty() && path[0] == '/') return std::string(path);
  const std::vector<std::string_view> parts = partsOf(path);
  // A ".." that starts the path goes back over a folder of the way down to the current folder.
  std::size_t kept = way.size();
  std::size_t first = 0;
  while (first < parts.size() && parts[first] == ".." && kept > 0 && way[kept - 1] != "..") {
    --kept;
    ++first;
  }
  std::string name;
  for (std::size_t i = 0; i < kept; ++i) {
    name += way[i];
    name += '/';
  }
  for (std::size_t i = first; i < parts.size(); ++i) {
    name += parts[i];
    name += '/';
  }
  if (name.empty()) return ".";
  name.pop_back();
  return name;
}

std::string canonicalCurrentFolder() {
  char* const folder = realpath(".", nullptr);
  if (folder == nullptr) return std::string();
  std::string canonical = folder;
  std::free(folder);
  return canonical;
}

}  // namespace list
}  // namespace funcscan
