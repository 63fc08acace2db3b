// The ignore rules in force where funcscan-list's walk is: the --exclude globs, the .ignore files
// of the folders walked and of the ancestors of the folder named, and inside a git work tree the
// .gitignore files from its root down, its info/exclude and the user's excludes file. For an
// entry, the first of them (in that order, a deeper folder's file before its ancestors') that
// says anything decides; hidden entries are left out unless a rule keeps them, and ".git" always.
// Paths are matched as walked: under a followed link, the link's path, not the target's.
#pragma once

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "list/ignore/GitConfig.h"
#include "list/ignore/IgnoreOptions.h"
#include "list/ignore/IgnorePatterns.h"

namespace funcscan {
namespace list {

/// What the walk shares with the walks of folders found in its place: the options, and the
/// user's excludes file, read once, when the first work tree is met. One thread at a time.
class IgnoreSettings {
 public:
  explicit IgnoreSettings(const IgnoreOptions& options);

  bool ignoreFiles() const { return readFiles; }
  bool hidden() const { return walkHidden; }
  const IgnorePatterns& excludes() const { return excludeGlobs; }

  /// Where the user's excludes file is; read at the first call, the configuration files that
  /// cannot be read added to `faults`.
  const UserExcludes& userExcludesFile(std::vector<FileFault>& faults);
  /// The patterns of the user's excludes file where its path is not relative (the same for every
  /// work tree), read at the first call.
  const IgnorePatterns& userPatterns(std::vector<FileFault>& faults);
  /// The same, once read.
  const IgnorePatterns& sharedUserPatterns() const { return userGlobs; }
  /// Drops the faults of `faults` from `from` on that were kept before: a file above the PATHs
  /// that cannot be read is told once, however many of them lie below it.
  void dropToldBefore(std::vector<FileFault>& faults, std::size_t from);

 private:
  bool readFiles;
  bool walkHidden;
  IgnorePatterns excludeGlobs;
  bool userFound = false;
  UserExcludes user;
  bool userRead = false;
  IgnorePatterns userGlobs;
  std::set<std::string> told;  // the paths of the faults above PATHs kept so far
};

/// Which of the names the rules read a folder holds, from its listing: each spares an open.
struct FolderMarks {
  bool git = false;
  unsigned char gitType = 0;   // the d_type of ".git"
  bool ignoreFile = false;     // ".ignore"
  bool gitignoreFile = false;  // ".gitignore"
};

/// The rules along the folders open on the way down from a PATH. Raises std::bad_alloc where
/// memory for them runs out, and is then left as before the call.
class WalkRules {
 public:
  explicit WalkRules(std::shared_ptr<IgnoreSettings> settings);

  const std::shared_ptr<IgnoreSettings>& shared() const { return settings; }

  /// A walk from the folder `path` (as named; "": the current folder) starts: the rules of its
  /// ancestors, found on its path made absolute lexically, are read. What cannot be read is
  /// added to `faults`.
  void startTree(const std::string& path, std::vector<FileFault>& faults);
  /// The walk enters a folder, named `name` in the one it leaves ("" for the PATH itself), whose
  /// path is `prefix` ("" or ending in '/') and whose listing holds `marks`: its rules are read.
  /// The ".git" of `marks` is looked at where its d_type does not tell a folder or a file.
  void enterFolder(const std::string& prefix, std::string_view name, const FolderMarks& marks,
                   std::vector<FileFault>& faults);
  /// The walk leaves the folder last entered.
  void leaveFolder();

  /// Whether the entry `name` of the folder last entered, a folder where `folder`, is left out.
  bool skips(std::string_view name, bool folder);

 private:
  /// A folder with rules of its own, or the root of a work tree.
  struct Frame {
    std::size_t base = 0;  // where paths relative to the folder start in `path`
    IgnorePatterns dotIgnore;
    IgnorePatterns gitIgnore;
    bool workTree = false;
    IgnorePatterns exclude;   // a work tree's info/exclude
    bool userShared = false;  // the user's excludes file is the settings' one
    IgnorePatterns userOwn;   // else, its patterns read from this work tree's root
  };
  struct Level {
    std::size_t pathSize;     // of `path` before the folder's name
    std::size_t frames;       // the frames before the folder's
    std::ptrdiff_t workTree;  // the frame of the work tree the folder is in, or -1
  };

  void readFolderRules(const std::string& folder, std::size_t base, bool workTree,
                       std::ptrdiff_t inWorkTree, const FolderMarks& marks,
                       std::vector<FileFault>& faults);
  void readInto(const std::string& path, IgnorePatterns& patterns, std::vector<FileFault>& faults);
  IgnoreVerdict verdict(std::string_view path, bool folder) const;
  void dropFramesAbove(std::size_t count);

  std::shared_ptr<IgnoreSettings> settings;
  /// The path of the folder last entered, made absolute lexically, with no '/' first and one
  /// after each name (relative to the PATH where no ignore file is read); room is kept for a
  /// name more, so that skips() needs no memory.
  std::string path;
  std::size_t treeBase = 0;               // where the paths relative to the PATH start in `path`
  std::vector<Frame> frames;              // the folders with rules, from the top down
  std::vector<Level> levels;              // the folders open below the PATH, and the PATH
  std::ptrdiff_t ancestorsWorkTree = -1;  // the frame of the work tree above the PATH, or -1
  std::string text;                       // a file's bytes, its memory kept from file to file
};

}  // namespace list
}  // namespace funcscan
