// Where the user's global excludes file is, as git finds it: core.excludesFile from the user's
// git configuration ($XDG_CONFIG_HOME/git/config or ~/.config/git/config, then ~/.gitconfig,
// the last setting winning), else $XDG_CONFIG_HOME/git/ignore, else ~/.config/git/ignore.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "list/ignore/IgnoreFile.h"

namespace funcscan {
namespace list {

/// The last core.excludesFile of `config`, a git configuration file's text, into `value`; false
/// where it sets none. Reads git's syntax in its simple cases: sections and keys of any case,
/// "key = value" with spaces or none, values quoted in part or whole with their escapes, lines
/// continued by a backslash, comments after "#" or ";".
bool coreExcludesFile(std::string_view config, std::string& value);

/// A file that exists but could not be read, and why.
struct FileFault {
  std::string path;
  FileRead read;
};

struct UserExcludes {
  std::string path;       // empty: none
  bool relative = false;  // to the root of each work tree, as git reads it from there
};

/// The user's excludes file for an environment whose HOME and XDG_CONFIG_HOME are `home` and
/// `configHome` (null or empty: unset), with "~/" in a configured path made HOME's. The
/// configuration files that cannot be read are added to `faults`.
UserExcludes userExcludes(const char* home, const char* configHome, std::vector<FileFault>& faults);

}  // namespace list
}  // namespace funcscan
