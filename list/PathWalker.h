// The inputs of funcscan-list in the order they are listed: each PATH as given, a folder
// replaced by the sources found in it, searched depth first with the entries of each folder in
// byte order of their names. Symbolic links are followed; a folder that is already open on the
// way down (a link to an ancestor, a loop of bind mounts) is reported and not entered again.
// Whatever cannot be walked is an input that is a failure, never a silent gap: a folder that
// cannot be opened, read or looked at, and memory running out, which is the failure of the
// folder or name being walked (reported without memory of its own) while the walk goes on.
// Under ignore rules (followIgnoreRules), what they leave out of a folder is passed over, before
// it is looked at where its d_type tells enough, and an ignore file that cannot be read is a
// warning, an input of its own before the entries of the folder that holds it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "list/ignore/WalkRules.h"

namespace funcscan {
namespace list {

struct Input {
  /// A warning is an ignore file of the walk's that exists but cannot be read: reported as a
  /// failure is, the walk going on without its rules, but the run does not fail for it.
  enum Kind { file, standardInput, failure, warning };
  Kind kind = file;
  /// For a failure, the reason to follow "funcscan-list: PATH: ": the errno that tells it, or
  /// where that is 0, `message`, a text of the walk's own that lasts as long as the program.
  int error = 0;
  std::string path;  // what to open: the path as given, or found in a folder
  const char* message = "";
  /// A PATH taken for a file by its name, unlooked at: if reading it fails with EISDIR, it is a
  /// folder, to be searched in its place with folderWalker.
  bool mayBeFolder = false;

  /// Whether the walk tells it without a scan: a failure or a warning.
  bool ofWalk() const { return kind == failure || kind == warning; }
};

class PathWalker {
 public:
  /// Lists `paths` in order; a folder gives its files whose names end in one of `extensions`
  /// (such as ".c"). An empty `paths` walks the current folder, naming files without "./".
  PathWalker(std::vector<std::string> paths, std::vector<std::string> extensions);
  /// Lists `paths`, then the paths of `list`, each ended by `separator` (a line end, or NUL),
  /// read as the walk comes to them ("-" is a file of that name). A read error of `list` is a
  /// failure named `listName`. An empty line is passed over, but an empty name between NULs is
  /// a failure, as is a line that holds a NUL (no file name can), each named "LIST:N" for the
  /// list's Nth name. The walker does not close `list`.
  PathWalker(std::vector<std::string> paths, std::vector<std::string> extensions, std::FILE* list,
             std::string listName, char separator);

  /// The next input, in order; false after the last. Raises nothing for memory running out.
  bool next(Input& input);

  /// A walk of the folder `path` alone, as if given as the only PATH, with these extensions
  /// and ignore rules.
  PathWalker folderWalker(std::string path) const;

  /// Leaves out of the folders walked what the ignore rules of `settings` leave out (see
  /// list/ignore/WalkRules.h); without, every entry is walked. The PATHs and the paths of the
  /// list are walked whatever the rules say of them.
  void followIgnoreRules(std::shared_ptr<IgnoreSettings> settings);

 private:
  struct Folder {
    std::string prefix;        // what goes before an entry's name: the folder's path and a "/"
    std::size_t pathSize = 0;  // the length of the folder's path, the start of `prefix`
    struct Entry {
      std::string name;
      unsigned char type;  // the d_type of readdir: DT_REG spares a stat
      bool operator<(const Entry& other) const { return name < other.name; }
    };
    std::vector<Entry> entries;
    std::size_t nextEntry = 0;
    dev_t device;
    ino_t inode;
    bool ruled = false;  // the rules entered it
  };

  /// Opens the folder whose path is `path` (with `info` from stat) and lists its entries, or
  /// gives the reason why not in `input`, with the path moved there; false in that case.
  /// `nameStart` is where the folder's name starts in `path`, or npos for a PATH.
  bool enter(std::string& path, const struct stat& info, std::size_t nameStart, Input& input);
  /// Starts the walk of the folder `path` named as a PATH ("" for the current folder): its
  /// rules, then the folder itself (see enter), or, where the files of its ancestors give
  /// warnings, once they are given. True where that gives an input into `input`.
  bool startTree(std::string& path, const struct stat& info, Input& input);
  /// Ends the walk of the folder being listed, as a failure for `error` into `input`.
  void leaveFolder(int error, Input& input);
  /// Ends the walk of the folder being listed.
  void popFolder();
  bool wanted(const std::string& name) const;
  enum class Listed { path, failure, end };
  /// The next path of the list into `path`, or a name that the list cannot hold as a failure
  /// into `input`; `end` at its end or after a read error (then listError is set).
  Listed nextListed(std::string& path, Input& input);

  struct Free {
    void operator()(char* line) const { std::free(line); }
  };

  std::vector<std::string> paths;
  std::size_t nextPath = 0;
  bool lookAtEveryPath = false;  // no PATH is taken for a file by its name
  bool walkHere = false;         // the current folder is still to be walked, naming from it
  std::vector<std::string> extensions;
  std::vector<Folder> open;   // the folders from the PATH down to the one being listed
  std::FILE* list = nullptr;  // more paths, one before each separator; null once at its end
  std::string listName;
  char separator = '\n';
  std::uint64_t listedCount = 0;     // the names of the list read so far
  std::unique_ptr<char, Free> line;  // getline's buffer for the list's lines
  std::size_t lineRoom = 0;
  int listError = 0;                 // the errno of a failed read of the list, not yet reported
  std::unique_ptr<WalkRules> rules;  // none: every entry is walked
  std::vector<FileFault> faults;     // ignore files that could not be read, not yet reported
  std::size_t nextFault = 0;
  bool treeHeld = false;  // a PATH to enter once the warnings before it are given
  std::string heldTree;
  struct stat heldInfo {};
};

}  // namespace list
}  // namespace funcscan
