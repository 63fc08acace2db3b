// The finder's machine: it follows braces to know the enclosing namespaces and classes and the
// end of each body, reads preprocessor lines as the preprocessor does (to their true end, never
// as code), and hands each head that a "{" ends at namespace or class level to the shape rules.
// Inside a function body only braces, semicolons and class keys matter: a source may pass over
// the rest without cutting it (list/BodySkipper.h).
//
// The machine is a dispatcher over three readers, each token going to one of them (token()):
// preprocessor lines, whose tokens are gathered in a DirectiveLine (list/DirectiveLine.h) and whose
// end is read by kind in endDirective(), the conditional ones handed to the conditional branches
// (list/Conditionals.h); statements at namespace and class level, which build the head under way
// (list/HeadUnderWay.h) and end in endStatement() at a ";" or in open() at a "{", which tells by
// the head's shape what the brace opens; and bodies, in which only braces and class keys count. Its
// parts are those of list/FinderStore.h: the frames, the head, the conditionals and the ring of
// definitions waiting for their bodies to end (list/DefinitionRing.h); a definition's record is
// made in record().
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
#include "list/DirectiveLine.h"
#include "list/FinderStore.h"
#include "list/HeadRules.h"
#include "list/HeadUnderWay.h"
#include "list/TextEscape.h"

namespace funcscan {
namespace list {

template <typename Source, typename Sink>
class DefinitionFinder : private FinderStore {
 public:
  /// Reads a source in `language` with the memory of `store`, which it empties first and holds
  /// until it goes; with `extraFields`, its records hold those of FinderOptions::extraFields.
  DefinitionFinder(Source& source, Sink& sink, FinderStore& store, Language language,
                   LineFloor* lineFloor = nullptr, bool extraFields = true)
      : source(source),
        sink(sink),
        store(store),
        lineFloor(lineFloor),
        dialect(language == Language::c ? Dialect::c : Dialect::cxx),
        cFallback(language == Language::either),
        extraFields(extraFields) {
    store.reset();
    std::swap(parts(), store);
  }
  ~DefinitionFinder() { std::swap(parts(), store); }
  DefinitionFinder(const DefinitionFinder&) = delete;
  DefinitionFinder& operator=(const DefinitionFinder&) = delete;

  // Inlined into its one caller: GCC's own choice turns with the size of the code around it, and
  // the loop as a call of its own takes some 2% more instructions.
  __attribute__((always_inline)) void run() {
    for (;;) {
      if (!directive.open && !conditionals.skipping() && !recording && !inStatements()) {
        if (lineFloor && lineFloor->wanted) tellLineFloor();
        // Inside a body, a source may pass over what changes nothing.
        BodyHooks hooks{*this};
        source.skipBody(hooks, atLineStart);
      } else if (directive.open && directive.settled()) {
        if (lineFloor && lineFloor->wanted) tellLineFloor();
        // So may it over the rest of a preprocessor line that its tokens change no more.
        source.skipDirective(directive.continued, directive.kind() == DirectiveKind::none);
      }
      const std::string_view t = source.next();
      if (t.empty()) break;
      token(t);
    }
    definitions.endInput([this] { return source.lastLine(); }, sink);
  }

 private:
  // What a source that passes over a body does to the machine, as the tokens would.
  struct BodyHooks {
    DefinitionFinder& finder;
    void openBlock() {
      finder.pushFrame(Frame{FrameKind::block, ScopeKind::none, finder.scopeLength(), noDefinition,
                             false, finder.internal()});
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

  // What the conditionals are handed at each directive (see list/Conditionals.h).
  struct BranchHooks {
    DefinitionFinder& finder;
    std::vector<Frame>& frames() { return finder.frames; }
    std::string& scope() { return finder.scope; }
    HeadUnderWay& head() { return finder.head; }
    bool readsHeads() const {
      return finder.inStatements() && !finder.recording && !finder.headOverflow;
    }
    std::size_t found() const { return finder.definitions.found(); }
    void orphan(std::size_t index, std::size_t id) { finder.definitions.orphan(index, id); }
  };

  FinderStore& parts() { return *this; }

  // Bounds on what hostile input can make the finder hold: braces nested deeper are counted
  // only (what lies inside them is body text), and a head of more tokens than maxHeadTokens, or
  // whose text its long tokens take past maxHeadBytes, holds its first tokens and its last only,
  // the middle let go; where a conditional or a K&R C head holds on to it, it is read as no
  // definition. Boost's longest statement at namespace level holds 495,239 tokens, 1.9 MB (no
  // definition), its longest head of a definition 13 KB.
  static constexpr std::size_t maxFrames = 1 << 17;
  static constexpr std::size_t maxHeadTokens = 1 << 18;
  static constexpr std::size_t maxHeadBytes = 1 << 18;
  static constexpr std::size_t elidedTailBytes = 1 << 16;     // the last tokens kept, at most
  static constexpr std::size_t maxMacroArgumentTokens = 256;  // a brace in one opens no block

  /// Each token goes to one of three readers: preprocessor lines, statements at namespace and
  /// class level, and bodies.
  void token(std::string_view t) {
    const char c = t[0];
    if (c == '\n') {
      if (directive.open && directive.endsAtNewline()) endDirective();
      atLineStart = true;
      return;
    }
    if (c == '/' && t.size() > 1 && (t[1] == '/' || t[1] == '*')) return;  // white space
    if (directive.open) {
      directive.token(t);
      return;
    }
    if (c == '#' && atLineStart) {
      directive.start(t);
      return;
    }
    atLineStart = false;
    if (conditionals.skipping()) return;
    if (inStatements()) {
      statementToken(t);
    } else {
      bodyToken(t);
    }
  }

  // Preprocessor lines: what their tokens tell is gathered in `directive`.

  /// The end of a preprocessor line, read by its kind.
  void endDirective() {
    if (lineFloor && lineFloor->wanted) tellLineFloor();
    const bool zero = directive.zero();  // "#if 0", "#elif 0"
    BranchHooks hooks{*this};
    switch (directive.kind()) {
      case DirectiveKind::ifLine:
        conditionals.atIf(hooks, zero);
        break;
      case DirectiveKind::ifdefLine:
      case DirectiveKind::ifndefLine:
        conditionals.atIf(hooks, false);
        break;
      case DirectiveKind::elifLine:
        conditionals.atBranch(hooks, zero);
        break;
      case DirectiveKind::elseLine:
      case DirectiveKind::elifdefLine:
      case DirectiveKind::elifndefLine:
        conditionals.atBranch(hooks, false);
        break;
      case DirectiveKind::endifLine:
        conditionals.atEndif(hooks);
        break;
      case DirectiveKind::none:  // a line of no kind that matters
        break;
    }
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

  /// Whether the innermost frame lies inside a namespace with no name.
  bool internal() const { return !frames.empty() && frames.back().internal; }

  void push(FrameKind kind, ScopeKind kindOfScope, std::string_view part) {
    const std::size_t length = extendScope(part);
    const bool unnamed = kind == FrameKind::namespaceBody && part.empty();
    pushFrame(Frame{kind, part.empty() ? scopeKind() : kindOfScope, length, noDefinition, false,
                    unnamed || internal()});
  }

  void pushFrame(const Frame& frame) {
    if (frames.size() >= maxFrames) {
      ++excessBraces;
      return;
    }
    frames.push_back(frame);
  }

  /// A "}" that closes a frame; the end of a function body ends its definition.
  void close() {
    if (excessBraces > 0) {
      --excessBraces;
      return;
    }
    if (frames.empty()) return;
    const Frame frame = frames.back();
    frames.pop_back();
    // The end of a namespace's, a class's or a block's body changes nothing more; a function
    // body's ends its definition.
    if (frame.kind != FrameKind::functionBody) return;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    source.position(line, column);
    definitions.finishOrphans(frames.size(), line, sink);
    if (frame.tryBlock) {
      definitions.setEnd(frame.definition, line);
      catchOf = frame.definition;
    } else {
      definitions.finish(frame.definition, line, sink);
    }
  }

  // Definitions.

  /// Defines the function whose body opens now; the heads that later branches of a conditional
  /// left before it are defined too, with the same body.
  void define(const Head& h, const HeadShape& shape) {
    if (frames.size() >= maxFrames) {
      ++excessBraces;
      return;
    }
    if (conditionals.alternatesApply(head)) {
      defineWithAlternates(h, shape);
      return;
    }
    openBody(record(h, shape), shape);
  }

  /// Opens the body of definition `id`.
  void openBody(std::size_t id, const HeadShape& shape) {
    const std::size_t length = extendScope(shape.scope);
    frames.push_back(
        Frame{FrameKind::functionBody, ScopeKind::none, length, id, shape.tryBlock, internal()});
    if (lineFloor) noteOpened();
  }

  /// The lines of the definitions found since the last body opened (those of the alternates
  /// too), for the line floor.
  __attribute__((noinline)) void noteOpened() {
    std::vector<std::uint64_t>& opened = lineFloor->opened;
    if (opened.size() >= 2 * definitions.waitingCount() + 16) {
      // Most of those told are handed over by now: the lines of those still waiting stand for
      // them, so that what is told stays as many as wait.
      opened.clear();
      definitions.forEachWaiting([&opened](const Definition& d) { opened.push_back(d.line); });
      notedOpened = definitions.found();
      return;
    }
    for (; notedOpened < definitions.found(); ++notedOpened)
      opened.push_back(definitions.waiting(notedOpened).line);
  }

  /// define, where the heads of later branches are definitions too. They take the tokens after
  /// the #endif first, with their places: the places are found in the order of the text, and the
  /// name recorded first may lie past them.
  __attribute__((noinline)) void defineWithAlternates(const Head& h, const HeadShape& shape) {
    BranchHooks hooks{*this};
    conditionals.extendAlternates(hooks);
    const std::size_t id = record(h, shape);
    const std::size_t first = definitions.found();
    conditionals.recordAlternates(
        h.at(shape.nameToken).place.offset, dialect,
        [this](const Head& other, const HeadShape& otherShape) { record(other, otherShape); });
    const std::size_t last = definitions.found();
    openBody(id, shape);
    for (std::size_t other = first; other < last; ++other) {
      definitions.addOrphan(frames.size() - 1, other);
    }
  }

  /// Makes the record of a definition, and gives its id; its scope is left in `scope`.
  std::size_t record(const Head& h, const HeadShape& shape) {
    Definition& d = definitions.nextSlot();
    // The start first: the lines are counted on from it to the name.
    if (extraFields) {
      const auto start = source.positionOf(h.at(0).place);
      d.startLine = start.line;
      d.startColumn = start.column;
    }
    const auto name = source.positionOf(h.at(shape.nameToken).place);
    d.line = name.line;
    d.column = name.column + shape.nameByte;
    d.endLine = 0;
    d.name = shape.name;
    extendScope(shape.scope);
    d.scope = scope;
    d.scopeKind = !shape.scope.empty() ? ScopeKind::classScope : scopeKind();
    if (inClass() && declaresFriend(h, shape.nameToken)) scopeAroundClasses(d);
    FoldedPart parameters;
    parameters.from = shape.parametersOpen;
    parameters.to = shape.parametersClose + 1;
    bool parametersFolded = false;  // where they lie in the head is known
    if (extraFields) {
      parametersFolded = h.foldInto(0, d.head, parameters);
    } else {
      h.foldInto(0, d.head);
    }
    d.headCut = false;
    if (d.head.size() > longestHead || h.textBytes() >= longestToken) cutHead(h, d);
    if (extraFields) {
      // The signature is a part of the head, unless the head is cut.
      if (!d.headCut && parametersFolded) {
        d.signature.assign(d.head, parameters.begin, parameters.end - parameters.begin);
      } else {
        h.foldInto(parameters.from, parameters.to, d.signature);
        if (d.headCut) cutSignature(h, shape, d);
      }
      // A member is no name of a namespace, whatever its `static`; nor is a qualified name's
      // definition, which is of a name declared before.
      d.internal =
          internal() || (shape.scope.empty() && !inClass() && declaresStatic(h, shape.nameToken));
    }
    return definitions.add();
  }

  bool inClass() const { return !frames.empty() && frames.back().kind == FrameKind::classBody; }

  /// The signature of a definition whose head is cut: where the head's middle was let go inside
  /// the parameter list, the part before it; and never longer than a record's head.
  __attribute__((noinline)) void cutSignature(const Head& h, const HeadShape& shape,
                                              Definition& d) const {
    if (&h == &head.tokens && shape.parametersOpen < head.elidedAt &&
        head.elidedAt <= shape.parametersClose)
      h.foldInto(shape.parametersOpen, head.elidedAt, d.signature);
    if (d.signature.size() > longestHead)
      d.signature.resize(characterCut(d.signature, longestHead));
  }

  /// Cuts the head of `d`, made of `h`, where it is longer than a record holds, or where it holds
  /// a token that the source cut, or its middle was let go.
  __attribute__((noinline)) void cutHead(const Head& h, Definition& d) const {
    if (&h == &head.tokens && head.elidedAt != 0) {
      Head first;
      first.append(h, 0, head.elidedAt);
      first.foldInto(0, d.head);
      d.headCut = true;
    }
    for (std::size_t i = 0; i < h.size() && !d.headCut; ++i) {
      d.headCut = h.at(i).length >= longestToken;
    }
    if (d.head.size() <= longestHead) return;
    d.headCut = true;
    d.head.resize(characterCut(d.head, longestHead));
  }

  /// A friend defined in a class is a member of the namespace around the class: its scope is
  /// that of the innermost frame that is no class.
  void scopeAroundClasses(Definition& d) const {
    std::size_t i = frames.size();
    while (i > 0 && frames[i - 1].kind == FrameKind::classBody) --i;
    d.scope.resize(i == 0 ? 0 : frames[i - 1].scopeLength);
    d.scopeKind = i == 0 ? ScopeKind::none : frames[i - 1].scopeKind;
  }

  void finishCatch() {
    if (catchOf == noDefinition) return;
    const std::size_t id = catchOf;
    catchOf = noDefinition;
    definitions.finishAtEnd(id, sink);
  }

  /// Ends the head under way, and lets the source forget the places that no head holds now.
  __attribute__((noinline)) void clearHead() {
    head.clear();
    if (!head.knrPending && !conditionals.keepsHeads()) {
      source.releasePlaces();
    } else {
      releasePlacesAfterHeld();
    }
    if (lineFloor && lineFloor->wanted) tellLineFloor();
  }

  /// Tells the line floor what a definition still to come may name: a token of the heads held
  /// (the head under way, a K&R C head, those that conditionals keep), one from the next on, or
  /// the name of a definition found and not yet handed over.
  __attribute__((noinline)) void tellLineFloor() {
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    source.position(line, column);
    TokenPlace first{~std::uint64_t{0}};
    auto take = [&first](const Head& h) {
      if (!h.empty() && h.at(0).place.offset < first.offset) first = h.at(0).place;
    };
    take(head.tokens);
    if (head.knrPending) take(head.knrTokens);
    conditionals.forEachKeptHead(false, take);
    if (first.offset != ~std::uint64_t{0}) line = std::min(line, source.positionOf(first).line);
    std::vector<std::uint64_t>& named = lineFloor->named;
    named.clear();
    definitions.forEachWaiting([&named, line](const Definition& d) {
      if (d.line < line) named.push_back(d.line);
    });
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    lineFloor->noneBefore(line);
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
    if (head.knrPending) take(head.knrTokens);
    conditionals.forEachKeptHead(true, take);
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
    take(head.tokens);
    if (head.knrPending) take(head.knrTokens);
    conditionals.forEachKeptHead(false, take);
    std::sort(held.begin(), held.end());
    held.erase(std::unique(held.begin(), held.end()), held.end());
    source.keepPlaces(held);
  }

  // Tokens at namespace and class level: the head under way, ended by ";", "{" or "}".

  void statementToken(std::string_view t) {
    if (headOverflow) {
      // Past the bound of a head: only its end matters.
      if (lineFloor && lineFloor->wanted) tellLineFloor();
      if (t[0] == '{' || t[0] == '}' || t[0] == ';') {
        headOverflow = false;
        head.knrPending = false;
        if (t[0] == '{') push(FrameKind::block, ScopeKind::none, {});
        if (t[0] == '}') close();
      }
      return;
    }
    if (head.tokens.size() >= maxHeadTokens) {
      boundHead();
      if (headOverflow) return;
    }
    if (catchOf != noDefinition && head.tokens.empty() && t != "catch") finishCatch();
    // Each token that the head takes is added at the end, once: the commonest work of all.
    switch (t[0]) {
      case '{':
        if (head.depth > 0 || head.braces > 0) {
          ++head.braces;
          break;
        }
        open();
        return;
      case '}':
        if (head.braces > 0) {
          --head.braces;
          break;
        }
        if (head.depth > 0 && bracesInParentheses > 0) {
          // The close of a brace that a macro's argument opened: EV_CPP(}).
          --bracesInParentheses;
          break;
        }
        head.knrPending = false;
        clearHead();
        close();
        return;
      case ';':
        if (head.braces > 0) break;
        endStatement();
        clearHead();
        return;
      case ':':
        if (t.size() == 1 && head.braces == 0 && (isAccessSpecifier() || accessAfterCall())) {
          clearHead();
          return;
        }
        break;
      case '(':
      case '[':
        ++head.depth;
        break;
      case ')':
      case ']':
        if (head.depth > 0) --head.depth;
        if (head.braces > 0) closeAroundBraces();
        break;
      default:
        break;
    }
    addToHead(t);
    // Short tokens are bound by maxHeadTokens; the bytes are counted at each long one.
    if (t.size() > 16 && head.tokens.textBytes() >= maxHeadBytes) boundHead();
  }

  /// A head past its bounds: its middle goes, or, where it cannot, the head is read as no
  /// definition, up to its end.
  __attribute__((noinline)) void boundHead() {
    if (elideHead()) return;
    clearHead();
    headOverflow = true;
  }

  /// Lets go of the middle of a head past its bounds: it keeps the tokens in its first
  /// longestHead bytes, for its record, and its last tokens, for the rules. Where a conditional
  /// or a K&R C head holds on to its tokens, it does not, and gives false.
  __attribute__((noinline)) bool elideHead() {
    if (head.knrPending || conditionals.keepsHeads()) return false;
    Head& h = head.tokens;
    std::size_t first = head.elidedAt;
    if (first == 0) {
      while (first < h.size() && h.at(first).stored < longestHead) ++first;
    }
    std::size_t last = h.size();
    while (last > first && h.textBytes() - h.at(last - 1).stored <= elidedTailBytes) --last;
    if (last <= first) return false;
    h.erase(first, last);
    head.elidedAt = first;
    // The conditionals' marks of the head's tokens hold no more: it is another head to them.
    ++head.generation;
    keepHeldPlaces();
    return true;
  }

  /// At a ")" or "]" while a "{" of the head is open: the braces left open inside the
  /// parentheses that close now are a macro's argument (EV_CPP(extern "C" {)), which opens no
  /// block, and the head goes on past them as past any other token.
  __attribute__((noinline)) void closeAroundBraces() {
    int closed = 0;  // parentheses and brackets closed, back from the end
    int braces = 0;  // braces closed
    // A macro's argument is short: the walk back stops at a bound, so that each of the
    // parentheses nested deep inside a lambda costs a bounded walk, not one over the head.
    const Head& tokens = head.tokens;
    const std::size_t stop =
        tokens.size() > maxMacroArgumentTokens ? tokens.size() - maxMacroArgumentTokens : 0;
    for (std::size_t i = tokens.size(); i-- > stop;) {
      const std::string_view t = tokens.text(i);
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
        } else if (head.braces > 0) {
          --head.braces;
          ++bracesInParentheses;
        }
      }
    }
  }

  /// Whether the head is a macro call and an access word, in a class: the call stood for members
  /// of its own (it kept no ";"), and the label starts afresh.
  bool accessAfterCall() const {
    const Head& tokens = head.tokens;
    const std::size_t n = tokens.size();
    if (n < 2 || tokens.text(n - 2) != ")") return false;
    const std::string_view w = tokens.text(n - 1);
    return (w == "public" || w == "private" || w == "protected") && head.depth == 0 &&
           !frames.empty() && frames.back().kind == FrameKind::classBody;
  }

  bool isAccessSpecifier() const {
    const Head& tokens = head.tokens;
    if (tokens.size() == 0 || tokens.size() > 2) return false;
    const std::string_view w = tokens.text(0);
    const bool access = w == "public" || w == "private" || w == "protected" || w == "signals" ||
                        w == "Q_SIGNALS" || w == "Q_SLOTS" || w == "slots";
    return access &&
           (tokens.size() == 1 || tokens.text(1) == "slots" || tokens.text(1) == "Q_SLOTS");
  }

  /// A ";" at namespace or class level: what the statement under way declared is told here.
  void endStatement() {
    if (!frames.empty() && frames.back().kind == FrameKind::classBody) return;  // a member's
    endDeclaration();
  }

  /// A ";" at namespace level: the end of a declaration, or of a K&R C head or one of its
  /// parameter declarations.
  void endDeclaration() {
    if (head.tokens.empty()) {
      head.knrPending = false;
      return;
    }
    if (head.knrPending) {
      if (isParameterDeclaration(head.tokens) && head.knrTokens.textBytes() < maxHeadBytes) {
        head.knrTokens.append(head.tokens);
        addSemicolon(head.knrTokens);
      } else {
        head.knrPending = false;
      }
      return;
    }
    if (startOldStyleHead()) return;
    // Any other declaration ends here and leaves nothing: a prototype, a variable, a typedef.
  }

  /// Where a declaration that a ";" ends is the head of a K&R C definition and its first
  /// parameter declaration, the definition waits for its body; whether it does. A K&R C head that
  /// C++ does not read, since C++ reserves some of its identifiers, may be read as C. C's walk ends
  /// where C++'s would, where C++ reads the head at all.
  bool startOldStyleHead() {
    if (head.elidedAt != 0) return false;
    const Head& tokens = head.tokens;
    const std::size_t end = oldStyleHeadEnd(tokens, cFallback ? Dialect::c : dialect);
    if (end == 0) return false;
    Head& knr = head.knrTokens;
    knr.clear();
    knr.append(tokens, 0, end);
    HeadShape shape = classifyHead(knr, dialect);
    if (cFallback && !(shape.kind == HeadKind::function && shape.identifierList))
      shape = classifyHead(knr, Dialect::c);
    if (shape.kind != HeadKind::function || !shape.identifierList) return false;
    Head declaration;
    declaration.append(tokens, end);
    if (!isParameterDeclaration(declaration)) return false;
    head.knrPending = true;
    ++head.knrSerial;
    head.knrGeneration = head.generation;
    head.knrShape = std::move(shape);
    knr.append(tokens, end);
    addSemicolon(knr);
    return true;
  }

  void addSemicolon(Head& to) { to.add(";", source.place()); }

  void addToHead(std::string_view t) { head.tokens.add(t, source.place(), source.readable16(t)); }

  /// A "{" at namespace or class level: what the head before it opens.
  void open() {
    if (head.knrPending && !head.tokens.empty()) takeDeclarationsMacro();
    if (head.tokens.empty()) {
      if (head.knrPending) {
        head.knrPending = false;
        define(head.knrTokens, head.knrShape);
        return;
      }
      push(FrameKind::block, ScopeKind::none, {});
      return;
    }
    head.knrPending = false;
    const HeadShape shape = classifyHead(head.tokens, dialect);
    if (catchOf != noDefinition) {
      if (head.tokens.text(0) == "catch") {
        const std::size_t id = catchOf;
        catchOf = noDefinition;
        pushFrame(
            Frame{FrameKind::functionBody, ScopeKind::none, scopeLength(), id, true, internal()});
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
        if (opensMemberInitializer(head.tokens, shape)) {
          head.tokens.add("{", source.place());
          head.braces = 1;
          return;
        }
        define(head.tokens, shape);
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
    if (!isDeclarationsMacro(head.tokens, dialect)) return;
    head.knrTokens.append(head.tokens);
    clearHead();
  }

  // Tokens inside bodies: only braces and the heads of local classes.

  void bodyToken(std::string_view t) {
    switch (t[0]) {
      case '{':
        if (recording) {
          recording = false;
          const HeadShape shape = classifyHead(head.tokens, dialect);
          clearHead();
          if (shape.kind == HeadKind::classHead) {
            push(FrameKind::classBody, shape.scopeKind, shape.scope);
            return;
          }
        }
        pushFrame(Frame{FrameKind::block, ScopeKind::none, scopeLength(), noDefinition, false,
                        internal()});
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
      if (head.tokens.size() >= maxHeadTokens || head.tokens.textBytes() >= maxHeadBytes) {
        recording = false;
        clearHead();
        return;
      }
      addToHead(t);
    }
  }

  // The parts (frames, scope, head, conditionals, definitions) are those of FinderStore, taken
  // from `store`: members, so that no reference stands in the way to those that each token reads.
  // Objects first, then counters, then flags: the order that packs them.
  Source& source;
  Sink& sink;
  FinderStore& store;
  LineFloor* lineFloor;
  DirectiveLine directive;
  std::size_t catchOf = noDefinition;  // a function-try-block whose handlers may follow
  std::size_t notedOpened = 0;         // the definitions whose lines noteOpened() told
  std::size_t excessBraces = 0;        // open past maxFrames
  int bracesInParentheses = 0;         // "{" that a macro's argument opened and none closed yet
  const Dialect dialect;               // the words that heads are read with
  const bool cFallback;                // K&R C heads that C++ cannot read are read as C
  const bool extraFields;              // records hold the start, signature and linkage
  bool recording = false;              // a class key stands in the body's statement under way
  bool headOverflow = false;           // the head under way is past its bounds
  bool atLineStart = true;             // a "#" would start a preprocessor line
};

}  // namespace list
}  // namespace funcscan
