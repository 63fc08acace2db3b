// Fuzz target: the Tokenizer over a string source. Every input is read with comments returned and
// dropped, and with block sizes from 1 byte up to the default, through both nextToken and
// nextTokenView. The token sequence must not depend on the block size or on the call used, must
// end, must hold no stray white space, and a tokenizer opened again must start over exactly. Read
// with long tokens cut (TokenizerOptions::cutTokensAt), with and without the dialect's rules, it
// must be the same sequence at the same positions and offsets, each long token shortened.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "tokenizer/Tokenizer.h"

namespace {

using funcscan::Tokenizer;
using funcscan::fuzz::describe;
using funcscan::fuzz::fail;
using funcscan::fuzz::Trace;

// Small blocks put every token across a boundary; blocks a little over 64 characters put the
// boundaries inside and between the 64-character windows that the tokenizer classifies at once.
constexpr std::size_t blockSizes[] = {1, 2, 5, 64, 65, 127, 1000, Tokenizer::defaultBlockSize};

bool isWhite(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

/// Like drive(), through nextTokenView, asking atEnd twice between tokens.
Trace driveViews(Tokenizer& tokenizer, std::size_t bound) {
  Trace trace;
  while (!tokenizer.atEnd() && !tokenizer.atEnd()) {
    std::string_view token = tokenizer.nextTokenView();
    std::string copy(token);
    trace.push_back({copy, tokenizer.atEnd()});
    if (trace.size() > bound) {
      trace.push_back({"<stuck: too many tokens>", false});
      return trace;
    }
  }
  std::string past(tokenizer.nextTokenView());
  trace.push_back({past, tokenizer.atEnd()});
  return trace;
}

/// The properties that every trace of `delivered` must have.
void checkShape(const Trace& trace, const std::string& delivered, const std::string& input) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    const std::string& token = trace[i].token;
    bytes += token.size();
    if (token.empty() && !trace[i].atEndAfter) fail("empty token before the end of input", input);
    if (token.find('\0') != std::string::npos) fail("NUL byte in a string-source token", input);
    if (token != "\n" && !token.empty() && token[0] != '/' && token[0] != '\'' && token[0] != '"') {
      for (char c : token) {
        if (isWhite(c)) fail("white space inside token " + std::to_string(i), input);
      }
    }
  }
  if (bytes > delivered.size()) fail("tokens hold more bytes than the input", input);
  if (trace.empty() || !trace.back().token.empty() || !trace.back().atEndAfter) {
    fail("the read past the end gave a token or left atEnd false:\n" + describe(trace), input);
  }
}

/// The tokens with their places, each long one shortened to `longest` bytes.
std::string placedTokens(Tokenizer& tokenizer, bool returnComments, std::size_t longest,
                         std::size_t bound) {
  tokenizer.setReturnComments(returnComments);
  std::string out;
  for (std::size_t i = 0; i <= bound; ++i) {
    const std::string_view token = tokenizer.nextTokenView();
    const funcscan::SourcePosition at = tokenizer.tokenPosition();
    out += std::to_string(at.line) + ":" + std::to_string(at.column) + "@" +
           std::to_string(tokenizer.tokenOffset()) + " \"" +
           funcscan::testing_support::escaped(std::string(token.substr(0, longest))) + "\"\n";
    if (token.empty()) return out;
  }
  return out + "<stuck: too many tokens>\n";
}

/// Cut tokens against whole ones.
void checkCut(const std::string& input, std::size_t bound) {
  constexpr std::size_t cut = funcscan::TokenizerOptions::minimumCut;
  for (bool dialect : {false, true}) {
    funcscan::TokenizerOptions options;
    options.positions = true;
    options.cxxLiterals = options.lineContinuations = options.cEscapes = dialect;
    for (bool returnComments : {false, true}) {
      Tokenizer whole(input, false, options);
      const std::string expected = placedTokens(whole, returnComments, cut, bound);
      funcscan::TokenizerOptions cutOptions = options;
      cutOptions.cutTokensAt = cut;
      for (std::size_t blockSize : {std::size_t{1}, std::size_t{65}, Tokenizer::defaultBlockSize}) {
        Tokenizer tokenizer(input, false, cutOptions, blockSize);
        const std::string got = placedTokens(tokenizer, returnComments, ~std::size_t{0}, bound);
        if (got != expected) {
          fail("cut tokens differ, block size " + std::to_string(blockSize) + ":\n  whole:\n" +
                   expected + "  cut:\n" + got,
               input);
        }
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string delivered = input.substr(0, input.find('\0'));
  const std::size_t bound = input.size() + 2;
  for (bool returnComments : {false, true}) {
    Tokenizer reference(input, false);
    reference.setReturnComments(returnComments);
    const Trace expected = funcscan::fuzz::drive(reference, bound);
    checkShape(expected, delivered, input);
    for (std::size_t blockSize : blockSizes) {
      Tokenizer tokenizer(input, false, blockSize);
      tokenizer.setReturnComments(returnComments);
      const Trace got = driveViews(tokenizer, bound);
      if (got != expected) {
        fail("block size " + std::to_string(blockSize) + " changes the tokens:\n  default:\n" +
                 describe(expected) + "  views:\n" + describe(got),
             input);
      }
      if (blockSize != 5 && blockSize != 127) continue;
      // Opened again after a few tokens, it reads the text from its start.
      Tokenizer again(input, false, blockSize);
      again.setReturnComments(returnComments);
      for (std::size_t i = 0; i < expected.size() / 2 && !again.atEnd(); ++i) again.nextToken();
      if (!again.open(input, false)) fail("open of a string source gave false", input);
      const Trace reopened = funcscan::fuzz::drive(again, bound);
      if (reopened != expected) {
        fail("open again does not start over:\n  fresh:\n" + describe(expected) + "  reopened:\n" +
                 describe(reopened),
             input);
      }
    }
  }
  checkCut(input, bound);
  return 0;
}
