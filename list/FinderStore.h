// What the finder's machine (list/DefinitionFinder.h) holds while it reads one file, part by
// part: its frames and their scope text, the head under way, the conditionals and the ring of
// definitions that wait for their bodies to end. The machine is made of these parts, which it
// takes from a store whole at the start and gives back at the end: a thread keeps one store from
// file to file, so that their memory is had once, not again for each small file.
#pragma once

#include <string>
#include <vector>

#include "list/Conditionals.h"
#include "list/DefinitionRing.h"
#include "list/FinderFrames.h"
#include "list/HeadUnderWay.h"
#include "list/KeptMemory.h"

namespace funcscan {
namespace list {

struct FinderStore {
  std::vector<Frame> frames;  // one for each brace open
  std::string scope;          // the scope text of the innermost frame, and room for the next
  HeadUnderWay head;
  Conditionals conditionals;
  DefinitionRing definitions;

  /// Empties the store for the next file. The memory stays, but for a container that a file
  /// made larger than any real source needs (list/KeptMemory.h).
  void reset() {
    clearKeeping(frames);
    clearKeeping(scope);
    head.reset();
    conditionals.reset();
    definitions.reset();
  }
};

}  // namespace list
}  // namespace funcscan
