// Relative paths in these files are relative to the folder of the file that holds them, as git
// reads them.
#include "list/ignore/GitWorkTree.h"

#include <string_view>

namespace funcscan {
namespace list {
namespace {

/// `text` without the line end and spaces after it.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

/// `path` read from a file in `folder` (with its '/', or empty), made relative to where the walk
/// runs.
std::string from(const std::string& folder, std::string_view path) {
  if (!path.empty() && path[0] == '/') return std::string(path);
  std::string whole = folder;
  whole += path;
  return whole;
}

}  // namespace

bool excludeFileOf(const std::string& folder, bool gitFolder, std::string& path,
                   std::vector<FileFault>& faults) {
  if (gitFolder) {
    path = folder + ".git/info/exclude";
    return true;
  }
  const std::string gitFile = folder + ".git";
  std::string text;
  FileRead read = readWholeFile(gitFile, text);
  constexpr std::string_view lead = "gitdir: ";
  if (read.outcome == FileRead::read && text.compare(0, lead.size(), lead) != 0) {
    read.outcome = FileRead::fault;
    read.message = "not a git file: no \"gitdir: \" line";
  }
  if (read.outcome != FileRead::read) {
    if (read.outcome == FileRead::fault) faults.push_back(FileFault{gitFile, read});
    return false;
  }
  const std::string_view named = text;
  std::string gitDir = from(folder, trimmed(named.substr(lead.size())));
  gitDir += '/';
  std::string common = gitDir;
  const std::string commonFile = gitDir + "commondir";
  read = readWholeFile(commonFile, text);
  if (read.outcome == FileRead::fault) {
    faults.push_back(FileFault{commonFile, read});
    return false;
  }
  if (read.outcome == FileRead::read) {
    common = from(gitDir, trimmed(text));
    common += '/';
  }
  path = common + "info/exclude";
  return true;
}

}  // namespace list
}  // namespace funcscan
