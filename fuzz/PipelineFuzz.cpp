// Fuzz target: the whole scan of one text as the driver runs it (SemiExp collecting with comments
// returned and ending semi-expressions, the newline tally, FunctionDefinition and PrintFunction
// into a string stream), and with the other comment settings, next to a plain reference scan
// built on the literal tokenizer model and its plain grouping (tests/support/). Every
// semi-expression must hold the reference's tokens, and the reports must be the same bytes; the
// SemiExp editing operations must keep their promises on whatever was collected. The last byte of
// the input chooses the tokenizer's options for more rounds (bit 0 C++'s literal forms, bit 1
// line continuations), with the model's rules to match.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "rules/FunctionDefinition.h"
#include "rules/NewlineTally.h"
#include "rules/PrintFunction.h"
#include "semi/SemiExp.h"
#include "tests/support/PlainGrouping.h"
#include "tokenizer/Error.h"
#include "tokenizer/Tokenizer.h"

namespace {

using namespace funcscan;
using funcscan::fuzz::describe;
using funcscan::fuzz::escaped;
using funcscan::fuzz::fail;

using testing_support::Groups;
using testing_support::plainGroups;

/// The reports of the rule and the print action over `groups`: every semi-expression that ends
/// with "{", holds a "(" after its first token, and has no control keyword before that "(".
std::string referenceReports(const Groups& groups) {
  std::ostringstream out;
  std::int64_t newlines = 0;
  for (const std::vector<std::string>& semi : groups) {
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
  return out.str();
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

struct Setting {
  bool returnComments;
  bool commentsTerminate;
  std::size_t blockSize;
};

// The driver's setting at three block sizes, then the other two that make sense.
constexpr Setting settings[] = {
    {true, true, 3},
    {true, true, 100},
    {true, true, Tokenizer::defaultBlockSize},
    {true, false, 5},
    {true, false, Tokenizer::defaultBlockSize},
    {false, false, 7},
    {false, false, Tokenizer::defaultBlockSize},
};

void scan(const std::string& input, const Setting& setting,
          const model::Dialect& dialect = model::Dialect{}) {
  const std::string where = "returnComments=" + std::to_string(setting.returnComments) +
                            " commentsTerminate=" + std::to_string(setting.commentsTerminate) +
                            " blockSize=" + std::to_string(setting.blockSize) +
                            " cxxLiterals=" + std::to_string(dialect.cxxLiterals) +
                            " lineContinuations=" + std::to_string(dialect.lineContinuations) +
                            " cEscapes=" + std::to_string(dialect.cEscapes) + ": ";
  const Groups expected =
      plainGroups(input, setting.returnComments, setting.commentsTerminate, dialect);
  std::ostringstream out;
  resetNewlineTotal();
  TokenizerOptions options;
  options.cxxLiterals = dialect.cxxLiterals;
  options.lineContinuations = dialect.lineContinuations;
  options.cEscapes = dialect.cEscapes;
  Tokenizer tokenizer(input, false, options, setting.blockSize);
  tokenizer.setReturnComments(setting.returnComments);
  SemiExp semi(&tokenizer);
  semi.setCommentsTerminate(setting.commentsTerminate);
  FunctionDefinition rule;
  PrintFunction action(out);
  rule.attachAction(&action);
  std::size_t index = 0;
  while (semi.collect()) {
    std::vector<std::string> got;
    for (std::int32_t i = 0; i < semi.size(); ++i) got.emplace_back(std::string_view{semi[i]});
    if (index >= expected.size() || got != expected[index]) {
      fail(where + "semi-expression " + std::to_string(index) + " differs from the reference\n" +
               "  reference:" + (index < expected.size() ? describe(expected[index]) : " none") +
               "\n  collected:" + describe(got),
           input);
    }
    ++index;
    const std::string last{std::string_view{semi[semi.size() - 1]}};
    if (!tokenizer.atEnd() && !semi.terminates(last)) {
      fail(where + "a semi-expression ended at a token that ends nothing", input);
    }
    tallyNewlines(semi);
    const std::size_t written = out.str().size();
    const bool matched = rule.test(semi);
    if (matched != (out.str().size() > written))
      fail(where + "a match and its report disagree", input);
    checkEditing(semi, input);
  }
  if (index != expected.size()) fail(where + "collect stopped early", input);
  if (semi.size() != 0 || semi.collect()) fail(where + "collect after the end gave tokens", input);
  const std::string reports = referenceReports(expected);
  if (out.str() != reports) {
    fail(where + "the reports differ from the reference\n  reference: \"" + escaped(reports) +
             "\"\n  pipeline:  \"" + escaped(out.str()) + "\"",
         input);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  for (const Setting& setting : settings) scan(input, setting);
  if (!input.empty()) {
    const auto last = static_cast<unsigned char>(input.back());
    const model::Dialect dialect{(last & 1) != 0, (last & 2) != 0, (last & 4) != 0};
    if (dialect.cxxLiterals || dialect.lineContinuations || dialect.cEscapes) {
      for (const Setting& setting : settings) {
        scan(input, setting, dialect);
      }
    }
  }
  return 0;
}
