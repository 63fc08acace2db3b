// Tokenizer: reads one source, a file in text mode or a text in memory, and cuts it into tokens:
// words, punctuation runs, one-character tokens (the newline token "\n" among them), comments and
// quoted literals. The empty text means that the input has ended.
//
// The rules are those of a four-character window (two characters back, the current one and one
// ahead) with one character of put-back. This class reaches the same tokens from a position in a
// block buffer, since a put-back is always taken again by the next token: mostly 64 characters
// at a time from bit masks of their classes, and one character at a time by the class table where
// a window cannot settle a token.
#pragma once

#include "NeedsCxx17.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tokenizer/CharSource.h"

namespace funcscan {

class Tokenizer {
 public:
  static constexpr std::size_t defaultBlockSize = 256 * 1024;

  /// Opens the source: with `isFile`, the file named `text`, else `text` itself (up to its first
  /// NUL). Raises Error "can't open " + text when a file cannot be opened, a directory or an empty
  /// name included. An empty text with `isFile` false is an empty input. `blockSize` is the size of
  /// the blocks read at a time.
  Tokenizer(const std::string& text, bool isFile, std::size_t blockSize = defaultBlockSize);
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;
  ~Tokenizer() { recall(); }

  /// Gives up any source held and opens a new one, reading again from its start. True when the
  /// new source is good.
  bool open(const std::string& text, bool isFile);

  /// When true, comments are returned as tokens; when false (the default), they are dropped.
  void setReturnComments(bool on) {
    // Tokens cut ahead, runs found ahead and comments dropped ahead went by the old setting: go
    // back to the end of the last token handed out and cut again from there.
    if (on != returnComments) {
      recall();
      dropRuns();
      dropQueue();
    }
    returnComments = on;
  }

  /// True when the character ahead is the end of input. False before anything is read, even for
  /// an empty source. May read the next block; raises Error "can't read " + name on a read fault.
  bool atEnd() { return queueHead == queueTail && runHead == runTail && !fresh && !ensure(1); }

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

  /// What a token is, as far as the end of a semi-expression goes. A comment is a token that
  /// begins with "//" or "/*".
  enum TokenKind : std::uint8_t {
    ordinaryToken = 0,
    braceOrSemicolon = 1,  // "{", "}" or ";"
    newlineToken = 2,      // "\n"
    hashToken = 4,         // "#"
    commentToken = 8,      // a comment
  };
  static TokenKind kindOf(std::string_view token);

  /// Tokens already cut and waiting, in order, in one stretch of memory that stays put until the
  /// next call of a member other than these two. Taking them with takeWaiting is the same as
  /// taking them one by one. Token i starts at base + offset[i]; kind may be read up to 16
  /// entries past count.
  struct Waiting {
    const char* base;
    const std::uint32_t* offset;
    const std::uint32_t* length;
    const std::uint8_t* kind;
    std::size_t count;
  };
  /// Bytes that may be read past the start of any waiting token.
  static constexpr std::size_t readableAfterWaiting = 64;
  Waiting waiting() const {
    return Waiting{queueBase, queueOffset + queueHead, queueLength + queueHead,
                   queueKind + queueHead, queueTail - queueHead};
  }
  void takeWaiting(std::size_t count) { queueHead += count; }

  /// A run of tokens up to and including the first that ends a semi-expression: "{", "}", ";",
  /// a newline after a "#" token of the run or, when asked for, a comment. Offsets are from
  /// runBase(); white space may come before the first token.
  struct Run {
    std::uint32_t start;
    std::uint32_t end;        // past the last token
    std::uint32_t lastStart;  // where the last token begins
    std::uint32_t tokens;
    std::uint32_t newlines;    // newline tokens
    std::uint32_t firstPiece;  // where the bits of its tokens begin, in the tokenizer's keeping
  };
  /// The next run, taking it as if its tokens were taken one by one, or null where runs cannot
  /// be found ahead (then take tokens). Comment tokens end runs when `commentsEnd`. The run stays
  /// readable until the next call of this member; its text, and cutRun on it, until the borrower
  /// is told to give back (see lend).
  const Run* nextRun(bool commentsEnd) {
    if (const Run* run = foundRun(commentsEnd)) return run;
    return planRuns(commentsEnd);
  }
  /// nextRun where the run is found already, or null; never cuts, reads or calls the borrower.
  const Run* foundRun(bool commentsEnd) {
    if (runHead < runTail && runsEndAtComments == commentsEnd) return &runs[runHead++];
    return nullptr;
  }
  const char* runBase() const { return queueBase; }
  /// Cuts the tokens of a run taken from nextRun into `offset` and `length`, which have room for
  /// `run.tokens` entries, with offsets from where the run starts. Gives how many it cut, which
  /// is `run.tokens`.
  std::size_t cutRun(const Run& run, std::uint32_t* offset, std::uint32_t* length) const;

  /// A reader that goes on reading tokens it took from waiting() in place, after taking them. It
  /// is told to copy them out before the tokenizer next cuts, reads or goes away.
  class Borrower {
   public:
    virtual void giveBack() = 0;

   protected:
    ~Borrower() = default;
  };
  /// Makes `reader` the one borrower, first telling the one before, if any, to give back.
  void lend(Borrower* reader) {
    if (borrower != reader) recall();
    borrower = reader;
  }
  /// Forgets `reader` as the borrower, without telling it anything.
  void forget(const Borrower* reader) {
    if (borrower == reader) borrower = nullptr;
  }

  static bool isOneCharToken(unsigned char c);
  static bool isWordChar(unsigned char c);

 private:
  /// Tokens are cut a window of 64 characters at a time into this queue while the buffer holds
  /// enough characters ahead; the character rules one at a time take over near the end of the
  /// buffer, at the first call, and for tokens that the window cannot settle.
  static constexpr std::size_t queueCapacity = 512;

  /// Tells the borrower, if any, to give back the tokens it reads in place.
  void recall() {
    if (borrower) recallBorrower();
  }
  void recallBorrower();
  std::string_view nextTokenSlow();
  /// Fills the queue from `pos` on; leaves it empty when the window rules cannot go ahead.
  void scanWindows();
  /// Finds runs from `pos` on into `runs`, and moves `pos` past the last; gives the first or null.
  const Run* planRuns(bool commentsEnd);
  /// Goes back to the end of the last token handed out, and forgets the tokens cut ahead.
  void dropQueue() {
    if (queueTail == 0) return;
    pos = const_cast<char*>(queueBase) +
          (queueHead == 0 ? 0 : queueOffset[queueHead - 1] + queueLength[queueHead - 1]);
    queueHead = queueTail = 0;
  }
  /// Goes back to the start of the first run not taken, and forgets the runs.
  void dropRuns() {
    if (runHead < runTail) pos = const_cast<char*>(queueBase) + runs[runHead].start;
    runHead = runTail = 0;
  }
  /// The window rules from `p` on, each window classified by `classify`, handing what they find
  /// to `sink` (which cuts tokens or finds runs); give where they stopped. Built for the
  /// baseline instruction set and for AVX2, and for each kind of sink.
  template <typename Classify, typename Sink>
  const char* windowRules(Classify classify, const char* p, Sink& sink) const;
  struct CutSink;
  struct RunSink;
  template <typename Sink>
  const char* windowRulesBaseline(const char* p, Sink& sink) const;
  template <typename Sink>
  const char* windowRulesAvx2(const char* p, Sink& sink) const;
  /// The window rules on the best instruction set of this processor.
  template <typename Sink>
  const char* runWindowRules(const char* p, Sink& sink) const;
  /// One token by the character rules.
  std::string_view scanOne();

  /// Makes `count` characters from `pos` on readable, unless the input ends first; gives whether
  /// it could. Keeps the two characters before `pos` readable, and saves the part of the token
  /// under way that lies before `pos`.
  bool ensure(std::size_t count) {
    return static_cast<std::size_t>(limit - pos) >= count || refill(count);
  }
  bool refill(std::size_t count);

  /// Skips white space other than the newline; with `newlinesToo`, the newline as well.
  void skipBlanks(bool newlinesToo);
  /// Whether the character at `pos` opens a comment, and of which kind.
  bool startsComment(bool& lineComment);
  /// Whether the character at `pos` opens a quoted literal.
  bool startsQuote() const;
  enum class Closing { lineComment, blockComment, quote };
  /// Where a comment or literal of this kind, whose body goes on at `from`, closes before `end`:
  /// the newline after a line comment, the '/' of "*/", the closing `quote`. Null if not there.
  /// Looks up to two characters back from each candidate.
  static const char* findClose(const char* from, const char* end, Closing closing, char quote);
  /// Reads the whole comment or literal that opens at `pos`.
  std::string_view readClosed(Closing closing);
  std::string_view readWord();
  /// A run of other characters; empty when the run meets the end of input, which discards it.
  std::string_view readPunctuation();
  /// The token from `tokenStart` to `pos`, joined to the part saved by refill.
  std::string_view finishToken();

  std::unique_ptr<CharSource> stream;
  std::size_t blockSize;
  std::unique_ptr<char[]> buffer;  // two characters of look-back, then the block, then a sentinel
  char* pos = nullptr;             // the character ahead
  char* limit = nullptr;           // end of the characters read so far
  char* tokenStart = nullptr;      // start of the token under way, or null
  std::string spill;               // the part of a token that a refill moved out of the buffer
  const char* queueBase = nullptr;
  std::uint32_t queueOffset[queueCapacity];
  std::uint32_t queueLength[queueCapacity];
  std::uint8_t queueKind[queueCapacity + 16] = {};
  std::size_t queueHead = 0;
  std::size_t queueTail = 0;
  // Runs found ahead, from queueBase, while the token queue is empty.
  static constexpr std::size_t runCapacity = 256;
  Run runs[runCapacity];
  // Where the tokens of the runs lie, so that a run can be cut without reading it again: the
  // bits of where tokens start and end in a stretch of a window, or one token that lies past a
  // window: a comment, a literal or a long word.
  struct Piece {
    std::uint32_t at;      // from queueBase
    std::uint32_t length;  // of that one token; 0 for a stretch of a window
    std::uint64_t starts;
    std::uint64_t ends;
  };
  static constexpr std::size_t pieceCapacity = 1024;
  Piece pieces[pieceCapacity];
  std::size_t pieceCount = 0;
  std::size_t runHead = 0;
  std::size_t runTail = 0;
  bool runsEndAtComments = false;
  Borrower* borrower = nullptr;
  bool sourceEnded = true;
  bool fresh = true;  // nothing taken yet: white space before the first token yields nothing
  bool returnComments = false;
};

}  // namespace funcscan
