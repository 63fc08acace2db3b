// Fuzz target: funcscan-list's walk over folders. The bytes build a small tree in a scratch
// folder (folders, sources, other files, links to ".", "..", to what is beside them, to
// themselves and to nothing; no FIFO; hidden entries, .ignore and .gitignore files, folders in
// their places, .git folders with an info/exclude and .git files), which the walker walks and a
// plain recursive walk here walks too: the same inputs in the same order (depth first, entries
// in byte order, links followed), the same failures (a loop back to a folder above, a link that
// loops), and in a tree without links every source listed once. Then both walk it again under
// the ignore rules, the plain walk reading every folder's ignore files as it enters it and
// asking each of them in turn: the same inputs, the warnings of ignore files that cannot be
// read among them.
#include <dirent.h>
#include <fcntl.h>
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
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "list/PathWalker.h"
#include "list/ignore/IgnorePatterns.h"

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
  return (input.kind == Input::warning ? "warning " : "failure ") + input.path + ": " +
         (input.error != 0 ? std::strerror(input.error) : input.message);
}

/// The walk as it is meant: every entry looked at by stat, folders open on the way down; with
/// `rules`, each entry asked of the ignore files of the folders open, in the order they decide.
class ReferenceWalk {
 public:
  explicit ReferenceWalk(bool rules = false) : rules(rules) {}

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
    if (rules) readRules(path, relative);
    for (const std::string& name : names) {
      const std::string entry = path + "/" + name;
      struct stat found {};
      const bool looked = stat(entry.c_str(), &found) == 0;
      if (rules && skips(relative + name, name, looked && S_ISDIR(found.st_mode))) continue;
      if (!looked) {
        if (errno != ENOENT && errno != ENOTDIR) {
          inputs.push_back("failure " + entry + ": " + std::strerror(errno));
        } else if (wanted(name)) {
          inputs.push_back("file " + entry);
        }
      } else if (S_ISDIR(found.st_mode)) {
        const std::size_t size = relative.size();
        relative += name + "/";
        enter(entry, found);
        relative.resize(size);
      } else if (S_ISREG(found.st_mode) && wanted(name)) {
        inputs.push_back("file " + entry);
      }
    }
    open.pop_back();
    if (rules) levels.pop_back();
  }

  /// The patterns of the file `path` into `patterns`; a file that exists but cannot be read is
  /// a warning.
  void read(const std::string& path, IgnorePatterns& patterns) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      if (errno != ENOENT && errno != ENOTDIR)
        inputs.push_back("warning " + path + ": " + std::strerror(errno));
      return;
    }
    struct stat info {};
    std::string text;
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
      inputs.push_back("warning " + path + ": " + std::strerror(EISDIR));
    } else if (!S_ISREG(info.st_mode)) {
      inputs.push_back("warning " + path + ": not a regular file");
    } else {
      char block[4096];
      ssize_t got;
      while ((got = ::read(fd, block, sizeof block)) > 0)
        text.append(block, static_cast<std::size_t>(got));
      if (got < 0) inputs.push_back("warning " + path + ": " + std::strerror(errno));
      patterns.addLines(text);
    }
    close(fd);
  }

  /// The rules of the folder `path`, `relative` from the top: its .ignore, and in a work tree
  /// (its own, a .git folder or file there, or one above) its .gitignore and the work tree's
  /// info/exclude (for a .git file, whose gitdir the trees made here never hold, none).
  void readRules(const std::string& path, const std::string& relative) {
    levels.emplace_back();
    Level& level = levels.back();
    level.relative = relative;
    struct stat git {};
    level.workTree =
        stat((path + "/.git").c_str(), &git) == 0 && (S_ISDIR(git.st_mode) || S_ISREG(git.st_mode));
    read(path + "/.ignore", level.dotIgnore);
    bool inWorkTree = false;
    for (const Level& each : levels) inWorkTree = inWorkTree || each.workTree;
    if (inWorkTree) read(path + "/.gitignore", level.gitIgnore);
    if (level.workTree && S_ISDIR(git.st_mode)) read(path + "/.git/info/exclude", level.exclude);
  }

  bool skips(const std::string& relative, const std::string& name, bool folder) const {
    if (name == ".git") return true;
    IgnoreVerdict said = IgnoreVerdict::none;
    const auto ask = [&](const Level& level, const IgnorePatterns& patterns) {
      if (said == IgnoreVerdict::none)
        said = patterns.match(relative.substr(level.relative.size()), folder);
    };
    for (std::size_t i = levels.size(); i-- > 0;) ask(levels[i], levels[i].dotIgnore);
    std::size_t root = levels.size();
    for (std::size_t i = levels.size(); i-- > 0 && root == levels.size();) {
      if (levels[i].workTree) root = i;
    }
    if (root != levels.size()) {
      for (std::size_t i = levels.size(); i-- > root;) ask(levels[i], levels[i].gitIgnore);
      ask(levels[root], levels[root].exclude);
    }
    if (said != IgnoreVerdict::none) return said == IgnoreVerdict::ignored;
    return name[0] == '.';
  }

  struct Level {
    std::string relative;  // the folder's path from the top, with a '/' after it
    IgnorePatterns dotIgnore;
    IgnorePatterns gitIgnore;
    IgnorePatterns exclude;
    bool workTree = false;
  };

  const bool rules;
  std::string relative;  // of the folder being walked, from the top, with a '/' after it
  std::vector<Level> levels;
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
  const auto patterns = [&next] {
    static const char* const some[] = {"a",  "a.c",   "*.c",  "B",   "*",      "!a.c",
                                       "/a", "a/",    "!*.h", "_z/", "**/a.c", "!B/",
                                       ".*", "!.s.c", "a.b*", "!*",  "z?",     "/*/a.c"};
    std::string text;
    for (unsigned n = next() % 4 + 1; n > 0; --n) text += std::string(some[next() % 18]) + "\n";
    return text;
  };
  const auto write = [](const std::string& file, const std::string& text) {
    std::FILE* out = std::fopen(file.c_str(), "wx");
    if (out == nullptr) return false;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    return true;
  };
  while (at < size && at < 256) {
    const unsigned op = next() % 9;
    const unsigned choice = next();
    const std::string name = std::string(stems[choice % 8]) + ends[choice / 8 % 8];
    const std::string here = path.back() + "/" + name;
    if (op == 8) {
      // The names that the ignore rules read, and hidden ones.
      const std::string folder = path.back() + "/";
      switch (choice % 7) {
        case 0:
          write(folder + ".gitignore", patterns());
          break;
        case 1:
          write(folder + ".ignore", patterns());
          break;
        case 2:
          mkdir((folder + ".git").c_str(), 0755);
          mkdir((folder + ".git/info").c_str(), 0755);
          write(folder + ".git/info/exclude", patterns());
          break;
        case 3:
          if (write(folder + ".s.c", "")) {
            made.emplace_back(".s.c");
            built.sources.push_back(folder + ".s.c");
          }
          break;
        case 4:
          if (path.size() < 8 && mkdir((folder + ".d").c_str(), 0755) == 0) {
            path.push_back(folder + ".d");
            made.clear();
          }
          break;
        case 5:
          write(folder + ".git", "gitdir: nowhere\n");
          break;
        default:
          mkdir((folder + ".gitignore").c_str(), 0755);
          break;
      }
    } else if (op == 0 && path.size() < 8) {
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

/// The walks of `walker` and `reference` the same, input for input.
void compare(PathWalker& walker, const ReferenceWalk& reference, std::vector<std::string>& walked,
             const std::string& input, const char* how) {
  for (Input one; walker.next(one);) {
    walked.push_back(described(one));
    if (walked.size() > reference.inputs.size() + 1) break;
  }
  for (std::size_t i = 0; i < walked.size() || i < reference.inputs.size(); ++i) {
    const std::string got = i < walked.size() ? walked[i] : "(nothing)";
    const std::string meant = i < reference.inputs.size() ? reference.inputs[i] : "(nothing)";
    if (got != meant)
      fail(std::string(how) + ", input " + std::to_string(i) + ": " + got + ", meant " + meant,
           input);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // No user's git configuration or excludes file: HOME is the scratch folder, which has none.
  static const bool homeSet =
      setenv("HOME", scratch().c_str(), 1) == 0 && unsetenv("XDG_CONFIG_HOME") == 0;
  static_cast<void>(homeSet);
  const std::string top = scratch() + "/t";
  nftw(top.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
  if (mkdir(top.c_str(), 0755) != 0) fail("the scratch tree cannot be made", input);
  const Built built = build(data, size, top);

  ReferenceWalk reference;
  reference.walk(top);
  std::vector<std::string> walked;
  PathWalker walker({top}, extensions);
  compare(walker, reference, walked, input, "with no rules");
  ReferenceWalk ruledReference(true);
  ruledReference.walk(top);
  std::vector<std::string> ruledWalk;
  PathWalker ruled({top}, extensions);
  ruled.followIgnoreRules(std::make_shared<IgnoreSettings>(IgnoreOptions()));
  compare(ruled, ruledReference, ruledWalk, input, "with the ignore rules");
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
