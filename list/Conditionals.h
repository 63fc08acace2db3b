// The conditional branches of the finder's machine (list/DefinitionFinder.h): what #if, #ifdef,
// #ifndef, #elif, #elifdef, #elifndef, #else and #endif do to the frames and the head.
//
// Each branch of an #if starts from the braces open at the #if, and the code after #endif goes on
// from the end of the first branch that is compiled at all (an "#if 0" branch is read as
// nothing). So a function whose head differs between branches is found in each, and a branch
// that opens a brace its sibling opens too does not count it twice. A head that goes on from the
// first compiled branch through the #endif keeps that branch's tokens only. Heads go the same way
// as braces: where the first compiled branch leaves one under way, each later branch reads its
// own from the head at the #if, and those it leaves whole (the alternates) are defined with the
// body that follows the #endif as well (a prototype in one branch, a K&R C head in the other).
//
// The machine hands over at each directive a `Host`, which gives: frames() (the frames open, a
// std::vector<Frame>&), scope() (their scope text, a std::string&), head() (the HeadUnderWay&),
// readsHeads() (whether heads are read at the level under way: not inside a body, nor past the
// bound of a head), found() (the count of definitions found so far), orphan(index, id) (definition
// `id` ends with the frame at `index`, the last to close).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "list/FinderFrames.h"
#include "list/HeadRules.h"
#include "list/HeadUnderWay.h"
#include "list/KeptMemory.h"

namespace funcscan {
namespace list {

class Conditionals {
 public:
  /// Conditionals nested deeper than this are read as unconditional: a bound on what hostile
  /// input can make them hold.
  static constexpr std::size_t maxConditions = 1 << 12;

  /// Whether the branch under way is read as nothing: an "#if 0" branch, or one inside it.
  bool skipping() const { return skip; }

  /// An #if, #ifdef or #ifndef; `zero`: it is "#if 0".
  template <typename Host>
  __attribute__((noinline)) void atIf(Host& host, bool zero) {
    if (conditions.size() >= maxConditions) {
      ++excessConditions;
      return;
    }
    const HeadUnderWay& head = host.head();
    conditions.push_back(
        Condition{host.frames().size(), skip, skip || zero, false, false, {}, {}, head.generation});
    markHeadAtIf(host, conditions.back());
    skip = conditions.back().skipped;
  }

  /// An #elif, #elifdef, #elifndef or #else; `zero`: it is "#elif 0".
  template <typename Host>
  __attribute__((noinline)) void atBranch(Host& host, bool zero) {
    if (conditions.empty() || excessConditions > 0) return;
    Condition& c = conditions.back();
    if (c.parentSkipped) return;
    if (!c.skipped) endLiveBranch(host, c);
    c.skipped = zero;
    skip = zero;
  }

  template <typename Host>
  __attribute__((noinline)) void atEndif(Host& host) {
    if (excessConditions > 0) {
      --excessConditions;
      return;
    }
    if (conditions.empty()) return;
    Condition& c = conditions.back();
    if (!c.parentSkipped && !c.skipped && c.firstLiveDone) endLaterBranch(host, c);
    std::vector<Frame>& frames = host.frames();
    if (!c.parentSkipped && c.tailSaved && frames.size() == c.depth) {
      frames.insert(frames.end(), c.tail.begin(), c.tail.end());
      host.scope() = c.tailScope;
    }
    HeadUnderWay& head = host.head();
    if (c.headMarked && c.headGeneration == head.generation && head.tokens.size() >= c.headEnd) {
      head.tokens.truncate(c.headEnd);
      head.depth = c.headDepthEnd;
      head.braces = c.headBracesEnd;
    }
    if (c.branchHeads) endBranchHeads(host);
    conditions.pop_back();
    skip = !conditions.empty() && conditions.back().skipped;
  }

  /// Whether the heads that later branches left are definitions with the "{" under way: it
  /// follows the #endif, the head of the first branch as that left it and as it went on.
  bool alternatesApply(const HeadUnderWay& head) const {
    return !alternates.empty() && alternatesGeneration == head.generation &&
           alternatesSize <= head.tokens.size();
  }

  /// Gives each head that a later branch left the tokens that the head went on with past the
  /// #endif, as the compiler reads them after whichever branch it took (") const", ": b(x)");
  /// a K&R C head, whose declarations have ended, takes none: what follows them is a macro for
  /// declarations (`__WDLDEF`), or the first branch's own.
  template <typename Host>
  __attribute__((noinline)) void extendAlternates(Host& host) {
    const Head& head = host.head().tokens;
    if (alternatesSize == head.size()) return;
    // Past a few lines the head is no longer one that a conditional split, and a copy for each
    // alternate would multiply what a long head holds.
    const std::size_t tailBytes = head.textBytes() - head.at(alternatesSize).stored;
    if (head.size() - alternatesSize > maxBranchHeadTokens || tailBytes > maxBranchHeadBytes) {
      alternates.clear();
      return;
    }
    for (HeadState& other : alternates) {
      if (!other.knrPending) other.tokens.append(head, alternatesSize);
    }
    alternatesSize = head.size();
  }

  /// Hands `record(head, shape)` the definitions among the alternates, after the one whose name
  /// is at `nameOffset`, and lets go of them all: the records go out in the order of their
  /// names, so a head whose name is one already defined (the branches went on from a head that
  /// named it), or one before it (in the tokens after the #endif, read otherwise), is none of
  /// them.
  template <typename Record>
  __attribute__((noinline)) void recordAlternates(std::uint64_t nameOffset, Dialect dialect,
                                                  Record&& record) {
    std::uint64_t lastName = nameOffset;
    for (const HeadState& other : alternates) {
      const Head& h = other.knrPending ? other.knrTokens : other.tokens;
      if (h.empty()) continue;
      const HeadShape shape = other.knrPending ? other.knrShape : classifyHead(h, dialect);
      if (shape.kind != HeadKind::function || opensMemberInitializer(h, shape)) continue;
      const std::uint64_t at = h.at(shape.nameToken).place.offset;
      if (at <= lastName) continue;
      lastName = at;
      record(h, shape);
    }
    alternates.clear();
  }

  /// Whether heads are kept for the branches of a conditional, or for the next body.
  bool keepsHeads() const { return savedInUse != 0 || !alternates.empty(); }

  /// Hands `take` each head kept: the alternates, then the heads of the innermost conditional
  /// that keeps them (with `innermostOnly`: these lie after all the others in the text), or of
  /// every one.
  template <typename Take>
  void forEachKeptHead(bool innermostOnly, Take&& take) const {
    auto takeState = [&take](const HeadState& s) {
      take(s.tokens);
      if (s.knrPending) take(s.knrTokens);
    };
    for (const HeadState& s : alternates) takeState(s);
    for (std::size_t i = innermostOnly && savedInUse > 0 ? savedInUse - 1 : 0; i < savedInUse;
         ++i) {
      takeState(savedHeads[i].atIf);
      takeState(savedHeads[i].first);
      for (const HeadState& s : savedHeads[i].later) takeState(s);
    }
  }

  /// Empties it for the next file.
  void reset() {
    clearKeeping(conditions);
    savedHeads.clear();
    alternates.clear();
    alternatesGeneration = 0;
    alternatesSize = 0;
    savedInUse = 0;
    excessConditions = 0;
    skip = false;
  }

 private:
  // Of a head longer than a few lines no copy is made, nor of more than a few branches' heads:
  // long in tokens, or in the bytes that long tokens hold.
  static constexpr std::size_t maxBranchHeadTokens = 128;
  static constexpr std::size_t maxBranchHeadBytes = 1 << 13;
  static constexpr std::size_t maxBranchHeads = 16;  // kept from the later branches of an #if
  static constexpr std::size_t none = static_cast<std::size_t>(-1);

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

  /// The heads of a conditional that each branch reads its own of: the one at the #if, the one
  /// that the first compiled branch leaves, which goes on after the #endif, and those that the
  /// later branches leave, which may be definitions with the same body.
  struct BranchHeads {
    HeadState atIf;
    HeadState first;
    std::vector<HeadState> later;
    std::size_t definedAtFirst = 0;  // definitions found before the first's head was kept
  };

  /// Whether heads are read at the level of the code under way, and the one under way is short
  /// enough to be copied for each branch: a head split by #if is a few lines, and a longer one a
  /// run of declarations that a K&R C head seems to start.
  template <typename Host>
  static bool readsHeads(Host& host) {
    return host.readsHeads() && host.head().heldTokens() <= maxBranchHeadTokens &&
           host.head().heldBytes() <= maxBranchHeadBytes;
  }

  /// Notes the head at an #if, to be found again in what the first branch leaves.
  template <typename Host>
  static void markHeadAtIf(Host& host, Condition& c) {
    const HeadUnderWay& head = host.head();
    c.generationAtIf = readsHeads(host) ? head.generation : none;
    c.sizeAtIf = head.tokens.size();
    c.knrAtIf = head.knrPending;
    c.knrSerialAtIf = head.knrSerial;
    c.knrSizeAtIf = head.knrTokens.size();
  }

  /// At the end of a compiled branch: the frames that it opened are closed for the next, those
  /// of the first kept for after the #endif.
  template <typename Host>
  void endLiveBranch(Host& host, Condition& c) {
    if (c.firstLiveDone) {
      endLaterBranch(host, c);
      return;
    }
    c.firstLiveDone = true;
    startBranchHeads(host, c);
    if (!c.branchHeads) {
      const HeadUnderWay& head = host.head();
      c.headGeneration = head.generation;
      c.headMarked = true;
      c.headEnd = head.tokens.size();
      c.headDepthEnd = head.depth;
      c.headBracesEnd = head.braces;
    }
    std::vector<Frame>& frames = host.frames();
    if (frames.size() > c.depth) {
      c.tail.assign(frames.begin() + static_cast<std::ptrdiff_t>(c.depth), frames.end());
      c.tailScope = host.scope();
      c.tailSaved = true;
      frames.resize(c.depth);
    } else {
      c.depth = frames.size();
    }
  }

  // Heads that the branches of a conditional read each its own of: a prototype in one branch
  // and a K&R C head in another, before the body they share. The first compiled branch's goes on
  // after the #endif, as the braces do; the others' wait to be defined with it, so that the one
  // compiled is among the definitions whichever it is. Rare work, kept out of line: the hot
  // path's code stays as small as it was.

  /// At the end of the first compiled branch: where it leaves a head under way that went on
  /// from the one at the #if, each later branch reads its own from that.
  template <typename Host>
  __attribute__((noinline)) void startBranchHeads(Host& host, Condition& c) {
    HeadUnderWay& head = host.head();
    if (c.generationAtIf == none || !readsHeads(host) || (head.tokens.empty() && !head.knrPending))
      return;
    const bool fromIf = head.generation == c.generationAtIf;  // the head went on, no ";" between
    const bool knrFromIf =  // a K&R C head that a ";" in the branch ended
        head.knrPending && !c.knrAtIf && head.knrSerial != c.knrSerialAtIf &&
        head.knrGeneration == c.generationAtIf;
    const bool knrGoesOn =  // the K&R C head at the #if, with declarations that the branch adds
        head.knrPending && c.knrAtIf && head.knrSerial == c.knrSerialAtIf && c.sizeAtIf == 0;
    const bool nothingAtIf = c.sizeAtIf == 0 && !c.knrAtIf;
    if (!fromIf && !knrFromIf && !knrGoesOn && !nothingAtIf) return;
    if (savedInUse == savedHeads.size()) savedHeads.emplace_back();
    BranchHeads& heads = savedHeads[savedInUse++];
    c.branchHeads = true;
    heads.later.clear();
    heads.definedAtFirst = host.found();
    head.capture(heads.first);
    keepAlternates(host, heads);
    HeadState& atIf = heads.atIf;
    atIf.tokens.clear();
    atIf.depth = 0;
    atIf.braces = 0;
    atIf.knrPending = c.knrAtIf;
    if (fromIf) {
      atIf.tokens.append(head.tokens, 0, c.sizeAtIf);
      if (c.knrAtIf) {
        atIf.knrTokens.clear();
        atIf.knrTokens.append(head.knrTokens);
        atIf.knrShape = head.knrShape;
      }
    } else if (knrFromIf) {
      atIf.tokens.append(head.knrTokens, 0, c.sizeAtIf);
    } else if (knrGoesOn) {
      atIf.knrTokens.clear();
      atIf.knrTokens.append(head.knrTokens, 0, c.knrSizeAtIf);
      atIf.knrShape = head.knrShape;
    }
    atIf.depth = depthOf(atIf.tokens, atIf.braces);
    head.restore(atIf);
    c.generationAtBranch = head.generation;
  }

  /// The "(" and "[" open at the end of `h`, and its "{" in `braces`.
  static int depthOf(const Head& h, int& braces) {
    int depth = 0;
    braces = 0;
    for (std::size_t i = 0; i < h.size(); ++i) {
      const char c = h.text(i)[0];
      if (h.text(i).size() != 1) continue;
      if (c == '(' || c == '[') ++depth;
      if ((c == ')' || c == ']') && depth > 0) --depth;
      if (c == '{') ++braces;
      if (c == '}' && braces > 0) --braces;
    }
    return depth;
  }

  /// Whether a definition was found since the heads of `heads` were kept: they start before it,
  /// and the definitions go out in the order of their names, so none of them is taken up again.
  template <typename Host>
  static bool overtaken(Host& host, const BranchHeads& heads) {
    return host.found() != heads.definedAtFirst;
  }

  /// At the end of a compiled branch after the first: its frames are closed, and the head that
  /// it leaves is kept, the next branch starting from the head at the #if.
  template <typename Host>
  __attribute__((noinline)) void endLaterBranch(Host& host, Condition& c) {
    discardAbove(host, c.depth);
    if (!c.branchHeads) return;
    BranchHeads& heads = savedHeads[savedInUse - 1];
    // The next branch reads on from the head that this one leaves, as it would without the
    // conditional.
    if (overtaken(host, heads)) return;
    // A branch that left the head at the #if as it was adds nothing; past a few branches the
    // heads are input made to hold memory.
    HeadUnderWay& head = host.head();
    const bool changed =
        head.generation != c.generationAtBranch || head.tokens.size() != heads.atIf.tokens.size();
    if (changed && readsHeads(host) && (!head.tokens.empty() || head.knrPending) &&
        heads.later.size() < maxBranchHeads) {
      heads.later.emplace_back();
      head.capture(heads.later.back());
      keepAlternates(host, heads);
    }
    head.restore(heads.atIf);
    c.generationAtBranch = head.generation;
  }

  /// Keeps the heads that a conditional nested in the branch left beside its own, which come
  /// after it in the text.
  template <typename Host>
  void keepAlternates(Host& host, BranchHeads& heads) {
    if (!alternatesApply(host.head())) return;
    extendAlternates(host);
    for (HeadState& other : alternates) {
      if (heads.later.size() < maxBranchHeads) heads.later.push_back(std::move(other));
    }
    alternates.clear();
  }

  /// At the #endif of a conditional whose branches read each its own head: the first's goes on,
  /// and the later ones' are the alternates, unless a definition overtook them.
  template <typename Host>
  __attribute__((noinline)) void endBranchHeads(Host& host) {
    BranchHeads& heads = savedHeads[--savedInUse];
    if (overtaken(host, heads)) {
      heads.later.clear();
      return;
    }
    HeadUnderWay& head = host.head();
    head.restore(heads.first);
    alternates.swap(heads.later);
    alternatesGeneration = head.generation;
    alternatesSize = head.tokens.size();
  }

  /// Closes the frames above `depth` that a later branch left open; the bodies among them end
  /// where the body that the first branch opened at their place ends.
  template <typename Host>
  static void discardAbove(Host& host, std::size_t depth) {
    std::vector<Frame>& frames = host.frames();
    for (std::size_t i = depth; i < frames.size(); ++i) {
      if (frames[i].kind == FrameKind::functionBody) host.orphan(i, frames[i].definition);
    }
    if (frames.size() > depth) frames.resize(depth);
  }

  std::vector<Condition> conditions;
  std::vector<BranchHeads> savedHeads;  // for the open conditionals that need them, in order;
                                        // those past the ones in use keep their room
  std::vector<HeadState> alternates;    // heads that later branches left, for the next body
  std::size_t alternatesGeneration = 0;
  std::size_t alternatesSize = 0;    // of the head at the #endif that left the alternates
  std::size_t savedInUse = 0;        // of savedHeads
  std::size_t excessConditions = 0;  // open past maxConditions
  bool skip = false;
};

}  // namespace list
}  // namespace funcscan
