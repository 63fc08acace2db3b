// The names of sources in a tags file written with -o: relative to the tags file's folder, as
// ctags' --tag-relative=yes writes them, so that vim and Emacs, which take a relative name from
// that folder, open the file wherever they were started.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace funcscan {
namespace list {

class RelativeNames {
 public:
  /// For a tags file in `tagsFolder` and sources named from `currentFolder`: both absolute and
  /// canonical (no link, "." or ".." in them).
  RelativeNames(std::string_view tagsFolder, std::string_view currentFolder);

  /// The name in the tags file of the source that the walk names `path`: an absolute one as it
  /// is; a relative one from the tags file's folder. It is put together lexically, which is
  /// sound where it goes through the two canonical folders only: the ".." parts that start
  /// `path` go up from the current folder, and the first parts that it shares with the tags
  /// file's folder are that folder's; a ".." after a part of `path` of its own stays (that part
  /// may be a link, which ".." would not undo), and its "." parts and empty ones go.
  std::string operator()(std::string_view path) const;

 private:
  std::vector<std::string> tags;     // the parts of the tags file's folder
  std::vector<std::string> current;  // the parts of the current folder
};

/// The current folder, canonical; empty where it cannot be had (removed, or too long).
std::string canonicalCurrentFolder();

}  // namespace list
}  // namespace funcscan
