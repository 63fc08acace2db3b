// Fuzz target: the whole scan of one text as the driver runs it (SemiExp collecting with comments
// returned and ending semi-expressions, the newline tally, FunctionDefinition and PrintFunction
// into a string stream), next to a plain reference scan built on the literal tokenizer model.
// The reports must be the same bytes; every semi-expression must end at a terminator unless the
// input ended; the SemiExp editing operations must keep their promises on whatever was collected.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "LiteralTokenizer.h"
#include "fuzz/FuzzSupport.h"
#include "rules/FunctionDefinition.h"
#include "rules/NewlineTally.h"
#include "rules/PrintFunction.h"
#include "semi/SemiExp.h"
#include "tokenizer/Error.h"
#include "tokenizer/Tokenizer.h"

namespace {

using namespace funcscan;
using funcscan::fuzz::escaped;
using funcscan::fuzz::fail;

bool isComment(const std::string& token) {
  return token.size() >= 2 && token[0] == '/' && (token[1] == '/' || token[1] == '*');
}

/// The scan written out plainly: group the model's tokens into semi-expressions, count newline
/// tokens, and report every one that ends with "{", holds a "(" after its first token, and has
/// no control keyword before that "(".
std::string referenceScan(const std::string& input) {
  model::LiteralTokenizer tokenizer(model::stringSourceDelivery(input));
  tokenizer.setReturnComments(true);
  std::ostringstream out;
  std::int64_t newlines = 0;
  for (;;) {
    std::vector<std::string> semi;
    bool hash = false;
    while (!tokenizer.atEnd()) {
      std::string token = tokenizer.nextToken();
      semi.push_back(token);
      if (token == "#") hash = true;
      if (token == "{" || token == "}" || token == ";" || (token == "\n" && hash) ||
          isComment(token)) {
        break;
      }
    }
    if (semi.empty()) return out.str();
    std::size_t paren = 0;
    while (paren < semi.size() && semi[paren] != "(") ++paren;
    std::string display = " ";
    for (const std::string& token : semi) {
      if (token == "\n") {
        ++newlines;
      } else {
        display += " " + token;
      }
    }
    if (semi.back() != "{" || paren == 0 || paren == semi.size()) continue;
    const std::string& name = semi[paren - 1];
    if (name == "for" || name == "while" || name == "switch" || name == "if" || name == "catch") {
      continue;
    }
    out << "\n\n  line number = " << newlines << "\n  FuncDef Stmt: " << display;
  }
}

/// What the editing operations promise, checked on a semi-expression after the scan is done
/// with it.
void checkEditing(SemiExp& semi, const std::string& input) {
  const std::int32_t n = semi.size();
  std::vector<std::string> collected;
  collected.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) collected.emplace_back(std::string_view{semi[i]});
  const std::int32_t hash = semi.indexOf("#");
  if (hash > n || (hash < n && collected[hash] != "#")) fail("indexOf broke its promise", input);
  semi.lowerCase();
  for (std::int32_t i = 0; i < n; ++i) {
    std::string lowered = collected[i];
    for (char& c : lowered) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    }
    if (std::string_view{semi[i]} != lowered) fail("lowerCase changed more than 'A' to 'Z'", input);
  }
  semi.dropLeadingNewlines();
  if (semi.size() > 0 && std::string_view{semi[0]} == "\n") {
    fail("a newline is still in front", input);
  }
  const std::int32_t before = semi.size();
  const bool removed = semi.removeFirst("\n");
  if (removed != (before > semi.size()) || before - semi.size() > 1) {
    fail("removeFirst removed more than one token", input);
  }
  for (std::int32_t outside : {-1, semi.size()}) {
    try {
      static_cast<void>(std::string_view{semi[outside]});
      fail("an index outside the semi-expression gave a token", input);
    } catch (const Error&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string expected = referenceScan(input);
  for (std::size_t blockSize : {std::size_t{3}, std::size_t{100}, Tokenizer::defaultBlockSize}) {
    std::ostringstream out;
    resetNewlineTotal();
    Tokenizer tokenizer(input, false, blockSize);
    tokenizer.setReturnComments(true);
    SemiExp semi(&tokenizer);
    semi.setCommentsTerminate(true);
    FunctionDefinition rule;
    PrintFunction action(out);
    rule.attachAction(&action);
    std::size_t semis = 0;
    while (semi.collect()) {
      if (++semis > input.size() + 1) fail("collect does not come to an end", input);
      if (semi.size() == 0) fail("collect gave true with no token", input);
      const std::string last{std::string_view{semi[semi.size() - 1]}};
      if (!tokenizer.atEnd() && !semi.terminates(last)) {
        fail("a semi-expression ended at a token that ends nothing", input);
      }
      tallyNewlines(semi);
      const std::size_t written = out.str().size();
      const bool matched = rule.test(semi);
      if (matched != (out.str().size() > written)) fail("a match and its report disagree", input);
      checkEditing(semi, input);
    }
    if (semi.size() != 0 || semi.collect()) fail("collect after the end gave tokens", input);
    if (out.str() != expected) {
      fail("block size " + std::to_string(blockSize) + ": the reports differ from the reference" +
               "\n  reference: \"" + escaped(expected) + "\"\n  pipeline:  \"" +
               escaped(out.str()) + "\"",
           input);
    }
  }
  return 0;
}
