// The window rules: tokens found 64 characters at a time from the bit masks of their classes.
// They hand what they find to a sink, which cuts tokens (the Tokenizer's queue) or finds more
// than tokens (the runs of semi/). Not installed: only the library's own code reads ahead.
//
// A sink has three members:
//   bool hasRoom() const;                   room for what one more window may bring
//   bool segment(const SegmentBits& bits);  the tokens of one segment of a window
//   bool whole(const char* start, const char* end, bool comment);
//                                           one token that lies past a window, taken whole
// and either of the last two gives false to stop the rules there.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tokenizer/CharClass.h"
#include "tokenizer/CharScan.h"
#include "tokenizer/TokenRules.h"
#include "tokenizer/Tokenizer.h"

namespace funcscan {
namespace windowrules {

using Ahead = Tokenizer::Ahead;

// What the window rules hand to a sink for one segment of a window: the segment is the bits of
// `range` in the window at `p`; `starts` and `ends` are where its tokens begin and end (a token
// that runs on past the window has no end here). A token that lies past a window, a comment, a
// literal or a long word, goes to the sink whole instead, as the text from `start` to `end`.
struct SegmentBits {
  const char* p;
  const charscan::WindowMasks& m;
  std::uint64_t starts;
  std::uint64_t ends;
  std::uint64_t range;
};

// Cuts the tokens whose first and last characters are the paired bits of `starts` and `ends`,
// in a window `at` characters from where offsets count, into `offset` and `length` from `count`
// on, at most up to `limit` tokens; gives the new count. A start left unpaired at the end belongs
// to a token that runs on past the window.
inline std::size_t cutBits(std::uint64_t starts, std::uint64_t ends, std::uint32_t at,
                           std::uint32_t* offset, std::uint32_t* length, std::size_t count,
                           std::size_t limit) {
  while (ends && count < limit) {
    const unsigned first = static_cast<unsigned>(__builtin_ctzll(starts));
    const unsigned last = static_cast<unsigned>(__builtin_ctzll(ends));
    offset[count] = at + first;
    length[count] = last - first + 1;
    ++count;
    starts &= starts - 1;
    ends &= ends - 1;
  }
  return count;
}

template <typename Classify, typename Sink>
inline const char* windowRules(Classify classify, const char* p, const Ahead& ahead, Sink& out) {
  const char* const limit = ahead.limit;
  // The sink is worked on as a local, so that its fields stay in registers: stores through its
  // array pointers could otherwise change them, as far as the compiler knows.
  Sink sink = out;
  struct WriteBack {
    Sink& out;
    const Sink& sink;
    ~WriteBack() { out = sink; }
  } writeBack{out, sink};
  using charscan::WindowMasks;
  constexpr std::uint64_t all = ~std::uint64_t{0};
  const char* const lastWindow = limit - 65;
  while (p <= lastWindow && sink.hasRoom()) {
    const WindowMasks m = classify(p);
    const char after = p[64];
    // Bit i tells whether the character before p[i] is a backslash.
    const std::uint64_t backslash1 = (m.backslash << 1) | (p[-1] == '\\' ? 1 : 0);
    // Where a comment or a quoted literal opens: a '/' before '*' or '/', or a quote, with no
    // backslash right before it.
    const std::uint64_t slashOrStarNext =
        ((m.slash | m.star) >> 1) | (after == '/' || after == '*' ? std::uint64_t{1} << 63 : 0);
    const std::uint64_t opens = ((m.slash & slashOrStarNext) | m.quote) & ~backslash1;
    const std::uint64_t other = ~(m.word | m.white | m.oneChar) & ~opens;
    // A character past the window that may continue a run leaves that run open.
    const std::uint8_t afterClass = charclass::of(after);
    const std::uint64_t wordNext =
        (m.word >> 1) | (afterClass & charclass::word ? std::uint64_t{1} << 63 : 0);
    const std::uint64_t otherNext =
        (other >> 1) | (afterClass & (charclass::word | charclass::white | charclass::oneChar)
                            ? 0
                            : std::uint64_t{1} << 63);
    const std::uint64_t firsts = m.oneChar | (m.word & ~(m.word << 1)) | (other & ~(other << 1));
    const std::uint64_t lasts = m.oneChar | (m.word & ~wordNext) | (other & ~otherNext);

    // The window is taken in segments, each from a token boundary up to the next opener.
    unsigned from = 0;
    for (;;) {
      const std::uint64_t fromHere = all << from;
      // Nothing runs into a segment from before it.
      const std::uint64_t opensHere = opens & fromHere;
      const unsigned open = opensHere ? static_cast<unsigned>(__builtin_ctzll(opensHere)) : 64;
      const std::uint64_t range = fromHere & (open == 64 ? all : (std::uint64_t{1} << open) - 1);
      const std::uint64_t starts =
          (firsts | ((m.word | other) & (std::uint64_t{1} << from))) & range;
      const std::uint64_t ends = lasts & range;
      if (!sink.segment(SegmentBits{p, m, starts, ends, range})) return p;
      if (open == 64) {
        // The token left open runs past the window, the start after the last end: the next
        // window starts with it.
        const std::uint64_t openStart =
            starts & (ends ? (all << (63 - __builtin_clzll(ends))) << 1 : all);
        if (openStart != 1) {
          p += openStart ? __builtin_ctzll(openStart) : 64;
          break;
        }
        // One that fills the whole window: a word is taken whole where its end has been read,
        // since generated headers are full of names that long. Other runs that long are left to
        // the character rules.
        if (!(m.word & 1)) return p;
        const char* const wordEnd = charscan::skipWordChars(p + 64);
        if (wordEnd >= limit) return p;
        if (!sink.whole(p, wordEnd, false)) return wordEnd;
        p = wordEnd;
        break;
      }
      // A run of other characters ends where a comment or literal opens, so every token before
      // `open` is complete.
      const char* opener = p + open;
      const bool comment = *opener == '/';
      const bool line = comment && opener[1] == '/';
      // The first place where the closing character can stand: past "//" or "/*" for a comment,
      // past the opening quote for a literal.
      const unsigned firstClose = open + (comment ? 2 : 1);
      std::uint64_t closes = 0;
      if (firstClose < 64) {
        // Where comments and literals close: a newline with no backslash right before it, a '/'
        // after '*' with no backslash before that, a quote not escaped (a backslash escapes
        // unless one stands before it). Bit i of backslash2 tells whether the character two
        // places before p[i] is a backslash.
        const std::uint64_t backslash2 =
            (m.backslash << 2) | (p[-1] == '\\' ? 2 : 0) | (p[-2] == '\\' ? 1 : 0);
        const std::uint64_t candidates =
            line      ? m.white & m.oneChar & ~backslash1
            : comment ? m.slash & (m.star << 1) & ~backslash2
                      : m.quote & ~(backslash1 & ~backslash2) &
                            (*opener == '"' ? m.doubleQuote : ~m.doubleQuote);
        closes = candidates & (all << firstClose);
      }
      const char* end;
      if (closes) {
        end = p + __builtin_ctzll(closes) + (line ? 0 : 1);
      } else {
        // The end lies past the window: search on from there, as the plain rules do.
        using tokenrules::Closing;
        const Closing closing = line      ? Closing::lineComment
                                : comment ? Closing::blockComment
                                          : Closing::quote;
        end =
            tokenrules::findClose(p + (firstClose > 64 ? firstClose : 64), limit, closing, *opener);
        if (!end) return opener;
        if (!line) ++end;
      }
      if (comment && !ahead.returnComments) {
        // A dropped comment takes the white space after it along, line ends included. Where that
        // runs to the end of what is read, the character rules take over from the comment on.
        while (end < limit && (charclass::of(*end) & charclass::white)) ++end;
        if (end == limit) return opener;
      } else if (!sink.whole(opener, end, comment)) {
        return end;
      }
      const std::size_t next = static_cast<std::size_t>(end - p);
      if (next >= 64) {
        p = end;
        break;
      }
      from = static_cast<unsigned>(next);
    }
  }
  return p;
}

// The whole window loop is built into each of these, the classifier's constants held in
// registers across windows.
template <typename Sink>
__attribute__((flatten)) const char* windowRulesBaseline(const char* p, const Ahead& ahead,
                                                         Sink& sink) {
  return windowRules(charscan::BaselineWindows{}, p, ahead, sink);
}

#if FUNCSCAN_HAVE_AVX2
template <typename Sink>
FUNCSCAN_AVX2 __attribute__((flatten)) const char* windowRulesAvx2(const char* p,
                                                                   const Ahead& ahead, Sink& sink) {
  return windowRules(charscan::Avx2Windows{}, p, ahead, sink);
}
#else
template <typename Sink>
const char* windowRulesAvx2(const char* p, const Ahead& ahead, Sink& sink) {
  return windowRulesBaseline(p, ahead, sink);
}
#endif

/// The window rules from `p` on, on the best instruction set of this processor, handing what
/// they find to `sink`; give where they stopped.
template <typename Sink>
const char* runWindowRules(const char* p, const Ahead& ahead, Sink& sink) {
  static const bool avx2 = charscan::hasAvx2();
  return avx2 ? windowRulesAvx2(p, ahead, sink) : windowRulesBaseline(p, ahead, sink);
}

}  // namespace windowrules
}  // namespace funcscan
