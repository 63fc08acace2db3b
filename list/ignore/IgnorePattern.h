// One pattern of an ignore file, taken apart once when it is read so that matching it is cheap:
// what it applies to (folders only, the whole path or the last part of it), whether it keeps
// rather than ignores, and the shape of its glob, for which the common shapes (a plain name,
// "*.ext", "prefix*") are matched without the general matcher.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace funcscan {
namespace list {

class IgnorePattern {
 public:
  /// The pattern of one line of an ignore file (without its line end), or nothing for a blank
  /// line or a comment.
  static std::optional<IgnorePattern> parse(std::string_view line);

  /// Whether the pattern is matched against the whole relative path (it has a '/' before its
  /// end) rather than the path's last part.
  bool anchored() const { return wholePath; }
  bool folderOnly() const { return onlyFolders; }
  /// Whether it is a "!" pattern, which keeps what it matches.
  bool negated() const { return keeps; }
  /// The byte that every text it matches starts with, and the one they end with; 0 where any.
  unsigned char firstByte() const { return first; }
  unsigned char lastByte() const { return last; }

  /// Whether `text` (the relative path if anchored(), else its last part) matches the glob.
  bool matches(std::string_view text) const;
  /// The same answer through the general matcher alone, without the shortcuts of matches().
  bool matchesGenerally(std::string_view text) const;

 private:
  enum class Shape : std::uint8_t {
    literal,  // no wildcard at all
    suffix,   // '*' and a literal: "*.o"
    prefix,   // a literal and stars: "patches-*", "/arch/**"
    general,
  };

  bool matchesWithPrefilter(std::string_view text) const;
  std::string_view globView() const { return glob; }

  std::string glob;               // without the '!', the '/' last, and, anchored, the '/' first
  std::uint32_t literalHead = 0;  // the bytes before the first wildcard or backslash
  std::uint32_t literalTail = 0;  // the plain bytes after the last special byte
  std::uint32_t shortest = 0;     // no shorter text matches
  std::uint32_t insideAt = 0;     // plain bytes between wildcards that every match holds
  std::uint32_t insideLength = 0;
  Shape shape = Shape::general;
  unsigned char first = 0;
  unsigned char last = 0;
  bool wholePath = false;
  bool onlyFolders = false;
  bool keeps = false;
  bool crossesFolders = false;  // a prefix shape's stars may match '/' too
};

}  // namespace list
}  // namespace funcscan
