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
  }

  // What each is for: see the finder's members of the same names.
  std::vector<Frame> frames;
  std::string scope;
  Head head;
  Head knrHead;
  std::vector<Pending> pending;  // the finder's ring of definitions: their slots keep their room
  std::vector<std::pair<std::size_t, std::size_t>> orphans;
  std::vector<Condition> conditions;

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
