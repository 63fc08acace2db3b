// The patterns of one ignore file (a .gitignore, a .ignore, .git/info/exclude, the user's
// excludes file) or of the command line's --exclude globs, matched as git matches them
// (gitignore(5)): the last pattern that matches a path decides, and a "!" pattern keeps what an
// earlier one ignored.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "list/ignore/IgnorePattern.h"

namespace funcscan {
namespace list {

/// What a set of patterns says of a path: nothing, leave it out, or keep it (a "!" pattern).
enum class IgnoreVerdict : std::uint8_t { none, ignored, kept };

class IgnorePatterns {
 public:
  /// Adds the patterns of `text`, the bytes of an ignore file, one a line, as git reads them.
  void addLines(std::string_view text);
  /// Adds one pattern, written as a line of an ignore file.
  void addPattern(std::string_view line);
  bool empty() const;

  /// The verdict of the last pattern that matches `path`: a path relative to the folder that the
  /// patterns belong to, its parts separated by single '/', with no "./" first and no '/' last;
  /// `folder` tells whether it names a folder. Only `path` itself is matched: whether a folder
  /// above it is left out is for the walk to know (git never enters one).
  IgnoreVerdict match(std::string_view path, bool folder) const;
  /// The verdict of match() through the general matcher alone, for tests that hold the
  /// shortcuts of the common pattern shapes to it.
  IgnoreVerdict matchGenerally(std::string_view path, bool folder) const;

 private:
  template <bool general>
  IgnoreVerdict verdict(std::string_view path, bool folder) const;

  std::vector<IgnorePattern> patterns;
};

}  // namespace list
}  // namespace funcscan
