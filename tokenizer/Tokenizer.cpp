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
  if (!fresh) {
    scanWindows();
    if (queueHead < queueTail) {
      const std::size_t i = queueHead++;
      return std::string_view(queueBase + queueOffset[i], queueLength[i]);
    }
  }
  return scanOne();
}

void Tokenizer::scanWindows() {
  // Every window reads one character past itself, and a comment or literal must end before
  // `limit` to be taken here.
  recall();
  queueHead = queueTail = 0;
  if (limit - pos < 65) return;
  static void (Tokenizer::*const scan)() =
      charscan::hasAvx2() ? &Tokenizer::scanWindowsAvx2 : &Tokenizer::scanWindowsBaseline;
  (this->*scan)();
}

template <typename Classify>
inline void Tokenizer::scanWindowsWith(Classify classify) {
  using charscan::WindowMasks;
  constexpr std::uint64_t all = ~std::uint64_t{0};
  const char* p = pos;
  const char* const lastWindow = limit - 65;
  queueBase = p;
  std::size_t count = 0;
  while (p <= lastWindow && count + 65 <= queueCapacity) {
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
    bool stop = false;
    for (;;) {
      const std::uint64_t fromHere = all << from;
      // Nothing runs into a segment from before it.
      std::uint64_t starts = (firsts | ((m.word | other) & (std::uint64_t{1} << from))) & fromHere;
      std::uint64_t ends = lasts & fromHere;
      const std::uint64_t opensHere = opens & fromHere;
      const unsigned open = opensHere ? static_cast<unsigned>(__builtin_ctzll(opensHere)) : 64;
      const std::uint64_t before = open == 64 ? all : (std::uint64_t{1} << open) - 1;
      starts &= before;
      ends &= before;
      const std::uint32_t windowOffset = static_cast<std::uint32_t>(p - queueBase);
      const std::size_t segmentStart = count;
      while (ends) {
        const unsigned first = static_cast<unsigned>(__builtin_ctzll(starts));
        const unsigned last = static_cast<unsigned>(__builtin_ctzll(ends));
        queueOffset[count] = windowOffset + first;
        queueLength[count] = last - first + 1;
        // Only a one-character token can have a kind here; a longer one that begins with '#'
        // takes the kind of "#" for now.
        queueKind[count] = oneCharKind[static_cast<unsigned char>(p[first])];
        ++count;
        starts &= starts - 1;
        ends &= ends - 1;
      }
      if (m.hash & ~(firsts & lasts)) {
        for (std::size_t i = segmentStart; i < count; ++i) {
          if (queueLength[i] != 1) queueKind[i] = ordinaryToken;
        }
      }
      if (open == 64) {
        // The token left open runs past the window: the next window starts with it. One that
        // fills the whole window is left to the character rules.
        if (starts == 1) {
          stop = true;
        } else {
          p += starts ? __builtin_ctzll(starts) : 64;
        }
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
        if (!end) {
          p = opener;
          stop = true;
          break;
        }
        if (!line) ++end;
      }
      if (comment && !returnComments) {
        // A dropped comment takes the white space after it along, line ends included. Where that
        // runs to the end of what is read, the character rules take over from the comment on.
        while (end < limit && (charclass::of(*end) & charclass::white)) ++end;
        if (end == limit) {
          p = opener;
          stop = true;
          break;
        }
      } else {
        queueOffset[count] = static_cast<std::uint32_t>(opener - queueBase);
        queueLength[count] = static_cast<std::uint32_t>(end - opener);
        queueKind[count] = comment ? commentToken : ordinaryToken;
        ++count;
      }
      const std::size_t next = static_cast<std::size_t>(end - p);
      if (next >= 64) {
        p = end;
        break;
      }
      from = static_cast<unsigned>(next);
    }
    if (stop) break;
  }
  pos = const_cast<char*>(p);
  queueHead = 0;
  queueTail = count;
}

// The whole window loop is built into each of these, the classifier's constants held in
// registers across windows.
__attribute__((flatten)) void Tokenizer::scanWindowsBaseline() {
  scanWindowsWith(charscan::BaselineWindows{});
}

#if FUNCSCAN_HAVE_AVX2
FUNCSCAN_AVX2 __attribute__((flatten)) void Tokenizer::scanWindowsAvx2() {
  scanWindowsWith(charscan::Avx2Windows{});
}
#else
void Tokenizer::scanWindowsAvx2() {
  scanWindowsBaseline();
}
#endif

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
