// The finder's machine: it follows braces to know the enclosing namespaces and classes and the
// end of each body, reads preprocessor lines as the preprocessor does (to their true end, never
// as code), and hands each head that a "{" ends at namespace or class level to the shape rules.
// Inside a function body only braces, semicolons and class keys matter: a source may pass over
// the rest without cutting it (list/BodySkipper.h).
//
// Conditional branches: each branch of an #if starts from the braces open at the #if, and the
// code after #endif goes on from the end of the first branch that is compiled at all (an "#if
// 0" branch is read as nothing). So a function whose head differs between branches is found in
// each, and a branch that opens a brace its sibling opens too does not count it twice. Heads go
// the same way: where the first compiled branch leaves one under way, each later branch reads its
// own from the head at the #if, and those it leaves whole are defined with the body that follows
// the #endif as well (a prototype in one branch, a K&R C head in the other).
//
// `Source` gives tokens: next() (the empty text at the end), position(line, column) of the last
// token given, readable16(token) (whether sixteen bytes can be read from its start), place() of
// the last token given, positionOf(place) of a place it gave (its line and column, at any time),
// releasePlaces() and releasePlacesAfter(place), by which the finder lets go of the places it
// holds no more (all, or those after one), and lastLine(); skipBody(hooks, atLineStart), which may
// pass over tokens of a body that change nothing but the newline state, handing its blocks'
// braces to the hooks (see list/BodySkipper.h), or do nothing; and skipDirective(continued,
// ofNoKind), which may pass over the tokens of a preprocessor line up to the newline token that
// ends it, and after a line of no kind (ofNoKind) over the lines of no kind that follow it up to
// the newline token that ends the last (list/DirectiveSkipper.h), or do nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "list/Definition.h"
#include "list/DirectiveKind.h"
#include "list/FinderStore.h"
#include "list/HeadRules.h"

namespace funcscan {
namespace list {

template <typename Source, typename Sink>
class DefinitionFinder {
 public:
  /// Reads a source in `language` with the memory of `store`, which it empties first and holds
  /// until it goes.
  DefinitionFinder(Source& source, Sink& sink, FinderStore& store, Language language)
      : source(source),
        sink(sink),
        store(store),
        dialect(language == Language::c ? Dialect::c : Dialect::cxx),
        cFallback(language == Language::either) {
    store.clear();
    swapStore();
  }
  ~DefinitionFinder() { swapStore(); }
  DefinitionFinder(const DefinitionFinder&) = delete;
  DefinitionFinder& operator=(const DefinitionFinder&) = delete;

  void run() {
    for (;;) {
      if (!inDirective && !skipping && !recording && !inStatements()) {
        // Inside a body, a source may pass over what changes nothing.
        BodyHooks hooks{*this};
        source.skipBody(hooks, atLineStart);
      } else if (inDirective && directiveSettled()) {
        // So may it over the rest of a preprocessor line that its tokens change no more.
        source.skipDirective(continued, directiveKind == DirectiveKind::none);
      }
      const std::string_view t = source.next();
      if (t.empty()) break;
      token(t);
    }
    // The bodies still open end with the input; the count of its lines is asked only for them.
    std::uint64_t last = 0;
    for (std::size_t id = emitted; id < defined; ++id) {
      Pending& p = at(id);
      if (!p.done) {
        if (last == 0) last = source.lastLine();
        p.definition.endLine = last;
        p.done = true;
      }
    }
    emitDone();
  }

 private:
  // What a source that passes over a body does to the machine, as the tokens would.
  struct BodyHooks {
    DefinitionFinder& finder;
    void openBlock() {
      finder.pushFrame(
          Frame{FrameKind::block, ScopeKind::none, finder.scopeLength(), noDefinition, false});
    }
    bool closeBlock() {
      if (finder.excessBraces == 0 && finder.frames.back().kind == FrameKind::functionBody) {
        return false;
      }
      finder.close();
      return true;
    }
    bool inBody() const { return !finder.inStatements(); }
    void endRecording() { finder.clearHead(); }
  };

  using FrameKind = FinderStore::FrameKind;
  using Frame = FinderStore::Frame;
  using Condition = FinderStore::Condition;
  using Pending = FinderStore::Pending;
  using HeadState = FinderStore::HeadState;
  using BranchHeads = FinderStore::BranchHeads;

  /// Takes the store's containers for the finder's own, or gives them back. Those that each
  /// token reads are the finder's members, so that no reference stands in the way to them.
  void swapStore() {
    std::swap(frames, store.frames);
    std::swap(scope, store.scope);
    std::swap(head, store.head);
    std::swap(knrHead, store.knrHead);
    std::swap(orphans, store.orphans);
    std::swap(conditions, store.conditions);
    std::swap(pending, store.pending);
    std::swap(savedHeads, store.savedHeads);
    std::swap(alternates, store.alternates);
  }
  static constexpr std::size_t noDefinition = static_cast<std::size_t>(-1);

  // Bounds on what hostile input can make the finder hold: braces nested deeper are counted
  // only (what lies inside them is body text), conditionals nested deeper are read as
  // unconditional, and a head longer than any real one is read as no definition.
  static constexpr std::size_t maxFrames = 1 << 17;
  static constexpr std::size_t maxConditions = 1 << 12;
  static constexpr std::size_t maxHeadTokens = 1 << 19;
  static constexpr std::size_t maxBranchHeadTokens = 128;
  static constexpr std::size_t maxBranchHeads = 16;  // kept from the later branches of an #if
  static constexpr std::size_t maxMacroArgumentTokens = 256;  // a brace in one opens no block

  void token(std::string_view t) {
    const char c = t[0];
    if (c == '\n') {
      if (inDirective) {
        if (continued) {
          continued = false;
        } else {
          endDirective();
        }
      }
      atLineStart = true;
      return;
    }
    if (c == '/' && t.size() > 1 && (t[1] == '/' || t[1] == '*')) return;  // white space
    if (inDirective) {
      directiveToken(t);
      return;
    }
    if (c == '#' && atLineStart) {
      inDirective = true;
      continued = t.back() == '\\';
      directiveTokens = 0;
      directiveKind = DirectiveKind::none;
      directiveZero = false;
      if (t.size() > 1) directiveTokens = 1;  // "#!" or the like: a directive of no kind
      return;
    }
    atLineStart = false;
    if (skipping) return;
    if (inStatements()) {
      statementToken(t);
    } else {
      bodyToken(t);
    }
  }

  // Preprocessor lines.

  void directiveToken(std::string_view t) {
    continued = t.back() == '\\';
    if (directiveTokens == 0) {
      directiveKind = kindOfDirective(t);
    } else if (directiveTokens == 1) {
      directiveZero = t == "0";
    } else {
      directiveZero = false;
    }
    ++directiveTokens;
  }

  /// Whether the tokens left on the preprocessor line under way change nothing but `continued`:
  /// true once its name is read, but for an "#if" or "#elif" that may still be "#if 0".
  bool directiveSettled() const {
    if (directiveTokens == 0) return false;
    if (directiveKind != DirectiveKind::ifLine && directiveKind != DirectiveKind::elifLine) {
      return true;
    }
    return directiveTokens >= 2 && !directiveZero;
  }

  void endDirective() {
    inDirective = false;
    const DirectiveKind d = directiveKind;
    if (d == DirectiveKind::ifLine || d == DirectiveKind::ifdefLine ||
        d == DirectiveKind::ifndefLine) {
      if (conditions.size() >= maxConditions) {
        ++excessConditions;
        return;
      }
      const bool zero = d == DirectiveKind::ifLine && directiveZero && directiveTokens == 2;
      conditions.push_back(Condition{
          frames.size(), skipping, skipping || zero, false, false, {}, {}, headGeneration});
      markHeadAtIf(conditions.back());
    } else if (d == DirectiveKind::elifLine || d == DirectiveKind::elseLine ||
               d == DirectiveKind::elifdefLine || d == DirectiveKind::elifndefLine) {
      if (conditions.empty() || excessConditions > 0) return;
      Condition& c = conditions.back();
      if (c.parentSkipped) return;
      if (!c.skipped) endLiveBranch(c);
      c.skipped = d == DirectiveKind::elifLine && directiveZero && directiveTokens == 2;
    } else if (d == DirectiveKind::endifLine) {
      if (excessConditions > 0) {
        --excessConditions;
        return;
      }
      if (conditions.empty()) return;
      Condition& c = conditions.back();
      if (!c.parentSkipped && !c.skipped && c.firstLiveDone) endLaterBranch(c);
      if (!c.parentSkipped && c.tailSaved && frames.size() == c.depth) {
        frames.insert(frames.end(), c.tail.begin(), c.tail.end());
        scope = c.tailScope;
      }
      if (c.headMarked && c.headGeneration == headGeneration && head.size() >= c.headEnd) {
        head.truncate(c.headEnd);
        headDepth = c.headDepthEnd;
        headBraces = c.headBracesEnd;
      }
      if (c.branchHeads) endBranchHeads();
      conditions.pop_back();
    } else {
      return;
    }
    skipping = !conditions.empty() && conditions.back().skipped;
  }

  void endLiveBranch(Condition& c) {
    if (c.firstLiveDone) {
      endLaterBranch(c);
      return;
    }
    c.firstLiveDone = true;
    startBranchHeads(c);
    if (!c.branchHeads) {
      c.headGeneration = headGeneration;
      c.headMarked = true;
      c.headEnd = head.size();
      c.headDepthEnd = headDepth;
      c.headBracesEnd = headBraces;
    }
    if (frames.size() > c.depth) {
      c.tail.assign(frames.begin() + static_cast<std::ptrdiff_t>(c.depth), frames.end());
      c.tailScope = scope;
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

  static constexpr std::size_t none = static_cast<std::size_t>(-1);

  /// Whether heads are read at the level of the code under way (not inside a body), and the
  /// one under way is short enough to be copied for each branch: a head split by #if is a few
  /// lines, and a longer one a run of declarations that a K&R C head seems to start.
  bool readsHeads() const {
    return inStatements() && !recording && !headOverflow &&
           head.size() + (knrPending ? knrHead.size() : 0) <= maxBranchHeadTokens;
  }

  /// Notes the head at an #if, to be found again in what the first branch leaves.
  void markHeadAtIf(Condition& c) const {
    c.generationAtIf = readsHeads() ? headGeneration : none;
    c.sizeAtIf = head.size();
    c.knrAtIf = knrPending;
    c.knrSerialAtIf = knrSerial;
    c.knrSizeAtIf = knrHead.size();
  }

  /// At the end of the first compiled branch: where it leaves a head under way that went on
  /// from the one at the #if, each later branch reads its own from that.
  __attribute__((noinline)) void startBranchHeads(Condition& c) {
    if (c.generationAtIf == none || !readsHeads() || (head.empty() && !knrPending)) return;
    const bool fromIf = headGeneration == c.generationAtIf;  // the head went on, no ";" between
    const bool knrFromIf =  // a K&R C head that a ";" in the branch ended
        knrPending && !c.knrAtIf && knrSerial != c.knrSerialAtIf &&
        knrGeneration == c.generationAtIf;
    const bool knrGoesOn =  // the K&R C head at the #if, with declarations that the branch adds
        knrPending && c.knrAtIf && knrSerial == c.knrSerialAtIf && c.sizeAtIf == 0;
    const bool nothingAtIf = c.sizeAtIf == 0 && !c.knrAtIf;
    if (!fromIf && !knrFromIf && !knrGoesOn && !nothingAtIf) return;
    if (savedInUse == savedHeads.size()) savedHeads.emplace_back();
    BranchHeads& heads = savedHeads[savedInUse++];
    c.branchHeads = true;
    heads.later.clear();
    heads.definedAtFirst = defined;
    capture(heads.first);
    keepAlternates(heads);
    HeadState& atIf = heads.atIf;
    atIf.head.clear();
    atIf.depth = 0;
    atIf.braces = 0;
    atIf.knrPending = c.knrAtIf;
    if (fromIf) {
      atIf.head.append(head, 0, c.sizeAtIf);
      if (c.knrAtIf) {
        atIf.knrHead.clear();
        atIf.knrHead.append(knrHead);
        atIf.knrShape = knrShape;
      }
    } else if (knrFromIf) {
      atIf.head.append(knrHead, 0, c.sizeAtIf);
    } else if (knrGoesOn) {
      atIf.knrHead.clear();
      atIf.knrHead.append(knrHead, 0, c.knrSizeAtIf);
      atIf.knrShape = knrShape;
    }
    atIf.depth = depthOf(atIf.head, atIf.braces);
    restore(atIf);
    c.generationAtBranch = headGeneration;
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
  bool overtaken(const BranchHeads& heads) const { return defined != heads.definedAtFirst; }

  __attribute__((noinline)) void endLaterBranch(Condition& c) {
    discardAbove(c.depth);
    if (!c.branchHeads) return;
    BranchHeads& heads = savedHeads[savedInUse - 1];
    // The next branch reads on from the head that this one leaves, as it would without the
    // conditional.
    if (overtaken(heads)) return;
    // A branch that left the head at the #if as it was adds nothing; past a few branches the
    // heads are input made to hold memory.
    const bool changed =
        headGeneration != c.generationAtBranch || head.size() != heads.atIf.head.size();
    if (changed && readsHeads() && (!head.empty() || knrPending) &&
        heads.later.size() < maxBranchHeads) {
      heads.later.emplace_back();
      capture(heads.later.back());
      keepAlternates(heads);
    }
    restore(heads.atIf);
    c.generationAtBranch = headGeneration;
  }

  /// Keeps the heads that a conditional nested in the branch left beside its own, which come
  /// after it in the text.
  void keepAlternates(BranchHeads& heads) {
    if (!alternatesApply()) return;
    extendAlternates();
    for (HeadState& other : alternates) {
      if (heads.later.size() < maxBranchHeads) heads.later.push_back(std::move(other));
    }
    alternates.clear();
  }

  __attribute__((noinline)) void endBranchHeads() {
    BranchHeads& heads = savedHeads[--savedInUse];
    if (overtaken(heads)) {
      heads.later.clear();
      return;
    }
    restore(heads.first);
    alternates.swap(heads.later);
    alternatesGeneration = headGeneration;
    alternatesSize = head.size();
  }

  // Heads are copied by Head::append, which keeps the room of the copy's store: an assignment
  // would take the room of the one copied too.
  __attribute__((noinline)) void capture(HeadState& to) const {
    to.head.clear();
    to.head.append(head);
    to.depth = headDepth;
    to.braces = headBraces;
    to.knrPending = knrPending;
    if (knrPending) {
      to.knrHead.clear();
      to.knrHead.append(knrHead);
      to.knrShape = knrShape;
    }
  }

  __attribute__((noinline)) void restore(const HeadState& from) {
    // The places of `from` are held, whether or not it is still kept.
    resetHead();
    head.append(from.head);
    headDepth = from.depth;
    headBraces = from.braces;
    knrPending = from.knrPending;
    if (knrPending) {
      knrHead.clear();
      knrHead.append(from.knrHead);
      knrShape = from.knrShape;
    }
  }

  /// Whether the heads that later branches left are definitions with the "{" under way: it
  /// follows the #endif, the head of the first branch as that left it and as it went on.
  bool alternatesApply() const {
    return !alternates.empty() && alternatesGeneration == headGeneration &&
           alternatesSize <= head.size();
  }

  /// Gives each head that a later branch left the tokens that the head went on with past the
  /// #endif, as the compiler reads them after whichever branch it took (") const", ": b(x)");
  /// a K&R C head, whose declarations have ended, takes none: what follows them is a macro for
  /// declarations (`__WDLDEF`), or the first branch's own.
  __attribute__((noinline)) void extendAlternates() {
    if (alternatesSize == head.size()) return;
    for (HeadState& other : alternates) {
      if (!other.knrPending) other.head.append(head, alternatesSize);
    }
    alternatesSize = head.size();
  }

  /// Closes the frames above `depth` that a later branch left open; the bodies among them end
  /// where the body that the first branch opened at their place ends.
  void discardAbove(std::size_t depth) {
    for (std::size_t i = depth; i < frames.size(); ++i) {
      if (frames[i].kind == FrameKind::functionBody) orphans.emplace_back(i, frames[i].definition);
    }
    if (frames.size() > depth) frames.resize(depth);
  }

  // Frames.

  bool inStatements() const {
    if (excessBraces > 0) return false;
    if (frames.empty()) return true;
    const FrameKind k = frames.back().kind;
    return k == FrameKind::namespaceBody || k == FrameKind::classBody || k == FrameKind::linkage;
  }

  std::size_t scopeLength() const { return frames.empty() ? 0 : frames.back().scopeLength; }
  ScopeKind scopeKind() const { return frames.empty() ? ScopeKind::none : frames.back().scopeKind; }

  /// Appends `part` to the scope text of the frames open, and gives its new length.
  std::size_t extendScope(std::string_view part) {
    scope.resize(scopeLength());
    if (!part.empty()) {
      if (!scope.empty()) scope += "::";
      scope += part;
    }
    return scope.size();
  }

  void push(FrameKind kind, ScopeKind kindOfScope, std::string_view part) {
    const std::size_t length = extendScope(part);
    pushFrame(Frame{kind, part.empty() ? scopeKind() : kindOfScope, length, noDefinition, false});
  }

  void pushFrame(const Frame& frame) {
    if (frames.size() >= maxFrames) {
      ++excessBraces;
      return;
    }
    frames.push_back(frame);
  }

  void close() {
    if (excessBraces > 0) {
      --excessBraces;
      return;
    }
    if (frames.empty()) return;
    const Frame frame = frames.back();
    frames.pop_back();
    if (frame.kind != FrameKind::functionBody) return;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    source.position(line, column);
    const std::size_t index = frames.size();
    while (!orphans.empty() && orphans.back().first >= index) {
      finish(orphans.back().second, line);
      orphans.pop_back();
    }
    if (frame.tryBlock) {
      at(frame.definition).definition.endLine = line;
      catchOf = frame.definition;
    } else {
      finish(frame.definition, line);
    }
  }

  // Definitions, handed over in the order of their names once their bodies have ended. They
  // wait in a ring of slots that keep their strings' room from one definition to the next: most
  // bodies end before the next definition starts, so the few first slots serve a whole file, and
  // a name or a scope costs no allocation.

  Pending& at(std::size_t id) { return pending[id & (pending.size() - 1)]; }

  /// The slot of the definition that comes next, the ring grown if every slot waits.
  Pending& nextSlot() {
    if (defined - emitted == pending.size()) {
      std::vector<Pending> larger(pending.empty() ? 4 : 2 * pending.size());
      for (std::size_t id = emitted; id < defined; ++id) {
        larger[id & (larger.size() - 1)] = std::move(at(id));
      }
      pending.swap(larger);
    }
    return at(defined);
  }

  void finish(std::size_t id, std::uint64_t endLine) {
    if (id < emitted) return;
    Pending& p = at(id);
    p.definition.endLine = endLine;
    p.done = true;
    emitDone();
  }

  void emitDone() {
    while (emitted < defined && at(emitted).done) {
      sink(at(emitted).definition);
      ++emitted;
    }
  }

  void finishCatch() {
    if (catchOf == noDefinition) return;
    const std::size_t id = catchOf;
    catchOf = noDefinition;
    if (id >= emitted) finish(id, at(id).definition.endLine);
  }

  /// Defines the function whose body opens now; the heads that later branches of a conditional
  /// left before it are defined too, with the same body.
  void define(const Head& h, const HeadShape& shape) {
    if (frames.size() >= maxFrames) {
      ++excessBraces;
      return;
    }
    if (alternatesApply()) {
      defineWithAlternates(h, shape);
      return;
    }
    openBody(record(h, shape), shape);
  }

  /// Opens the body of definition `id`.
  void openBody(std::size_t id, const HeadShape& shape) {
    const std::size_t length = extendScope(shape.scope);
    frames.push_back(Frame{FrameKind::functionBody, ScopeKind::none, length, id, shape.tryBlock});
  }

  /// define, where the heads of later branches are definitions too. They take the tokens after
  /// the #endif first.
  __attribute__((noinline)) void defineWithAlternates(const Head& h, const HeadShape& shape) {
    extendAlternates();
    const std::size_t id = record(h, shape);
    const std::size_t first = defined;
    recordAlternates(h.at(shape.nameToken).place.offset);
    const std::size_t last = defined;
    openBody(id, shape);
    for (std::size_t other = first; other < last; ++other) addOrphan(frames.size() - 1, other);
  }

  /// Makes the record of a definition, and gives its id; its scope is left in `scope`.
  std::size_t record(const Head& h, const HeadShape& shape) {
    Pending& p = nextSlot();
    Definition& d = p.definition;
    const auto name = source.positionOf(h.at(shape.nameToken).place);
    d.line = name.line;
    d.column = name.column + shape.nameByte;
    d.endLine = 0;
    d.name = shape.name;
    extendScope(shape.scope);
    d.scope = scope;
    d.scopeKind = !shape.scope.empty() ? ScopeKind::classScope : scopeKind();
    if (!frames.empty() && frames.back().kind == FrameKind::classBody &&
        declaresFriend(h, shape.nameToken))
      scopeAroundClasses(d);
    h.foldInto(0, d.head);
    p.done = false;
    return defined++;
  }

  /// A friend defined in a class is a member of the namespace around the class: its scope is
  /// that of the innermost frame that is no class.
  void scopeAroundClasses(Definition& d) const {
    std::size_t i = frames.size();
    while (i > 0 && frames[i - 1].kind == FrameKind::classBody) --i;
    d.scope.resize(i == 0 ? 0 : frames[i - 1].scopeLength);
    d.scopeKind = i == 0 ? ScopeKind::none : frames[i - 1].scopeKind;
  }

  /// Records the definitions among the heads that later branches left, after the one whose name
  /// is at `nameOffset`: the records go out in the order of their names, so a head whose name is
  /// one already defined (the branches went on from a head that named it), or one before it (in
  /// the tokens after the #endif, read otherwise), is none of them.
  __attribute__((noinline)) void recordAlternates(std::uint64_t nameOffset) {
    std::uint64_t lastName = nameOffset;
    for (const HeadState& other : alternates) {
      const Head& h = other.knrPending ? other.knrHead : other.head;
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

  /// Has definition `id` end with the body of the frame at `index`; the orphans stay in the
  /// order of their frames.
  void addOrphan(std::size_t index, std::size_t id) {
    auto at = orphans.end();
    while (at != orphans.begin() && (at - 1)->first > index) --at;
    orphans.insert(at, std::make_pair(index, id));
  }

  // Tokens at namespace and class level.

  void clearHead() {
    resetHead();
    releasePlaces();
  }

  void resetHead() {
    ++headGeneration;
    head.clear();
    headDepth = 0;
    headBraces = 0;
  }

  /// Lets the source forget the places that no head holds any more: mostly every one.
  void releasePlaces() {
    if (!knrPending && savedInUse == 0 && alternates.empty()) {
      source.releasePlaces();
    } else {
      releasePlacesAfterHeld();
    }
  }

  /// Where heads are kept: they lie in the order of the text, the innermost conditional's last,
  /// so none of the places held lies after the last token of its heads, the heads that later
  /// branches left and the K&R C head.
  __attribute__((noinline)) void releasePlacesAfterHeld() {
    TokenPlace last;
    auto take = [&last](const Head& h) {
      if (!h.empty() && h.at(h.size() - 1).place.offset > last.offset)
        last = h.at(h.size() - 1).place;
    };
    auto takeState = [&take](const HeadState& s) {
      take(s.head);
      if (s.knrPending) take(s.knrHead);
    };
    if (knrPending) take(knrHead);
    for (const HeadState& s : alternates) takeState(s);
    if (savedInUse > 0) {
      const BranchHeads& heads = savedHeads[savedInUse - 1];
      takeState(heads.atIf);
      takeState(heads.first);
      for (const HeadState& s : heads.later) takeState(s);
    }
    source.releasePlacesAfter(last);
    if (source.placesOutgrown()) keepHeldPlaces();
  }

  /// Where the heads kept go on while heads between them are let go (branches of conditionals
  /// nested in a long one): the places of every head held, and no others, are kept.
  __attribute__((noinline)) void keepHeldPlaces() {
    std::vector<std::uint64_t> held;
    auto take = [&held](const Head& h) {
      for (std::size_t i = 0; i < h.size(); ++i) held.push_back(h.at(i).place.offset);
    };
    auto takeState = [&take](const HeadState& s) {
      take(s.head);
      if (s.knrPending) take(s.knrHead);
    };
    take(head);
    if (knrPending) take(knrHead);
    for (const HeadState& s : alternates) takeState(s);
    for (std::size_t i = 0; i < savedInUse; ++i) {
      takeState(savedHeads[i].atIf);
      takeState(savedHeads[i].first);
      for (const HeadState& s : savedHeads[i].later) takeState(s);
    }
    std::sort(held.begin(), held.end());
    held.erase(std::unique(held.begin(), held.end()), held.end());
    source.keepPlaces(held);
  }

  void statementToken(std::string_view t) {
    if (headOverflow) {
      // Past the bound of a head: only its end matters.
      if (t[0] == '{' || t[0] == '}' || t[0] == ';') {
        headOverflow = false;
        knrPending = false;
        if (t[0] == '{') push(FrameKind::block, ScopeKind::none, {});
        if (t[0] == '}') close();
      }
      return;
    }
    if (head.size() >= maxHeadTokens) {
      clearHead();
      headOverflow = true;
      return;
    }
    if (catchOf != noDefinition && head.empty() && t != "catch") finishCatch();
    switch (t[0]) {
      case '{':
        if (headDepth > 0 || headBraces > 0) {
          addToHead(t);
          ++headBraces;
          return;
        }
        open();
        return;
      case '}':
        if (headBraces > 0) {
          addToHead(t);
          --headBraces;
          return;
        }
        if (headDepth > 0 && bracesInParentheses > 0) {
          // The close of a brace that a macro's argument opened: EV_CPP(}).
          --bracesInParentheses;
          addToHead(t);
          return;
        }
        knrPending = false;
        clearHead();
        close();
        return;
      case ';':
        if (headBraces > 0) {
          addToHead(t);
          return;
        }
        endDeclaration();
        clearHead();
        return;
      case ':':
        if (t.size() == 1 && headBraces == 0 && (isAccessSpecifier() || accessAfterCall())) {
          clearHead();
          return;
        }
        break;
      case '(':
      case '[':
        ++headDepth;
        break;
      case ')':
      case ']':
        if (headDepth > 0) --headDepth;
        if (headBraces > 0) closeAroundBraces();
        break;
      default:
        break;
    }
    addToHead(t);
  }

  /// At a ")" or "]" while a "{" of the head is open: the braces left open inside the
  /// parentheses that close now are a macro's argument (EV_CPP(extern "C" {)), which opens no
  /// block, and the head goes on past them as past any other token.
  __attribute__((noinline)) void closeAroundBraces() {
    int closed = 0;  // parentheses and brackets closed, back from the end
    int braces = 0;  // braces closed
    // A macro's argument is short: the walk back stops at a bound, so that each of the
    // parentheses nested deep inside a lambda costs a bounded walk, not one over the head.
    const std::size_t stop =
        head.size() > maxMacroArgumentTokens ? head.size() - maxMacroArgumentTokens : 0;
    for (std::size_t i = head.size(); i-- > stop;) {
      const std::string_view t = head.text(i);
      if (t.size() != 1) continue;
      const char c = t[0];
      if (c == ')' || c == ']') ++closed;
      if (c == '}') ++braces;
      if (c == '(' || c == '[') {
        if (closed == 0) return;
        --closed;
      }
      if (c == '{') {
        if (braces > 0) {
          --braces;
        } else if (headBraces > 0) {
          --headBraces;
          ++bracesInParentheses;
        }
      }
    }
  }

  /// Whether the head is a macro call and an access word, in a class: the call stood for members
  /// of its own (it kept no ";"), and the label starts afresh.
  bool accessAfterCall() const {
    const std::size_t n = head.size();
    if (n < 2 || head.text(n - 2) != ")") return false;
    const std::string_view w = head.text(n - 1);
    return (w == "public" || w == "private" || w == "protected") && headDepth == 0 &&
           !frames.empty() && frames.back().kind == FrameKind::classBody;
  }

  bool isAccessSpecifier() const {
    if (head.size() == 0 || head.size() > 2) return false;
    const std::string_view w = head.text(0);
    const bool access = w == "public" || w == "private" || w == "protected" || w == "signals" ||
                        w == "Q_SIGNALS" || w == "Q_SLOTS" || w == "slots";
    return access && (head.size() == 1 || head.text(1) == "slots" || head.text(1) == "Q_SLOTS");
  }

  /// A ";" at namespace level: the end of a declaration, or of a K&R C head or one of its
  /// parameter declarations.
  void endDeclaration() {
    if (!frames.empty() && frames.back().kind == FrameKind::classBody) return;
    if (head.empty()) {
      knrPending = false;
      return;
    }
    if (knrPending) {
      if (isParameterDeclaration(head) && knrHead.size() < maxHeadTokens) {
        knrHead.append(head);
        addSemicolon(knrHead);
      } else {
        knrPending = false;
      }
      return;
    }
    // A K&R C head that C++ does not read, since C++ reserves some of its identifiers, may be
    // read as C. C's walk ends where C++'s would, where C++ reads the head at all.
    const std::size_t end = oldStyleHeadEnd(head, cFallback ? Dialect::c : dialect);
    if (end == 0) return;
    knrHead.clear();
    knrHead.append(head, 0, end);
    HeadShape shape = classifyHead(knrHead, dialect);
    if (cFallback && !(shape.kind == HeadKind::function && shape.identifierList))
      shape = classifyHead(knrHead, Dialect::c);
    if (shape.kind != HeadKind::function || !shape.identifierList) return;
    Head declaration;
    declaration.append(head, end);
    if (!isParameterDeclaration(declaration)) return;
    knrPending = true;
    ++knrSerial;
    knrGeneration = headGeneration;
    knrShape = std::move(shape);
    knrHead.append(head, end);
    addSemicolon(knrHead);
  }

  void addSemicolon(Head& to) { to.add(";", source.place()); }

  void addToHead(std::string_view t) { head.add(t, source.place(), source.readable16(t)); }

  /// A "{" at namespace or class level.
  void open() {
    if (knrPending && !head.empty()) takeDeclarationsMacro();
    if (head.empty()) {
      if (knrPending) {
        knrPending = false;
        define(knrHead, knrShape);
        return;
      }
      push(FrameKind::block, ScopeKind::none, {});
      return;
    }
    knrPending = false;
    const HeadShape shape = classifyHead(head, dialect);
    if (catchOf != noDefinition) {
      if (head.text(0) == "catch") {
        const std::size_t id = catchOf;
        catchOf = noDefinition;
        pushFrame(Frame{FrameKind::functionBody, ScopeKind::none, scopeLength(), id, true});
        clearHead();
        return;
      }
      finishCatch();
    }
    switch (shape.kind) {
      case HeadKind::namespaceHead:
        push(FrameKind::namespaceBody, ScopeKind::namespaceScope, shape.scope);
        break;
      case HeadKind::linkage:
        push(FrameKind::linkage, ScopeKind::none, {});
        break;
      case HeadKind::classHead:
        push(FrameKind::classBody, shape.scopeKind, shape.scope);
        break;
      case HeadKind::function:
        if (opensMemberInitializer(head, shape)) {
          head.add("{", source.place());
          headBraces = 1;
          return;
        }
        define(head, shape);
        break;
      case HeadKind::enumHead:
      case HeadKind::other:
        push(FrameKind::block, ScopeKind::none, {});
        break;
    }
    clearHead();
  }

  /// At a "{" after a K&R C head's declarations and a lone word: where the word is a macro that
  /// stands for the last declarations, which needs no ";", it is the head's last.
  __attribute__((noinline)) void takeDeclarationsMacro() {
    if (!isDeclarationsMacro(head, dialect)) return;
    knrHead.append(head);
    clearHead();
  }

  // Tokens inside bodies: only braces and the heads of local classes.

  void bodyToken(std::string_view t) {
    switch (t[0]) {
      case '{':
        if (recording) {
          recording = false;
          const HeadShape shape = classifyHead(head, dialect);
          clearHead();
          if (shape.kind == HeadKind::classHead) {
            push(FrameKind::classBody, shape.scopeKind, shape.scope);
            return;
          }
        }
        pushFrame(Frame{FrameKind::block, ScopeKind::none, scopeLength(), noDefinition, false});
        return;
      case '}':
        if (recording) {
          recording = false;
          clearHead();
        }
        close();
        return;
      case ';':
        if (recording) {
          recording = false;
          clearHead();
        }
        return;
      case 'c':
      case 's':
      case 'u':
        if (!recording && (t == "class" || t == "struct" || t == "union")) recording = true;
        break;
      default:
        break;
    }
    if (recording) {
      if (head.size() >= maxHeadTokens) {
        recording = false;
        clearHead();
        return;
      }
      addToHead(t);
    }
  }

  // Objects first, then counters, then flags: the order that packs them.
  Source& source;
  Sink& sink;
  FinderStore& store;
  // Taken from the store while the finder reads (see list/FinderStore.h).
  std::vector<Frame> frames;
  std::string scope;  // the scope text of the innermost frame, and room for the next
  Head head;
  // K&R C: a head with an identifier list, ended by ";", and its parameter declarations.
  Head knrHead;
  HeadShape knrShape;
  std::vector<Pending> pending;  // the ring: a power of two of slots, or none
  std::vector<std::pair<std::size_t, std::size_t>> orphans;  // (frame index, definition id)
  std::vector<Condition> conditions;
  std::vector<BranchHeads> savedHeads;  // for the conditionals open, as they need them
  std::vector<HeadState> alternates;    // heads that later branches left, for the next body
  std::size_t alternatesGeneration = 0;
  std::size_t alternatesSize = 0;      // of the head at the #endif that left the alternates
  std::size_t savedInUse = 0;          // of savedHeads
  std::size_t knrSerial = 0;           // K&R C heads begun
  std::size_t knrGeneration = 0;       // of the head that began the last
  std::size_t headGeneration = 0;      // how often the head was cleared
  std::size_t catchOf = noDefinition;  // a function-try-block whose handlers may follow
  std::size_t emitted = 0;             // definitions handed over: the id of the first that waits
  std::size_t defined = 0;             // definitions found: the id of the next
  std::size_t directiveTokens = 0;
  std::size_t excessBraces = 0;      // open past maxFrames
  std::size_t excessConditions = 0;  // open past maxConditions
  int headDepth = 0;                 // open "(" and "[" in the head
  int headBraces = 0;  // open "{" inside the head: initializers, lambdas in default arguments
  int bracesInParentheses = 0;  // "{" that a macro's argument opened and none closed yet
  const Dialect dialect;        // the words that heads are read with
  const bool cFallback;         // K&R C heads that C++ cannot read are read as C
  bool recording = false;       // a class key stands in the body's statement under way
  bool knrPending = false;
  bool headOverflow = false;  // the head under way is past maxHeadTokens
  // Preprocessor lines.
  bool atLineStart = true;
  bool inDirective = false;
  bool continued = false;  // the directive's last token ended with a backslash
  bool directiveZero = false;
  DirectiveKind directiveKind = DirectiveKind::none;
  bool skipping = false;  // in an "#if 0" branch
};

}  // namespace list
}  // namespace funcscan
