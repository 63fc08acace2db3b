// What the finder's machine (list/DefinitionFinder.h) holds while it reads one file: its frames,
// heads, conditionals and the ring of definitions that wait for their bodies to end. A thread
// keeps one store from file to file, so that their memory is had once, not again for each small
// file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "list/Definition.h"
#include "list/HeadRules.h"

namespace funcscan {
namespace list {

struct FinderStore {
  enum class FrameKind : std::uint8_t { namespaceBody, linkage, classBody, functionBody, block };
  struct Frame {
    FrameKind kind;
    ScopeKind scopeKind;
    std::size_t scopeLength;  // of the scope text inside this frame
    std::size_t definition;   // of a function body: the id of its definition
    bool tryBlock;
  };
  struct Condition {
    std::size_t depth;  // frames open at the #if
    bool parentSkipped;
    bool skipped;        // the branch under way is read as nothing
    bool firstLiveDone;  // a compiled branch has ended
    bool tailSaved;
    std::vector<Frame> tail;  // the frames that the first compiled branch left open
    std::string tailScope;
    // A head that goes on from the first compiled branch through the end of the conditional
    // keeps the tokens of that branch only.
    std::size_t headGeneration;
    bool headMarked = false;
    std::size_t headEnd = 0;
    int headDepthEnd = 0;
    int headBracesEnd = 0;
    // A head that the first compiled branch leaves under way, where each branch reads its own
    // from the head at the #if: the heads of the branches, in savedHeads. The head at the #if
    // is told by its size, and found again in what the first branch leaves.
    std::size_t generationAtIf = 0;  // or none, where no heads are read at the #if
    std::size_t sizeAtIf = 0;
    std::size_t knrSerialAtIf = 0;  // of the K&R C head waiting at the #if, if any
    std::size_t knrSizeAtIf = 0;
    std::size_t generationAtBranch = 0;  // of the head when the branch under way began
    bool knrAtIf = false;
    bool branchHeads = false;  // savedHeads holds this conditional's heads, the last of them
  };
  /// The head under way, with the K&R C definition waiting for its body.
  struct HeadState {
    Head head;
    int depth = 0;
    int braces = 0;
    bool knrPending = false;
    Head knrHead;
    HeadShape knrShape;
  };
  /// The heads of a conditional that each branch reads its own of: the one at the #if, the one
  /// that the first compiled branch leaves, which goes on after the #endif, and those that the
  /// later branches leave, which may be definitions with the same body.
  struct BranchHeads {
    HeadState atIf;
    HeadState first;
    std::vector<HeadState> later;
    std::size_t definedAtFirst = 0;  // definitions found before the first's head was kept
  };
  struct Pending {
    Definition definition;
    bool done = false;
  };

  /// Empties the store for the next file. The memory stays, but for a container that a file
  /// made larger than any real source needs: what hostile input made it hold is let go.
  void clear() {
    clearKeeping(frames);
    clearKeeping(scope);
    clearKeeping(head);
    clearKeeping(knrHead);
    clearKeeping(pending);
    clearKeeping(orphans);
    clearKeeping(conditions);
    savedHeads.clear();
    alternates.clear();
  }

  // What each is for: see the finder's members of the same names.
  std::vector<Frame> frames;
  std::string scope;
  Head head;
  Head knrHead;
  std::vector<Pending> pending;  // the finder's ring of definitions: their slots keep their room
  std::vector<std::pair<std::size_t, std::size_t>> orphans;
  std::vector<Condition> conditions;
  std::vector<BranchHeads> savedHeads;  // for the open conditionals that need them, in order;
                                        // those past the ones in use keep their room
  std::vector<HeadState> alternates;

 private:
  static constexpr std::size_t keptBytes = 1 << 16;

  template <typename Container>
  static void clearKeeping(Container& c) {
    if (c.capacity() * sizeof(typename Container::value_type) > keptBytes) {
      Container().swap(c);
    } else {
      c.clear();
    }
  }
  static void clearKeeping(std::vector<Pending>& ring) {
    std::size_t bytes = ring.capacity() * sizeof(Pending);
    for (const Pending& p : ring) {
      bytes += p.definition.name.capacity() + p.definition.scope.capacity() +
               p.definition.head.capacity();
    }
    if (bytes > keptBytes) std::vector<Pending>().swap(ring);
  }
  static void clearKeeping(Head& h) {
    if (h.heldBytes() > keptBytes) {
      h = Head();
    } else {
      h.clear();
    }
  }
};

}  // namespace list
}  // namespace funcscan
