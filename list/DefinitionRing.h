// The definitions that the finder's machine (list/DefinitionFinder.h) has found and not yet handed
// over: they go out in the order of their names once their bodies have ended. They wait in a ring
// of slots that keep their strings' room from one definition to the next: most bodies end before
// the next definition starts, so the few first slots serve a whole file, and a name or a scope
// costs no allocation. Beside them, the orphans: definitions whose body is one that another
// branch of an #if opened, which end where the frame at their place is closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "list/Definition.h"
#include "list/KeptMemory.h"

namespace funcscan {
namespace list {

class DefinitionRing {
 public:
  /// Definitions found: the id of the next.
  std::size_t found() const { return defined; }
  /// The definitions found and not yet handed over.
  std::size_t waitingCount() const { return defined - emitted; }
  /// Whether every definition found has been handed over.
  bool allHandedOver() const { return emitted == defined; }

  /// The record of the definition that comes next, the ring grown if every slot waits; add()
  /// then counts it in and gives its id.
  Definition& nextSlot() {
    if (defined - emitted == pending.size()) {
      std::vector<Pending> larger(pending.empty() ? 4 : 2 * pending.size());
      for (std::size_t id = emitted; id < defined; ++id) {
        larger[id & (larger.size() - 1)] = std::move(at(id));
      }
      pending.swap(larger);
    }
    Pending& p = at(defined);
    p.done = false;
    return p.definition;
  }
  std::size_t add() { return defined++; }

  /// Definition `id`, found and not yet handed over.
  const Definition& waiting(std::size_t id) { return at(id).definition; }

  /// Hands `take` each definition found and not yet handed over.
  template <typename Take>
  void forEachWaiting(Take&& take) {
    for (std::size_t id = emitted; id < defined; ++id) take(at(id).definition);
  }

  /// Definition `id` ends at `endLine`: it and those after it that have ended go to `sink`.
  template <typename Sink>
  void finish(std::size_t id, std::uint64_t endLine, Sink& sink) {
    if (id < emitted) return;
    Pending& p = at(id);
    p.definition.endLine = endLine;
    p.done = true;
    emitDone(sink);
  }

  /// Notes where the body of `id` ends, to be finished later (a function-try-block, whose
  /// handlers may follow).
  void setEnd(std::size_t id, std::uint64_t endLine) { at(id).definition.endLine = endLine; }

  /// Finishes `id` at the end noted for it.
  template <typename Sink>
  void finishAtEnd(std::size_t id, Sink& sink) {
    if (id >= emitted) finish(id, at(id).definition.endLine, sink);
  }

  /// The bodies still open end with the input, on the line that `lastLine()` gives, which is
  /// asked only for them.
  template <typename LastLine, typename Sink>
  void endInput(LastLine&& lastLine, Sink& sink) {
    std::uint64_t last = 0;
    for (std::size_t id = emitted; id < defined; ++id) {
      Pending& p = at(id);
      if (!p.done) {
        if (last == 0) last = lastLine();
        p.definition.endLine = last;
        p.done = true;
      }
    }
    emitDone(sink);
  }

  /// Has definition `id` end with the body of the frame at `index`, the last frame to close.
  void orphan(std::size_t index, std::size_t id) { orphans.emplace_back(index, id); }

  /// The same for a frame that may lie below those of orphans kept: they stay in the order of
  /// their frames.
  void addOrphan(std::size_t index, std::size_t id) {
    auto at = orphans.end();
    while (at != orphans.begin() && (at - 1)->first > index) --at;
    orphans.insert(at, std::make_pair(index, id));
  }

  /// The frame at `index` closes at `line`: the orphans of it and of those above it end.
  template <typename Sink>
  void finishOrphans(std::size_t index, std::uint64_t line, Sink& sink) {
    while (!orphans.empty() && orphans.back().first >= index) {
      finish(orphans.back().second, line, sink);
      orphans.pop_back();
    }
  }

  /// Empties it for the next file.
  void reset() {
    std::size_t bytes = pending.capacity() * sizeof(Pending);
    for (const Pending& p : pending) {
      bytes += p.definition.name.capacity() + p.definition.scope.capacity() +
               p.definition.head.capacity();
    }
    if (bytes > keptBytes) std::vector<Pending>().swap(pending);
    clearKeeping(orphans);
    emitted = 0;
    defined = 0;
  }

 private:
  struct Pending {
    Definition definition;
    bool done = false;
  };

  Pending& at(std::size_t id) { return pending[id & (pending.size() - 1)]; }

  template <typename Sink>
  void emitDone(Sink& sink) {
    while (emitted < defined && at(emitted).done) {
      sink(at(emitted).definition);
      ++emitted;
    }
  }

  std::vector<Pending> pending;                              // a power of two of slots, or none
  std::vector<std::pair<std::size_t, std::size_t>> orphans;  // (frame index, definition id)
  std::size_t emitted = 0;  // definitions handed over: the id of the first that waits
  std::size_t defined = 0;
};

}  // namespace list
}  // namespace funcscan
