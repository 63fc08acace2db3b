// Passing over the inside of function bodies without cutting their tokens: a walk over the text
// 64 characters at a time that finds, among each window's class masks, only what the finder's
// machine acts on in a body (list/DefinitionFinder.h): braces and semicolons, a "#" that starts a
// line, and the class keys that may open a local class, with a "{" after them. Comments and
// literals are passed over whole, by the tokenizer's rules of where they close
// (tokenizer/WindowRules.h). A brace that opens or closes a block is handed to the machine at
// once; the walk stops before the brace that ends a function body, before a preprocessor line,
// before a class key that a "{" follows, and where only the character rules can tell the tokens
// (a line continuation, a word right before a quote), and the tokenizer goes on from there token
// by token. The line ends passed are left to the tokenizer to count when a position is next
// asked. Not installed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "tokenizer/CharClass.h"
#include "tokenizer/CharScan.h"
#include "tokenizer/Tokenizer.h"
#include "tokenizer/TokenizerAccess.h"
#include "tokenizer/WindowRules.h"

namespace funcscan {
namespace list {

/// `Body` has: void openBlock(); bool closeBlock() (false where the "}" ends a function body, which
/// is then left to the token path; true once it closed a block); bool inBody() (after a close);
/// void endRecording() (a class key's statement ended without a "{"); and static bool
/// passToken(token, atLineStart) (true where a token cut ahead changes nothing but the newline
/// state, which it sets; false where the machine must read it).
template <typename Body>
struct BodyWalk {
  Body* body;
  const char* stopAt;  // where the token path takes over, or null
  const char* keyAt;   // the class key whose statement is under way, or null
  bool lineStart;      // no token but comments since the last newline token
  bool keyLineStart;   // lineStart at keyAt

  static bool isClassKey(const char* w, unsigned length) {
    return length == 5 ? std::memcmp(w, "class", 5) == 0 || std::memcmp(w, "union", 5) == 0
                       : std::memcmp(w, "struct", 6) == 0;
  }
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

/// One window's masks as the walk reads them.
struct BodyBits {
  std::uint64_t backslash1;  // a backslash stands right before
  std::uint64_t opens;       // a comment or literal opens
  std::uint64_t newline;
  std::uint64_t tokenChars;  // all but the blanks: every character of a token, outside comments
  std::uint64_t wordStarts;
  std::uint64_t wordEnds;
  std::uint64_t events;  // braces, semicolons, "#", and the words of five or six characters
  std::uint64_t other;   // characters of runs of other characters
  std::uint64_t stops;   // where the character rules must take over, by the options
  bool wordRunsOn;       // the character after the window goes on with a word that ends it
  bool otherRunsOn;      // the same for a run of other characters
};

inline BodyBits bodyBits(const charscan::WindowMasks& m, const char* p,
                         const detail::Ahead& ahead) {
  const char after = p[window];
  const std::uint8_t afterClass = charclass::of(after);
  const std::uint64_t backslash1 = (m.backslash << 1) | (p[-1] == '\\' ? 1 : 0);
  const std::uint64_t slashOrStarNext =
      ((m.slash | m.star) >> 1) | (after == '/' || after == '*' ? lastBit : 0);
  const std::uint64_t opens = ((m.slash & slashOrStarNext) | m.quote) & ~backslash1;
  const std::uint64_t w = m.word;
  const bool afterQuote = after == '\'' || after == '"';
  // With C++'s literals, a word that a quote follows may join it: the next window sees both.
  const bool wordRunsOn = (afterClass & charclass::word) || (ahead.cxxLiterals && afterQuote);
  const std::uint64_t wordEnds = w & ~((w >> 1) | (wordRunsOn ? lastBit : 0));
  const std::uint64_t wordStarts = w & ~(w << 1);
  const std::uint64_t five = w & (w >> 1) & (w >> 2) & (w >> 3) & (w >> 4);
  const std::uint64_t keys = wordStarts & five & ((wordEnds >> 4) | ((w >> 5) & (wordEnds >> 5)));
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
                  wordStarts,
                  wordEnds,
                  m.term | m.hash | keys,
                  ~(w | m.white | m.oneChar) & ~opens,
                  stops,
                  wordRunsOn,
                  otherRunsOn};
}

/// The newline state right before bit `at`: whether the last token character from bit `from` on
/// before it is a newline; `lineStart`, the state at `from`, where there is none.
inline bool lineStartBefore(const BodyBits& b, unsigned from, unsigned at, bool lineStart) {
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

/// Hands the events of `events` (bits of the window at `p`) to the walk in order; false where
/// the walk stops at one of them.
template <typename Body>
inline bool passEvents(BodyWalk<Body>& walk, const BodyBits& b, const char* p, unsigned from,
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
    const unsigned length = (b.wordEnds >> (at + 4) & 1) ? 5 : 6;
    if (BodyWalk<Body>::isClassKey(c, length)) {
      walk.keyAt = c;
      walk.keyLineStart = lineStartBefore(b, from, at, walk.lineStart);
    }
  }
  return true;
}

/// The walk from `p`, a token boundary, on windows classified by `classify`, while whole windows
/// lie before `ahead.limit`; gives where it ended, or stopped (walk.stopAt).
template <typename Classify, typename Body>
inline const char* walkBody(Classify classify, const char* p, const detail::Ahead& ahead,
                            BodyWalk<Body>& walk) {
  const char* const lastWindow = ahead.limit - (window + 1);
  while (p <= lastWindow) {
    const charscan::WindowMasks m = classify(p);
    const BodyBits b = bodyBits(m, p, ahead);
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
      if (!passEvents(walk, b, p, from, b.events & range & below(stop))) return p;
      if (stop < window) {
        walk.stop(p + stop, lineStartBefore(b, from, stop, walk.lineStart));
        return p;
      }
      walk.lineStart = lineStartBefore(b, from, next, walk.lineStart);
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
  return walkBody(charscan::BaselineWindows{}, p, ahead, walk);
}

#if FUNCSCAN_HAVE_AVX2
template <typename Body>
FUNCSCAN_AVX2 __attribute__((flatten)) const char* walkBodyAvx2(const char* p,
                                                                const detail::Ahead& ahead,
                                                                BodyWalk<Body>& walk) {
  return walkBody(charscan::Avx2Windows{}, p, ahead, walk);
}
#endif

}  // namespace bodywalk

/// Passes over the body under way in `tokenizer`, its tokens cut ahead first, as far as the walk
/// can read it; `atLineStart` is the finder's newline state, before and after.
/// False where it went nowhere. Comments must come as tokens: a dropped one would take the line
/// ends after it along.
template <typename Body>
bool skipBody(Tokenizer& tokenizer, Body& body, bool& atLineStart) {
  // The tokens cut ahead first, up to one that the machine must read.
  const detail::Waiting waiting = detail::TokenizerAccess::waiting(tokenizer);
  std::size_t taken = 0;
  while (
      taken < waiting.count &&
      Body::passToken(std::string_view(waiting.base + waiting.offset[taken], waiting.length[taken]),
                      atLineStart)) {
    ++taken;
  }
  detail::TokenizerAccess::takeWaiting(tokenizer, taken);
  if (taken < waiting.count) return taken > 0;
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
