// The walk over folders, one folder's entries read and sorted at a time, so that memory grows
// with the depth of the tree and the size of its folders, not with the number of files.
#include "list/PathWalker.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace funcscan {
namespace list {

PathWalker::PathWalker(std::vector<std::string> paths, std::vector<std::string> extensions,
                       std::FILE* list, std::string listName, char separator)
    : paths(std::move(paths)),
      extensions(std::move(extensions)),
      list(list),
      listName(std::move(listName)),
      separator(separator) {}

PathWalker::PathWalker(std::vector<std::string> paths, std::vector<std::string> extensions)
    : paths(std::move(paths)), extensions(std::move(extensions)) {
  if (this->paths.empty()) {
    struct stat info {};
    Input ignored;
    if (stat(".", &info) != 0 || !enter(".", "", info, ignored)) this->paths.emplace_back(".");
  }
}

PathWalker PathWalker::folderWalker(std::string path) const {
  std::vector<std::string> one;
  one.push_back(std::move(path));
  PathWalker walker(std::move(one), extensions);
  walker.lookAtEveryPath = true;
  return walker;
}

bool PathWalker::wanted(const std::string& name) const {
  for (const std::string& extension : extensions) {
    if (name.size() > extension.size() &&
        name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
      return true;
  }
  return false;
}

bool PathWalker::enter(const std::string& path, std::string prefix, const struct stat& info,
                       Input& input) {
  for (const Folder& folder : open) {
    if (folder.device == info.st_dev && folder.inode == info.st_ino) {
      input = Input{Input::failure, path, "a loop back to a folder above it, not searched again"};
      return false;
    }
  }
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) {
    input = Input{Input::failure, path, std::strerror(errno)};
    return false;
  }
  Folder folder{std::move(prefix), {}, 0, info.st_dev, info.st_ino};
  errno = 0;
  // The walk runs on one thread, and readdir_r is deprecated: readdir on its own DIR is safe.
  // cppcheck-suppress readdirCalled
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      folder.entries.push_back(Folder::Entry{entry->d_name, entry->d_type});
  }
  const int error = errno;
  closedir(dir);
  if (error != 0) {
    input = Input{Input::failure, path, std::strerror(error)};
    return false;
  }
  std::sort(folder.entries.begin(), folder.entries.end());
  open.push_back(std::move(folder));
  return true;
}

PathWalker::Listed PathWalker::nextListed(std::string& path, Input& input) {
  for (;;) {
    char* text = line.release();
    errno = 0;
    const ssize_t got = getdelim(&text, &lineRoom, separator, list);
    line.reset(text);
    if (got < 0) {
      if (std::ferror(list) != 0) listError = errno != 0 ? errno : EIO;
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
    if (fault != nullptr) {
      input = Input{Input::failure, listName + ":" + std::to_string(listedCount), fault};
      return Listed::failure;
    }
    path.assign(text, size);
    return Listed::path;
  }
}

bool PathWalker::next(Input& input) {
  for (;;) {
    if (open.empty()) {
      std::string path;
      bool listed = false;
      Listed fromList = Listed::end;
      if (nextPath < paths.size()) {
        path = std::move(paths[nextPath++]);
      } else if (list != nullptr && (fromList = nextListed(path, input)) != Listed::end) {
        if (fromList == Listed::failure) return true;
        listed = true;
      } else if (listError != 0) {
        input = Input{Input::failure, listName, std::strerror(listError)};
        listError = 0;
        return true;
      } else {
        return false;
      }
      if (path == "-" && !listed) {
        input = Input{Input::standardInput, "-", {}};
        return true;
      }
      // A PATH named as a source is most likely one (a file list): reading it tells a folder
      // (see Input::mayBeFolder), which spares the walk a stat per file.
      if (!lookAtEveryPath && wanted(path)) {
        input = Input{Input::file, std::move(path), {}, true};
        return true;
      }
      struct stat info {};
      if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        input = Input{Input::file, std::move(path), {}};  // opening it tells what is wrong
        return true;
      }
      std::string prefix = path;
      if (prefix.back() != '/') prefix += '/';
      if (!enter(path, std::move(prefix), info, input)) return true;
      continue;
    }
    Folder& folder = open.back();
    if (folder.nextEntry == folder.entries.size()) {
      open.pop_back();
      continue;
    }
    const Folder::Entry& entry = folder.entries[folder.nextEntry++];
    const bool source = wanted(entry.name);
    if (entry.type == DT_REG && !source) continue;
    std::string path = folder.prefix + entry.name;
    if (entry.type == DT_REG) {
      input = Input{Input::file, std::move(path), {}};
      return true;
    }
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
      // A link that leads nowhere, or an entry gone since the folder was read: a source by its
      // name is an input that cannot be read; anything else is passed over.
      if (!source) continue;
      input = Input{Input::file, std::move(path), {}};
      return true;
    }
    if (S_ISDIR(info.st_mode)) {
      std::string prefix = path + "/";
      if (!enter(path, std::move(prefix), info, input)) return true;
      continue;
    }
    if (S_ISREG(info.st_mode) && source) {
      input = Input{Input::file, std::move(path), {}};
      return true;
    }
  }
}

}  // namespace list
}  // namespace funcscan
