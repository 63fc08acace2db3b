// The token rules over a block buffer. `pos` is the character ahead; pos[-1] is the current one
// and pos[-2] the one before it, which is all the look-back the rules use. Before the first block
// both look-back places hold NUL, as the window starts.
#include "tokenizer/Tokenizer.h"

#include <array>
#include <cstring>

#include "tokenizer/CharClass.h"
#include "tokenizer/CharScan.h"
#include "tokenizer/Error.h"

namespace funcscan {

namespace {

constexpr std::size_t lookBack = 2;
// Characters that a refill keeps from `pos` on: at most one, when two are wanted.
constexpr std::size_t keptAhead = 2;
// Room after the sentinel for the sixteen-byte loads of the bulk skips, and for readers of the
// waiting tokens, which lie before the last 64 characters of a block.
constexpr std::size_t padding = Tokenizer::readableAfterWaiting;

// The kind of a token of one character, by that character.
constexpr std::array<std::uint8_t, 256> makeOneCharKind() {
  std::array<std::uint8_t, 256> table{};
  table['{'] = table['}'] = table[';'] = Tokenizer::braceOrSemicolon;
  table['\n'] = Tokenizer::newlineToken;
  table['#'] = Tokenizer::hashToken;
  return table;
}

constexpr std::array<std::uint8_t, 256> oneCharKind = makeOneCharKind();

}  // namespace

const char* Tokenizer::findClose(const char* from, const char* end, Closing closing, char quote) {
  // A line comment ends before the first newline that no backslash precedes; a block comment
  // ends with the first "*/" that no backslash precedes; a literal ends at the first matching
  // quote that is not escaped, and a backslash escapes unless a backslash stands right before it.
  const char target = closing == Closing::lineComment    ? '\n'
                      : closing == Closing::blockComment ? '/'
                                                         : quote;
  for (;;) {
    const char* hit = static_cast<const char*>(std::memchr(from, target, end - from));
    if (!hit) return nullptr;
    const bool closes = closing == Closing::lineComment    ? hit[-1] != '\\'
                        : closing == Closing::blockComment ? hit[-1] == '*' && hit[-2] != '\\'
                                                           : hit[-1] != '\\' || hit[-2] == '\\';
    if (closes) return hit;
    from = hit + 1;
  }
}

Tokenizer::Tokenizer(const std::string& text, bool isFile, std::size_t blockSize)
    : blockSize(blockSize < 2 ? 2 : blockSize),
      buffer(new char[lookBack + keptAhead + this->blockSize + 1 + padding]) {
  if (isFile || !text.empty()) {
    if (!open(text, isFile)) throw Error("can't open " + text);
  } else {
    open(text, false);
  }
}

bool Tokenizer::open(const std::string& text, bool isFile) {
  recall();
  stream.reset();
  buffer[0] = buffer[1] = '\0';
  pos = limit = buffer.get() + lookBack;
  *limit = '\n';
  std::memset(limit + 1, 0, padding);
  tokenStart = nullptr;
  spill.clear();
  queueHead = queueTail = 0;
  runHead = runTail = 0;
  fresh = true;
  sourceEnded = true;
  if (isFile) {
    if (text.empty()) return false;
    auto file = std::make_unique<FileSource>(text);
    if (!file->good()) return false;
    stream = std::move(file);
  } else {
    stream = std::make_unique<StringSource>(text);
  }
  sourceEnded = false;
  return true;
}

void Tokenizer::recallBorrower() {
  Borrower* reader = borrower;
  borrower = nullptr;
  reader->giveBack();
}

bool Tokenizer::refill(std::size_t count) {
  // Only an empty queue lets a refill happen; what it held points into the old buffer.
  recall();
  queueHead = queueTail = 0;
  if (tokenStart) spill.append(tokenStart, pos - tokenStart);
  char* keepFrom = pos - lookBack;
  std::size_t keep = limit - keepFrom;
  std::memmove(buffer.get(), keepFrom, keep);
  pos = buffer.get() + lookBack;
  limit = buffer.get() + keep;
  if (tokenStart) tokenStart = pos;
  char* bufferEnd = buffer.get() + lookBack + keptAhead + blockSize;
  while (static_cast<std::size_t>(limit - pos) < count && !sourceEnded) {
    std::size_t got = stream->read(limit, bufferEnd - limit);
    if (got == 0) sourceEnded = true;
    limit += got;
  }
  // The newline stops every scan of word characters or blanks at the end of the block; the bulk
  // skips may read on past it, and find the bytes there set.
  *limit = '\n';
  std::memset(limit + 1, 0, padding);
  return static_cast<std::size_t>(limit - pos) >= count;
}

Tokenizer::TokenKind Tokenizer::kindOf(std::string_view token) {
  if (token.size() == 1)
    return static_cast<TokenKind>(oneCharKind[static_cast<unsigned char>(token[0])]);
  if (token.size() >= 2 && token[0] == '/' && (token[1] == '/' || token[1] == '*')) {
    return commentToken;
  }
  return ordinaryToken;
}

bool Tokenizer::isOneCharToken(unsigned char c) {
  return charclass::table[c] & charclass::oneChar;
}

bool Tokenizer::isWordChar(unsigned char c) {
  return charclass::table[c] & charclass::word;
}

void Tokenizer::skipBlanks(bool newlinesToo) {
  for (;;) {
    if (newlinesToo) {
      char* p = pos;
      while (p < limit && (charclass::of(*p) & charclass::white)) ++p;
      pos = p;
    } else {
      pos = const_cast<char*>(charscan::skipBlanks(pos));
    }
    if (pos < limit || !refill(1)) return;
  }
}

bool Tokenizer::startsComment(bool& lineComment) {
  if (pos[-1] == '\\' || !ensure(2)) return false;
  lineComment = pos[1] == '/';
  return lineComment || pos[1] == '*';
}

bool Tokenizer::startsQuote() const {
  return (*pos == '\'' || *pos == '"') && pos[-1] != '\\';
}

std::string_view Tokenizer::finishToken() {
  const char* start = tokenStart;
  tokenStart = nullptr;
  if (spill.empty()) return std::string_view(start, pos - start);
  spill.append(start, pos - start);
  return spill;
}

std::string_view Tokenizer::readClosed(Closing closing) {
  // Past the opening "//" or "/*", or past the opening quote.
  const char quote = *pos;
  tokenStart = pos;
  const char* from = pos + (closing == Closing::quote ? 1 : 2);
  for (;;) {
    if (const char* hit = findClose(from, limit, closing, quote)) {
      pos = const_cast<char*>(hit) + (closing == Closing::lineComment ? 0 : 1);
      return finishToken();
    }
    pos = limit;
    if (!refill(1)) return finishToken();
    from = pos;
  }
}

std::string_view Tokenizer::readWord() {
  tokenStart = pos;
  for (;;) {
    pos = const_cast<char*>(charscan::skipWordChars(pos));
    if (pos < limit || !refill(1)) return finishToken();
  }
}

std::string_view Tokenizer::readPunctuation() {
  tokenStart = pos++;
  for (;;) {
    if (!ensure(1)) {
      tokenStart = nullptr;
      spill.clear();
      return {};
    }
    if (charclass::of(*pos) & (charclass::white | charclass::oneChar | charclass::word)) break;
    bool lineComment;
    if (*pos == '/' ? startsComment(lineComment) : startsQuote()) break;
    ++pos;
  }
  return finishToken();
}

std::string_view Tokenizer::nextTokenSlow() {
  dropRuns();
  if (!fresh) {
    scanWindows();
    if (queueHead < queueTail) {
      const std::size_t i = queueHead++;
      return std::string_view(queueBase + queueOffset[i], queueLength[i]);
    }
  }
  return scanOne();
}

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

// Cuts the tokens into the tokenizer's queue, with their kinds.
struct Tokenizer::CutSink {
  const char* base;
  std::uint32_t* offset;
  std::uint32_t* length;
  std::uint8_t* kind;
  std::size_t count;

  bool hasRoom() const { return count + 65 <= queueCapacity; }
  bool segment(const SegmentBits& s) {
    const std::size_t segmentStart = count;
    count = cutBits(s.starts, s.ends, static_cast<std::uint32_t>(s.p - base), offset, length, count,
                    queueCapacity);
    // Only a one-character token can have a kind here.
    for (std::size_t i = segmentStart; i < count; ++i) {
      kind[i] = length[i] == 1 ? oneCharKind[static_cast<unsigned char>(base[offset[i]])]
                               : std::uint8_t{ordinaryToken};
    }
    return true;
  }
  bool whole(const char* start, const char* end, bool comment) {
    offset[count] = static_cast<std::uint32_t>(start - base);
    length[count] = static_cast<std::uint32_t>(end - start);
    kind[count] = comment ? commentToken : ordinaryToken;
    ++count;
    return true;
  }
};

// Finds where runs end from the windows' bits, counting tokens without cutting them.
struct Tokenizer::RunSink {
  const char* base;
  Run* runs;
  std::size_t count;
  const char* runStart;
  // Runs must end this far before the end of what is read, so that a run can be cut again by
  // windows that start anywhere in it.
  const char* lastEnd;
  bool commentsEnd;
  bool holdsHash;
  std::uint32_t tokens;
  std::uint32_t newlines;
  Piece* pieces;
  std::size_t pieceCount;
  std::uint32_t firstPiece;  // of the run under way

  // A window adds at most one piece for each stretch and each token it takes whole.
  bool hasRoom() const { return count < runCapacity && pieceCount + 66 <= pieceCapacity; }
  /// Ends the run with the token from `lastStart` to `end`; false when no more runs can be had.
  bool endRun(const char* lastStart, const char* end, std::uint32_t runTokens,
              std::uint32_t runNewlines) {
    if (end > lastEnd) return false;
    runs[count++] = Run{static_cast<std::uint32_t>(runStart - base),
                        static_cast<std::uint32_t>(end - base),
                        static_cast<std::uint32_t>(lastStart - base),
                        runTokens,
                        runNewlines,
                        firstPiece};
    // The piece that holds the last token may hold the first tokens of the next run.
    firstPiece = static_cast<std::uint32_t>(pieceCount - 1);
    runStart = end;
    holdsHash = false;
    tokens = newlines = 0;
    return count < runCapacity;
  }
  bool segment(const SegmentBits& s) {
    // Terminators, newlines and "#" are tokens of one character, found by their characters.
    const std::uint64_t term = s.m.term & s.range;
    const std::uint64_t newline = s.m.white & s.m.oneChar & s.range;
    const std::uint64_t hash = s.m.hash & s.starts & s.ends;
    if (s.ends)
      pieces[pieceCount++] = Piece{static_cast<std::uint32_t>(s.p - base), 0, s.starts, s.ends};
    std::uint64_t left = s.range;
    for (;;) {
      const std::uint64_t terms = term & left;
      const std::uint64_t newlinesLeft = newline & left;
      std::uint64_t endsHere = terms;
      if (holdsHash) {
        endsHere |= newlinesLeft;
      } else if (const std::uint64_t hashes = hash & left) {
        const std::uint64_t firstHash = hashes & (0 - hashes);
        if ((terms & (firstHash - 1)) == 0) endsHere |= newlinesLeft & ~(2 * firstHash - 1);
      }
      if (!endsHere) {
        tokens += static_cast<std::uint32_t>(__builtin_popcountll(s.ends & left));
        newlines += static_cast<std::uint32_t>(__builtin_popcountll(newlinesLeft));
        if (hash & left) holdsHash = true;
        return true;
      }
      const unsigned at = static_cast<unsigned>(__builtin_ctzll(endsHere));
      const std::uint64_t upTo = left & ((std::uint64_t{2} << at) - 1);
      if (!endRun(s.p + at, s.p + at + 1,
                  tokens + static_cast<std::uint32_t>(__builtin_popcountll(s.ends & upTo)),
                  newlines + static_cast<std::uint32_t>(__builtin_popcountll(newline & upTo)))) {
        return false;
      }
      left &= ~upTo;
    }
  }
  bool whole(const char* start, const char* end, bool comment) {
    pieces[pieceCount++] = Piece{static_cast<std::uint32_t>(start - base),
                                 static_cast<std::uint32_t>(end - start), 0, 0};
    if (comment && commentsEnd) return endRun(start, end, tokens + 1, newlines);
    ++tokens;
    return true;
  }
};

template <typename Classify, typename Sink>
inline const char* Tokenizer::windowRules(Classify classify, const char* p, Sink& out) const {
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
        const Closing closing = line      ? Closing::lineComment
                                : comment ? Closing::blockComment
                                          : Closing::quote;
        end = findClose(p + (firstClose > 64 ? firstClose : 64), limit, closing, *opener);
        if (!end) return opener;
        if (!line) ++end;
      }
      if (comment && !returnComments) {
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
__attribute__((flatten)) const char* Tokenizer::windowRulesBaseline(const char* p,
                                                                    Sink& sink) const {
  return windowRules(charscan::BaselineWindows{}, p, sink);
}

#if FUNCSCAN_HAVE_AVX2
template <typename Sink>
FUNCSCAN_AVX2 __attribute__((flatten)) const char* Tokenizer::windowRulesAvx2(const char* p,
                                                                              Sink& sink) const {
  return windowRules(charscan::Avx2Windows{}, p, sink);
}
#else
template <typename Sink>
const char* Tokenizer::windowRulesAvx2(const char* p, Sink& sink) const {
  return windowRulesBaseline(p, sink);
}
#endif

bool charscan::windowsTakeAvx2() {
  static const bool avx2 = hasAvx2();
  return avx2;
}

template <typename Sink>
const char* Tokenizer::runWindowRules(const char* p, Sink& sink) const {
  static const bool avx2 = charscan::windowsTakeAvx2();
  return avx2 ? windowRulesAvx2(p, sink) : windowRulesBaseline(p, sink);
}

void Tokenizer::scanWindows() {
  // Every window reads one character past itself, and a comment or literal must end before
  // `limit` to be taken here.
  recall();
  queueHead = queueTail = 0;
  if (limit - pos < 65) return;
  queueBase = pos;
  CutSink sink{pos, queueOffset, queueLength, queueKind, 0};
  pos = const_cast<char*>(runWindowRules(pos, sink));
  queueTail = sink.count;
}

const Tokenizer::Run* Tokenizer::planRuns(bool commentsEnd) {
  runHead = runTail = 0;
  // Runs start where the last token handed out ends, so that they hold what the tokens would;
  // tokens cut ahead and not taken are cut again as the runs need them.
  if (fresh) return nullptr;
  dropQueue();
  if (limit - pos < 65 + 64) return nullptr;
  // The pieces are written over: whoever reads in place gives back first.
  recall();
  queueBase = pos;
  RunSink sink{pos, runs, 0, pos, limit - 65 + 1, commentsEnd, false, 0, 0, pieces, 0, 0};
  runWindowRules(pos, sink);
  pos = const_cast<char*>(sink.runStart);
  runsEndAtComments = commentsEnd;
  runTail = sink.count;
  pieceCount = sink.pieceCount;
  if (runTail == 0) return nullptr;
  return &runs[runHead++];
}

std::size_t Tokenizer::cutRun(const Run& run, std::uint32_t* offset, std::uint32_t* length) const {
  const std::uint32_t start = run.start;
  if (run.tokens == 1) {
    // A lone "{", "}" or ";", as common a run as any: its one token is its last.
    offset[0] = run.lastStart - start;
    length[0] = run.end - run.lastStart;
    return 1;
  }
  std::size_t count = 0;
  // The run's tokens are the first `run.tokens` from its start on.
  for (std::size_t i = run.firstPiece; i < pieceCount && count < run.tokens; ++i) {
    const Piece& piece = pieces[i];
    if (piece.length > 0) {
      if (piece.at >= start) {
        offset[count] = piece.at - start;
        length[count] = piece.length;
        ++count;
      }
      continue;
    }
    std::uint64_t starts = piece.starts;
    std::uint64_t ends = piece.ends;
    if (piece.at < start) {
      const std::uint32_t before = start - piece.at;
      if (before >= 64) continue;
      starts &= ~std::uint64_t{0} << before;
      ends &= ~std::uint64_t{0} << before;
    }
    // Offsets count from the run's start, which may lie inside the piece: the sum wraps.
    count = cutBits(starts, ends, piece.at - start, offset, length, count, run.tokens);
  }
  return count;
}

std::string_view Tokenizer::scanOne() {
  spill.clear();
  // White space before the first token is dropped whole, newlines included.
  skipBlanks(fresh);
  fresh = false;
  for (;;) {
    if (!ensure(1)) return {};
    const std::uint8_t cls = charclass::of(*pos);
    if (cls & charclass::oneChar) {
      tokenStart = pos++;
      return finishToken();
    }
    if (cls & charclass::word) return readWord();
    bool lineComment;
    if (*pos == '/' && startsComment(lineComment)) {
      std::string_view comment =
          readClosed(lineComment ? Closing::lineComment : Closing::blockComment);
      if (returnComments) return comment;
      // After a dropped comment, white space is dropped whole as at the start.
      spill.clear();
      skipBlanks(true);
      continue;
    }
    if (startsQuote()) return readClosed(Closing::quote);
    return readPunctuation();
  }
}

}  // namespace funcscan
