// The repository of a git work tree, found from the work tree's ".git": a folder, or a file
// (linked work trees, submodules) that names the repository's folder by "gitdir: PATH", whose
// "commondir" file names the folder that the work trees share.
#pragma once

#include <string>
#include <vector>

#include "list/ignore/GitConfig.h"

namespace funcscan {
namespace list {

/// The path of the info/exclude file of the work tree in `folder` (its path and a '/', or ""
/// for the current folder), whose ".git" is a folder where `gitFolder`, else a file. False where
/// it cannot be told, with the file at fault added to `faults`.
bool excludeFileOf(const std::string& folder, bool gitFolder, std::string& path,
                   std::vector<FileFault>& faults);

}  // namespace list
}  // namespace funcscan
