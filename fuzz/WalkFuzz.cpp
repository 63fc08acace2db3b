// Fuzz target: funcscan-list's walk over folders. The bytes build a small tree in a scratch
// folder (folders, sources, other files, links to ".", "..", to what is beside them, to
// themselves and to nothing; no FIFO), which the walker walks and a plain recursive walk here
// walks too: the same inputs in the same order (depth first, entries in byte order, links
// followed), the same failures (a loop back to a folder above, a link that loops), and in a tree
// without links every source listed once.
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "list/PathWalker.h"

namespace {

using namespace funcscan::list;
using funcscan::fuzz::fail;

const std::vector<std::string> extensions = {".c", ".h"};

bool wanted(const std::string& name) {
  for (const std::string& extension : extensions) {
    if (name.size() > extension.size() &&
        name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
      return true;
  }
  return false;
}

/// One input of a walk, as text to compare: its kind, its path and, for a failure, its reason.
std::string described(const Input& input) {
  if (input.kind == Input::file) return "file " + input.path;
  if (input.kind == Input::standardInput) return "stdin";
  return "failure " + input.path + ": " +
         (input.error != 0 ? std::strerror(input.error) : input.message);
}

/// The walk as it is meant: every entry looked at by stat, folders open on the way down.
class ReferenceWalk {
 public:
  void walk(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      inputs.push_back("file " + path);
      return;
    }
    enter(path, info);
  }

  std::vector<std::string> inputs;

 private:
  void enter(const std::string& path, const struct stat& info) {
    for (const auto& folder : open) {
      if (folder.first == info.st_dev && folder.second == info.st_ino) {
        inputs.push_back("failure " + path +
                         ": a loop back to a folder above it, not searched again");
        return;
      }
    }
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) {
      inputs.push_back("failure " + path + ": " + std::strerror(errno));
      return;
    }
    // One thread: readdir on a DIR of its own is safe.
    // cppcheck-suppress readdirCalled
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    open.emplace_back(info.st_dev, info.st_ino);
    for (const std::string& name : names) {
      const std::string entry = path + "/" + name;
      struct stat found {};
      if (stat(entry.c_str(), &found) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
          inputs.push_back("failure " + entry + ": " + std::strerror(errno));
        } else if (wanted(name)) {
          inputs.push_back("file " + entry);
        }
      } else if (S_ISDIR(found.st_mode)) {
        enter(entry, found);
      } else if (S_ISREG(found.st_mode) && wanted(name)) {
        inputs.push_back("file " + entry);
      }
    }
    open.pop_back();
  }

  std::vector<std::pair<dev_t, ino_t>> open;
};

int removeOne(const char* path, const struct stat*, int, FTW*) {
  return std::remove(path);
}

/// The scratch folder of this process, which holds the tree "t" alone; removed at exit.
const std::string& scratch() {
  static const std::string dir = [] {
    std::string pattern = "/tmp/funcscan_walk_fuzz_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  static const bool removedAtExit =
      std::atexit([] { nftw(scratch().c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS); }) == 0;
  static_cast<void>(removedAtExit);
  return dir;
}

/// What the bytes build: the paths of the sources made, and whether any link was.
struct Built {
  std::vector<std::string> sources;
  bool links = false;
};

/// The tree of `data` at `top`: each byte an operation on the folder being built, the next
/// bytes its name or a link's target.
Built build(const std::uint8_t* data, std::size_t size, const std::string& top) {
  static const char* const stems[] = {"a", "B", "a.b", "-", "_z", "aa", "\xc3\xa9", "z"};
  static const char* const ends[] = {".c", ".h", ".txt", "", ".c", ".cpp", "c", ".h"};
  Built built;
  std::vector<std::string> path = {top};
  std::vector<std::string> made;  // names made in the folder being built
  std::size_t at = 0;
  const auto next = [&]() -> unsigned { return at < size ? data[at++] : 0; };
  while (at < size && at < 256) {
    const unsigned op = next() % 8;
    const unsigned choice = next();
    const std::string name = std::string(stems[choice % 8]) + ends[choice / 8 % 8];
    const std::string here = path.back() + "/" + name;
    if (op == 0 && path.size() < 8) {
      if (mkdir(here.c_str(), 0755) == 0) {
        path.push_back(here);
        made.clear();
      }
    } else if (op == 1 && path.size() > 1) {
      path.pop_back();
      made.clear();
    } else if (op <= 4) {
      if (std::FILE* file = std::fopen(here.c_str(), "wx")) {
        std::fclose(file);
        made.push_back(name);
        if (wanted(name)) built.sources.push_back(here);
      }
    } else {
      const unsigned pick = next();
      std::string target = pick % 5 == 0   ? "."
                           : pick % 5 == 1 ? ".."
                           : pick % 5 == 2 ? name
                           : pick % 5 == 3 ? "nowhere"
                                           : "";
      if (target.empty()) target = made.empty() ? "." : made[pick / 5 % made.size()];
      if (symlink(target.c_str(), here.c_str()) == 0) {
        built.links = true;
        made.push_back(name);
      }
    }
  }
  return built;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string top = scratch() + "/t";
  nftw(top.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
  if (mkdir(top.c_str(), 0755) != 0) fail("the scratch tree cannot be made", input);
  const Built built = build(data, size, top);

  ReferenceWalk reference;
  reference.walk(top);
  std::vector<std::string> walked;
  PathWalker walker({top}, extensions);
  for (Input one; walker.next(one);) {
    walked.push_back(described(one));
    if (walked.size() > reference.inputs.size() + 1) break;
  }
  for (std::size_t i = 0; i < walked.size() || i < reference.inputs.size(); ++i) {
    const std::string got = i < walked.size() ? walked[i] : "(nothing)";
    const std::string meant = i < reference.inputs.size() ? reference.inputs[i] : "(nothing)";
    if (got != meant) fail("input " + std::to_string(i) + ": " + got + ", meant " + meant, input);
  }
  if (!built.links) {
    std::vector<std::string> listed;
    for (const std::string& each : walked) {
      if (each.compare(0, 5, "file ") == 0) listed.push_back(each.substr(5));
    }
    std::vector<std::string> sources = built.sources;
    std::sort(listed.begin(), listed.end());
    std::sort(sources.begin(), sources.end());
    if (listed != sources) fail("not every source listed once", input);
  }
  return 0;
}
