// Holds Tokenizer::tokenPosition to a plain count over the text: the line and column of every
// token's first byte, as the literal model says where each token starts, for files and texts, at
// block sizes that put every token, comment, literal and CR LF across a block boundary, asking for
// every token or only for some (the count then runs over the tokens not asked for), or marking
// every token in the tokenizer's ledger of places and asking for the marks later, in any order.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "LiteralTokenizer.h"
#include "tests/support/ScratchFile.h"
#include "tests/support/Shrink.h"
#include "tests/support/Traces.h"
#include "tokenizer/PlaceLedger.h"
#include "tokenizer/Tokenizer.h"
#include "tokenizer/TokenizerAccess.h"

namespace funcscan {
std::ostream& operator<<(std::ostream& os, const SourcePosition& at) {
  return os << at.line << ":" << at.column;
}
}  // namespace funcscan

namespace funcscan::model {
namespace {

using namespace std::string_literals;
using testing_support::escaped;

/// One token, whether atEnd followed, and its position where it was asked ({0, 0} where not).
struct Placed {
  std::string token;
  bool atEndAfter;
  SourcePosition position;
  bool operator==(const Placed& other) const {
    return token == other.token && atEndAfter == other.atEndAfter && position == other.position;
  }
};
using PlacedTrace = std::vector<Placed>;

std::string describe(const PlacedTrace& trace) {
  std::string out;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    out += "    [" + std::to_string(i) + "] \"" + escaped(trace[i].token) + "\" " +
           std::to_string(trace[i].position.line) + ":" + std::to_string(trace[i].position.column) +
           (trace[i].atEndAfter ? "  (atEnd)" : "") + "\n";
  }
  return out;
}

/// The plain count: the line and column of `index` in `text`, counted on from the index asked
/// before, which must not lie after it.
class PlainCount {
 public:
  explicit PlainCount(const std::string& text) : text(text) {}
  SourcePosition at(std::size_t index) {
    for (; counted < index; ++counted) {
      if (text[counted] == '\n') {
        ++place.line;
        place.column = 1;
      } else {
        ++place.column;
      }
    }
    return place;
  }

 private:
  const std::string& text;
  std::size_t counted = 0;
  SourcePosition place{1, 1};
};

SourcePosition plainPosition(const std::string& text, std::size_t index) {
  return PlainCount(text).at(index);
}

/// Which tokens are asked for: every one, or those whose index leaves no remainder by `every`.
bool asked(std::size_t index, std::size_t every) {
  return index % every == 0;
}

/// Drives `tokenizer` as SemiExp::collect does (atEnd before every token), asking the position
/// after atEnd, which may have read the next block.
template <typename Position, typename AnyTokenizer>
PlacedTrace placedTrace(AnyTokenizer& tokenizer, std::size_t every, std::size_t bound,
                        Position positionOfLast) {
  PlacedTrace trace;
  for (;;) {
    const bool ended = tokenizer.atEnd();
    std::string token = tokenizer.nextToken();
    const bool endedAfter = tokenizer.atEnd();
    const SourcePosition position =
        asked(trace.size(), every) ? positionOfLast(tokenizer) : SourcePosition{0, 0};
    trace.push_back({token, endedAfter, position});
    if (ended || trace.size() > bound) return trace;
  }
}

struct Config {
  bool file;
  bool returnComments;
  std::size_t blockSize;
  std::size_t every;
  Dialect dialect = Dialect{};
  /// Each token marked in the ledger of places, and the marks asked at the end, from the last
  /// back to the first, while the position of every `every`th token is asked as it comes.
  bool byMarks = false;
};

std::string describe(const Config& c) {
  return std::string(c.file ? "file" : "string") +
         " source, returnComments=" + (c.returnComments ? "true" : "false") +
         ", blockSize=" + std::to_string(c.blockSize) + ", asking every " +
         std::to_string(c.every) + ". token" + (c.dialect.cxxLiterals ? ", C++ literals" : "") +
         (c.dialect.lineContinuations ? ", line continuations" : "") +
         (c.dialect.cEscapes ? ", C escapes" : "") + (c.byMarks ? ", by marks" : "");
}

class PositionTest : public testing::Test {
 protected:
  void writeFile(const std::string& raw) { scratch.write(raw); }

  PlacedTrace production(const std::string& raw, const Config& c) {
    if (c.file) writeFile(raw);
    TokenizerOptions options;
    options.positions = true;
    options.cxxLiterals = c.dialect.cxxLiterals;
    options.lineContinuations = c.dialect.lineContinuations;
    options.cEscapes = c.dialect.cEscapes;
    Tokenizer t(c.file ? scratch.path() : raw, c.file, options, c.blockSize);
    t.setReturnComments(c.returnComments);
    if (!c.byMarks) {
      return placedTrace(t, c.every, raw.size() + 2,
                         [](Tokenizer& t) { return t.tokenPosition(); });
    }
    detail::PlaceLedger& places = detail::TokenizerAccess::places(t);
    std::vector<std::uint64_t> marks;
    std::size_t seen = 0;
    PlacedTrace trace = placedTrace(t, 1, raw.size() + 2, [&](Tokenizer& t) {
      marks.push_back(places.mark(t));
      // Asked as they come, past marks not yet asked: the count of lines moves on.
      if (++seen % c.every == 0) t.tokenPosition();
      return SourcePosition{0, 0};
    });
    for (std::size_t i = trace.size(); i-- > 0;) trace[i].position = places.at(t, marks[i]);
    return trace;
  }

  static PlacedTrace expected(const std::string& raw, const Config& c) {
    const std::string delivered = c.file ? textModeDelivery(raw) : stringSourceDelivery(raw);
    LiteralTokenizer t(delivered, c.dialect);
    t.setReturnComments(c.returnComments);
    PlainCount count(delivered);
    return placedTrace(t, c.byMarks ? 1 : c.every, raw.size() + 2, [&](LiteralTokenizer& t) {
      const std::size_t start = t.tokenStart();
      SourcePosition at = count.at(start);
      // A line end CR LF starts at its CR, which a file has dropped already.
      if (!c.file && start > 0 && start < delivered.size() && delivered[start] == '\n' &&
          delivered[start - 1] == '\r') {
        --at.column;
      }
      return at;
    });
  }

  testing::AssertionResult matches(const std::string& raw, const Config& c) {
    if (production(raw, c) == expected(raw, c)) return testing::AssertionSuccess();
    const std::string small = testing_support::shrink(
        raw, [&](const std::string& s) { return !(production(s, c) == expected(s, c)); });
    return testing::AssertionFailure()
           << "positions disagree with the plain count\n  " << describe(c) << "\n  input: \""
           << escaped(raw) << "\"\n  shrunk to: \"" << escaped(small) << "\"\n  expected:\n"
           << describe(expected(small, c)) << "  production:\n"
           << describe(production(small, c));
  }

  testing::AssertionResult matchesEverywhere(const std::string& raw,
                                             const std::vector<std::size_t>& sizes) {
    for (bool file : {false, true}) {
      for (bool returnComments : {true, false}) {
        for (std::size_t blockSize : sizes) {
          for (std::size_t every : {1, 3}) {
            // Funcscan's token rules, and those of the options, whose tokens span lines more.
            for (const Dialect dialect :
                 {Dialect{false, false, false}, Dialect{true, true, true}}) {
              const testing::AssertionResult result =
                  matches(raw, Config{file, returnComments, blockSize, every, dialect});
              if (!result) return result;
              // Every token marked, and asked at the end, some counted past as they come.
              if (every != 0) {
                const testing::AssertionResult marked =
                    matches(raw, Config{file, returnComments, blockSize, every + 1, dialect, true});
                if (!marked) return marked;
              }
            }
          }
        }
      }
    }
    return testing::AssertionSuccess();
  }

  funcscan::test::ScratchFile scratch;
};

const std::vector<std::size_t> manySizes = {
    1, 2, 3, 5, 7, 16, 64, 100, Tokenizer::defaultBlockSize};

TEST(Positions, PlainCountAnchors) {
  // The plain count itself, on a few texts worked out by hand: (text, index, line, column).
  EXPECT_EQ(plainPosition("ab\ncd", 3), (SourcePosition{2, 1}));
  EXPECT_EQ(plainPosition("ab\r\ncd", 4), (SourcePosition{2, 1}));
  EXPECT_EQ(plainPosition("a\rb", 2), (SourcePosition{1, 3}));
  EXPECT_EQ(plainPosition("/*\n\n*/x", 6), (SourcePosition{3, 3}));
}

TEST(Positions, OfTokensWorkedOutByHand) {
  // Line ends inside comments, literals and CR LF pairs count; a lone CR does not; a newline token
  // of CR LF is at its CR; the empty token at the end is at the end of input.
  const std::string text = "int f(\r\n/* a\nb */ \"s\n\"x)\r{\n  y\\\n;\n}";
  struct Expect {
    const char* token;
    SourcePosition at;
  };
  const Expect expect[] = {
      {"int", {1, 1}},     {"f", {1, 5}},  {"(", {1, 6}},  {"\n", {1, 7}}, {"/* a\nb */", {2, 1}},
      {"\"s\n\"", {3, 6}}, {"x", {4, 2}},  {")", {4, 3}},  {"{", {4, 5}},  {"\n", {4, 6}},
      {"y", {5, 3}},       {"\\", {5, 4}}, {"\n", {5, 5}}, {";", {6, 1}},  {"\n", {6, 2}},
      {"}", {7, 1}},       {"", {7, 2}},
  };
  for (std::size_t blockSize : manySizes) {
    TokenizerOptions options;
    options.positions = true;
    Tokenizer t(text, false, options, blockSize);
    t.setReturnComments(true);
    for (const Expect& e : expect) {
      ASSERT_EQ(t.nextToken(), e.token) << "block size " << blockSize;
      EXPECT_EQ(t.tokenPosition(), e.at)
          << "token \"" << escaped(e.token) << "\", block size " << blockSize;
    }
  }
}

TEST(Positions, OffGivesTheFirstPlace) {
  Tokenizer t("a\nb", false);
  t.nextToken();
  t.nextToken();
  t.nextToken();
  EXPECT_EQ(t.tokenPosition(), (SourcePosition{1, 1}));
}

const std::string smallTexts[] = {
    "",
    "x",
    "x\n",
    "\n\n\n  x",
    "a\r\nb\r\n\r\nc",
    "a\rb\r\rc\r",
    "a\r\r\nb",
    "/* one\ntwo\r\nthree */ x\n/**/y",
    "// line\\\ncarried on\nz",
    "\"lit\neral\" 'c\nhar' q",
    "f(a,\n  b) {\n\treturn a+b;\n}\n",
    "#define M(x) \\\n  ((x) + 1)\nint y;",
    std::string(70, 'w') + "\n" + std::string(130, 'v') + " z",
    std::string(100, '+') + "\n" + std::string(100, '\n') + "x",
    "/*" + std::string(300, '\n') + "*/ after",
    "\"" + std::string(200, 'x') + "\n\"" + "\n end",
    "no line end at the end",
    "a\x1A\nb",
    "a\0\nb"s,
    "\xFF\xFE\n\x80 x",
    "   \t\v\f x\n",
    "R\"(a\nb\r\nc)\" u8\"d\ne\" x\n1'0 y",
    "#define M \\\n  a \\\r\n b\n// c \\\r\nd\ne",
};

TEST_F(PositionTest, SmallTextsAtEveryBlockSize) {
  for (const std::string& raw : smallTexts) ASSERT_TRUE(matchesEverywhere(raw, manySizes));
}

TEST_F(PositionTest, FileAndTextAgree) {
  // The same bytes as a file and as a text have the same positions, CR LF and lone CRs included.
  // (Without line continuations, a backslash before CR LF carries a line comment on in a file,
  // which delivers the LF alone, and not in a text: such texts are left to the options.)
  for (const std::string& raw : smallTexts) {
    if (raw.find('\0') != std::string::npos || raw.find('\x1A') != std::string::npos) continue;
    for (const Dialect dialect : {Dialect{false, false, false}, Dialect{true, true, true}}) {
      if (!dialect.lineContinuations && raw.find("\\\r") != std::string::npos) continue;
      for (std::size_t blockSize : manySizes) {
        const PlacedTrace file = production(raw, Config{true, true, blockSize, 1, dialect});
        const PlacedTrace text = production(raw, Config{false, true, blockSize, 1, dialect});
        // A CR that a file drops before its LF stays in the text's tokens; the places do not
        // move.
        ASSERT_EQ(file.size(), text.size()) << escaped(raw);
        for (std::size_t i = 0; i < file.size(); ++i) {
          EXPECT_EQ(file[i].position, text[i].position)
              << "token " << i << " of \"" << escaped(raw) << "\", block size " << blockSize;
        }
      }
    }
  }
}

std::string randomText(std::mt19937& rng, std::size_t length) {
  static const std::string alphabet = "//**\\\\'\"\n\n\n\r\r  \tax_0{}();#+=.\xFF\x1A";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text.push_back(alphabet[pick(rng)]);
  return text;
}

TEST_F(PositionTest, RandomTexts) {
  std::mt19937 rng(1312u);
  std::uniform_int_distribution<std::size_t> length(0, 300);
  for (int i = 0; i < 400; ++i) {
    const std::string raw = randomText(rng, length(rng));
    ASSERT_TRUE(matchesEverywhere(raw, {1, 3, 7, 64, Tokenizer::defaultBlockSize}))
        << "input number " << i;
  }
}

TEST_F(PositionTest, AcrossDefaultBlocks) {
  std::mt19937 rng(77u);
  const std::string raw = randomText(rng, 3 * Tokenizer::defaultBlockSize);
  for (bool file : {false, true}) {
    for (std::size_t every : {1, 1000}) {
      ASSERT_TRUE(matches(raw, Config{file, false, Tokenizer::defaultBlockSize, every}));
    }
  }
}

TEST(Positions, SwitchingCommentsBetweenTokens) {
  // A switch sends the tokenizer back to the end of the last token handed out, whose position
  // must stay, and forgets the tokens cut ahead.
  std::mt19937 rng(8u);
  for (int round = 0; round < 300; ++round) {
    const std::string text = randomText(rng, 200);
    const int switchAt = static_cast<int>(rng() % 30);
    const std::string delivered = stringSourceDelivery(text);
    LiteralTokenizer plain(delivered);
    TokenizerOptions options;
    options.positions = true;
    Tokenizer fast(text, false, options, round % 2 ? 64 : Tokenizer::defaultBlockSize);
    PlainCount count(delivered);
    SourcePosition beforeSwitch{1, 1};
    for (int i = 0; !plain.atEnd(); ++i) {
      if (i == switchAt) {
        plain.setReturnComments(true);
        fast.setReturnComments(true);
        if (i > 0) {
          ASSERT_EQ(fast.tokenPosition(), beforeSwitch) << "round " << round;
        }
      }
      ASSERT_EQ(fast.nextToken(), plain.nextToken()) << "round " << round << ", token " << i;
      const std::size_t start = plain.tokenStart();
      SourcePosition at = count.at(start);
      if (start > 0 && start < delivered.size() && delivered[start] == '\n' &&
          delivered[start - 1] == '\r') {
        --at.column;
      }
      if (i + 1 == switchAt) {
        beforeSwitch = at;  // asked only after the switch
        continue;
      }
      ASSERT_EQ(fast.tokenPosition(), at)
          << "round " << round << ", token " << i << " of \"" << escaped(text) << "\"";
    }
  }
}

}  // namespace
}  // namespace funcscan::model
