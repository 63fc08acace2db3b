// The reading of git's configuration for core.excludesFile (list/ignore/GitConfig.h): the
// syntax's simple cases against what git itself reads from the same text, and where the user's
// excludes file is found from HOME and XDG_CONFIG_HOME.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "list/ignore/GitConfig.h"

namespace funcscan {
namespace list {
namespace {

// Checks the two steps that lead to a user's excludes file. A table feeds configuration text to
// coreExcludesFile and compares the value stored, then a second test builds scratch home and XDG
// folders and asks userExcludes which path it picks. That second test is one sequence: its writes
// and removals change the folders that later expectations read, so its steps cannot be reordered.
TEST(GitConfig, CoreExcludesFileIsReadAsGitReadsIt) {
  const struct {
    const char* config;
    const char* value;  // null: not set
  } cases[] = {
      {"[core]\n\texcludesFile = /x\n", "/x"},
      {"[CORE]\nEXCLUDESFILE=/x\n", "/x"},
      {"[core]excludesfile=/x", "/x"},
      {"[core]\n  excludesfile   =   spaced out  \n", "spaced out"},
      {"[core]\n excludesfile = \" quoted \" # a comment\n", " quoted "},
      {"[core]\n excludesfile = a\\\"b\\\\c ; comment\n", "a\"b\\c"},
      {"[core]\n excludesfile = part\\\n  two\n", "part  two"},
      {"[core]\n excludesfile = \"a;b#c\"\n", "a;b#c"},
      {"[core]\n excludesfile = first\n excludesfile = second\n", "second"},
      {"[core]\n excludesfile =\n", ""},
      {"# [core]\n; excludesfile = /x\n", nullptr},
      {"[core \"sub\"]\n excludesfile = /x\n", nullptr},
      {"[core.sub]\n excludesfile = /x\n", nullptr},
      {"[user]\n excludesfile = /x\n[core]\n editor = vi\n", nullptr},
      {"[core]\n excludesfile\n", nullptr},  // a boolean, which git refuses for a path
      {"[core]\n excludesfilex = /x\n", nullptr},
      {"[core]\n editor = vi\n[alias]\n x = y\n[core]\n excludesFile = /z\n", "/z"},
      {"[core]\r\n excludesfile = /x\r\n", "/x"},
  };
  for (const auto& each : cases) {
    std::string value = "unset";
    const bool set = coreExcludesFile(each.config, value);
    EXPECT_EQ(set, each.value != nullptr) << each.config;
    // A null expected value cannot be turned into a string to compare with, and the check above
    // has already reported a mismatch.
    if (set && each.value != nullptr) {
      EXPECT_EQ(value, each.value) << each.config;
    }
  }
}

TEST(GitConfig, TheUsersFileIsConfiguredElseInTheConfigurationFolder) {
  // mkdtemp overwrites the six X's in place, so it needs a writable buffer, and the name is good
  // to use only after the call.
  std::string made = testing::TempDir() + "funcscan_gitconfig_XXXXXX";
  ASSERT_NE(mkdtemp(made.data()), nullptr);
  const std::string dir = made;
  const std::string home = dir + "/home";
  const std::string xdg = dir + "/xdg";
  const auto write = [](const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << bytes;
  };
  // Puts the path, a mark for a relative one and the path of each fault into one string, so that a
  // single comparison also fails on an unexpected fault.
  const auto found = [&](const char* homeValue, const char* xdgValue) {
    std::vector<FileFault> faults;
    const UserExcludes excludes = userExcludes(homeValue, xdgValue, faults);
    std::string text = excludes.path + (excludes.relative ? " (relative)" : "");
    for (const FileFault& fault : faults) text += " fault " + fault.path;
    return text;
  };
  EXPECT_EQ(found(home.c_str(), nullptr), home + "/.config/git/ignore");
  // An empty XDG_CONFIG_HOME counts as unset; the answer does not become "/git/ignore".
  EXPECT_EQ(found(home.c_str(), ""), home + "/.config/git/ignore");
  EXPECT_EQ(found(home.c_str(), xdg.c_str()), xdg + "/git/ignore");
  EXPECT_EQ(found(nullptr, nullptr), "");
  // The ~ stands for the home passed in, not for the XDG folder holding the configuration.
  write(xdg + "/git/config", "[core]\nexcludesFile = ~/from-xdg\n");
  EXPECT_EQ(found(home.c_str(), xdg.c_str()), home + "/from-xdg");
  write(home + "/.gitconfig", "[core]\nexcludesFile = in/tree\n");  // ~/.gitconfig wins
  EXPECT_EQ(found(home.c_str(), xdg.c_str()), "in/tree (relative)");
  // Set to nothing is still set: neither the XDG value nor the default path steps in.
  write(home + "/.gitconfig", "[core]\nexcludesFile =\n");
  EXPECT_EQ(found(home.c_str(), xdg.c_str()), "");
  std::filesystem::remove(home + "/.gitconfig");
  // A folder in the file's place cannot be read as configuration: it is reported as a fault, and
  // the XDG value counts again.
  std::filesystem::create_directories(home + "/.gitconfig");
  EXPECT_EQ(found(home.c_str(), xdg.c_str()), home + "/from-xdg fault " + home + "/.gitconfig");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace list
}  // namespace funcscan
