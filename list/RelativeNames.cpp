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
  for (const std::string_view part : partsOf(tagsFolder)) tags.emplace_back(part);
  for (const std::string_view part : partsOf(currentFolder)) current.emplace_back(part);
}

std::string RelativeNames::operator()(std::string_view path) const {
  if (!path.empty() && path[0] == '/') return std::string(path);
  // The source's path from the root: the current folder, less a folder for each ".." that starts
  // the path (it holds no link, so that is where they lead).
  const std::vector<std::string_view> parts = partsOf(path);
  std::size_t kept = current.size();
  std::size_t first = 0;
  for (; first < parts.size() && parts[first] == ".."; ++first) {
    if (kept > 0) --kept;
  }
  const auto at = [&](std::size_t i) -> std::string_view {
    if (i < kept) return current[i];
    return parts[first + i - kept];
  };
  const std::size_t length = kept + parts.size() - first;
  // What it shares with the tags file's folder, part by part, names that folder's own parts,
  // which are no links either.
  std::size_t shared = 0;
  while (shared < tags.size() && shared < length && at(shared) == tags[shared]) ++shared;
  std::string name;
  for (std::size_t i = shared; i < tags.size(); ++i) name += "../";
  for (std::size_t i = shared; i < length; ++i) {
    name += at(i);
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
