// Tokens cut at options.cutTokensAt: the stream read with a cut is the stream read without one,
// token by token, with the same positions and offsets, only each long token shortened to its first
// bytes; whatever the block size, the token rules and the source (a text, or a file in text mode).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/ScratchFile.h"
#include "tokenizer/ReaderViews.h"
#include "tokenizer/Tokenizer.h"

namespace funcscan {
namespace {

struct Cut {
  std::string text;
  SourcePosition at;
  std::uint64_t offset;
  bool operator==(const Cut& other) const {
    return text == other.text && at == other.at && offset == other.offset;
  }
};

std::ostream& operator<<(std::ostream& out, const Cut& t) {
  out << t.at.line << ':' << t.at.column << '@' << t.offset << " [" << t.text.size() << "] ";
  return out << (t.text.size() > 40 ? t.text.substr(0, 40) + "..." : t.text);
}

std::vector<Cut> read(Tokenizer& tokenizer, bool returnComments) {
  tokenizer.setReturnComments(returnComments);
  std::vector<Cut> tokens;
  for (;;) {
    const std::string_view t = tokenizer.nextTokenView();
    // The bytes after a token handed out may be read, a cut one's too.
    char after[detail::readableAfterToken];
    if (!t.empty()) std::memcpy(after, t.data(), sizeof after);
    tokens.push_back(Cut{std::string(t), tokenizer.tokenPosition(), tokenizer.tokenOffset()});
    if (t.empty()) return tokens;
  }
}

TokenizerOptions optionsOf(bool dialect, std::size_t cut) {
  TokenizerOptions options;
  options.positions = true;
  options.cxxLiterals = dialect;
  options.lineContinuations = dialect;
  options.cEscapes = dialect;
  options.cutTokensAt = cut;
  return options;
}

std::string repeat(const std::string& part, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += part;
  return out;
}

// Every form of token, long, among short tokens: what follows a long one must start where it
// would, at the same line and column.
const std::vector<std::string>& longTokens() {
  static const std::vector<std::string> tokens = {
      repeat("w", 300),
      repeat("w", 64),
      repeat("w", 65),
      repeat("w", 100),
      repeat("w", 101),
      repeat("~", 300),
      repeat("+-", 150) + "/",
      "/*" + repeat("* \n", 100) + "*/",
      "/*" + repeat("x", 300) + "\\*/ y */",
      "//" + repeat("line \\\n", 60) + "end",
      "//" + repeat("c", 300) + "\\\r\nnext",
      "\"" + repeat("s\\\"\\\\", 80) + "\"",
      "\"" + repeat("s", 300) + "\\\n" + repeat("t", 50) + "\"",
      "\"" + repeat("open ", 80),
      "'" + repeat("c", 200) + "'",
      "u8\"" + repeat("u", 200) + "\"",
      "L'" + repeat("l", 200) + "'",
      "R\"(" + repeat("raw \" \\ \n", 40) + ")\"",
      "u8R\"delim(" + repeat(")delim ", 40) + ")delim\"",
      "R\"" + repeat("d", 20) + "(" + repeat("x", 200) + "\"",
      "1'" + repeat("000'", 80) + "0",
      repeat("a", 150) + "\"" + repeat("b", 150) + "\"",
      repeat("\\", 200),
      repeat("w", 100) + "\\\n" + repeat("v", 100),
  };
  return tokens;
}

std::string around(const std::string& token) {
  return "int a; /* c */ x\r\n" + token + " next(b)\n\t#if z\\\n  \"q\"" + token + "\n end";
}

TEST(TokenCut, CutStreamIsThePlainStreamShortened) {
  for (const bool dialect : {false, true}) {
    for (const bool returnComments : {false, true}) {
      for (const std::string& token : longTokens()) {
        const std::string text = around(token);
        Tokenizer plain(text, false, optionsOf(dialect, 0));
        const std::vector<Cut> whole = read(plain, returnComments);
        for (const std::size_t cut : {std::size_t{1}, std::size_t{64}, std::size_t{100}}) {
          std::vector<Cut> expected = whole;
          const std::size_t longest =
              cut < TokenizerOptions::minimumCut ? TokenizerOptions::minimumCut : cut;
          for (Cut& t : expected) t.text.resize(std::min(t.text.size(), longest));
          for (const std::size_t blockSize : {2, 3, 7, 64, 65, 100, 4096}) {
            SCOPED_TRACE(testing::Message()
                         << "dialect " << dialect << ", comments " << returnComments << ", cut "
                         << cut << ", block " << blockSize << ", token " << token.substr(0, 30));
            Tokenizer tokenizer(text, false, optionsOf(dialect, cut), blockSize);
            EXPECT_EQ(read(tokenizer, returnComments), expected);
          }
        }
      }
    }
  }
}

TEST(TokenCut, FileWithNulsAndCrLfIsCutTheSame) {
  // A file may hold NULs, which end a text; CR LF is one byte there, LF.
  const std::string nuls(5000, '\0');
  const std::string bytes = "a\r\n" + nuls + "\r\nb /*" + nuls + "*/ \"" + nuls + "\" c\r\n" + nuls;
  const test::ScratchFile file(bytes);
  for (const bool dialect : {false, true}) {
    Tokenizer plain(file.path(), true, optionsOf(dialect, 0));
    std::vector<Cut> expected = read(plain, true);
    for (Cut& t : expected) t.text.resize(std::min<std::size_t>(t.text.size(), 200));
    for (const std::size_t blockSize : {std::size_t{2}, std::size_t{7}, std::size_t{64},
                                        std::size_t{1000}, Tokenizer::defaultBlockSize}) {
      SCOPED_TRACE(testing::Message() << "dialect " << dialect << ", block " << blockSize);
      Tokenizer tokenizer(file.path(), true, optionsOf(dialect, 200), blockSize);
      EXPECT_EQ(read(tokenizer, true), expected);
    }
  }
}

TEST(TokenCut, TokenLongerThanTheBufferIsHeldCut) {
  // A token of many blocks comes out as its first bytes, and the next one after it.
  const std::string text = "x " + std::string(1 << 22, 'w') + " y";
  Tokenizer tokenizer(text, false, optionsOf(true, 1000), 4096);
  const std::vector<Cut> tokens = read(tokenizer, true);
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_EQ(tokens[1].text, std::string(1000, 'w'));
  EXPECT_EQ(tokens[2], (Cut{"y", {1, (1u << 22) + 4}, (1u << 22) + 3}));
}

}  // namespace
}  // namespace funcscan
