// Tokenizer: the block buffer, the character rules and the token queue. `pos` is the character
// ahead; pos[-1] is the current one and pos[-2] the one before it, which is all the look-back the
// rules use. Before the first block both look-back places hold NUL.
//
// In reading order: the buffer and its refill; the entry point nextTokenSlow and the two ways it
// cuts tokens: a window at a time into the queue (scanWindows, by tokenizer/WindowRules.h), and one
// token at a time by the character rules (scanOne and its helpers).
#include "tokenizer/Tokenizer.h"

#include <cstdint>
#include <cstring>

#include "tokenizer/CharClass.h"
#include "tokenizer/CharScan.h"
#include "tokenizer/Error.h"
#include "tokenizer/PlaceLedgerHooks.h"
#include "tokenizer/ReaderViews.h"
#include "tokenizer/TokenRules.h"
#include "tokenizer/WindowRules.h"

namespace funcscan {

namespace {

constexpr std::size_t lookBack = 2;
// Room before the block for what a refill keeps from `pos` on. A refill is asked for at most three
// characters (a line continuation of a backslash and CR LF) and keeps fewer than it was asked for,
// so two places would do; the third leaves every read room for a whole block and one character
// more.
constexpr std::size_t keptRoom = 3;
// Room after the sentinel for the sixteen-byte loads of the bulk skips, and for readers of the
// waiting tokens, which start before the last window of what is read.
constexpr std::size_t padding = detail::readableAfterWaiting;
// The count of line ends up to `limit` reads 63 bytes past it, the sentinel's place among them.
static_assert(padding >= 62, "room for the block count of line ends");
// Reads go to a place on a 64-byte boundary: the kernel copies a file out of its page cache to
// any other place at about half the speed (seen on AMD EPYC), a third of the time of a scan of
// many small files.
constexpr std::size_t readAlignment = 64;

/// The place in `storage`, within its first readAlignment bytes, where a buffer starts whose
/// `before` first bytes come before an aligned place.
char* bufferStart(char* storage, std::size_t before) {
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(storage) + before;
  return storage + (readAlignment - at % readAlignment) % readAlignment;
}

const detail::TokenMarks noMarks{};

}  // namespace

// Setting up.

Tokenizer::Tokenizer(const std::string& text, bool isFile, std::size_t blockSize)
    : Tokenizer(text, isFile, TokenizerOptions{}, blockSize) {}

Tokenizer::Tokenizer(const std::string& text, bool isFile, const TokenizerOptions& options,
                     std::size_t blockSize)
    : options(options),
      blockSize(blockSize < 2 ? 2 : blockSize),
      cutAt(options.cutTokensAt == 0                             ? ~std::size_t{0}
            : options.cutTokensAt < TokenizerOptions::minimumCut ? TokenizerOptions::minimumCut
                                                                 : options.cutTokensAt),
      storage(new char[readAlignment - 1 + lookBack + keptRoom + this->blockSize + 1 + padding]) {
  if (isFile || !text.empty()) {
    if (!open(text, isFile)) throw Error("can't open " + text);
  } else {
    open(text, false);
  }
}

Tokenizer::~Tokenizer() {
  recall();
}

bool Tokenizer::open(const std::string& text, bool isFile) {
  recall();
  if (placeLedger) detail::resetPlaces(*placeLedger);
  stream = nullptr;
  fileInput.close();
  buffer = bufferStart(storage.get(), lookBack);
  buffer[0] = buffer[1] = '\0';
  pos = limit = buffer + lookBack;
  *limit = '\n';
  std::memset(limit + 1, 0, padding);
  tokenStart = nullptr;
  spill.clear();
  queueHead = queueTail = 0;
  checkAt = pos;
  checkLine = checkColumn = 1;
  lastStart = nullptr;
  lastPosition = SourcePosition{1, 1};
  underwayResolved = false;
  origin = 0 - static_cast<std::uint64_t>(lookBack);
  lastOffset = underwayOffset = 0;
  fresh = true;
  sourceEnded = true;
  if (isFile) {
    if (text.empty() || fileInput.open(text) != 0) return false;
    stream = &fileInput;
  } else {
    textInput.open(text);
    stream = &textInput;
  }
  textSource = !isFile;
  sourceEnded = false;
  return true;
}

void Tokenizer::open(CharSource& source) {
  open(std::string(), false);
  stream = &source;
  textSource = false;
}

void Tokenizer::recallBorrower() {
  const detail::Borrower reader = borrower;
  borrower = detail::Borrower{nullptr, nullptr};
  reader.giveBack(reader.holder);
}

// The block buffer.

bool Tokenizer::refill(std::size_t count) {
  // Only an empty queue lets a refill happen; what it held points into the old buffer.
  recall();
  const char* keepFrom = pos - lookBack;
  if (options.positions) {
    // The marks are settled while the token handed out last still has its place here.
    if (placeLedger) detail::settlePlacesBeforeRefill(*placeLedger, *this);
    carryPositions(keepFrom);
    if (placeLedger) detail::placesRefilled(*placeLedger);
    origin = offsetOf(keepFrom);
  }
  queueHead = queueTail = 0;
  if (tokenStart) spillToken(tokenStart, pos);
  std::size_t keep = limit - keepFrom;
  buffer = bufferStart(storage.get(), keep);
  std::memmove(buffer, keepFrom, keep);
  pos = buffer + lookBack;
  limit = buffer + keep;
  if (options.positions) checkAt = buffer + (checkAt - keepFrom);
  if (tokenStart) tokenStart = pos;
  char* bufferEnd = buffer + lookBack + keptRoom + blockSize;
  while (static_cast<std::size_t>(limit - pos) < count && !sourceEnded) {
    std::size_t room = static_cast<std::size_t>(bufferEnd - limit);
    // Whole reads of a large block end where the next one stays aligned.
    if (room >= 4096) room -= room % readAlignment;
    std::size_t got = stream->read(limit, room);
    if (got == 0) sourceEnded = true;
    limit += got;
  }
  // The newline stops every scan of word characters or blanks at the end of the block; the bulk
  // skips may read on past it, and find the bytes there set.
  *limit = '\n';
  std::memset(limit + 1, 0, padding);
  return static_cast<std::size_t>(limit - pos) >= count;
}

// The entry point past the queue, and the window rules that fill the queue.

bool charscan::windowsTakeAvx2() {
  static const bool avx2 = hasAvx2();
  return avx2;
}

std::string_view Tokenizer::nextTokenSlow() {
  // Whoever reads ahead or in place lets go first, and leaves `pos` where the next token starts.
  recall();
  // The token handed out before has no position to keep from here on.
  if (options.positions) lastStart = nullptr;
  if (!fresh) {
    scanWindows();
    if (queueHead < queueTail) {
      const std::size_t i = queueHead++;
      return std::string_view(queueBase + queueOffset[i], queueLength[i]);
    }
  }
  return scanOne();
}

// Cuts the tokens into the tokenizer's queue, with their marks.
struct Tokenizer::CutSink {
  const char* base;
  std::uint32_t* offset;
  std::uint32_t* length;
  std::uint8_t* mark;
  const detail::TokenMarks* marks;
  std::size_t count;
  std::size_t room;  // the tokens to cut at most, past the last window's
  std::size_t cut;   // the longest token handed out: only one taken whole can be longer

  // The window rules work on it in place: its copy in registers and the write-back cost more
  // than the stores through its arrays that they spare.
  static constexpr bool inPlace = true;

  // A window adds at most one token for each of its characters, and one taken whole past it.
  bool hasRoom() const { return count + charscan::window + 1 <= room; }
  bool segment(const windowrules::SegmentBits& s) {
    const std::size_t segmentStart = count;
    count = windowrules::cutBits(s.starts, s.ends, static_cast<std::uint32_t>(s.p - base), offset,
                                 length, count, queueCapacity);
    // Only a one-byte token can have a mark here; with no marks chosen, every mark stays 0.
    if (marks == &noMarks) return true;
    for (std::size_t i = segmentStart; i < count; ++i) {
      mark[i] = length[i] == 1 ? marks->oneByte[static_cast<unsigned char>(base[offset[i]])]
                               : std::uint8_t{0};
    }
    return true;
  }
  bool whole(const char* start, const char* end, bool comment) {
    offset[count] = static_cast<std::uint32_t>(start - base);
    const std::size_t bytes = static_cast<std::size_t>(end - start);
    length[count] = static_cast<std::uint32_t>(bytes < cut ? bytes : cut);
    mark[count] = comment ? marks->comment : std::uint8_t{0};
    ++count;
    return true;
  }
};

void Tokenizer::scanWindows() {
  // Every window reads one character past itself.
  recall();
  queueHead = queueTail = 0;
  if (static_cast<std::size_t>(limit - pos) < charscan::window + 1) return;
  queueBase = pos;
  CutSink sink{pos, queueOffset, queueLength, queueMark, tokenMarks ? tokenMarks : &noMarks,
               0,   queueRoom,   cutAt};
  pos = windowrules::runWindowRules(pos,
                                    detail::Ahead{pos, limit, returnComments, options.cxxLiterals,
                                                  options.lineContinuations, options.cEscapes},
                                    sink);
  queueTail = sink.count;
}

// The character rules, one token at a time.

std::string_view Tokenizer::scanOne() {
  spill.clear();
  // White space before the first token is dropped whole, newlines included.
  skipBlanks(fresh);
  fresh = false;
  for (;;) {
    if (!ensure(1)) return endOfInput();
    const std::uint8_t cls = charclass::of(*pos);
    if (cls & charclass::oneChar) {
      tokenStart = pos++;
      return finishToken();
    }
    if (cls & charclass::word) return readWord();
    bool lineComment;
    if (*pos == '/' && startsComment(lineComment)) {
      std::string_view comment = readClosed(lineComment ? tokenrules::Closing::lineComment
                                                        : tokenrules::Closing::blockComment);
      if (returnComments) return comment;
      // After a dropped comment, white space is dropped whole as at the start.
      spill.clear();
      skipBlanks(true);
      continue;
    }
    if (startsQuote()) return readClosed(tokenrules::Closing::quote);
    return readPunctuation();
  }
}

void Tokenizer::skipBlanks(bool newlinesToo) {
  for (;;) {
    if (newlinesToo) {
      const char* p = pos;
      while (p < limit && (charclass::of(*p) & charclass::white)) ++p;
      pos = p;
    } else {
      pos = charscan::skipBlanks(pos);
    }
    if (pos < limit) {
      // A line continuation is white space too.
      if (!options.lineContinuations || *pos != '\\') return;
      const std::size_t length = continuationLength();
      if (length == 0) return;
      pos += length;
    } else if (!refill(1)) {
      return;
    }
  }
}

std::size_t Tokenizer::continuationLength() {
  if (!ensure(2)) return 0;
  if (pos[1] == '\n') return 2;
  return pos[1] == '\r' && ensure(3) && pos[2] == '\n' ? 3 : 0;
}

bool Tokenizer::startsComment(bool& lineComment) {
  if (tokenrules::afterBackslash(pos) || !ensure(2)) return false;
  lineComment = pos[1] == '/';
  return lineComment || pos[1] == '*';
}

bool Tokenizer::startsQuote() const {
  return (*pos == '\'' || *pos == '"') && !tokenrules::afterBackslash(pos);
}

std::string_view Tokenizer::readClosed(tokenrules::Closing closing) {
  // Past the opening "//" or "/*", or past the opening quote.
  tokenStart = pos;
  if (closing == tokenrules::Closing::blockComment && options.cEscapes) {
    // The "*/" that closes must come after the "/*": in "/*/" the star is the opener's.
    ensure(3);
    const bool slashNext = limit - pos > 2 && pos[2] == '/';
    return readClosedFrom(closing, *pos, pos + (slashNext ? 3 : 2));
  }
  return readClosedFrom(closing, *pos, pos + (closing == tokenrules::Closing::quote ? 1 : 2));
}

std::string_view Tokenizer::readClosedFrom(tokenrules::Closing closing, char quote,
                                           const char* from) {
  using tokenrules::Closing;
  if (closing == Closing::quote && options.cEscapes) return readLiteralFrom(quote, from);
  for (;;) {
    if (const char* hit = tokenrules::findClose(from, limit, closing, quote,
                                                options.lineContinuations, options.cEscapes)) {
      pos = hit + (closing == Closing::lineComment ? 0 : 1);
      return finishToken();
    }
    pos = limit;
    if (!refill(1)) return finishToken();
    from = pos;
  }
}

std::string_view Tokenizer::readLiteralFrom(char quote, const char* from) {
  for (;;) {
    const tokenrules::LiteralEnd end = tokenrules::findLiteralEnd(from, limit, quote);
    if (end.at) {
      // The closing quote belongs to the literal; the line end that ends it does not.
      pos = end.at + (*end.at == quote ? 1 : 0);
      return finishToken();
    }
    // A backslash whose escape the text read so far cannot settle is read again after the refill,
    // with at least one character more.
    pos = end.resume;
    if (!refill(static_cast<std::size_t>(limit - pos) + 1)) {
      pos = limit;
      return finishToken();
    }
    from = pos;
  }
}

std::string_view Tokenizer::readWord() {
  tokenStart = pos;
  for (;;) {
    pos = charscan::skipWordChars(pos);
    if (pos < limit) {
      if (!options.cxxLiterals || (*pos != '\'' && *pos != '"')) return finishToken();
      if (!readWordBeforeQuote()) return finishToken();
      if (tokenStart == nullptr) return tokenView;
    } else if (!refill(1)) {
      return finishToken();
    }
  }
}

bool Tokenizer::readWordBeforeQuote() {
  // The whole word so far, joined to what a refill saved of it.
  if (!spill.empty()) {
    spillToken(tokenStart, pos);
    tokenStart = pos;
  }
  std::string_view word = spill;
  if (spill.empty()) word = std::string_view(tokenStart, pos - tokenStart);
  const char quote = *pos;
  if (quote == '\'' && word[0] >= '0' && word[0] <= '9') {
    // A digit separator, when a word character follows: the number goes on.
    if (!ensure(2) || !(charclass::of(pos[1]) & charclass::word)) return false;
    ++pos;
    return true;
  }
  if (quote == '"' && tokenrules::isRawPrefix(word)) {
    tokenView = readRaw();
    return true;
  }
  if (!tokenrules::isEncodingPrefix(word)) return false;
  tokenView = readClosedFrom(tokenrules::Closing::quote, quote, pos + 1);
  return true;
}

std::string_view Tokenizer::readRaw() {
  // Past the opening quote: the delimiter up to "(".
  char delimiter[tokenrules::longestDelimiter];
  std::size_t length = 0;
  ++pos;
  for (;;) {
    if (!ensure(1)) return finishToken();
    if (*pos == '(') break;
    // A delimiter that breaks off makes an ordinary literal of it, read on from here; what it
    // held is neither quote nor backslash.
    if (!tokenrules::isDelimiterChar(*pos) || length == tokenrules::longestDelimiter) {
      return readClosedFrom(tokenrules::Closing::quote, '"', pos);
    }
    delimiter[length++] = *pos++;
  }
  ++pos;
  // The body, up to the first ")", delimiter and quote. `matched` counts the characters of that
  // closing matched so far; ")" stands nowhere else in it, so a mismatch starts again from it.
  std::size_t matched = 0;
  for (;;) {
    if (!ensure(1)) return finishToken();
    if (matched == 0) {
      const void* paren = std::memchr(pos, ')', limit - pos);
      if (!paren) {
        pos = limit;
        continue;
      }
      pos = static_cast<const char*>(paren) + 1;
      matched = 1;
      continue;
    }
    const char c = *pos++;
    if (matched <= length) {
      matched = c == delimiter[matched - 1] ? matched + 1 : c == ')' ? 1 : 0;
    } else if (c == '"') {
      return finishToken();
    } else {
      matched = c == ')' ? 1 : 0;
    }
  }
}

std::string_view Tokenizer::readPunctuation() {
  tokenStart = pos++;
  for (;;) {
    if (!ensure(1)) {
      tokenStart = nullptr;
      spill.clear();
      return endOfInput();
    }
    if (charclass::of(*pos) & (charclass::white | charclass::oneChar | charclass::word)) break;
    bool lineComment;
    if (*pos == '/' ? startsComment(lineComment) : startsQuote()) break;
    if (*pos == '\\' && options.lineContinuations && continuationLength() > 0) break;
    ++pos;
  }
  return finishToken();
}

std::string_view Tokenizer::finishToken() {
  const char* start = tokenStart;
  tokenStart = nullptr;
  if (options.positions) {
    if (underwayResolved) {
      lastStart = nullptr;
      lastPosition = underwayPosition;
      lastOffset = underwayOffset;
      underwayResolved = false;
    } else {
      lastStart = start;
    }
  }
  if (spill.empty()) {
    const std::size_t length = static_cast<std::size_t>(pos - start);
    return std::string_view(start, length < cutAt ? length : cutAt);
  }
  spillToken(start, pos);
  // As a token in the buffer, it has bytes after it that may be read.
  const std::size_t length = spill.size();
  spill.append(detail::readableAfterToken, '\0');
  return std::string_view(spill.data(), length);
}

std::string_view Tokenizer::endOfInput() {
  if (options.positions) {
    lastStart = pos;
    underwayResolved = false;
  }
  return {};
}

// Source positions.

SourcePosition Tokenizer::tokenPosition() {
  if (!options.positions) return SourcePosition{1, 1};
  if (queueHead > 0) return tokenAt(queueBase + queueOffset[queueHead - 1]);
  if (lastStart) return tokenAt(lastStart);
  return lastPosition;
}

SourcePosition Tokenizer::positionAt(const char* p) {
  // Positions are asked in the order of the text; `p` before `checkAt` is the place last asked.
  if (p > checkAt) {
    if (placeLedger) detail::beforeCountMoves(*placeLedger, *this);
    if (p - checkAt <= 16) {
      // Most asks come a token or two after the last: one look at sixteen bytes (the buffer's
      // padding lets it read past `limit`).
      const unsigned newlines =
          charscan::newlinesIn16(checkAt) & ((1u << static_cast<unsigned>(p - checkAt)) - 1);
      if (newlines) {
        // Mostly one line end; more are counted one by one.
        for (unsigned more = newlines & (newlines - 1); more; more &= more - 1) ++checkLine;
        ++checkLine;
        checkColumn = 1 + static_cast<std::uint64_t>(p - checkAt) -
                      static_cast<std::uint64_t>(32 - __builtin_clz(newlines));
      } else {
        checkColumn += static_cast<std::uint64_t>(p - checkAt);
      }
      checkAt = p;
    } else {
      countLinesTo(p);
    }
  }
  constexpr std::uint64_t widest = UINT32_MAX;
  return SourcePosition{checkLine,
                        static_cast<std::uint32_t>(checkColumn < widest ? checkColumn : widest)};
}

__attribute__((noinline)) void Tokenizer::countLinesTo(const char* p) {
  // The buffer's padding lets the block count read past `p`, which is at most `limit`.
  const charscan::NewlineCount newlines = charscan::countNewlines(checkAt, p);
  checkLine += newlines.count;
  checkColumn = newlines.last ? static_cast<std::uint64_t>(p - newlines.last)
                              : checkColumn + static_cast<std::uint64_t>(p - checkAt);
  checkAt = p;
}

SourcePosition Tokenizer::tokenAt(const char* p) {
  SourcePosition at = positionAt(p);
  // A text hands CR LF over whole; its newline token starts at the CR, as in a file, whose
  // source drops the CR before the LF. A token has its look-back before it.
  if (textSource && p < limit && *p == '\n' && p[-1] == '\r') --at.column;
  return at;
}

void Tokenizer::carryPositions(const char* keepFrom) {
  // The queue is empty here; its last token, taken, is the last token handed out.
  if (queueHead > 0) lastStart = queueBase + queueOffset[queueHead - 1];
  if (lastStart) {
    lastPosition = tokenAt(lastStart);
    lastOffset = offsetOf(lastStart);
    lastStart = nullptr;
  }
  if (tokenStart && !underwayResolved) {
    underwayPosition = tokenAt(tokenStart);
    underwayOffset = offsetOf(tokenStart);
    underwayResolved = true;
  }
  positionAt(keepFrom);
}

}  // namespace funcscan
