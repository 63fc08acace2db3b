// Passing over the inside of function bodies without cutting their tokens: a walk over the text
// 64 characters at a time that finds, among each window's class masks, only what the finder's
// machine acts on in a body (list/DefinitionFinder.h): braces and semicolons, a "#" that starts a
// line, and the class keys that may open a local class, with a "{" after them. Comments and
// literals are passed over whole, by the tokenizer's rules of where they close
// (tokenizer/WindowRules.h). Most windows hold none of the bytes that open those, splice lines or
// start a preprocessor line (list/BodyWindows.h): they are settled on their braces and words alone.
// A brace that opens or closes a block is handed to the machine at once; the walk stops before the
// brace that ends a function body, before a preprocessor line, before a class key that a "{"
// follows, and where only the character rules can tell the tokens (a line continuation, a word
// right before a quote), and the tokenizer goes on from there token by token. The line ends passed
// are left to the tokenizer to count when a position is next asked. Not installed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "list/BodyWindows.h"
#include "tokenizer/CharClass.h"
#include "tokenizer/CharScan.h"
#include "tokenizer/Tokenizer.h"
#include "tokenizer/TokenizerAccess.h"
#include "tokenizer/WindowRules.h"

namespace funcscan {
namespace list {

/// `Body` has: void openBlock(); bool closeBlock() (false where the "}" ends a function body, which
/// is then left to the token path; true once it closed a block); bool inBody() (after a close);
/// and void endRecording() (a class key's statement ended without a "{").
template <typename Body>
struct BodyWalk {
  Body* body;
  const char* stopAt;  // where the token path takes over, or null
  const char* keyAt;   // the class key whose statement is under way, or null
  bool lineStart;      // no token but comments since the last newline token
  bool keyLineStart;   // lineStart at keyAt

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
};

namespace bodywalk {

using charscan::window;
constexpr std::uint64_t all = ~std::uint64_t{0};
constexpr std::uint64_t lastBit = std::uint64_t{1} << (window - 1);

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

/// One window's masks as the walk reads them.
struct BodyBits {
  std::uint64_t backslash1;  // a backslash stands right before
  std::uint64_t opens;       // a comment or literal opens
  std::uint64_t newline;
  std::uint64_t tokenChars;  // all but the blanks: every character of a token, outside comments
  std::uint64_t wordStarts;
  std::uint64_t wordEnds;
  std::uint64_t other;  // characters of runs of other characters
  std::uint64_t stops;  // where the character rules must take over, by the options
  bool wordRunsOn;      // the character after the window goes on with a word that ends it
  bool otherRunsOn;     // the same for a run of other characters
};

/// Whether the character after the window, of class `afterClass`, goes on with a word that ends
/// it: with C++'s literals, a word that a quote follows may join it, and the next window sees both.
inline bool wordRunsOn(char after, std::uint8_t afterClass, const detail::Ahead& ahead) {
  return (afterClass & charclass::word) || (ahead.cxxLiterals && (after == '\'' || after == '"'));
}

inline BodyBits bodyBits(const charscan::WindowMasks& m, const char* p,
                         const detail::Ahead& ahead) {
  const char after = p[window];
  const std::uint8_t afterClass = charclass::of(after);
  const std::uint64_t backslash1 = (m.backslash << 1) | (p[-1] == '\\' ? 1 : 0);
  const std::uint64_t slashOrStarNext =
      ((m.slash | m.star) >> 1) | (after == '/' || after == '*' ? lastBit : 0);
  const std::uint64_t opens = ((m.slash & slashOrStarNext) | m.quote) & ~backslash1;
  const std::uint64_t w = m.word;
  const bool runsOn = wordRunsOn(after, afterClass, ahead);
  std::uint64_t stops = 0;
  if (ahead.lineContinuations) {
    // A backslash that white space follows may be a line continuation.
    const std::uint64_t whiteNext = (m.white >> 1) | (afterClass & charclass::white ? lastBit : 0);
    stops |= m.backslash & whiteNext;
  }
  // A word's last character right before a quote: a prefix, or a number's digit separator.
  if (ahead.cxxLiterals) stops |= w & (m.quote >> 1);
  const bool otherRunsOn =
      !(afterClass & (charclass::word | charclass::white | charclass::oneChar));
  return BodyBits{backslash1,
                  opens,
                  m.white & m.oneChar,
                  ~(m.white & ~m.oneChar),
                  w & ~(w << 1),
                  w & ~((w >> 1) | (runsOn ? lastBit : 0)),
                  ~(w | m.white | m.oneChar) & ~opens,
                  stops,
                  runsOn,
                  otherRunsOn};
}

/// What the newline state is found from.
struct LineBits {
  std::uint64_t tokenChars;
  std::uint64_t newline;
};

/// The newline state right before bit `at`: whether the last token character from bit `from` on
/// before it is a newline; `lineStart`, the state at `from`, where there is none.
inline bool lineStartBefore(const LineBits& b, unsigned from, unsigned at, bool lineStart) {
  const std::uint64_t before = b.tokenChars & (all << from) & below(at);
  return before ? (b.newline >> highest(before) & 1) != 0 : lineStart;
}

/// Where the token path must take over in the segment from `from`: the start of the token that
/// holds the first stop of `stops` (at or after `from`), or `window` for none.
inline unsigned stopPoint(const BodyBits& b, unsigned from, std::uint64_t stops) {
  if (!stops) return window;
  const unsigned at = static_cast<unsigned>(__builtin_ctzll(stops));
  const std::uint64_t upTo = (all << from) & (below(at) | (std::uint64_t{1} << at));
  // The stop is the last character of a word or a character of a run of other characters.
  const std::uint64_t starts = (b.other >> at & 1) ? b.other & ~(b.other << 1) : b.wordStarts;
  return highest((starts & upTo) | (std::uint64_t{1} << from));
}

/// Hands the events of `events` (bits of the window at `p`: braces, semicolons, "#" and class
/// keys) to the walk in order; false where the walk stops at one of them.
template <typename Body>
inline bool passEvents(BodyWalk<Body>& walk, const LineBits& b, const char* p, unsigned from,
                       std::uint64_t events) {
  for (; events; events &= events - 1) {
    const unsigned at = static_cast<unsigned>(__builtin_ctzll(events));
    const char* const c = p + at;
    switch (*c) {
      case '{':
        // A local class, maybe: the token path reads its head.
        if (walk.keyAt) return walk.stop(c, false);
        walk.body->openBlock();
        continue;
      case '}':
        if (walk.keyAt) {
          walk.keyAt = nullptr;
          walk.body->endRecording();
        }
        if (!walk.body->closeBlock())
          return walk.stop(c, lineStartBefore(b, from, at, walk.lineStart));
        if (!walk.body->inBody()) return walk.stop(c + 1, false);
        continue;
      case ';':
        if (walk.keyAt) {
          walk.keyAt = nullptr;
          walk.body->endRecording();
        }
        continue;
      case '#':
        if (lineStartBefore(b, from, at, walk.lineStart)) return walk.stop(c, true);
        continue;
      default:
        break;
    }
    if (walk.keyAt) continue;  // a class key inside a class key's statement is one of its tokens
    walk.keyAt = c;
    walk.keyLineStart = lineStartBefore(b, from, at, walk.lineStart);
  }
  return true;
}

/// A window that holds no rare byte (BodyMasks::rare): no comment, literal, line continuation or
/// "#" is in it, so only its braces and class keys matter, and its semicolons while a class key's
/// statement is under way. Gives how far the walk goes on past it, where a word that runs on past
/// the window starts (0 where the window is left to the full rules: where a run of other
/// characters runs on, or a word fills it); the walk may have stopped at an event.
template <typename Classify, typename Body>
inline unsigned quickWindow(const Classify& classify, BodyWalk<Body>& walk, const BodyMasks& c,
                            const char* p, const detail::Ahead& ahead) {
  const std::uint64_t w = c.m.word;
  const char after = p[window];
  const std::uint8_t afterClass = charclass::of(after);
  const bool runsOn = wordRunsOn(after, afterClass, ahead);
  const std::uint64_t wordStarts = w & ~(w << 1);
  unsigned next = window;
  if (w & lastBit) {
    if (runsOn) {
      next = highest(wordStarts);
      if (next == 0) return 0;
    }
  } else if (!(charclass::of(p[window - 1]) & (charclass::white | charclass::oneChar)) &&
             !(afterClass & (charclass::word | charclass::white | charclass::oneChar))) {
    return 0;
  }
  const std::uint64_t range = below(next);
  const std::uint64_t wordEnds = w & ~((w >> 1) | (runsOn ? lastBit : 0));
  std::uint64_t candidates = keyCandidates(w, wordStarts, wordEnds) & range;
  if (candidates) candidates &= classify.keyStarts(p);
  const std::uint64_t keys = candidates ? classKeys(candidates, wordEnds, p) : 0;
  std::uint64_t events = c.curly;
  if (keys || walk.keyAt) events = c.m.term | keys;
  const LineBits lines{~(c.m.white & ~c.newline), c.newline};
  if (!passEvents(walk, lines, p, 0, events & range)) return next;
  walk.lineStart = lineStartBefore(lines, 0, next, walk.lineStart);
  return next;
}

/// The walk from `p`, a token boundary, on windows classified by `classify`, while whole windows
/// lie before `ahead.limit`; gives where it ended, or stopped (walk.stopAt).
template <typename Classify, typename Body>
inline const char* walkBody(Classify classify, const char* p, const detail::Ahead& ahead,
                            BodyWalk<Body>& walk) {
  const char* const lastWindow = ahead.limit - (window + 1);
  while (p <= lastWindow) {
    BodyMasks c = classify.body(p);
    if (!c.rare) {
      const unsigned next = quickWindow(classify, walk, c, p, ahead);
      if (walk.stopAt) return p;
      if (next > 0) {
        p += next;
        continue;
      }
      c = classify.full(p);
    }
    const charscan::WindowMasks& m = c.m;
    const BodyBits b = bodyBits(m, p, ahead);
    const LineBits lines{b.tokenChars, b.newline};
    std::uint64_t candidates = keyCandidates(m.word, b.wordStarts, b.wordEnds);
    if (candidates) candidates &= classify.keyStarts(p);
    const std::uint64_t keys = candidates ? classKeys(candidates, b.wordEnds, p) : 0;
    // Braces, "#" and class keys; semicolons only while a class key's statement is under way.
    const std::uint64_t events = c.curly | m.hash | keys;
    unsigned from = 0;
    for (;;) {
      const std::uint64_t fromHere = all << from;
      const std::uint64_t opensHere = b.opens & fromHere;
      const unsigned open = opensHere ? static_cast<unsigned>(__builtin_ctzll(opensHere)) : window;
      std::uint64_t range = fromHere & below(open);
      unsigned next = open;  // where the walk goes on past this segment
      if (open == window) {
        // The token at the window's end, where the character after it may go on with it: the
        // next window starts with it.
        const bool word = m.word & lastBit;
        if ((word && b.wordRunsOn) || (!word && (b.other & lastBit) && b.otherRunsOn)) {
          const std::uint64_t starts = word ? b.wordStarts : b.other & ~(b.other << 1);
          next = highest((starts & range) | (std::uint64_t{1} << from));
          range &= below(next);
        }
      }
      const unsigned stop = stopPoint(b, from, b.stops & range);
      const std::uint64_t segment = range & below(stop);
      const std::uint64_t here = walk.keyAt || (keys & segment) ? events | m.term : events;
      if (!passEvents(walk, lines, p, from, here & segment)) return p;
      if (stop < window) {
        walk.stop(p + stop, lineStartBefore(lines, from, stop, walk.lineStart));
        return p;
      }
      walk.lineStart = lineStartBefore(lines, from, next, walk.lineStart);
      if (open == window) {
        if (next > 0) {
          p += next;
          break;
        }
        // A token as long as the window: a word whose end has been read is passed over whole;
        // the character rules take other runs that long.
        if (!(m.word & 1)) {
          walk.stop(p, walk.lineStart);
          return p;
        }
        const char* const wordEnd = charscan::skipWordChars(p + window);
        if (wordEnd >= ahead.limit ||
            (ahead.cxxLiterals && (*wordEnd == '\'' || *wordEnd == '"'))) {
          walk.stop(p, walk.lineStart);
          return p;
        }
        walk.lineStart = false;
        p = wordEnd;
        break;
      }
      const char* const opener = p + open;
      const char* const end = windowrules::closedTokenEnd<true>(m, b.backslash1, p, open, ahead);
      if (!end) {
        walk.stop(opener, walk.lineStart);
        return p;
      }
      // A comment is white space to the machine; a literal is a token.
      if (*opener != '/') walk.lineStart = false;
      const std::size_t past = static_cast<std::size_t>(end - p);
      if (past >= window) {
        p = end;
        break;
      }
      from = static_cast<unsigned>(past);
    }
  }
  return p;
}

template <typename Body>
__attribute__((flatten)) const char* walkBodyBaseline(const char* p, const detail::Ahead& ahead,
                                                      BodyWalk<Body>& walk) {
  return walkBody(BaselineBodyWindows{}, p, ahead, walk);
}

#if FUNCSCAN_HAVE_AVX2
template <typename Body>
FUNCSCAN_AVX2 __attribute__((flatten)) const char* walkBodyAvx2(const char* p,
                                                                const detail::Ahead& ahead,
                                                                BodyWalk<Body>& walk) {
  return walkBody(Avx2BodyWindows{}, p, ahead, walk);
}
#endif

}  // namespace bodywalk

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
#if FUNCSCAN_HAVE_AVX2
  static const bool avx2 = charscan::windowsTakeAvx2();
  const char* end = avx2 ? bodywalk::walkBodyAvx2(ahead.from, ahead, walk)
                         : bodywalk::walkBodyBaseline(ahead.from, ahead, walk);
#else
  const char* end = bodywalk::walkBodyBaseline(ahead.from, ahead, walk);
#endif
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
