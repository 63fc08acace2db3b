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
  /// is; a relative one from the tags file's folder. Only the way from that folder to the current
  /// one is put together lexically, which is sound since both are canonical; `path` keeps its own
  /// ".." parts (a link before one would take it elsewhere) but for those that go back up that
  /// way, and loses its "." parts and empty ones.
  std::string operator()(std::string_view path) const;

 private:
  std::vector<std::string> way;  // from the tags file's folder to the current one: ".." first
};

/// The current folder, canonical; empty where it cannot be had (removed, or too long).
std::string canonicalCurrentFolder();

}  // namespace list
}  // namespace funcscan
