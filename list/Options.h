// The command line of funcscan-list: funcscan-list [OPTION]... [PATH]...
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "list/Records.h"
#include "list/ignore/IgnoreOptions.h"

namespace funcscan {
namespace list {

/// The C and C++ extensions that a folder is searched for.
std::vector<std::string> defaultExtensions();

struct Options {
  Format format = Format::text;
  std::size_t jobs = 0;  // 0: one per processor the program may run on
  std::vector<std::string> extensions = defaultExtensions();
  std::vector<std::string> paths;
  bool filesFromGiven = false;
  std::string filesFrom;           // a file of more paths; "-": standard input
  char filesFromSeparator = '\n';  // a line each (--files-from), or NUL after each (--files0-from)
  std::size_t patternLength = patternLimit;  // tags' patterns cut after it, 0: never
  std::string output = "-";  // -o: the file written whole and renamed into place; "-": standard
                             // output
  IgnoreOptions ignore;
  bool qualified = false;  // tags by qualified names too (--qualified)
  bool help = false;
  bool version = false;
};

/// Reads the arguments after the program name. On a usage error, gives false with the text
/// to follow "funcscan-list: " in `error`.
bool parseOptions(int argc, const char* const* argv, Options& options, std::string& error);

/// The text of --help.
const char* usageText();

}  // namespace list
}  // namespace funcscan
