// The inputs that funcscan-list's command line names: the PATHs and the list of --files-from or
// --files0-from; without either, standard input when it is data, else the current folder.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

#include "list/Options.h"
#include "list/PathWalker.h"

namespace funcscan {
namespace list {

class NamedInputs {
 public:
  NamedInputs() = default;
  ~NamedInputs();
  NamedInputs(const NamedInputs&) = delete;
  NamedInputs& operator=(const NamedInputs&) = delete;

  /// Takes the paths and extensions of `options`. False where the list of paths cannot be
  /// opened, with the text to follow "funcscan-list: " in `error`.
  bool open(Options& options, std::string& error);

  /// The walk over them; there once open() has given true.
  PathWalker& walker() { return *walk; }

 private:
  std::FILE* list = nullptr;  // closed with this unless it is stdin
  std::optional<PathWalker> walk;
};

/// The number of processors the program may run on: the threads it scans on by default.
std::size_t processorCount();

}  // namespace list
}  // namespace funcscan
