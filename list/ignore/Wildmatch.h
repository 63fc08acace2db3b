// The general glob matcher of ignore patterns, with git's wildmatch rules: '*', '?', "[...]"
// classes (ranges, '!' or '^' to negate, POSIX "[:name:]" classes of ASCII), backslash escapes,
// and, where '/' separates folders, "**" as a whole part matching any number of folders.
#pragma once

#include <string_view>

namespace funcscan {
namespace list {

/// Whether `text` matches the NUL-ended `pattern`. With `pathname`, '*', '?' and classes
/// never match '/', and a "**" between slashes (or at either end of `pattern`) crosses folders;
/// without it every '*' matches any bytes. A pattern that is not well formed (a '[' never closed)
/// matches nothing from where it goes wrong, and so does one whose stars nest beyond 10,000 deep.
bool wildmatch(const char* pattern, std::string_view text, bool pathname);

}  // namespace list
}  // namespace funcscan
