// Passing over the inside of function bodies without cutting their tokens: a sink of the window
// rules (tokenizer/WindowRules.h) that finds, among each window's class masks, only what the
// finder's machine acts on in a body (list/DefinitionFinder.h): braces and semicolons, a "#" that
// starts a line, and the class keys that may open a local class, with a "{" after them. The rules
// pass over comments and literals whole; their classifier is the body's own (list/BodyWindows.h),
// which tells the windows that hold none of the bytes that open those, splice lines or start a
// preprocessor line, most windows of a body: these are settled on their braces and words alone.
// A brace that opens or closes a block is handed to the machine at once; the walk stops before the
// brace that ends a function body, before a preprocessor line, before a class key that a "{"
// follows, and where the rules leave a token to the character rules (a line continuation of CR LF,
// a word right before a quote), and the tokenizer goes on from there token by token. The line
// ends passed are left to the tokenizer to count when a position is next asked. Not installed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "list/BodyWindows.h"
#include "tokenizer/ReaderViews.h"
#include "tokenizer/Tokenizer.h"
#include "tokenizer/TokenizerAccess.h"
#include "tokenizer/WindowRules.h"

namespace funcscan {
namespace list {

namespace bodywalk {

using charscan::window;
constexpr std::uint64_t all = ~std::uint64_t{0};

/// The bits below bit `at` (64: all).
inline std::uint64_t below(unsigned at) {
  return at >= window ? all : (std::uint64_t{1} << at) - 1;
}
/// The highest bit of `bits`, which must not be 0.
inline unsigned highest(std::uint64_t bits) {
  return static_cast<unsigned>(63 - __builtin_clzll(bits));
}

/// The eight characters from `s` on as one number, to compare words by.
inline std::uint64_t eightAt(const char* s) {
  std::uint64_t x;
  std::memcpy(&x, s, sizeof x);
  return x;
}

/// The class keys among the words of five or six characters that start at the bits of
/// `candidates` (in the window at `p`, whose word ends are `wordEnds`): bit i where "class" or
/// "union" ends at i + 4, or "struct" at i + 5. Reads up to eight characters from each.
inline std::uint64_t classKeys(std::uint64_t candidates, std::uint64_t wordEnds, const char* p) {
  const std::uint64_t five = eightAt("\xff\xff\xff\xff\xff\0\0");
  const std::uint64_t six = eightAt("\xff\xff\xff\xff\xff\xff\0");
  const std::uint64_t classKey = eightAt("class\0\0");
  const std::uint64_t unionKey = eightAt("union\0\0");
  const std::uint64_t structKey = eightAt("struct\0");
  std::uint64_t keys = 0;
  for (; candidates; candidates &= candidates - 1) {
    const unsigned at = static_cast<unsigned>(__builtin_ctzll(candidates));
    const std::uint64_t x = eightAt(p + at);
    const bool key = (wordEnds >> (at + 4) & 1) ? ((x & five) == classKey || (x & five) == unionKey)
                                                : (x & six) == structKey;
    keys |= static_cast<std::uint64_t>(key) << at;
  }
  return keys;
}

/// Where words of five or six characters start in the window whose word masks are given.
inline std::uint64_t keyCandidates(std::uint64_t w, std::uint64_t wordStarts,
                                   std::uint64_t wordEnds) {
  const std::uint64_t two = w & (w >> 1);
  const std::uint64_t five = two & (two >> 2) & (w >> 4);
  return wordStarts & five & ((wordEnds >> 4) | (wordEnds >> 5));
}

/// The class keys of the window at `p` whose words start at `wordStarts` and end at `wordEnds`
/// (all within what is looked at), found where `classify` sees that one may start.
template <typename Classify>
inline std::uint64_t keysOf(const Classify& classify, std::uint64_t w, std::uint64_t wordStarts,
                            std::uint64_t wordEnds, const char* p) {
  std::uint64_t candidates = keyCandidates(w, wordStarts, wordEnds);
  if (candidates) candidates &= classify.keyStarts(p);
  return candidates ? classKeys(candidates, wordEnds, p) : 0;
}

/// What the newline state is found from.
struct LineBits {
  std::uint64_t tokenChars;  // all but the blanks: every character of a token, outside comments
  std::uint64_t newline;
};

/// The newline state right before bit `at`: whether the last token character of `range` before
/// it is a newline; `lineStart`, the state at the start of `range`, where there is none.
inline bool lineStartBefore(const LineBits& b, std::uint64_t range, unsigned at, bool lineStart) {
  const std::uint64_t before = b.tokenChars & range & below(at);
  return before ? (b.newline >> highest(before) & 1) != 0 : lineStart;
}

}  // namespace bodywalk

/// The sink of the window rules that walks a body. `Body` has: void openBlock(); bool
/// closeBlock() (false where the "}" ends a function body, which is then left to the token path;
/// true once it closed a block); bool inBody() (after a close); and void endRecording() (a class
/// key's statement ended without a "{").
template <typename Body>
struct BodyWalk {
  Body* body;
  const char* stopAt;               // where the token path takes over, or null
  const char* keyAt;                // the class key whose statement is under way, or null
  bool lineStart;                   // no token but comments since the last newline token
  bool keyLineStart;                // lineStart at keyAt
  const char* keyWindow = nullptr;  // the window whose keyStarts are known
  std::uint64_t keyStarts = 0;

  bool stop(const char* at, bool lineStartThere) {
    if (keyAt) {
      stopAt = keyAt;
      lineStart = keyLineStart;
    } else {
      stopAt = at;
      lineStart = lineStartThere;
    }
    return false;
  }

  // It writes only its own fields: the window rules work on it in place.
  static constexpr bool inPlace = true;

  bool hasRoom() const { return true; }

  /// A window that holds no rare byte (bodywalk::BodyMasks::rare): no comment, literal, line
  /// continuation or "#" is in it, so only its braces and class keys matter, and its semicolons
  /// while a class key's statement is under way.
  template <typename Classify>
  bool quiet(const windowrules::QuietBits& q, const bodywalk::BodyMasks& c,
             const Classify& classify) {
    // No brace, semicolon or key lies in the word left open at the end.
    const std::uint64_t keys = bodywalk::keysOf(classify, c.m.word, q.wordStarts, q.wordEnds, q.p);
    std::uint64_t events = c.curly;
    if (keys || keyAt) events = c.m.term | keys;
    const bodywalk::LineBits lines{~(c.m.white & ~c.newline), c.newline};
    if (!passEvents(lines, bodywalk::all, q.p, events)) return false;
    lineStart = bodywalk::lineStartBefore(lines, bodywalk::all, window, lineStart);
    return true;
  }

  /// The segment of a window that holds a rare byte.
  template <typename Classify>
  bool segment(const windowrules::SegmentBits& s, const bodywalk::BodyMasks& c,
               const Classify& classify) {
    const charscan::WindowMasks& m = s.m;
    std::uint64_t keys = 0;
    if (std::uint64_t candidates =
            bodywalk::keyCandidates(m.word, s.starts & m.word, s.ends & m.word)) {
      // The segments of a window share where a key may start.
      if (keyWindow != s.p) {
        keyWindow = s.p;
        keyStarts = classify.keyStarts(s.p);
      }
      candidates &= keyStarts;
      if (candidates) keys = bodywalk::classKeys(candidates, s.ends & m.word, s.p);
    }
    // Braces, "#" and class keys; semicolons only while a class key's statement is under way.
    std::uint64_t events = c.curly | m.hash | keys;
    if (keys || keyAt) events |= m.term;
    const bodywalk::LineBits lines{~(m.white & ~m.oneChar), m.white & m.oneChar};
    if (!passEvents(lines, s.range, s.p, events & s.range)) return false;
    lineStart = bodywalk::lineStartBefore(lines, s.range, window, lineStart);
    return true;
  }

  /// A comment is white space to the machine; a literal or a long word is a token.
  bool whole(const char*, const char*, bool comment) {
    if (!comment) lineStart = false;
    return true;
  }

 private:
  static constexpr unsigned window = charscan::window;

  /// Hands the events of `events` (bits of the window at `p`, in `range`: braces, semicolons, "#"
  /// and class keys) to the machine in order; false where the walk stops at one of them.
  bool passEvents(const bodywalk::LineBits& b, std::uint64_t range, const char* p,
                  std::uint64_t events) {
    for (; events; events &= events - 1) {
      const unsigned at = static_cast<unsigned>(__builtin_ctzll(events));
      const char* const c = p + at;
      switch (*c) {
        case '{':
          // A local class, maybe: the token path reads its head.
          if (keyAt) return stop(c, false);
          body->openBlock();
          continue;
        case '}':
          if (keyAt) {
            keyAt = nullptr;
            body->endRecording();
          }
          if (!body->closeBlock())
            return stop(c, bodywalk::lineStartBefore(b, range, at, lineStart));
          if (!body->inBody()) return stop(c + 1, false);
          continue;
        case ';':
          if (keyAt) {
            keyAt = nullptr;
            body->endRecording();
          }
          continue;
        case '#':
          if (bodywalk::lineStartBefore(b, range, at, lineStart)) return stop(c, true);
          continue;
        default:
          break;
      }
      if (keyAt) continue;  // a class key inside a class key's statement is one of its tokens
      keyAt = c;
      keyLineStart = bodywalk::lineStartBefore(b, range, at, lineStart);
    }
    return true;
  }
};

/// Passes over the body under way in `tokenizer` from the end of the last token handed out, as far
/// as the walk can read it; `atLineStart` is the finder's newline state, before and after. The
/// tokens cut ahead are dropped: walking their text again costs less than reading them one by
/// one. False where it went nowhere. Comments must come as tokens: a dropped one would take the
/// line ends after it along.
template <typename Body>
bool skipBody(Tokenizer& tokenizer, Body& body, bool& atLineStart) {
  detail::Ahead ahead;
  if (!detail::TokenizerAccess::readAhead(tokenizer, 2 * charscan::window + 1, ahead) ||
      !ahead.returnComments) {
    return false;
  }
  BodyWalk<Body> walk{&body, nullptr, nullptr, atLineStart, false};
  const char* end = windowrules::runWindowRules<bodywalk::BodyWindows>(ahead.from, ahead, walk);
  if (walk.stopAt) {
    end = walk.stopAt;
  } else if (walk.keyAt) {
    // The class key's statement runs on past what was read: the token path reads it.
    walk.stop(end, walk.lineStart);
    end = walk.stopAt;
  }
  detail::TokenizerAccess::resumeAt(tokenizer, end);
  atLineStart = walk.lineStart;
  return end != ahead.from;
}

}  // namespace list
}  // namespace funcscan
