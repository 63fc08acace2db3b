// Passing over the inside of function bodies without cutting their tokens: the tokenizer's window
// rules read ahead, and a sink finds among each window's bits only what the finder's machine acts
// on in a body (list/DefinitionFinder.h): braces, a "#" that starts a line, and the class keys
// that may open a local class, with a "{" after them. A brace that opens or closes a block is
// handed to the machine at once; the reading stops before the brace that ends a function body,
// before a preprocessor line and before a class key that a "{" follows, and the tokenizer goes
// on from there token by token. Not installed.
#pragma once

#include <cstdint>
#include <cstring>

#include "tokenizer/Tokenizer.h"
#include "tokenizer/TokenizerAccess.h"
#include "tokenizer/WindowRules.h"

namespace funcscan {
namespace list {

/// `Body` has: void openBlock(); bool closeBlock() (false where the "}" ends a function body, which
/// is then left to the token path; true once it closed a block); bool inBody() (after a close);
/// void endRecording() (a class key's statement ended without a "{").
template <typename Body>
struct BodySkipSink {
  Body* body;
  const char* stopAt;  // where the token path takes over, or null
  const char* keyAt;   // the class key whose statement is under way, or null
  bool lineStart;      // no token but comments since the last newline token
  bool keyLineStart;   // lineStart at keyAt
  // The line ends passed (those in comments and literals too), and where the last one ends, for
  // the tokenizer's positions; the same at keyAt.
  std::uint64_t newlines;
  const char* afterNewline;
  std::uint64_t keyNewlines;
  const char* keyAfterNewline;
  bool hasRoom() const { return true; }

  static bool isClassKey(const char* w, unsigned length) {
    return length == 5 ? std::memcmp(w, "class", 5) == 0 || std::memcmp(w, "union", 5) == 0
                       : std::memcmp(w, "struct", 6) == 0;
  }

  /// The newline state after the last of the tokens that start at `starts` in the window `s`.
  void passTokens(const windowrules::SegmentBits& s, std::uint64_t starts) {
    if (!starts) return;
    const unsigned last = static_cast<unsigned>(63 - __builtin_clzll(starts));
    lineStart = (s.m.white & s.m.oneChar) >> last & 1;
  }

  /// Counts the line ends of the segment `s` before bit `upTo` (64: all of it).
  void passNewlines(const windowrules::SegmentBits& s, unsigned upTo) {
    std::uint64_t bits = s.m.white & s.m.oneChar & s.range;
    if (upTo < 64) bits &= (std::uint64_t{1} << upTo) - 1;
    if (!bits) return;
    newlines += static_cast<std::uint64_t>(__builtin_popcountll(bits));
    afterNewline = s.p + (64 - __builtin_clzll(bits));
  }
  bool stop(const windowrules::SegmentBits& s, unsigned at, bool lineStartThere) {
    passNewlines(s, at);
    stopAt = s.p + at;
    lineStart = lineStartThere;
    return false;
  }
  bool stopAtKey() {
    stopAt = keyAt;
    lineStart = keyLineStart;
    newlines = keyNewlines;
    afterNewline = keyAfterNewline;
    return false;
  }

  bool segment(const windowrules::SegmentBits& s) {
    const std::uint64_t w = s.m.word;
    const std::uint64_t wordStarts = s.starts & w;
    const std::uint64_t wordEnds = s.ends & w;
    const std::uint64_t five = w & (w >> 1) & (w >> 2) & (w >> 3) & (w >> 4);
    const std::uint64_t keys = wordStarts & five & ((wordEnds >> 4) | ((w >> 5) & (wordEnds >> 5)));
    std::uint64_t events = (s.m.term & s.starts) | (s.m.hash & s.starts) | keys;
    std::uint64_t before = s.starts;  // the token starts not yet passed
    while (events) {
      const unsigned at = static_cast<unsigned>(__builtin_ctzll(events));
      const std::uint64_t bit = std::uint64_t{1} << at;
      events &= events - 1;
      passTokens(s, before & (bit - 1));
      before &= ~(bit | (bit - 1));
      const char* const p = s.p + at;
      const bool wasLineStart = lineStart;
      lineStart = false;
      switch (*p) {
        case '{':
          // A local class, maybe: the token path reads its head.
          if (keyAt) return stopAtKey();
          body->openBlock();
          continue;
        case '}':
          if (keyAt) {
            keyAt = nullptr;
            body->endRecording();
          }
          if (!body->closeBlock()) return stop(s, at, wasLineStart);
          if (!body->inBody()) return stop(s, at + 1, false);
          continue;
        case ';':
          if (keyAt) {
            keyAt = nullptr;
            body->endRecording();
          }
          continue;
        case '#':
          if (wasLineStart) return keyAt ? stopAtKey() : stop(s, at, true);
          continue;
        default:
          break;
      }
      if (keyAt) continue;  // a class key inside a class key's statement is one of its tokens
      const unsigned length = (wordEnds >> (at + 4) & 1) ? 5 : 6;
      if (isClassKey(p, length)) {
        keyAt = p;
        keyLineStart = wasLineStart;
        const std::uint64_t counted = newlines;
        const char* const counter = afterNewline;
        passNewlines(s, at);
        keyNewlines = newlines;
        keyAfterNewline = afterNewline;
        newlines = counted;
        afterNewline = counter;
      }
    }
    passTokens(s, before);
    passNewlines(s, 64);
    return true;
  }

  bool whole(const char* start, const char* end, bool comment) {
    if (!comment) lineStart = false;
    for (const char* lf = start;;) {
      lf = static_cast<const char*>(std::memchr(lf, '\n', static_cast<std::size_t>(end - lf)));
      if (!lf) break;
      ++newlines;
      afterNewline = ++lf;
    }
    return true;
  }
};

/// Passes over the body under way in `tokenizer`, whose tokens cut ahead have all been taken, as
/// far as the window rules can read it; `atLineStart` is the finder's newline state, before and
/// after. False where it went nowhere.
template <typename Body>
bool skipBody(Tokenizer& tokenizer, Body& body, bool& atLineStart) {
  if (detail::TokenizerAccess::waiting(tokenizer).count > 0) return false;
  detail::Ahead ahead;
  if (!detail::TokenizerAccess::readAhead(tokenizer, 2 * windowrules::window + 1, ahead)) {
    return false;
  }
  BodySkipSink<Body> sink{&body, nullptr, nullptr, atLineStart, false, 0, nullptr, 0, nullptr};
  const char* end = windowrules::runWindowRules(ahead.from, ahead, sink);
  bool lineStart = sink.lineStart;
  if (sink.stopAt) {
    end = sink.stopAt;
  } else if (sink.keyAt) {
    // The class key's statement runs on past what was read: the token path reads it.
    sink.stopAtKey();
    end = sink.keyAt;
    lineStart = sink.keyLineStart;
  }
  detail::TokenizerAccess::passLines(tokenizer, ahead.from, end, sink.newlines, sink.afterNewline);
  detail::TokenizerAccess::resumeAt(tokenizer, end);
  atLineStart = lineStart;
  return end != ahead.from;
}

}  // namespace list
}  // namespace funcscan
