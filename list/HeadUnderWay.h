// The head that the finder's machine (list/DefinitionFinder.h) reads at namespace or class level:
// its tokens since the last ";", "{" or "}", the parentheses and braces open in it, and a K&R C
// head that waits for its body. The conditionals (list/Conditionals.h) keep copies of it for the
// branches of an #if and put them back.
#pragma once

#include <cstddef>

#include "list/HeadRules.h"
#include "list/KeptMemory.h"

namespace funcscan {
namespace list {

/// A head as a branch of a conditional leaves it, with the K&R C definition waiting for its body.
struct HeadState {
  Head tokens;
  int depth = 0;   // open "(" and "[" in the head
  int braces = 0;  // open "{" inside the head: initializers, lambdas in default arguments
  bool knrPending = false;
  // K&R C: a head with an identifier list, ended by ";", and its parameter declarations.
  Head knrTokens;
  HeadShape knrShape;
};

/// The head under way, and the counts that tell whether it is still the one it was.
struct HeadUnderWay : HeadState {
  std::size_t generation = 0;     // how often the head was cleared
  std::size_t knrSerial = 0;      // K&R C heads begun
  std::size_t knrGeneration = 0;  // of the head that began the last
  // A head too long to hold whole holds its first tokens and its last: the first `elidedAt`
  // tokens are those it began with, and the tokens after them those it went on with last.
  // 0: it holds every token.
  std::size_t elidedAt = 0;

  void clear() {
    ++generation;
    elidedAt = 0;
    tokens.clear();
    depth = 0;
    braces = 0;
  }

  /// The tokens that the head and the K&R C head waiting hold.
  std::size_t heldTokens() const { return tokens.size() + (knrPending ? knrTokens.size() : 0); }
  /// The bytes of text that they hold.
  std::size_t heldBytes() const {
    return tokens.textBytes() + (knrPending ? knrTokens.textBytes() : 0);
  }

  // Heads are copied by Head::append, which keeps the room of the copy's store: an assignment
  // would take the room of the one copied too. Rare work, kept out of line.
  __attribute__((noinline)) void capture(HeadState& to) const {
    to.tokens.clear();
    to.tokens.append(tokens);
    to.depth = depth;
    to.braces = braces;
    to.knrPending = knrPending;
    if (knrPending) {
      to.knrTokens.clear();
      to.knrTokens.append(knrTokens);
      to.knrShape = knrShape;
    }
  }

  __attribute__((noinline)) void restore(const HeadState& from) {
    clear();
    tokens.append(from.tokens);
    depth = from.depth;
    braces = from.braces;
    knrPending = from.knrPending;
    if (knrPending) {
      knrTokens.clear();
      knrTokens.append(from.knrTokens);
      knrShape = from.knrShape;
    }
  }

  /// Empties it for the next file.
  void reset() {
    clearKeeping(tokens);
    clearKeeping(knrTokens);
    depth = 0;
    braces = 0;
    knrPending = false;
    knrShape = HeadShape();
    generation = 0;
    knrSerial = 0;
    knrGeneration = 0;
    elidedAt = 0;
  }
};

}  // namespace list
}  // namespace funcscan
