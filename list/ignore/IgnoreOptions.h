// What funcscan-list's command line says of the ignore rules of its walk.
#pragma once

#include <string>
#include <vector>

namespace funcscan {
namespace list {

struct IgnoreOptions {
  /// .ignore files everywhere, and in git work trees .gitignore, info/exclude and the user's
  /// excludes file (--no-ignore: none of them).
  bool ignoreFiles = true;
  bool hidden = false;                // walk the entries whose names start with "." (--hidden)
  std::vector<std::string> excludes;  // the --exclude globs in order, as lines of an ignore file
};

}  // namespace list
}  // namespace funcscan
