// Holds the production Tokenizer to the literal model: the same raw bytes, read as a file and as
// a string, with comments on and off, with each of the dialect's options (C++ literals, line
// continuations) off and on, and with block sizes small enough to put every token, every CR LF
// pair and every put-back across a block boundary, must give the same token sequence and the same
// end-of-input answers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "LiteralTokenizer.h"
#include "tests/support/ScratchFile.h"
#include "tests/support/Shrink.h"
#include "tests/support/Traces.h"
#include "tokenizer/CharScan.h"
#include "tokenizer/Tokenizer.h"

namespace funcscan::model {
namespace {

using namespace std::string_literals;

using testing_support::describe;
using testing_support::drive;
using testing_support::escaped;
using testing_support::Trace;

enum class SourceKind { String, File };

struct Config {
  SourceKind kind;
  bool returnComments;
  std::size_t blockSize;
  Dialect dialect;
};

std::string describe(const Config& config) {
  std::ostringstream os;
  os << (config.kind == SourceKind::File ? "file" : "string")
     << " source, returnComments=" << (config.returnComments ? "true" : "false")
     << ", blockSize=" << config.blockSize
     << ", cxxLiterals=" << (config.dialect.cxxLiterals ? "true" : "false")
     << ", lineContinuations=" << (config.dialect.lineContinuations ? "true" : "false")
     << ", cEscapes=" << (config.dialect.cEscapes ? "true" : "false");
  return os.str();
}

TokenizerOptions optionsOf(const Dialect& dialect) {
  TokenizerOptions options;
  options.cxxLiterals = dialect.cxxLiterals;
  options.lineContinuations = dialect.lineContinuations;
  options.cEscapes = dialect.cEscapes;
  return options;
}

// Funcscan's rules, then each option alone, then the lister's: all of them.
const Dialect dialects[] = {{false, false, false}, {true, false, false}, {false, true, false},
                            {false, false, true},  {true, true, false},  {true, true, true}};

// 4099: a large block that is no multiple of 64, whose reads end short of it to stay aligned.
const std::size_t blockSizes[] = {1, 2, 3, 7, 64, 4099, Tokenizer::defaultBlockSize};

class DifferentialTest : public testing::Test {
 protected:
  void writeFile(const std::string& raw) { scratch.write(raw); }

  // The production tokens for one configuration; the file must already hold `raw`.
  Trace production(const std::string& raw, const Config& config) {
    std::size_t bound = raw.size() + 2;
    try {
      bool isFile = config.kind == SourceKind::File;
      Tokenizer t(isFile ? scratch.path() : raw, isFile, optionsOf(config.dialect),
                  config.blockSize);
      t.setReturnComments(config.returnComments);
      return drive(t, bound);
    } catch (const std::exception& e) {
      return {{"<exception: "s + e.what() + ">", false}};
    }
  }

  static Trace expected(const std::string& raw, const Config& config) {
    LiteralTokenizer t(
        config.kind == SourceKind::File ? textModeDelivery(raw) : stringSourceDelivery(raw),
        config.dialect);
    t.setReturnComments(config.returnComments);
    return drive(t, raw.size() + 2);
  }

  bool agrees(const std::string& raw, const Config& config) {
    if (config.kind == SourceKind::File) writeFile(raw);
    return production(raw, config) == expected(raw, config);
  }

  testing::AssertionResult report(const std::string& raw, const Config& config) {
    const std::string small = testing_support::shrink(
        raw, [&](const std::string& smaller) { return !agrees(smaller, config); });
    if (config.kind == SourceKind::File) writeFile(small);
    return testing::AssertionFailure()
           << "production tokenizer disagrees with the model\n  " << describe(config)
           << "\n  input (" << raw.size() << " bytes): \"" << escaped(raw) << "\""
           << "\n  smallest disagreeing input: \"" << escaped(small) << "\""
           << "\n  model tokens for it:\n"
           << describe(expected(small, config)) << "  production tokens for it:\n"
           << describe(production(small, config));
  }

  // Every source kind, comment switch, dialect and the given block sizes.
  testing::AssertionResult matchesModel(const std::string& raw,
                                        const std::vector<std::size_t>& sizes) {
    for (SourceKind kind : {SourceKind::String, SourceKind::File}) {
      if (kind == SourceKind::File) writeFile(raw);
      for (bool returnComments : {true, false}) {
        for (const Dialect& dialect : dialects) {
          for (std::size_t blockSize : sizes) {
            Config config{kind, returnComments, blockSize, dialect};
            if (production(raw, config) != expected(raw, config)) return report(raw, config);
          }
        }
      }
    }
    return testing::AssertionSuccess();
  }

  testing::AssertionResult matchesModel(const std::string& raw) {
    return matchesModel(raw,
                        std::vector<std::size_t>(std::begin(blockSizes), std::end(blockSizes)));
  }

  funcscan::test::ScratchFile scratch;
};

const std::string trickyCases[] = {
    // Backslashes before quotes and comment openers.
    "\\\"a\"",
    "\\'a'",
    "a\\\"b\"c\"",
    "\\/*x*/",
    "\\//x\n",
    "\\\\/*x*/",
    "\\\\//x\ny",
    "a\\\\\"b\"",
    "\"a\\\"b\"",
    "'\\''",
    "'\\\\'",
    "\"\\\\\\\"\"",
    "\"\\\\\\\"\"x\"",
    "'\\\\\\''",
    "x\\'y'z",
    "a \\\nb",
    "a \\\r\nb",
    // "/*/" and friends.
    "/*/",
    "/*/ x */",
    "/*/ x */\n",
    "/**/",
    "/***/",
    "/*\\*/*/",
    "/* a \\\\*/ b */",
    "/* a \\*/ b",
    "x/*/y*/z",
    "//*x*/\ny",
    "/*//*/x",
    "a=/*c*/b",
    "a/b/c",
    "a/=b",
    // Runs meeting the end of input.
    "x++",
    "a+=",
    "x /",
    "x /*",
    "x //",
    "a '",
    "a \"",
    "a \\",
    "=\\",
    "x   ",
    "x\t\v\f",
    "++",
    "-",
    "a,b",
    "a,",
    "return x",
    "0x1F",
    "3.14",
    // Unterminated comments and literals.
    "//",
    "/*",
    "'",
    "\"",
    "\"\\",
    "'\\'",
    "/* abc",
    "// abc",
    "\"abc",
    "'a\\'",
    "/* abc *",
    "/* abc \\*/",
    "// a\\",
    "// a\\\n",
    "\"a\nb",
    "'",
    "x\"",
    // Line comments carried on by a backslash.
    "// a\\\nb\nc",
    "// a\\\r\nb\nc",
    "// a\\\\\nb",
    "// a\\\rb\nc",
    // Carriage returns.
    "a\r\nb",
    "a\rb",
    "\r\n\r\n x",
    "a\r",
    "\r",
    "\r\r\n",
    "a\r\r\nb",
    "// c\r\nx",
    "/* a\r\n*/",
    "\"a\r\nb\"",
    "x\\\r\ny",
    "x++\r\n",
    "\r\n",
    "\n\r",
    // The byte 0x1A: the end of a file, an other character in a string.
    "\x1A",
    "a\x1A b",
    "\r\x1A\n",
    "/* a\x1A */",
    "\"ab\x1A\"",
    "x++\x1A\n",
    "x\x1A",
    "\x1A\x1A",
    "// c\x1A\nx",
    // NUL and high bytes.
    "a\0b"s,
    "\0"s,
    "/*\0*/"s,
    "\"a\0\""s,
    "x\0\r\n"s,
    "a\xFF b",
    "\xFF",
    "\xFF\xFF\n",
    "'\xFF'",
    "a\x80"s + "b",
    // Control bytes beside the blanks' range (tab to carriage return) and beside the blanks.
    "int \x0E f\x1F\x08\t(\x0E\x0E \x1F",
    // Leading and trailing white space.
    "\n\n\nint",
    "  \t\n x",
    "\v\f x",
    "\n",
    "",
    " ",
    "\n\nint\n\nx\n",
    // Words that fill a window or more, ended in every way.
    std::string(64, 'w'),
    std::string(64, 'w') + " x",
    std::string(65, 'w') + "+=",
    "x " + std::string(63, 'w') + "_9" + "/*c*/",
    std::string(200, 'w') + "\"s\"",
    std::string(130, 'w') + "\r\n;" + std::string(70, '_') + "\n",
    "#define " + std::string(80, 'R') + " 0x1\n#define " + std::string(80, 'S') + "\n",
    std::string(100, '+') + std::string(100, 'w') + std::string(100, '+'),
    // Whole lines.
    "int main(int argc, char** argv) {\n  return 0; // done\n}\n",
    "#include <stdio.h>\r\n",
    "a=\"s\"",
    "L'x'",
    "L\"x\"",
    "f('\\\\', \"\\\\\")",
    "x->y::z",
    "a=-1;",
    "if (a) { b[i]; }\n",
    // C++'s literal forms: raw strings with every prefix and delimiters, broken delimiters,
    // unterminated ones, encoding prefixes, digit separators, and look-alikes that are none.
    "R\"(say \"hi\")\" x",
    "u8R\"d(a)\" )d\" )d\"",
    "uR\"(\\)\" UR\"(\n)\" LR\"()\"",
    "R\"abcdefghijklmnop(x)abcdefghijklmnop\"",
    "R\"abcdefghijklmnopq(x)abcdefghijklmnopq\" y",
    "R\"a b(x)a b\"",
    "R\"\\(x)\\\"",
    "R\"\" R\"abc\" R\"(",
    "R\"x(",
    "R\"x(a)x",
    "R\"x(a)y\")x\"",
    "R\"))(a)))\" z",
    "R\"(a/*b*/c//d\r\ne)\"",
    "xR\"(a)\"",
    "R'x' Ru8\"s\"",
    "u8\"s\" u\"s\" U'c' L'\\'' u8'c' L\"a\\\"b\"",
    "u8 \"s\" Lx\"s\" _L\"s\"",
    "0x8000'0000'0000'0000ull 1'000'000 0b1010'1010",
    "1'2'3'4 1'' 1' a'b' 1'a 9'_",
    "x = 1';",
    "'1'2 .5'0 a1'2'",
    "f(1'0, 'c', u8\"x\", R\"(y)\")",
    std::string(70, '7') + "'0'",
    std::string(70, 'u') + "\"s\"",
    std::string(63, ' ') + "R\"(x)\"",
    std::string(62, ' ') + "1'0",
    std::string(63, ' ') + "u8'c'",
    "R" + std::string(63, '"'),
    // Line continuations: outside comments and literals they are white space; a line comment
    // goes on over them; inside literals and block comments they are text.
    "#define M(a) \\\n  ((a) + 1)\nx",
    "#define M(a) \\\r\n  ((a) + 1)\r\nx",
    "a\\\nb +\\\n= \\\\\n",
    "x \\\r y \\ z\\\t\n",
    "// c \\\r\nstill\nnot",
    "// c \\\r\r\nx",
    "/* a \\\n b */ \"s\\\nt\" 'c\\\n'",
    "/*c*/\\\n\n x",
    "/*c*/ \\\r\n x",
    "\\\n\\\n\\\r\n",
    "\\",
    "+\\",
    "x\\\r",
    "R\"(\\\n)\"\\\nu8\\\n\"s\"",
    std::string(63, '+') + "\\\n+",
    std::string(62, '+') + "\\\r\n+",
    // C's escapes: runs of backslashes pair up, a literal ends at a line end that no backslash
    // escapes, a block comment at any "*/" after its "/*".
    "\"\\\\\"\"); f() { x; }",
    "'\\\\\''; g() {",
    "\"\\\\\\\\\" \"\\\\\\\\\\\" x\" y",
    "#error don't build\nint f() {}\n",
    "'unterminated\r\n\"also\\\r\nnext\" x",
    "\"a\\\nb\\\r\nc\\\r\rd\"",
    "/* C:\\temp\\*/ x /*/ y */ z /**/ w /*\\*/ v",
    "/*/",
    "/*",
    "\"\\",
    "'\\\r",
    "L\"\\\\\" u8'\\\\' R\"x\n\" R\"(\\)\"",
    std::string(62, '+') + "\"" + std::string(70, '\\') + "\"\"",
    std::string(61, '+') + "\"\\\r\nx\"",
    std::string(60, ' ') + "\"" + std::string(3, '\\') + "\n\"",
};

// These tests run a second time with FUNCSCAN_NO_AVX2 set, to hold the baseline code to the model
// too. The window rules must take the AVX2 code exactly where the processor has it and the
// environment does not ask for the baseline code; else both runs would test the same code.
TEST(DifferentialCode, TakesAvx2WhereThereUnlessAskedNotTo) {
  const char* baseline = std::getenv("FUNCSCAN_NO_AVX2");
  const bool askedForBaseline = baseline != nullptr && *baseline != '\0';
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  const bool processorHasAvx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                                __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
#else
  const bool processorHasAvx2 = false;
#endif
  if (!processorHasAvx2) RecordProperty("note", "no AVX2 here: both runs test the baseline code");
  EXPECT_EQ(charscan::windowsTakeAvx2(), processorHasAvx2 && !askedForBaseline)
      << "processor has AVX2: " << processorHasAvx2
      << ", FUNCSCAN_NO_AVX2 set: " << askedForBaseline;
}

TEST_F(DifferentialTest, TrickyCases) {
  for (const std::string& raw : trickyCases) ASSERT_TRUE(matchesModel(raw));
}

// Short tricky pieces behind padding of every length up to a few blocks, so that each piece lands
// on every offset of a block.
TEST_F(DifferentialTest, PiecesAtEveryBlockOffset) {
  const std::string pieces[] = {
      "\r\n",
      "\r\r\n",
      "\r\x1A",
      "\x1A",
      "=/*c*/",
      "=\"q\"",
      "\\\"x\"",
      "x++",
      "//c\r\n",
      "/*/ x */\n",
      "/*c*/\n",
      "\\*/ */",
      "'\\''",
      "\"\\\\\\\"\"",
      "a\\\r\nb",
      // The dialect's forms.
      "R\"(a)\"",
      "u8\"s\"",
      "1'0'0",
      "+\\\n",
      "\\\r\n",
      "//c\\\r\nx\n",
      "R\"x(\")x\"",
      "L'c'",
      "\"\\\\\"",
      "'\\\\\\\''",
      "\"ab\n",
      "/*\\*/",
  };
  const char pads[] = {'a', ' ', '+', '\n'};
  for (const std::string& piece : pieces) {
    for (char pad : pads) {
      for (std::size_t length = 0; length < 20; ++length) {
        std::string raw = std::string(length, pad) + piece + " x" + piece;
        ASSERT_TRUE(matchesModel(raw, {1, 2, 3, 7, 8, 16}));
      }
      for (std::size_t length = 58; length < 70; ++length) {
        ASSERT_TRUE(matchesModel(std::string(length, pad) + piece, {64}));
      }
    }
  }
}

std::string randomText(std::mt19937& rng, std::size_t length) {
  // Weighted towards the bytes that the token rules treat specially.
  static const std::vector<std::pair<char, double>> alphabet = {
      {'/', 8},    {'*', 7},  {'\\', 6}, {'\'', 4}, {'"', 4}, {'\n', 5}, {'\r', 4}, {'\x1A', 1},
      {' ', 5},    {'\t', 2}, {'#', 1},  {'{', 2},  {'(', 2}, {')', 1},  {'a', 4},  {'x', 3},
      {'L', 1},    {'0', 2},  {'7', 1},  {'_', 2},  {'+', 3}, {'=', 3},  {'\0', 1}, {'\xFF', 1},
      {'\x80', 1}, {'.', 1},  {';', 1},  {',', 1},  {'-', 1}, {'<', 1},  {'\v', 1}, {'}', 1},
  };
  std::vector<double> weights;
  for (const auto& entry : alphabet) weights.push_back(entry.second);
  std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text.push_back(alphabet[pick(rng)].first);
  return text;
}

// Random runs of whole pieces rather than single bytes: openers, closers and escapes meet more
// often.
std::string randomPieces(std::mt19937& rng, std::size_t count) {
  static const std::vector<std::string> pieces = {
      "/*", "*/",   "//",   "\\",  "\"", "'", "\r\n", "\n", "x",   " ",    "\x1A", "=", "ab",
      "++", "\\\\", "\\\"", "\\'", "\r", "{", "(",    ")",  "\0"s, "\xFF", "1.5",  "#",
  };
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += pieces[pick(rng)];
  return text;
}

// Random runs of the pieces that C++'s literal forms and line continuations are made of.
std::string randomDialectPieces(std::mt19937& rng, std::size_t count) {
  static const std::vector<std::string> pieces = {
      "R",    "u8",     "u",  "L",  "U",  "R\"", "R\"(", ")\"", "R\"d(", ")d\"", "d",
      "(",    ")",      "\"", "'",  "1",  "0x",  "a",    " ",   "\n",    "\r\n", "\\",
      "\\\n", "\\\r\n", "//", "/*", "*/", ";",   "{",    "\r",  "_",     "#",    "+",
  };
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += pieces[pick(rng)];
  return text;
}

TEST_F(DifferentialTest, RandomDialectInputs) {
  std::mt19937 rng(1113u);
  std::uniform_int_distribution<std::size_t> count(0, 80);
  for (int i = 0; i < 2000; ++i) {
    std::string raw = randomDialectPieces(rng, count(rng));
    ASSERT_TRUE(matchesModel(raw)) << "random input number " << i;
  }
}

// The dialect's forms at every offset of a window, with enough text around them that the window
// rules, not only the character rules, meet them.
TEST_F(DifferentialTest, DialectPiecesAtEveryWindowOffset) {
  const std::string pieces[] = {
      "R\"(a\nb)\"",
      "u8R\"d(\")d\"",
      "u8\"s\"",
      "L'c'",
      "0x1'0'0u",
      "1'a",
      "x'c'",
      "R'c'",
      "a\\\nb",
      "+\\\r\n=",
      "\\\\\n",
      "//c\\\r\nx\n",
      "/*c*/\\\nz",
      "u8\\\n\"s\"",
      // Backslashes before white space that splices no line, and a literal that C's escapes end
      // right after a backslash, at the line end.
      "a \\ \nb",
      "+\\\r=",
      "\"s\\\\\n",
      "x\\\n\\\ny",
      // Numbers longer than a window.
      std::string(70, '7') + "'0",
      "1" + std::string(69, 'x') + "'a'",
  };
  const char pads[] = {'a', ' ', '+', '\n', '7'};
  for (const std::string& piece : pieces) {
    for (char pad : pads) {
      for (std::size_t length = 0; length < 140; ++length) {
        const std::string raw =
            std::string(length, pad) + piece + " x" + piece + std::string(80, ' ');
        ASSERT_TRUE(matchesModel(raw, {Tokenizer::defaultBlockSize, 100}));
      }
    }
  }
}

TEST_F(DifferentialTest, RandomLongDialectInputs) {
  std::mt19937 rng(2718u);
  std::uniform_int_distribution<std::size_t> count(300, 6000);
  for (int i = 0; i < 30; ++i) {
    std::string raw = randomDialectPieces(rng, count(rng));
    ASSERT_TRUE(matchesModel(raw)) << "random input number " << i;
  }
}

TEST_F(DifferentialTest, RandomShortInputs) {
  std::mt19937 rng(20240611u);
  std::uniform_int_distribution<std::size_t> length(0, 200);
  for (int i = 0; i < 3000; ++i) {
    std::string raw = randomText(rng, length(rng));
    ASSERT_TRUE(matchesModel(raw)) << "random input number " << i;
  }
}

TEST_F(DifferentialTest, RandomPieceInputs) {
  std::mt19937 rng(77u);
  std::uniform_int_distribution<std::size_t> count(0, 60);
  for (int i = 0; i < 2000; ++i) {
    std::string raw = randomPieces(rng, count(rng));
    ASSERT_TRUE(matchesModel(raw)) << "random input number " << i;
  }
}

TEST_F(DifferentialTest, RandomLongInputs) {
  std::mt19937 rng(4242u);
  std::uniform_int_distribution<std::size_t> length(1000, 20000);
  for (int i = 0; i < 30; ++i) {
    std::string raw =
        i % 2 == 0 ? randomText(rng, length(rng)) : randomPieces(rng, length(rng) / 3);
    ASSERT_TRUE(matchesModel(raw)) << "random input number " << i;
  }
}

// Inputs larger than the default block, where tokens of every kind straddle a refill.
TEST_F(DifferentialTest, TokensAcrossDefaultBlocks) {
  const std::size_t big = Tokenizer::defaultBlockSize + 1000;
  std::mt19937 rng(9u);
  const std::string inputs[] = {
      "/*" + std::string(big, 'x') + "*/ y\n",
      "//" + std::string(big, 'x') + "\r\ny",
      "\"" + std::string(big, 'x') + "\" y",
      std::string(big, 'w') + " y",
      std::string(big, '+') + "\n",
      std::string(big, '+'),
      std::string(big, '\n') + "x\r\n",
      std::string(Tokenizer::defaultBlockSize - 1, ' ') + "\r\n=/*c*/x",
      randomText(rng, 3 * Tokenizer::defaultBlockSize),
  };
  for (const std::string& raw : inputs) {
    ASSERT_TRUE(matchesModel(raw, {Tokenizer::defaultBlockSize, 4093}));
  }
}

}  // namespace
}  // namespace funcscan::model
