// What the funcscan-list tests share: running the program with a chosen standard input and
// working folder, and the fixture paths.
#pragma once

#include <string>
#include <vector>

#include "CliSupport.h"
#include "RunProgram.h"

namespace funcscan {
namespace testing_support {

inline const std::string listExe = FUNCSCAN_LIST_EXE;
inline const std::string listFixtures = LIST_FIXTURES_DIR;
inline const std::string listExpected = LIST_EXPECTED_DIR;

/// Whether the memory that a run of the program holds at most says what the program holds: not
/// under the sanitizers, whose runtime keeps freed memory back (ASan's quarantine) and shadows of
/// it, so that the peak there says nothing of the program's own bounds.
#ifdef FUNCSCAN_SANITIZED
inline constexpr bool peakMemoryIsTheProgramsOwn = false;
#else
inline constexpr bool peakMemoryIsTheProgramsOwn = true;
#endif

/// Runs funcscan-list with `args` in `dir` (empty: here), its standard input read from
/// `stdinPath` (/dev/null unless told otherwise), through the shell's redirection.
inline Result runList(const std::vector<std::string>& args, const std::string& dir = "",
                      const std::string& stdinPath = "/dev/null") {
  std::vector<std::string> shellArgs = {"-c", "exec \"$0\" \"$@\" < '" + stdinPath + "'", listExe};
  shellArgs.insert(shellArgs.end(), args.begin(), args.end());
  RunOptions options;
  options.workingDirectory = dir;
  return runProgram("/bin/sh", shellArgs, options);
}

/// Runs `command` through the shell in `dir`, its standard input /dev/null (the clients' tests:
/// vim, Emacs and readtags on what the program wrote).
inline Result shell(const std::string& command, const std::string& dir) {
  RunOptions options;
  options.workingDirectory = dir;
  return runProgram("/bin/sh", {"-c", command + " </dev/null"}, options);
}

/// Whether `program` can be run from the PATH.
inline bool haveProgram(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

/// Makes the folders of `path` below `dir` and writes `bytes` to it.
inline std::string writeTree(const Scratch& scratch, const std::string& path,
                             const std::string& bytes) {
  std::string::size_type slash = 0;
  while ((slash = path.find('/', slash + 1)) != std::string::npos)
    std::system(("mkdir -p '" + scratch.dir + "/" + path.substr(0, slash) + "'").c_str());
  return scratch.write(path, bytes);
}

}  // namespace testing_support
}  // namespace funcscan
