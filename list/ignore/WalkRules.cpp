// The rules are kept as frames, one for each folder that has rules of its own or is the root of
// a work tree, so that an entry is matched against the few files that exist and nothing else;
// the levels say which frames each open folder added, and which work tree it is in. Memory
// running out leaves the rules as they were before the call, for the walk to report and go on.
#include "list/ignore/WalkRules.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <utility>

#include "list/ignore/GitWorkTree.h"
#include "list/ignore/IgnoreFile.h"

namespace funcscan {
namespace list {
namespace {

struct Free {
  void operator()(char* text) const { std::free(text); }
};

/// `path` made absolute from the current folder, lexically ("." and ".." taken as names, not
/// looked at), into `names`: no '/' first, one after each name. False with the errno where the
/// current folder's path cannot be had.
bool absoluteNames(const std::string& path, std::string& names, int& error) {
  std::string whole;
  if (path.empty() || path[0] != '/') {
    const std::unique_ptr<char, Free> here(getcwd(nullptr, 0));
    if (here == nullptr) {
      if (errno == ENOMEM) throw std::bad_alloc();
      error = errno;
      return false;
    }
    whole = here.get();
    whole += '/';
  }
  whole += path;
  names.clear();
  std::size_t at = 0;
  while (at <= whole.size()) {
    std::size_t end = whole.find('/', at);
    if (end == std::string::npos) end = whole.size();
    const std::string_view name(whole.data() + at, end - at);
    if (name == "..") {
      if (!names.empty()) {
        names.pop_back();
        names.resize(names.rfind('/') + 1);  // npos + 1: the top
      }
    } else if (!name.empty() && name != ".") {
      names += name;
      names += '/';
    }
    at = end + 1;
  }
  return true;
}

/// Whether `folder` (with its '/', or "") holds a ".git" that makes it a work tree's root, of
/// d_type `type` (DT_UNKNOWN or DT_LNK: looked at), and whether it is a folder.
bool isWorkTree(const std::string& folder, unsigned char type, bool& gitFolder) {
  if (type != DT_DIR && type != DT_REG) {
    struct stat info {};
    if (stat((folder + ".git").c_str(), &info) != 0) return false;
    type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
  }
  gitFolder = type == DT_DIR;
  return type == DT_DIR || type == DT_REG;
}

}  // namespace

IgnoreSettings::IgnoreSettings(const IgnoreOptions& options)
    : readFiles(options.ignoreFiles), walkHidden(options.hidden) {
  for (const std::string& glob : options.excludes) excludeGlobs.addPattern(glob);
}

const UserExcludes& IgnoreSettings::userExcludesFile(std::vector<FileFault>& faults) {
  if (!userFound) {
    user = userExcludes(std::getenv("HOME"), std::getenv("XDG_CONFIG_HOME"), faults);
    userFound = true;
  }
  return user;
}

const IgnorePatterns& IgnoreSettings::userPatterns(std::vector<FileFault>& faults) {
  if (!userRead) {
    const UserExcludes& file = userExcludesFile(faults);
    std::string text;
    const FileRead read = readWholeFile(file.path, text);
    if (read.outcome == FileRead::fault) faults.push_back(FileFault{file.path, read});
    if (read.outcome == FileRead::read) userGlobs.addLines(text);
    userRead = true;
  }
  return userGlobs;
}

void IgnoreSettings::dropToldBefore(std::vector<FileFault>& faults, std::size_t from) {
  std::size_t kept = from;
  for (std::size_t i = from; i < faults.size(); ++i) {
    if (!told.insert(faults[i].path).second) continue;
    if (kept != i) faults[kept] = std::move(faults[i]);
    ++kept;
  }
  while (faults.size() > kept) faults.pop_back();
}

WalkRules::WalkRules(std::shared_ptr<IgnoreSettings> settings) : settings(std::move(settings)) {}

void WalkRules::dropFramesAbove(std::size_t count) {
  while (frames.size() > count) frames.pop_back();
}

void WalkRules::readInto(const std::string& file, IgnorePatterns& patterns,
                         std::vector<FileFault>& faults) {
  const FileRead read = readWholeFile(file, text);
  if (read.outcome == FileRead::fault) faults.push_back(FileFault{file, read});
  if (read.outcome == FileRead::read) patterns.addLines(text);
}

void WalkRules::readFolderRules(const std::string& folder, std::size_t base, bool workTree,
                                std::ptrdiff_t inWorkTree, const FolderMarks& marks,
                                std::vector<FileFault>& faults) {
  Frame frame;
  frame.base = base;
  if (marks.ignoreFile) readInto(folder + ".ignore", frame.dotIgnore, faults);
  if (marks.gitignoreFile && (workTree || inWorkTree >= 0))
    readInto(folder + ".gitignore", frame.gitIgnore, faults);
  if (workTree) {
    frame.workTree = true;
    std::string exclude;
    if (excludeFileOf(folder, marks.gitType == DT_DIR, exclude, faults))
      readInto(exclude, frame.exclude, faults);
    const UserExcludes& user = settings->userExcludesFile(faults);
    if (!user.path.empty() && !user.relative) {
      settings->userPatterns(faults);
      frame.userShared = true;
    } else if (!user.path.empty()) {
      readInto(folder + user.path, frame.userOwn, faults);
    }
  }
  if (!workTree && frame.dotIgnore.empty() && frame.gitIgnore.empty()) return;
  frames.push_back(std::move(frame));
  if (workTree) levels.back().workTree = static_cast<std::ptrdiff_t>(frames.size() - 1);
}

void WalkRules::startTree(const std::string& tree, std::vector<FileFault>& faults) {
  frames.clear();
  levels.clear();
  path.clear();
  treeBase = 0;
  ancestorsWorkTree = -1;
  if (!settings->ignoreFiles()) return;
  int error = 0;
  if (!absoluteNames(tree, path, error)) {
    FileFault fault;
    fault.path = tree.empty() ? "." : tree;
    fault.read.outcome = FileRead::fault;
    fault.read.error = error;
    faults.push_back(std::move(fault));
    return;
  }
  treeBase = path.size();
  // The ancestors end where each name of the path ends; the top, "/", at 0 (unless it is the
  // PATH itself).
  std::vector<std::size_t> ends;
  if (!path.empty()) ends.push_back(0);
  for (std::size_t at = 0; at + 1 < path.size(); ++at) {
    if (path[at] == '/') ends.push_back(at + 1);
  }
  const auto folderAt = [this](std::size_t end) { return "/" + path.substr(0, end); };
  std::ptrdiff_t workTreeAt = -1;
  bool gitFolder = false;
  for (std::size_t i = ends.size(); i-- > 0 && workTreeAt < 0;) {
    if (isWorkTree(folderAt(ends[i]), DT_UNKNOWN, gitFolder))
      workTreeAt = static_cast<std::ptrdiff_t>(i);
  }
  // A level for the ancestors, so that readFolderRules can mark their work tree.
  levels.push_back(Level{0, 0, -1});
  const std::size_t faultsBefore = faults.size();
  for (std::size_t i = 0; i < ends.size(); ++i) {
    const std::string folder = folderAt(ends[i]);
    FolderMarks marks;
    marks.ignoreFile = true;
    marks.gitignoreFile = workTreeAt >= 0 && static_cast<std::ptrdiff_t>(i) >= workTreeAt;
    const bool workTree = static_cast<std::ptrdiff_t>(i) == workTreeAt;
    marks.git = workTree;
    marks.gitType = gitFolder ? DT_DIR : DT_REG;
    readFolderRules(folder, ends[i], workTree, levels.back().workTree, marks, faults);
  }
  ancestorsWorkTree = levels.back().workTree;
  levels.clear();
  settings->dropToldBefore(faults, faultsBefore);
}

void WalkRules::enterFolder(const std::string& prefix, std::string_view name,
                            const FolderMarks& marks, std::vector<FileFault>& faults) {
  const std::ptrdiff_t inWorkTree = levels.empty() ? ancestorsWorkTree : levels.back().workTree;
  levels.push_back(Level{path.size(), frames.size(), inWorkTree});
  try {
    if (!name.empty()) {
      path += name;
      path += '/';
    }
    path.reserve(path.size() + NAME_MAX + 1);
    if (settings->ignoreFiles()) {
      bool gitFolder = false;
      const bool workTree = marks.git && isWorkTree(prefix, marks.gitType, gitFolder);
      FolderMarks found = marks;
      found.gitType = workTree ? (gitFolder ? DT_DIR : DT_REG) : DT_UNKNOWN;
      readFolderRules(prefix, path.size(), workTree, inWorkTree, found, faults);
    }
  } catch (...) {
    leaveFolder();
    throw;
  }
}

void WalkRules::leaveFolder() {
  const Level level = levels.back();
  levels.pop_back();
  path.resize(level.pathSize);
  dropFramesAbove(level.frames);
}

IgnoreVerdict WalkRules::verdict(std::string_view entry, bool folder) const {
  const IgnorePatterns& excludes = settings->excludes();
  if (!excludes.empty()) {
    const IgnoreVerdict said = excludes.match(entry.substr(treeBase), folder);
    if (said != IgnoreVerdict::none) return said;
  }
  for (std::size_t i = frames.size(); i-- > 0;) {
    if (frames[i].dotIgnore.empty()) continue;
    const IgnoreVerdict said = frames[i].dotIgnore.match(entry.substr(frames[i].base), folder);
    if (said != IgnoreVerdict::none) return said;
  }
  const std::ptrdiff_t workTree = levels.back().workTree;
  if (workTree < 0) return IgnoreVerdict::none;
  for (std::size_t i = frames.size(); i-- > static_cast<std::size_t>(workTree);) {
    if (frames[i].gitIgnore.empty()) continue;
    const IgnoreVerdict said = frames[i].gitIgnore.match(entry.substr(frames[i].base), folder);
    if (said != IgnoreVerdict::none) return said;
  }
  const Frame& root = frames[static_cast<std::size_t>(workTree)];
  const std::string_view inTree = entry.substr(root.base);
  if (!root.exclude.empty()) {
    const IgnoreVerdict said = root.exclude.match(inTree, folder);
    if (said != IgnoreVerdict::none) return said;
  }
  const IgnorePatterns& user = root.userShared ? settings->sharedUserPatterns() : root.userOwn;
  return user.empty() ? IgnoreVerdict::none : user.match(inTree, folder);
}

bool WalkRules::skips(std::string_view name, bool folder) {
  if (name == ".git") return true;
  const bool hidden = name[0] == '.' && !settings->hidden();
  if (frames.empty() && settings->excludes().empty()) return hidden;
  const std::size_t size = path.size();
  path += name;  // in the room kept for it
  const IgnoreVerdict said = verdict(path, folder);
  path.resize(size);
  if (said != IgnoreVerdict::none) return said == IgnoreVerdict::ignored;
  return hidden;
}

}  // namespace list
}  // namespace funcscan
