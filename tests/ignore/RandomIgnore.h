// Random ignore files and trees of paths from fixed seeds, the same on every machine: patterns
// drawn from a grammar that reaches each rule of the format (literals and their escapes, '*', '?',
// "**", classes, '!', a '/' first, inside or last, trailing spaces, comments, CR LF ends), and
// paths made of the same bytes, so that the patterns often match.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace funcscan::test {

/// A small generator of its own (xorshift), since the standard distributions differ between
/// libraries.
class SeededRandom {
 public:
  explicit SeededRandom(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ULL + 1) {}
  std::uint32_t below(std::uint32_t n) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::uint32_t>((state >> 11) % n);
  }
  bool chance(std::uint32_t percent) { return below(100) < percent; }
  template <typename T>
  const T& pick(const std::vector<T>& from) {
    return from[below(static_cast<std::uint32_t>(from.size()))];
  }

 private:
  std::uint64_t state;
};

/// The bytes of names, glob characters among them, which a pattern names with a backslash.
inline const std::vector<std::string>& nameBits() {
  static const std::vector<std::string> bits = {"a", "b", "c",    "ab", "x", ".c", ".o", "A",
                                                "1", "-", " ",    "*",  "?", "[",  "]",  "\\",
                                                "!", "#", "\xE9", "\t", ":", "^"};
  return bits;
}

/// One part of a path: one to three bits, never "." or "..".
inline std::string randomName(SeededRandom& random) {
  std::string name;
  const std::uint32_t bits = 1 + random.below(3);
  for (std::uint32_t i = 0; i < bits; ++i) name += random.pick(nameBits());
  if (name == "." || name == "..") name += "a";
  return name;
}

/// A path below the patterns' folder: its folders and whether it is a folder itself.
struct RandomPath {
  std::string path;
  bool folder;
};

/// A tree of paths: each folder is listed before what it holds.
inline std::vector<RandomPath> randomTree(SeededRandom& random, std::size_t count) {
  std::vector<RandomPath> tree;
  std::vector<std::string> folders = {""};
  while (tree.size() < count) {
    const std::string& parent = random.pick(folders);
    std::string path = (parent.empty() ? "" : parent + "/") + randomName(random);
    bool taken = false;
    for (const RandomPath& entry : tree) taken = taken || entry.path == path;
    if (taken) continue;
    const bool folder = random.chance(40) && std::count(path.begin(), path.end(), '/') < 4;
    if (folder) folders.push_back(path);
    tree.push_back({path, folder});
  }
  return tree;
}

/// A bracket class, now and then left open or with a class name that is none.
inline std::string randomClass(SeededRandom& random) {
  static const std::vector<std::string> members = {
      "a",         "b",         "c",          "x",         "a-c",       "b-a",       "A-Z",
      "\\]",       "\\\\",      "-",          "*",         "?",         "[",         "/",
      "!",         "^",         "[:alpha:]",  "[:digit:]", "[:space:]", "[:punct:]", "[:upper:]",
      "[:lower:]", "[:alnum:]", "[:xdigit:]", "[:blank:]", "[:cntrl:]", "[:print:]", "[:graph:]",
      "[:bad:]",   "[:alpha",   "\xE0-\xEF",  ".",         ":"};
  std::string glob = "[";
  if (random.chance(25)) glob += random.chance(50) ? "!" : "^";
  if (random.chance(10)) glob += "]";
  const std::uint32_t count = 1 + random.below(3);
  for (std::uint32_t i = 0; i < count; ++i) glob += random.pick(members);
  if (!random.chance(5)) glob += "]";
  return glob;
}

/// One part of a pattern between slashes.
inline std::string randomPatternPart(SeededRandom& random) {
  if (random.chance(12)) return "**";
  std::string part;
  const std::uint32_t pieces = 1 + random.below(3);
  for (std::uint32_t i = 0; i < pieces; ++i) {
    switch (random.below(10)) {
      case 0:
      case 1:
        part += "*";
        break;
      case 2:
        part += "?";
        break;
      case 3:
        part += randomClass(random);
        break;
      case 4:
        part += "\\" + std::string(1, random.chance(10) ? '/' : random.pick(nameBits())[0]);
        break;
      case 5:
        part += random.chance(50) ? "**" : "***";
        break;
      default:
        part += random.pick(nameBits());
        break;
    }
  }
  return part;
}

/// One line of an ignore file, without its end.
inline std::string randomPatternLine(SeededRandom& random) {
  if (random.chance(3)) return random.chance(50) ? "" : "#" + randomName(random);
  std::string line;
  if (random.chance(4)) line += random.chance(50) ? "\\#" : "\\!";
  if (random.chance(25)) line += "!";
  if (random.chance(20)) line += "/";
  const std::uint32_t parts = 1 + random.below(3);
  for (std::uint32_t i = 0; i < parts; ++i) {
    if (i > 0) line += "/";
    line += randomPatternPart(random);
  }
  if (random.chance(15)) line += "/";
  if (random.chance(8)) line += random.chance(50) ? "\\ " : "\\";
  if (random.chance(10)) line += std::string(1 + random.below(2), ' ');
  return line;
}

/// An ignore file of a few lines, some ended by CR LF, the last now and then by nothing, now and
/// then with a UTF-8 byte order mark first.
inline std::string randomIgnoreFile(SeededRandom& random) {
  std::string text = random.chance(3) ? "\xEF\xBB\xBF" : "";
  const std::uint32_t lines = 1 + random.below(6);
  for (std::uint32_t i = 0; i < lines; ++i) {
    text += randomPatternLine(random);
    if (i + 1 < lines || !random.chance(20)) text += random.chance(10) ? "\r\n" : "\n";
  }
  return text;
}

}  // namespace funcscan::test
