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

  /// What is first looked at of a pattern, kept apart from the rest of it.
  struct Screen {
    unsigned char first;  // of the text matched, 0 for any
    bool folderOnly;
    bool anchored;
  };

  std::vector<IgnorePattern> patterns;
  std::vector<Screen> screens;
  // Most patterns can match only a path that ends in one byte ("*.o"): a path is put only to
  // those of its last byte and to those of any. Each pattern links to the one before it that ends
  // in the same byte, or before it of any; `latest` holds the last of each byte's chain (256: of
  // any), -1 where there is none.
  std::vector<std::int32_t> earlier;
  std::vector<std::int32_t> latest;
};

}  // namespace list
}  // namespace funcscan
