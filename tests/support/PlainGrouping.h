// The grouping of tokens into semi-expressions written out plainly over the literal model's
// tokens, for the tests and fuzz targets that hold SemiExp::collect to it.
#pragma once

#include <string>
#include <vector>

#include "LiteralTokenizer.h"

namespace funcscan {
namespace testing_support {

using Groups = std::vector<std::vector<std::string>>;

/// Whether `token` ends a semi-expression that holds `tokens` (it among them): "{", "}" and ";"
/// always, a newline once the semi-expression holds a "#", a comment when comments end
/// semi-expressions.
inline bool plainTerminates(const std::vector<std::string>& tokens, const std::string& token,
                            bool commentsTerminate) {
  if (token == "{" || token == "}" || token == ";") return true;
  if (token == "\n") {
    for (const std::string& t : tokens) {
      if (t == "#") return true;
    }
  }
  return commentsTerminate && token.size() >= 2 && token[0] == '/' &&
         (token[1] == '/' || token[1] == '*');
}

/// The semi-expressions of a string source, each ended by plainTerminates or by the end of input,
/// by the token rules of `dialect`.
inline Groups plainGroups(const std::string& text, bool returnComments, bool commentsTerminate,
                          model::Dialect dialect = model::Dialect{}) {
  model::LiteralTokenizer tokenizer(model::stringSourceDelivery(text), dialect);
  tokenizer.setReturnComments(returnComments);
  Groups groups;
  for (;;) {
    std::vector<std::string> tokens;
    while (!tokenizer.atEnd()) {
      tokens.push_back(tokenizer.nextToken());
      if (plainTerminates(tokens, tokens.back(), commentsTerminate)) break;
    }
    if (tokens.empty()) return groups;
    groups.push_back(std::move(tokens));
  }
}

}  // namespace testing_support
}  // namespace funcscan
