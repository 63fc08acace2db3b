// A reader of git's configuration syntax for the one key the walk needs. What it does not know
// (includes, conditional sections, "~user/") is passed over: git would read more, never less.
#include "list/ignore/GitConfig.h"

#include <cctype>

namespace funcscan {
namespace list {
namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

bool isKeyChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-';
}

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

/// Reads the text of git's configuration from `at` on.
class ConfigReader {
 public:
  explicit ConfigReader(std::string_view text) : text(text) {}

  bool read(std::string& value) {
    bool found = false;
    while (at < text.size()) {
      skipSpaces();
      if (at == text.size()) break;
      const char c = text[at];
      if (c == '\n') {
        ++at;
      } else if (c == '[') {
        section();
      } else if (isKeyChar(c)) {
        found = entry(value) || found;
      } else {
        // A comment ("#", ";"), or what is not git's syntax, where git would stop: the rest may
        // still say more.
        skipLine();
      }
    }
    return found;
  }

 private:
  void skipSpaces() {
    while (at < text.size() && isSpace(text[at])) ++at;
  }
  void skipLine() {
    while (at < text.size() && text[at] != '\n') ++at;
  }

  /// "[name]" or "[name "subsection"]" (or the old "[name.subsection]"): only a plain [core]
  /// holds core.excludesFile. What follows the "]" on its line may be an entry.
  void section() {
    ++at;
    const std::size_t start = at;
    while (at < text.size() && (isKeyChar(text[at]) || text[at] == '.')) ++at;
    const std::string_view name = text.substr(start, at - start);
    bool plain = at < text.size() && text[at] == ']';
    while (at < text.size() && text[at] != ']' && text[at] != '\n') {
      if (text[at] == '\\' && at + 1 < text.size() && text[at + 1] != '\n') ++at;
      ++at;
    }
    if (at < text.size() && text[at] == ']') {
      ++at;
    } else {
      plain = false;
    }
    inCore = plain && sameLetters(name, "core");
  }

  /// "key", "key = value": true where it is core.excludesFile, with its value.
  bool entry(std::string& value) {
    const std::size_t start = at;
    while (at < text.size() && isKeyChar(text[at])) ++at;
    const std::string_view key = text.substr(start, at - start);
    skipSpaces();
    if (at == text.size() || text[at] != '=') {
      skipLine();  // a key alone is a boolean; or not git's syntax
      return false;
    }
    ++at;
    std::string got = valueText();
    if (!inCore || !sameLetters(key, "excludesFile")) return false;
    value.swap(got);
    return true;
  }

  /// The value after "=": spaces around it dropped unless quoted, escapes read, a backslash at
  /// the end of a line joining the next.
  std::string valueText() {
    std::string value;
    std::size_t kept = 0;  // the length without the spaces at the end outside quotes
    bool quoted = false;
    skipSpaces();
    while (at < text.size()) {
      const char c = text[at++];
      if (c == '\n') break;  // in quotes, git refuses it; the value ends here all the same
      if (!quoted && (c == '#' || c == ';')) {
        skipLine();
        break;
      }
      if (c == '"') {
        quoted = !quoted;
        kept = value.size();
        continue;
      }
      if (c == '\\' && at < text.size()) {
        const char escaped = text[at++];
        if (escaped == '\n') continue;
        if (escaped == '\r' && at < text.size() && text[at] == '\n') {
          ++at;
          continue;
        }
        value += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped == 'b' ? '\b' : escaped;
        kept = value.size();
        continue;
      }
      value += c;
      if (quoted || !isSpace(c)) kept = value.size();
    }
    value.resize(kept);
    return value;
  }

  std::string_view text;
  std::size_t at = 0;
  bool inCore = false;
};

/// Reads the configuration file `path`, if there is one, for core.excludesFile.
void readConfig(const std::string& path, std::string& value, bool& set,
                std::vector<FileFault>& faults) {
  std::string text;
  const FileRead read = readWholeFile(path, text);
  if (read.outcome == FileRead::fault) faults.push_back(FileFault{path, read});
  if (read.outcome != FileRead::read) return;
  if (coreExcludesFile(text, value)) set = true;
}

}  // namespace

bool coreExcludesFile(std::string_view config, std::string& value) {
  return ConfigReader(config).read(value);
}

UserExcludes userExcludes(const char* home, const char* configHome,
                          std::vector<FileFault>& faults) {
  const std::string homePath = home != nullptr ? home : "";
  const std::string xdgPath = configHome != nullptr ? configHome : "";
  const std::string configFolder = !xdgPath.empty()    ? xdgPath + "/git/"
                                   : !homePath.empty() ? homePath + "/.config/git/"
                                                       : "";
  std::string value;
  bool set = false;
  if (!configFolder.empty()) readConfig(configFolder + "config", value, set, faults);
  if (!homePath.empty()) readConfig(homePath + "/.gitconfig", value, set, faults);
  UserExcludes excludes;
  if (!set) {
    if (!configFolder.empty()) excludes.path = configFolder + "ignore";
    return excludes;
  }
  if (value.empty()) return excludes;  // set to nothing: no file, as git reads it
  if (value == "~" || value.compare(0, 2, "~/") == 0) {
    if (homePath.empty()) return excludes;  // git cannot expand it either
    value.replace(0, 1, homePath);
  }
  excludes.relative = value[0] != '/';
  excludes.path.swap(value);
  return excludes;
}

}  // namespace list
}  // namespace funcscan
