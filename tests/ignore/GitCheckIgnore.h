// Asks git itself what a .gitignore says of paths: a scratch repository whose tree is made anew
// for each question, and `git check-ignore --no-index -v -n -z --stdin` run in it with a home and
// configuration of its own, so that no user's or system's excludes or settings take part. The
// paths go to git with "./" first, so that a name that starts with ':' is no pathspec magic.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RandomIgnore.h"
#include "RunProgram.h"
#include "list/ignore/IgnorePatterns.h"

namespace funcscan::test {

class GitCheckIgnore {
 public:
  GitCheckIgnore() {
    std::string pattern = testing::TempDir() + "funcscan_ignore_XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
      ADD_FAILURE() << "cannot make a folder from " << pattern;
      return;
    }
    root = name.data();
    repo = root + "/repo";
    std::filesystem::create_directory(root + "/home");
    const testing_support::Result init = git({"init", "-q", repo});
    if (init.status != 0) ADD_FAILURE() << "git init failed: " << init.err;
  }
  ~GitCheckIgnore() {
    std::error_code ignoredError;
    if (!root.empty()) std::filesystem::remove_all(root, ignoredError);
  }
  GitCheckIgnore(const GitCheckIgnore&) = delete;

  /// Whether git can be run from the PATH.
  static bool available() { return std::system("command -v git >/dev/null 2>&1") == 0; }
  GitCheckIgnore& operator=(const GitCheckIgnore&) = delete;

  /// Git's verdict on each of `tree`'s paths under a root .gitignore of `lines`, in order; or
  /// nothing, with a failure added, when git could not answer.
  std::vector<list::IgnoreVerdict> verdicts(const std::string& lines,
                                            const std::vector<RandomPath>& tree) {
    for (const auto& entry : std::filesystem::directory_iterator(repo))
      if (entry.path().filename() != ".git") std::filesystem::remove_all(entry.path());
    std::ofstream(repo + "/.gitignore", std::ios::binary) << lines;
    std::string input;
    for (const RandomPath& entry : tree) {
      const std::string path = repo + "/" + entry.path;
      const int made = entry.folder ? mkdir(path.c_str(), 0755)
                                    : close(open(path.c_str(), O_WRONLY | O_CREAT, 0644));
      if (made != 0) ADD_FAILURE() << "cannot make " << path;
      input += "./" + entry.path;
      input += '\0';
    }
    std::ofstream(root + "/paths", std::ios::binary) << input;
    const testing_support::Result answer = git(
        {"-C", repo, "check-ignore", "--no-index", "-v", "-n", "-z", "--stdin"}, root + "/paths");
    std::vector<list::IgnoreVerdict> verdicts;
    // Four fields a path, each ended by a NUL: source, line, pattern ("!" first if it keeps),
    // path; the first three empty where no pattern matches.
    std::vector<std::string> fields;
    for (std::size_t start = 0, end; (end = answer.out.find('\0', start)) != std::string::npos;
         start = end + 1)
      fields.push_back(answer.out.substr(start, end - start));
    if ((answer.status != 0 && answer.status != 1) || fields.size() != 4 * tree.size()) {
      ADD_FAILURE() << "git check-ignore failed (" << answer.status << "): " << answer.err;
      return {};
    }
    for (std::size_t i = 0; i < tree.size(); ++i) {
      const std::string& pattern = fields[4 * i + 2];
      verdicts.push_back(fields[4 * i].empty() ? list::IgnoreVerdict::none
                         : pattern[0] == '!'   ? list::IgnoreVerdict::kept
                                               : list::IgnoreVerdict::ignored);
    }
    return verdicts;
  }

 private:
  testing_support::Result git(const std::vector<std::string>& args,
                              const std::string& stdinPath = "/dev/null") const {
    std::vector<std::string> shellArgs = {
        "-c",
        R"(unset GIT_DIR GIT_WORK_TREE GIT_INDEX_FILE GIT_CONFIG GIT_CONFIG_GLOBAL GIT_CONFIG_COUNT )"
        R"(GIT_CONFIG_PARAMETERS GIT_CEILING_DIRECTORIES; exec git "$@" < "$0")",
        stdinPath};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    testing_support::RunOptions options;
    options.environment = {"HOME=" + root + "/home", "XDG_CONFIG_HOME=" + root + "/home",
                           "GIT_CONFIG_NOSYSTEM=1"};
    return testing_support::runProgram("/bin/sh", shellArgs, options);
  }

  std::string root;
  std::string repo;
};

}  // namespace funcscan::test
