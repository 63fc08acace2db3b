// Standard input counts as data, as for ripgrep, when it is a file, a pipe or a socket: a
// terminal, /dev/null or a closed descriptor means the current folder.
#include "list/NamedInputs.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

namespace funcscan {
namespace list {
namespace {

bool standardInputIsData() {
  struct stat info {};
  return fstat(STDIN_FILENO, &info) == 0 &&
         (S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

}  // namespace

NamedInputs::~NamedInputs() {
  if (list != nullptr && list != stdin) std::fclose(list);
}

bool NamedInputs::open(Options& options, std::string& error) {
  if (options.filesFromGiven) {
    list = options.filesFrom == "-" ? stdin : std::fopen(options.filesFrom.c_str(), "re");
    if (list == nullptr) {
      const int reason = errno;
      error = options.filesFrom + ": " + std::strerror(reason);
      return false;
    }
  }
  if (options.paths.empty() && list == nullptr && standardInputIsData())
    options.paths.emplace_back("-");
  if (list == nullptr) {
    walk.emplace(std::move(options.paths), std::move(options.extensions));
  } else {
    walk.emplace(std::move(options.paths), std::move(options.extensions), list, options.filesFrom,
                 options.filesFromSeparator);
  }
  walk->followIgnoreRules(std::make_shared<IgnoreSettings>(options.ignore));
  return true;
}

std::size_t processorCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<std::size_t>(CPU_COUNT(&set));
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : count;
}

}  // namespace list
}  // namespace funcscan
