// The window rules: tokens found 64 characters at a time from the bit masks of their classes.
// They hand what they find to a sink, which cuts tokens (the Tokenizer's queue), finds more than
// tokens (the runs of semi/) or passes over them (the body and preprocessor line walks of
// list/). Where a comment or literal opens and closes, where a line continuation stands, and
// where a window is cut are written here alone. Not installed: only the library's own code reads
// ahead.
//
// A sink has three members:
//   bool hasRoom() const;                   room for what one more window may bring
//   bool segment(const SegmentBits& bits);  the tokens of one segment of a window
//   bool whole(const char* start, const char* end, bool comment);
//                                           one token that lies past a window, taken whole
// and any of them but the first gives false to stop the rules there. A segment carries the
// window's class masks along with where its tokens start and end, so that a sink can find what it
// looks for among them as masks and count by popcount, keeping only what it needs; a sink that
// reads ahead goes on with the tokenizer from where it says (TokenizerAccess::resumeAt).
//
// A classifier gives a window's classes: `classify(p)`, its WindowMasks. A reader that acts on
// few characters may bring a classifier of two steps instead (list/BodyWindows.h), with a type
// `Classes` that holds the masks as `m`, classes of its own and `rare`: `first(p)` gives the word,
// white and term masks always, and all where `rare` is not 0; `full(p)` gives all. Its rare
// bytes are at least those that open a comment or literal or splice a line (quotes, '/', '\\').
// A window that holds none is cut on its words and blanks alone and handed over whole as
//   bool quiet(const QuietBits& bits, const Classes& classes, const Classify& classify);
// the others as segments, with the classes and the classifier along:
//   bool segment(const SegmentBits& bits, const Classes& classes, const Classify& classify);
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "tokenizer/CharClass.h"
#include "tokenizer/CharScan.h"
#include "tokenizer/ReaderViews.h"
#include "tokenizer/TokenRules.h"

namespace funcscan {
namespace windowrules {

using charscan::window;
using detail::Ahead;

// What the window rules hand to a sink for one segment of a window: the segment is the bits of
// `range` in the window at `p`; `starts` and `ends` are where its tokens begin and end (a token
// that runs on past the window has no end here). A token that lies past a window, a comment, a
// literal or a long word, goes to the sink whole instead, as the text from `start` to `end`. In
// `m` a line continuation is white space, its line end no newline.
struct SegmentBits {
  const char* p;
  const charscan::WindowMasks& m;
  std::uint64_t starts;
  std::uint64_t ends;
  std::uint64_t range;
};

// What the window rules hand to the sink of a two-step classifier for a window that holds none of
// its rare bytes: where its words start and end, and `end`, where the word left open at its end
// starts, if any, or 64: the next window starts there, and a sink sees that word there again (it
// has no end here).
struct QuietBits {
  const char* p;
  std::uint64_t wordStarts;
  std::uint64_t wordEnds;
  unsigned end;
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

// The classes of a window turned into where its tokens begin and end, before comments and
// literals are looked at.
struct TokenBits {
  std::uint64_t backslash1;  // bit i: a backslash stands right before p[i]
  std::uint64_t opens;       // where a comment or quoted literal opens
  std::uint64_t wordOrOther;
  std::uint64_t firsts;  // first characters of tokens, as far as the window tells
  std::uint64_t lasts;   // last characters of tokens, as far as the window tells
};

template <bool dialect>
inline TokenBits tokenBits(const charscan::WindowMasks& m, const char* p, const Ahead& ahead) {
  constexpr std::uint64_t lastBit = std::uint64_t{1} << (window - 1);
  const char after = p[window];
  const std::uint64_t backslash1 = (m.backslash << 1) | (p[-1] == '\\' ? 1 : 0);
  // A comment or a quoted literal opens at a '/' before '*' or '/', or at a quote, with no
  // backslash right before it.
  const std::uint64_t slashOrStarNext =
      ((m.slash | m.star) >> 1) | (after == '/' || after == '*' ? lastBit : 0);
  const std::uint64_t opens = ((m.slash & slashOrStarNext) | m.quote) & ~backslash1;
  const std::uint64_t other = ~(m.word | m.white | m.oneChar) & ~opens;
  // A character past the window that may continue a run leaves that run open.
  const std::uint8_t afterClass = charclass::of(after);
  std::uint64_t wordNext = (m.word >> 1) | (afterClass & charclass::word ? lastBit : 0);
  if constexpr (dialect) {
    // A word that a quote follows may join it: it stays open, for the next window to see both.
    if (ahead.cxxLiterals && (after == '\'' || after == '"')) wordNext |= lastBit;
  }
  const std::uint64_t otherNext =
      (other >> 1) |
      (afterClass & (charclass::word | charclass::white | charclass::oneChar) ? 0 : lastBit);
  return TokenBits{backslash1, opens, m.word | other,
                   m.oneChar | (m.word & ~(m.word << 1)) | (other & ~(other << 1)),
                   m.oneChar | (m.word & ~wordNext) | (other & ~otherNext)};
}

// Where the window rules go on: at `at`, or, with `stop`, nowhere: they stop and give `at`.
struct Step {
  const char* at;
  bool stop;
};

/// With C's escapes, the literal that opens at p[open]: where it ends (past its closing quote, or
/// at the line end that ends it), by the masks of the window, else by the plain search on from
/// there; null where it does not end before `limit`.
inline const char* escapedLiteralEnd(const charscan::WindowMasks& m, const char* p, unsigned open,
                                     const char* limit) {
  constexpr std::uint64_t all = ~std::uint64_t{0};
  const char quote = p[open];
  const unsigned body = open + 1;
  if (body < window) {
    const std::uint64_t inBody = all << body;
    const std::uint64_t newline = m.white & m.oneChar;
    const std::uint64_t ends =
        ((m.quote & (quote == '"' ? m.doubleQuote : ~m.doubleQuote)) | newline) & inBody;
    const std::uint64_t backslashes = m.backslash & inBody;
    // Most literals hold no backslash before their end.
    if (ends && !(backslashes & ((ends & (0 - ends)) - 1))) {
      const unsigned at = static_cast<unsigned>(__builtin_ctzll(ends));
      return p + at + (p[at] == quote ? 1 : 0);
    }
    const std::uint64_t escaped = tokenrules::escapedByRuns(backslashes);
    std::uint64_t closes = ends & ~escaped;
    // A backslash before CR LF escapes the LF too.
    while (closes && (newline >> __builtin_ctzll(closes) & 1)) {
      const unsigned at = static_cast<unsigned>(__builtin_ctzll(closes));
      if (at == 0 || p[at - 1] != '\r' || !(escaped >> (at - 1) & 1)) break;
      closes &= closes - 1;
    }
    if (closes) {
      const unsigned at = static_cast<unsigned>(__builtin_ctzll(closes));
      return p + at + (p[at] == quote ? 1 : 0);
    }
  }
  // Past the window the escapes are read on from there, or again from the start of the body where
  // a backslash (or one before CR) may escape what comes after the window.
  const char* from = p + window;
  if (p[window - 1] == '\\' || p[window - 1] == '\r') from = p + body;
  const tokenrules::LiteralEnd end = tokenrules::findLiteralEnd(from, limit, quote);
  return end.at ? end.at + (*end.at == quote ? 1 : 0) : nullptr;
}

/// The comment or literal that opens at p[open]: where it ends, by the masks where it closes in
/// the window, else by the plain search on from there; null where it does not close before
/// `limit`. `backslash1` is TokenBits::backslash1.
template <bool dialect>
inline const char* closedTokenEnd(const charscan::WindowMasks& m, std::uint64_t backslash1,
                                  const char* p, unsigned open, const Ahead& ahead) {
  const char* const limit = ahead.limit;
  using tokenrules::Closing;
  const char* opener = p + open;
  const Closing closing = *opener != '/'     ? Closing::quote
                          : opener[1] == '/' ? Closing::lineComment
                                             : Closing::blockComment;
  if constexpr (dialect) {
    if (ahead.cEscapes && closing == Closing::quote) return escapedLiteralEnd(m, p, open, limit);
  }
  // The first place where the closing character can stand: past "//" or "/*" for a comment,
  // past the opening quote for a literal. With C's escapes the star of "*/" is not the opener's.
  unsigned firstClose = open + (closing == Closing::quote ? 1 : 2);
  if constexpr (dialect) {
    if (ahead.cEscapes && closing == Closing::blockComment) ++firstClose;
  }
  const unsigned past = closing == Closing::lineComment ? 0 : 1;
  if (firstClose < window) {
    // The masks of tokenrules::closesAt: bit i of backslash2 tells whether the character two
    // places before p[i] is a backslash.
    const std::uint64_t backslash2 =
        (m.backslash << 2) | (p[-1] == '\\' ? 2 : 0) | (p[-2] == '\\' ? 1 : 0);
    const std::uint64_t unescapedStar = dialect && ahead.cEscapes ? ~std::uint64_t{0} : ~backslash2;
    const std::uint64_t candidates =
        closing == Closing::lineComment ? m.white & m.oneChar & ~backslash1
        : closing == Closing::blockComment
            ? m.slash & (m.star << 1) & unescapedStar
            : m.quote & ~tokenrules::escapedMask(backslash1, backslash2) &
                  (*opener == '"' ? m.doubleQuote : ~m.doubleQuote);
    std::uint64_t closes = candidates & (~std::uint64_t{0} << firstClose);
    if constexpr (dialect) {
      // A backslash before CR LF carries a line comment on too: each newline is asked.
      if (ahead.lineContinuations && closing == Closing::lineComment) {
        while (closes && !tokenrules::closesAt(p + __builtin_ctzll(closes), closing, true)) {
          closes &= closes - 1;
        }
      }
    }
    if (closes) return p + __builtin_ctzll(closes) + past;
  }
  const char* const from = p + (firstClose > window ? firstClose : window);
  if (from > limit) return nullptr;
  const char* end = tokenrules::findClose(
      from, limit, closing, *opener, dialect && ahead.lineContinuations, dialect && ahead.cEscapes);
  return end ? end + past : nullptr;
}

/// The token left open at the end of a window, which starts at the first of `starts` past the
/// last of `ends`: the next window starts with it. One that fills the whole window is taken
/// whole where it is a word whose end has been read, since generated headers are full of names
/// that long; other runs that long are left to the character rules.
template <bool dialect, typename Sink>
inline Step openAtEnd(const charscan::WindowMasks& m, const char* p, std::uint64_t starts,
                      std::uint64_t ends, const Ahead& ahead, Sink& sink) {
  const char* const limit = ahead.limit;
  constexpr std::uint64_t all = ~std::uint64_t{0};
  const std::uint64_t openStart =
      starts & (ends ? (all << (63 - __builtin_clzll(ends))) << 1 : all);
  if (openStart != 1) return Step{p + (openStart ? __builtin_ctzll(openStart) : window), false};
  if (!(m.word & 1)) return Step{p, true};
  const char* const wordEnd = charscan::skipWordChars(p + window);
  if (wordEnd >= limit) return Step{p, true};
  if constexpr (dialect) {
    // The character rules see whether a quote after the word joins it.
    if (ahead.cxxLiterals && (*wordEnd == '\'' || *wordEnd == '"')) return Step{p, true};
  }
  if (!sink.whole(p, wordEnd, false)) return Step{wordEnd, true};
  return Step{wordEnd, false};
}

/// With the options of `ahead`, where the character rules must take over in the window at `p`:
/// at a backslash that a carriage return follows (a line continuation of CR LF, maybe) or that the
/// window's end parts from the line end after it, and at the last character of a word right before
/// a quote (an encoding or raw prefix, or a number's digit separator, where the quote opens a
/// literal). `classes` are the window's classes as read. Those in a segment stop the rules at the
/// start of the token that holds the first of them.
inline std::uint64_t dialectStops(const charscan::WindowMasks& classes, const char* p,
                                  const Ahead& ahead) {
  constexpr std::uint64_t lastBit = std::uint64_t{1} << (window - 1);
  std::uint64_t stops = 0;
  if (ahead.lineContinuations && classes.backslash) {
    // A backslash before a blank, or at the window's end before white space: only one before a
    // carriage return or a line end may splice lines.
    const std::uint64_t blankNext = ((classes.white & ~classes.oneChar) >> 1) |
                                    (charclass::of(p[window]) & charclass::white ? lastBit : 0);
    for (std::uint64_t maybe = classes.backslash & blankNext; maybe; maybe &= maybe - 1) {
      const unsigned at = static_cast<unsigned>(__builtin_ctzll(maybe));
      if (p[at + 1] == '\r' || p[at + 1] == '\n') stops |= std::uint64_t{1} << at;
    }
  }
  // In a segment, a quote after a word is the opener that ends it: no backslash stands before it.
  if (ahead.cxxLiterals) stops |= classes.word & (classes.quote >> 1);
  return stops;
}

/// One window, from the tokens at its start: taken in segments, each from a token boundary up to
/// the next opener of a comment or literal, which is taken whole after it. `classes` are the
/// window's classes as read, `m` the same with its line continuations made white space, whose line
/// ends are `splicedNewlines`; `hand` hands a segment to the sink.
template <bool dialect, typename Sink, typename Hand>
inline Step cutWindow(const charscan::WindowMasks& classes, const charscan::WindowMasks& m,
                      std::uint64_t splicedNewlines, const char* p, const Ahead& ahead, Sink& sink,
                      const Hand& hand) {
  constexpr std::uint64_t all = ~std::uint64_t{0};
  const TokenBits bits = tokenBits<dialect>(m, p, ahead);
  std::uint64_t stops = 0;
  if constexpr (dialect) stops = dialectStops(classes, p, ahead);
  unsigned from = 0;
  for (;;) {
    if constexpr (dialect) {
      // The line end right after a literal that ends with a backslash (one that its line end
      // ends, with C's escapes) splices no line: the character rules read it.
      if (splicedNewlines >> from & 1) return Step{p + from, true};
    }
    // Nothing runs into a segment from before it.
    const std::uint64_t fromHere = all << from;
    const std::uint64_t opensHere = bits.opens & fromHere;
    const unsigned open = opensHere ? static_cast<unsigned>(__builtin_ctzll(opensHere)) : window;
    const std::uint64_t range = fromHere & (open == window ? all : (std::uint64_t{1} << open) - 1);
    const std::uint64_t starts =
        (bits.firsts | (bits.wordOrOther & (std::uint64_t{1} << from))) & range;
    const std::uint64_t ends = bits.lasts & range;
    if constexpr (dialect) {
      if (stops & range) {
        // The backslash is a token of its own or the end of a run of other characters; the word
        // starts in the segment, at `from` or after it.
        const unsigned at = static_cast<unsigned>(__builtin_ctzll(stops & range));
        const std::uint64_t upTo = starts & ((std::uint64_t{2} << at) - 1);
        const unsigned stop =
            static_cast<unsigned>(63 - __builtin_clzll(upTo | (std::uint64_t{1} << from)));
        // The tokens before the one that the character rules settle, then those rules.
        const std::uint64_t before = (std::uint64_t{1} << stop) - 1;
        if ((range & before) &&
            !hand(SegmentBits{p, m, starts & before, ends & before, range & before})) {
          return Step{p, true};
        }
        return Step{p + stop, true};
      }
    }
    if (!hand(SegmentBits{p, m, starts, ends, range})) return Step{p, true};
    if (open == window) return openAtEnd<dialect>(m, p, starts, ends, ahead, sink);
    // A run of other characters ends where a comment or literal opens, so every token before
    // `open` is complete.
    const char* opener = p + open;
    const char* end = closedTokenEnd<dialect>(classes, bits.backslash1, p, open, ahead);
    if (!end) return Step{opener, true};
    const bool comment = *opener == '/';
    if (comment && !ahead.returnComments) {
      // A dropped comment takes the white space after it along, line ends included. Where that
      // runs to the end of what is read, the character rules take over from the comment on.
      while (end < ahead.limit && (charclass::of(*end) & charclass::white)) ++end;
      if (end == ahead.limit) return Step{opener, true};
      if constexpr (dialect) {
        // So they do where a line continuation may follow, which is white space too.
        if (ahead.lineContinuations && *end == '\\') return Step{opener, true};
      }
    } else if (!sink.whole(opener, end, comment)) {
      return Step{end, true};
    }
    const std::size_t next = static_cast<std::size_t>(end - p);
    if (next >= window) return Step{end, false};
    from = static_cast<unsigned>(next);
  }
}

/// One window of the classes `classes`: with line continuations, a backslash right before a line
/// end outside comments and literals splices the lines, white space with its line end.
template <bool dialect, typename Sink, typename Hand>
inline Step oneWindow(const charscan::WindowMasks& classes, const char* p, const Ahead& ahead,
                      Sink& sink, const Hand& hand) {
  charscan::WindowMasks m = classes;
  std::uint64_t splicedNewlines = 0;
  if constexpr (dialect) {
    if (ahead.lineContinuations && classes.backslash) {
      // One at the window's end is left to the character rules (dialectStops).
      const std::uint64_t spliced = classes.backslash & ((classes.white & classes.oneChar) >> 1);
      splicedNewlines = spliced << 1;
      m.white |= spliced;
      m.oneChar &= ~splicedNewlines;
    }
  }
  return cutWindow<dialect>(classes, m, splicedNewlines, p, ahead, sink, hand);
}

/// A window of a two-step classifier that holds none of its rare bytes, of the masks `m` that the
/// first step gives: no comment or literal opens in it and no line is spliced, so it is one
/// segment, cut by its words and blanks alone. Fills `bits`; false where the window is left to the
/// full rules: where a run of other characters may go on past it, or a word fills it.
template <bool dialect>
inline bool quietWindow(const charscan::WindowMasks& m, const char* p, const Ahead& ahead,
                        QuietBits& bits) {
  constexpr std::uint64_t lastBit = std::uint64_t{1} << (window - 1);
  const std::uint64_t w = m.word;
  const std::uint64_t wordStarts = w & ~(w << 1);
  std::uint64_t wordEnds = w & ~(w >> 1);
  unsigned end = window;
  const std::uint8_t afterClass = charclass::of(p[window]);
  if (w & lastBit) {
    bool runsOn = (afterClass & charclass::word) != 0;
    if constexpr (dialect) {
      // A word that a quote follows may join it: it stays open, for the next window to see both.
      if (ahead.cxxLiterals && (p[window] == '\'' || p[window] == '"')) runsOn = true;
    }
    if (runsOn) {
      end = static_cast<unsigned>(63 - __builtin_clzll(wordStarts));
      if (end == 0) return false;
      wordEnds &= ~lastBit;
    }
  } else if (!(charclass::of(p[window - 1]) & (charclass::white | charclass::oneChar)) &&
             !(afterClass & (charclass::word | charclass::white | charclass::oneChar))) {
    return false;
  }
  bits = QuietBits{p, wordStarts, wordEnds, end};
  return true;
}

/// Whether `Sink` is worked on in place (it has `static constexpr bool inPlace = true`).
template <typename Sink, typename = void>
struct InPlace : std::false_type {};
template <typename Sink>
struct InPlace<Sink, std::enable_if_t<Sink::inPlace>> : std::true_type {};

/// Whether `Classify` is a classifier of two steps.
template <typename Classify, typename = void>
struct TwoStep : std::false_type {};
template <typename Classify>
struct TwoStep<Classify, std::void_t<typename Classify::Classes>> : std::true_type {};

/// The window rules from `p` on, each window classified by `classify`, handing what they find to
/// `sink`; give where they stopped. Every window reads one character past itself.
template <bool dialect, typename Classify, typename Sink>
inline const char* windowRules(Classify classify, const char* p, const Ahead& ahead, Sink& out) {
  // A sink that writes through array pointers is worked on as a local, so that its fields stay
  // in registers: those stores could otherwise change them, as far as the compiler knows. One
  // that writes only its own fields says so (inPlace), and is spared the copy and its write-back.
  Sink local = out;
  struct WriteBack {
    Sink& out;
    const Sink& sink;
    ~WriteBack() {
      if constexpr (!InPlace<Sink>::value) out = sink;
    }
  } writeBack{out, local};
  Sink& sink = InPlace<Sink>::value ? out : local;
  const char* const lastWindow = ahead.limit - (window + 1);
  while (p <= lastWindow && sink.hasRoom()) {
    Step step;
    if constexpr (TwoStep<Classify>::value) {
      typename Classify::Classes classes = classify.first(p);
      if (!classes.rare) {
        QuietBits bits;
        if (quietWindow<dialect>(classes.m, p, ahead, bits)) {
          if (!sink.quiet(bits, classes, classify)) return p;
          p += bits.end;
          continue;
        }
        classes = classify.full(p);
      }
      step = oneWindow<dialect>(classes.m, p, ahead, sink, [&](const SegmentBits& segment) {
        return sink.segment(segment, classes, classify);
      });
    } else {
      step = oneWindow<dialect>(classify(p), p, ahead, sink, [&sink](const SegmentBits& segment) {
        return sink.segment(segment);
      });
    }
    if (step.stop) return step.at;
    p = step.at;
  }
  return p;
}

// The whole window loop is built into each of these, the classifier's constants held in
// registers across windows.
// The `dialect` builds also look at the options of `ahead`; the others keep funcscan's rules alone,
// without a test of an option in their loop.
template <bool dialect, typename Classify, typename Sink>
__attribute__((flatten)) const char* windowRulesBaseline(Classify classify, const char* p,
                                                         const Ahead& ahead, Sink& sink) {
  return windowRules<dialect>(classify, p, ahead, sink);
}

#if FUNCSCAN_HAVE_AVX2
template <bool dialect, typename Classify, typename Sink>
FUNCSCAN_AVX2 __attribute__((flatten)) const char* windowRulesAvx2(Classify classify, const char* p,
                                                                   const Ahead& ahead, Sink& sink) {
  return windowRules<dialect>(classify, p, ahead, sink);
}
#endif

/// The classifiers of the tokens' classes: `Baseline` everywhere, `Avx2` where the processor has
/// it. A reader with classifiers of its own names them the same way.
struct TokenWindows {
  using Baseline = charscan::BaselineWindows;
#if FUNCSCAN_HAVE_AVX2
  using Avx2 = charscan::Avx2Windows;
#endif
};

/// The window rules from `p` on, on the classifier of `Windows` for the best instruction set of
/// this processor, handing what they find to `sink`; give where they stopped.
template <typename Windows = TokenWindows, typename Sink>
const char* runWindowRules(const char* p, const Ahead& ahead, Sink& sink) {
  const bool dialect = ahead.cxxLiterals || ahead.lineContinuations || ahead.cEscapes;
#if FUNCSCAN_HAVE_AVX2
  static const bool avx2 = charscan::windowsTakeAvx2();
  if (avx2) {
    using Avx2 = typename Windows::Avx2;
    return dialect ? windowRulesAvx2<true>(Avx2{}, p, ahead, sink)
                   : windowRulesAvx2<false>(Avx2{}, p, ahead, sink);
  }
#endif
  using Baseline = typename Windows::Baseline;
  return dialect ? windowRulesBaseline<true>(Baseline{}, p, ahead, sink)
                 : windowRulesBaseline<false>(Baseline{}, p, ahead, sink);
}

}  // namespace windowrules
}  // namespace funcscan
