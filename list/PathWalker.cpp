// The walk over folders, one folder's entries read and sorted at a time, so that memory grows
// with the depth of the tree and the size of its folders, not with the number of files.
//
// Memory running out is caught where it happens and made the failure of what was being walked,
// named by a path that is moved, not copied: the PATH or the entry being entered, or the folder
// being listed, whose prefix holds its path (the rest of it is then not searched), or the list
// of paths, whose name is given up with the rest of it. A failure's reason is an errno or a
// lasting text, so that the failure itself needs no memory.
#include "list/PathWalker.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace funcscan {
namespace list {
namespace {

void fileInput(Input& input, std::string& path, bool mayBeFolder = false) {
  input.kind = Input::file;
  input.path.swap(path);
  input.error = 0;
  input.message = "";
  input.mayBeFolder = mayBeFolder;
}

void failureInput(Input& input, std::string& path, int error, const char* message = "") {
  input.kind = Input::failure;
  input.path.swap(path);
  input.error = error;
  input.message = message;
  input.mayBeFolder = false;
}

/// Closes the folder it holds, however its listing ends.
class OpenFolder {
 public:
  explicit OpenFolder(const char* path) : dir(opendir(path)) {}
  ~OpenFolder() {
    if (dir != nullptr) closedir(dir);
  }
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;

  DIR* const dir;
};

/// What of the names that the ignore rules read `entries`, sorted by name, holds.
template <typename Entries>
FolderMarks marksOf(const Entries& entries) {
  FolderMarks marks;
  const auto find = [&entries](const char* name) {
    const auto at =
        std::lower_bound(entries.begin(), entries.end(), name,
                         [](const auto& entry, const char* wanted) { return entry.name < wanted; });
    return at != entries.end() && at->name == name ? &*at : nullptr;
  };
  if (const auto* git = find(".git")) {
    marks.git = true;
    marks.gitType = git->type;
  }
  marks.ignoreFile = find(".ignore") != nullptr;
  marks.gitignoreFile = find(".gitignore") != nullptr;
  return marks;
}

}  // namespace

PathWalker::PathWalker(std::vector<std::string> paths, std::vector<std::string> extensions,
                       std::FILE* list, std::string listName, char separator)
    : paths(std::move(paths)),
      extensions(std::move(extensions)),
      list(list),
      listName(std::move(listName)),
      separator(separator) {}

PathWalker::PathWalker(std::vector<std::string> paths, std::vector<std::string> extensions)
    : paths(std::move(paths)), extensions(std::move(extensions)) {
  walkHere = this->paths.empty();
}

PathWalker PathWalker::folderWalker(std::string path) const {
  std::vector<std::string> one;
  one.push_back(std::move(path));
  PathWalker walker(std::move(one), extensions);
  walker.lookAtEveryPath = true;
  if (rules) walker.followIgnoreRules(rules->shared());
  return walker;
}

void PathWalker::followIgnoreRules(std::shared_ptr<IgnoreSettings> settings) {
  rules = std::make_unique<WalkRules>(std::move(settings));
}

bool PathWalker::wanted(const std::string& name) const {
  for (const std::string& extension : extensions) {
    if (name.size() > extension.size() &&
        name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
      return true;
  }
  return false;
}

bool PathWalker::enter(std::string& path, const struct stat& info, std::size_t nameStart,
                       Input& input) {
  for (const Folder& folder : open) {
    if (folder.device == info.st_dev && folder.inode == info.st_ino) {
      failureInput(input, path, 0, "a loop back to a folder above it, not searched again");
      return false;
    }
  }
  // The folder is listed in place at the end of `open`, which takes its path as the prefix of
  // its entries: "" for the current folder, else the path with a "/" after it.
  const std::size_t pathSize = path.size();
  const bool here = path.empty();
  try {
    open.emplace_back();
  } catch (const std::bad_alloc&) {
    failureInput(input, path, ENOMEM);
    return false;
  }
  Folder& folder = open.back();
  folder.prefix.swap(path);
  folder.pathSize = pathSize;
  folder.device = info.st_dev;
  folder.inode = info.st_ino;
  int error = 0;
  {
    const OpenFolder listing(here ? "." : folder.prefix.c_str());
    if (listing.dir == nullptr) error = errno;
    try {
      if (!here && folder.prefix.back() != '/') folder.prefix += '/';
      while (error == 0 && listing.dir != nullptr) {
        errno = 0;
        // The walk runs on one thread, and readdir_r is deprecated: readdir on its own DIR is
        // safe.
        // cppcheck-suppress readdirCalled
        const dirent* entry = readdir(listing.dir);
        if (entry == nullptr) {
          error = errno;
          break;
        }
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
          folder.entries.push_back(Folder::Entry{entry->d_name, entry->d_type});
      }
    } catch (const std::bad_alloc&) {
      error = ENOMEM;
    }
  }
  if (error != 0) {
    leaveFolder(error, input);
    return false;
  }
  std::sort(folder.entries.begin(), folder.entries.end());
  if (!rules) return true;
  try {
    const std::string_view prefix = folder.prefix;
    const std::string_view name = nameStart == std::string::npos
                                      ? std::string_view()
                                      : prefix.substr(nameStart, pathSize - nameStart);
    rules->enterFolder(folder.prefix, name, marksOf(folder.entries), faults);
    folder.ruled = true;
  } catch (const std::bad_alloc&) {
    leaveFolder(ENOMEM, input);
    return false;
  }
  return true;
}

bool PathWalker::startTree(std::string& path, const struct stat& info, Input& input) {
  if (rules) {
    try {
      rules->startTree(path, faults);
    } catch (const std::bad_alloc&) {
      if (path.empty()) path = ".";  // the current folder; short enough to need no memory
      failureInput(input, path, ENOMEM);
      return true;
    }
    if (nextFault < faults.size()) {
      // The warnings of the files above it come first: it is entered once they are given.
      heldTree.swap(path);
      heldInfo = info;
      treeHeld = true;
      return false;
    }
  }
  return !enter(path, info, std::string::npos, input);
}

void PathWalker::leaveFolder(int error, Input& input) {
  Folder& folder = open.back();
  std::string& path = folder.prefix;
  path.resize(folder.pathSize);  // shorter: no memory is had
  if (path.empty()) path = ".";  // the current folder; short enough to need no memory either
  failureInput(input, path, error);
  popFolder();
}

void PathWalker::popFolder() {
  if (open.back().ruled) rules->leaveFolder();
  open.pop_back();
}

PathWalker::Listed PathWalker::nextListed(std::string& path, Input& input) {
  for (;;) {
    char* text = line.release();
    errno = 0;
    const ssize_t got = getdelim(&text, &lineRoom, separator, list);
    line.reset(text);
    if (got < 0) {
      // Memory for a long line running out is an error of the list too, that getdelim tells by
      // errno alone.
      if (std::ferror(list) != 0 || std::feof(list) == 0) listError = errno != 0 ? errno : EIO;
      list = nullptr;
      return Listed::end;
    }
    ++listedCount;
    std::size_t size = static_cast<std::size_t>(got);
    if (size > 0 && text[size - 1] == separator) --size;
    const char* fault = nullptr;
    if (size == 0) {
      // As coreutils read --files0-from: two NULs in a row most likely mean a name went missing.
      if (separator == '\n') continue;
      fault = "invalid zero-length file name";
    } else if (separator != '\0' && std::memchr(text, '\0', size) != nullptr) {
      // Most likely a list of names separated by NUL, which the whole "line" holds.
      fault = "a file name cannot hold a NUL byte (NUL-separated names: --files0-from)";
    }
    try {
      if (fault != nullptr) {
        std::string name = listName + ":" + std::to_string(listedCount);
        failureInput(input, name, 0, fault);
        return Listed::failure;
      }
      path.assign(text, size);
    } catch (const std::bad_alloc&) {
      // The name of this path cannot be had: the list is reported, and read no further.
      failureInput(input, listName, ENOMEM);
      list = nullptr;
      return Listed::failure;
    }
    return Listed::path;
  }
}

bool PathWalker::next(Input& input) {
  for (;;) {
    if (nextFault < faults.size()) {
      FileFault& fault = faults[nextFault++];
      failureInput(input, fault.path, fault.read.error, fault.read.message);
      input.kind = Input::warning;
      if (nextFault == faults.size()) {
        faults.clear();
        nextFault = 0;
      }
      return true;
    }
    if (treeHeld) {
      treeHeld = false;
      std::string path;
      path.swap(heldTree);
      if (!enter(path, heldInfo, std::string::npos, input)) return true;
      continue;
    }
    if (open.empty()) {
      std::string path;
      bool listed = false;
      Listed fromList = Listed::end;
      if (walkHere) {
        walkHere = false;
        struct stat info {};
        if (stat(".", &info) != 0) {
          path = ".";
          failureInput(input, path, errno);
          return true;
        }
        if (startTree(path, info, input)) return true;
        continue;
      }
      if (nextPath < paths.size()) {
        path.swap(paths[nextPath++]);
      } else if (list != nullptr && (fromList = nextListed(path, input)) != Listed::end) {
        if (fromList == Listed::failure) return true;
        listed = true;
      } else if (listError != 0) {
        failureInput(input, listName, listError);
        listError = 0;
        return true;
      } else {
        return false;
      }
      if (path == "-" && !listed) {
        fileInput(input, path);
        input.kind = Input::standardInput;
        return true;
      }
      // A PATH named as a source is most likely one (a file list): reading it tells a folder
      // (see Input::mayBeFolder), which spares the walk a stat per file.
      if (!lookAtEveryPath && wanted(path)) {
        fileInput(input, path, true);
        return true;
      }
      struct stat info {};
      if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        fileInput(input, path);  // opening it tells what is wrong
        return true;
      }
      if (startTree(path, info, input)) return true;
      continue;
    }
    Folder& folder = open.back();
    if (folder.nextEntry == folder.entries.size()) {
      popFolder();
      continue;
    }
    const Folder::Entry& entry = folder.entries[folder.nextEntry++];
    const bool source = wanted(entry.name);
    if (entry.type == DT_REG && !source) continue;
    // What d_type tells is matched before a look: a folder left out is never looked at.
    const bool typeKnown = entry.type == DT_REG || entry.type == DT_DIR;
    if (rules && typeKnown && rules->skips(entry.name, entry.type == DT_DIR)) continue;
    std::string path;
    try {
      // With room for the "/" of a folder's prefix.
      path.reserve(folder.prefix.size() + entry.name.size() + 1);
    } catch (const std::bad_alloc&) {
      leaveFolder(ENOMEM, input);
      return true;
    }
    path += folder.prefix;
    path += entry.name;
    if (entry.type == DT_REG) {
      fileInput(input, path);
      return true;
    }
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
      const int error = errno;
      // A link that leads nowhere, or an entry gone since the folder was read: a source by its
      // name is an input that cannot be read; anything else is passed over. Any other reason
      // (no search permission, a path too long, a loop of links) is reported: what it hides
      // may be a folder.
      if (rules && !typeKnown && rules->skips(entry.name, false)) continue;
      if (error != ENOENT && error != ENOTDIR) {
        failureInput(input, path, error);
        return true;
      }
      if (!source) continue;
      fileInput(input, path);
      return true;
    }
    if (rules && !typeKnown && rules->skips(entry.name, S_ISDIR(info.st_mode))) continue;
    if (S_ISDIR(info.st_mode)) {
      const std::size_t nameStart = folder.prefix.size();
      if (!enter(path, info, nameStart, input)) return true;
      continue;
    }
    if (S_ISREG(info.st_mode) && source) {
      fileInput(input, path);
      return true;
    }
  }
}

}  // namespace list
}  // namespace funcscan
