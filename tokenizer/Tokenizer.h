// Tokenizer: reads one source, a file in text mode or a text in memory, and cuts it into tokens:
// words, punctuation runs, one-character tokens (the newline token "\n" among them), comments and
// quoted literals. The empty text means that the input has ended.
//
// Each rule looks at the character ahead and at most two characters back (the escape rules, see
// tokenizer/TokenRules.h); with C's escapes a literal is read forwards from its opening quote,
// each backslash taking the character after it. The text is read in blocks into one buffer, and
// tokens are cut there: mostly 64 characters at a time from bit masks of their classes, into a
// queue (tokenizer/WindowRules.h), and one at a time by the class table where a window cannot
// settle a token (Tokenizer.cpp). The tests hold both to a literal model of the rules, which reads
// one character at a time.
#pragma once

#include "NeedsCxx17.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tokenizer/CharSource.h"

namespace funcscan {

namespace tokenrules {
enum class Closing;  // tokenizer/TokenRules.h
}

namespace detail {
struct TokenizerAccess;  // tokenizer/TokenizerAccess.h
struct TokenMarks;
class PlaceLedger;
struct PlaceLedgerDeleter {
  void operator()(PlaceLedger* ledger) const;
};
/// Who reads the tokenizer's text in place, told by `giveBack(holder)` to let go before the
/// tokenizer next cuts, reads or goes away.
struct Borrower {
  void (*giveBack)(void* holder);
  void* holder;
};
}  // namespace detail

/// What a Tokenizer does beyond funcscan's token rules. All off by default, which is funcscan's
/// tokenizer exactly, at its speed.
struct TokenizerOptions {
  /// tokenPosition() may be asked. Off, the tokenizer keeps no count of lines.
  bool positions = false;
  /// C++'s literal forms: a raw string literal `R"delim( ... )delim"` with its prefix (R, u8R, uR,
  /// UR, LR) is one token, quotes, backslashes and line ends included; an encoding prefix (u8, u,
  /// U, L) joins the literal it stands right before; a `'` between two word characters of a word
  /// that starts with a digit is a digit separator, part of the word.
  bool cxxLiterals = false;
  /// A backslash right before a line end (LF, or CR LF) is white space, no token and no newline
  /// token, outside comments and literals; it carries a line comment on to the next line also
  /// before CR LF. Inside literals and block comments it stays part of their text.
  bool lineContinuations = false;
  /// C's escapes: inside a literal a backslash escapes the one character after it, so that a run
  /// of backslashes pairs up (`"\\\""` is one literal); an ordinary literal that no quote closes
  /// ends right before the line end, which no backslash escapes; a block comment ends at the first
  /// "*/" after its "/*", a backslash before it or not. Without it, a quote or "*/" counts as
  /// escaped where one backslash stands right before it and no second before that, and a literal
  /// runs on over line ends.
  bool cEscapes = false;
  /// 0: every token is handed out whole, however long. Else a token longer than this many bytes
  /// (at least minimumCut: enough to tell a token's kind, a comment by its "/*" or "//", a literal
  /// by its prefix and quote) is handed out as its first bytes only, and the rest of it is read and
  /// passed over without being held: a reader that needs no long token whole reads any input in
  /// memory bounded by this. Every token keeps its position and offset, and the tokens after it are
  /// those without the cut; a reader tells a cut token by its length, this many bytes. (What a
  /// reader finds ahead in the text itself, by TokenizerAccess::readAhead, it finds uncut.)
  std::size_t cutTokensAt = 0;
  /// The least cut: a token that a window settles (64 bytes at most) is never cut.
  static constexpr std::size_t minimumCut = 64;
};

/// Where a token starts in the source: the line (1-based, every line end before it counted, those
/// inside comments, literals and line continuations too; CR LF is one line end, a lone CR none) and
/// the column (1-based, in bytes from the line's start). The newline token of a CR LF starts at its
/// CR. A file and the same bytes given as a text have the same positions.
struct SourcePosition {
  std::uint64_t line;
  std::uint32_t column;  // a column past 2^32 - 1 is given as 2^32 - 1
  bool operator==(const SourcePosition& other) const {
    return line == other.line && column == other.column;
  }
  bool operator!=(const SourcePosition& other) const { return !(*this == other); }
};

class Tokenizer {
 public:
  static constexpr std::size_t defaultBlockSize = 256 * 1024;

  /// Opens the source: with `isFile`, the file named `text`, else `text` itself (up to its first
  /// NUL). Raises Error "can't open " + text when a file cannot be opened, a directory or an empty
  /// name included. An empty text with `isFile` false is an empty input. `blockSize` is the size of
  /// the blocks read at a time.
  Tokenizer(const std::string& text, bool isFile, std::size_t blockSize = defaultBlockSize);
  /// The same, with the token rules and the positions that `options` choose.
  Tokenizer(const std::string& text, bool isFile, const TokenizerOptions& options,
            std::size_t blockSize = defaultBlockSize);
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;
  ~Tokenizer();

  /// Gives up any source held and opens a new one, reading again from its start. True when the
  /// new source is good.
  bool open(const std::string& text, bool isFile);
  /// The same for `source`, which the caller keeps (and may ask why a read failed) while it is
  /// read: a source that gives line ends as a file in text mode does, CR LF as LF.
  void open(CharSource& source);

  /// When true, comments are returned as tokens; when false (the default), they are dropped.
  void setReturnComments(bool on) {
    // Tokens cut ahead, what a reader found ahead and comments dropped ahead went by the old
    // setting: go back to the end of the last token handed out and cut again from there.
    if (on != returnComments) {
      recall();
      dropQueue();
    }
    returnComments = on;
  }

  /// True when the character ahead is the end of input. False before anything is read, even for
  /// an empty source. May read the next block; raises Error "can't read " + name on a read fault.
  bool atEnd() { return queueHead == queueTail && !fresh && !ensure(1); }

  const TokenizerOptions& tokenizerOptions() const { return options; }

  /// The next token, or the empty text at the end of input.
  std::string nextToken() { return std::string(nextTokenView()); }

  /// The next token as a view that stays valid until the next call of nextTokenView, nextToken,
  /// atEnd or open.
  std::string_view nextTokenView() {
    if (queueHead < queueTail) {
      const std::size_t i = queueHead++;
      return std::string_view(queueBase + queueOffset[i], queueLength[i]);
    }
    return nextTokenSlow();
  }

  /// Where the token last handed out by nextToken or nextTokenView starts; for the empty text at
  /// the end of input, the end of input (its line is then the number of line ends plus one). Asked
  /// before any token, {1, 1}. Needs options.positions (else it gives {1, 1}); found by counting
  /// the line ends from the place last asked about, so asking costs in proportion to the text
  /// between, and not asking costs nothing. Right until the next call of nextToken, nextTokenView
  /// or open, atEnd calls in between included. Tokens that a SemiExp takes have no position here.
  SourcePosition tokenPosition();

  /// Where the token last handed out starts, as a count of the bytes that the tokenizer read
  /// before it (for a file, a CR dropped before LF is no byte here); for the empty text at the
  /// end of input, the count of all. Needs options.positions (else 0). Costs no count of lines.
  std::uint64_t tokenOffset() const {
    if (queueHead > 0) return offsetOf(queueBase + queueOffset[queueHead - 1]);
    return lastStart ? offsetOf(lastStart) : lastOffset;
  }

 private:
  // The library's own readers (semi/) go further than tokens: they read the waiting tokens in
  // bulk, read ahead by the window rules and borrow the text.
  friend struct detail::TokenizerAccess;

  // Setting up, and the borrower.

  /// Tells the borrower, if any, to give back the tokens it reads in place.
  void recall() {
    if (borrower.holder) recallBorrower();
  }
  void recallBorrower();

  // The block buffer.

  /// Makes `count` characters from `pos` on readable, unless the input ends first; gives whether
  /// it could. Keeps the two characters before `pos` readable, and saves the part of the token
  /// under way that lies before `pos`.
  bool ensure(std::size_t count) {
    return static_cast<std::size_t>(limit - pos) >= count || refill(count);
  }
  bool refill(std::size_t count);

  // The entry point past the queue, and the queue.

  /// Tokens are cut a window at a time into this queue while the buffer holds enough characters
  /// ahead; the character rules one at a time take over near the end of the buffer, at the first
  /// call, and for tokens that the window cannot settle.
  static constexpr std::size_t queueCapacity = 512;
  std::string_view nextTokenSlow();
  /// Fills the queue from `pos` on; leaves it empty when the window rules cannot go ahead.
  void scanWindows();
  struct CutSink;
  /// Goes back to the end of the last token handed out, and forgets the tokens cut ahead.
  void dropQueue() {
    if (queueTail == 0) return;
    if (options.positions && queueHead > 0) lastStart = queueBase + queueOffset[queueHead - 1];
    pos =
        queueBase + (queueHead == 0 ? 0 : queueOffset[queueHead - 1] + queueLength[queueHead - 1]);
    queueHead = queueTail = 0;
  }

  // The character rules, one token at a time.

  std::string_view scanOne();
  /// Skips white space other than the newline; with `newlinesToo`, the newline as well.
  void skipBlanks(bool newlinesToo);
  /// Whether the character at `pos` opens a comment, and of which kind.
  bool startsComment(bool& lineComment);
  /// Whether the character at `pos` opens a quoted literal.
  bool startsQuote() const;
  /// Reads the whole comment or literal that opens at `pos`.
  std::string_view readClosed(tokenrules::Closing closing);
  /// Reads on the comment or literal under way, whose body goes on at `from`, to its end.
  std::string_view readClosedFrom(tokenrules::Closing closing, char quote, const char* from);
  /// readClosedFrom for a literal, with C's escapes.
  std::string_view readLiteralFrom(char quote, const char* from);
  std::string_view readWord();
  /// With cxxLiterals, at the quote after the word under way: takes a digit separator (true, the
  /// word goes on), or reads the literal that a prefix joins into `tokenView` (true, the token is
  /// done); false where the word ends before the quote.
  bool readWordBeforeQuote();
  /// A raw string literal from its opening quote at `pos`, as the rest of the token under way.
  std::string_view readRaw();
  /// With lineContinuations, at a backslash: the length of the line continuation there (2 or 3),
  /// or 0.
  std::size_t continuationLength();
  /// A run of other characters; empty when the run meets the end of input, which discards it.
  std::string_view readPunctuation();
  /// The token from `tokenStart` to `pos`, joined to the part saved by refill.
  std::string_view finishToken();
  /// Saves the part of the token under way from `from` to `to` in `spill`, as far as the cut
  /// lets it.
  void spillToken(const char* from, const char* to) {
    const std::size_t room = cutAt > spill.size() ? cutAt - spill.size() : 0;
    const std::size_t length = static_cast<std::size_t>(to - from);
    spill.append(from, length < room ? length : room);
  }
  /// The empty text that ends the input, which starts at the end of input.
  std::string_view endOfInput();

  // Source positions, with options.positions.

  /// The position of `p`, at or after `checkAt`, which then moves there.
  SourcePosition positionAt(const char* p);
  /// positionAt's count over a long stretch, in blocks.
  void countLinesTo(const char* p);
  /// positionAt for `p`, where a token starts.
  SourcePosition tokenAt(const char* p);
  /// The offset of `p` in what the source has delivered.
  std::uint64_t offsetOf(const char* p) const {
    return origin + static_cast<std::uint64_t>(p - buffer);
  }
  /// Before a refill drops what lies before `keepFrom`: settles the positions of the last token
  /// handed out and of the token under way, and moves `checkAt` to `keepFrom` at least.
  void carryPositions(const char* keepFrom);

  // The sources, kept from open to open (a file's name and all); `stream` is the one in use, or
  // null.
  FileSource fileInput;
  StringSource textInput;
  CharSource* stream = nullptr;
  TokenizerOptions options;
  std::size_t blockSize;
  std::size_t cutAt;                 // the longest token handed out, of options.cutTokensAt
  std::unique_ptr<char[]> storage;   // the buffer, with room to start it where reads are aligned
  char* buffer = nullptr;            // two characters of look-back, then the block, then a sentinel
  const char* pos = nullptr;         // the character ahead
  char* limit = nullptr;             // end of the characters read so far
  const char* tokenStart = nullptr;  // start of the token under way, or null
  std::string spill;                 // the part of a token that a refill moved out of the buffer
  std::string_view tokenView;        // a token that readWordBeforeQuote finished
  const char* queueBase = nullptr;
  std::uint32_t queueOffset[queueCapacity];
  std::uint32_t queueLength[queueCapacity];
  std::uint8_t queueMark[queueCapacity + 16] = {};
  std::size_t queueHead = 0;
  std::size_t queueTail = 0;
  std::size_t queueRoom = queueCapacity;           // what a reader lets the window rules cut ahead
  const detail::TokenMarks* tokenMarks = nullptr;  // none: every mark 0
  detail::Borrower borrower{nullptr, nullptr};
  std::unique_ptr<detail::PlaceLedger, detail::PlaceLedgerDeleter>
      placeLedger;  // made when a reader first marks a place
  bool sourceEnded = true;
  bool fresh = true;  // nothing taken yet: white space before the first token yields nothing
  bool returnComments = false;
  bool textSource = false;  // CR LF arrives whole, not as the LF alone
  // Positions: the line ends before `checkAt` are counted; `checkLine` and `checkColumn` are its
  // place. The last token handed out starts at `lastStart`, or, where that is null, at
  // `lastPosition`; the token under way, once a refill has moved its start out of the buffer, at
  // `underwayPosition`.
  const char* checkAt = nullptr;
  std::uint64_t checkLine = 1;
  std::uint64_t checkColumn = 1;
  const char* lastStart = nullptr;
  SourcePosition lastPosition{1, 1};
  SourcePosition underwayPosition{1, 1};
  bool underwayResolved = false;
  // Offsets: the first byte of the buffer is at offset `origin` (which wraps below 0 before the
  // first refill, for the look-back). lastOffset and lastPosition are the place of one token:
  // the last handed out before the last refill, or the one under way at it once handed out;
  // underwayOffset goes with underwayPosition.
  std::uint64_t origin = 0;
  std::uint64_t lastOffset = 0;
  std::uint64_t underwayOffset = 0;
};

}  // namespace funcscan
