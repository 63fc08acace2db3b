// What each worker of funcscan-list keeps from input to input, so that their memory is had once
// and not again for each small file: the finder's scanner and the lines kept for a tags file.
#pragma once

#include "list/Definition.h"
#include "list/SourceLines.h"

namespace funcscan {
namespace list {

struct InputScanner {
  SourceScanner source;
  LineKeeper lines;
};

}  // namespace list
}  // namespace funcscan
