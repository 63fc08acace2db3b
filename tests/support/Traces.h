// What the differential tests and the fuzz targets share to compare tokenizers: a trace of the
// tokens a tokenizer gives when driven as the semi-expression collector drives it, and texts that
// show traces, tokens and inputs with their odd bytes escaped.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace funcscan {
namespace testing_support {

/// One token and whether the tokenizer was at its end right after it.
struct Step {
  std::string token;
  bool atEndAfter;
  bool operator==(const Step& other) const {
    return token == other.token && atEndAfter == other.atEndAfter;
  }
  bool operator!=(const Step& other) const { return !(*this == other); }
};
using Trace = std::vector<Step>;

/// Asks atEnd before every token, as SemiExp::collect does, then once more past the end. Every
/// token but the last consumes input, so a tokenizer that gives more than `bound` tokens is
/// stuck: the trace is cut there with a marker step.
template <typename AnyTokenizer>
Trace drive(AnyTokenizer& tokenizer, std::size_t bound) {
  Trace trace;
  while (!tokenizer.atEnd()) {
    std::string token = tokenizer.nextToken();
    trace.push_back({token, tokenizer.atEnd()});
    if (trace.size() > bound) {
      trace.push_back({"<stuck: too many tokens>", false});
      return trace;
    }
  }
  std::string past = tokenizer.nextToken();
  trace.push_back({past, tokenizer.atEnd()});
  return trace;
}

/// The text with line ends, tabs, quotes, backslashes and every byte outside printable ASCII
/// escaped, for a message that shows each byte.
inline std::string escaped(const std::string& text) {
  std::string out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\\' || c == '"') {
      out += '\\';
      out += ch;
    } else if (c >= 0x20 && c < 0x7F) {
      out += ch;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

/// One line per step: its index, the token quoted and escaped, and whether atEnd followed.
inline std::string describe(const Trace& trace) {
  std::string out;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    out += "    [" + std::to_string(i) + "] \"" + escaped(trace[i].token) + "\"" +
           (trace[i].atEndAfter ? "  (atEnd)" : "") + "\n";
  }
  return out;
}

/// The tokens on one line, each quoted and escaped.
inline std::string describe(const std::vector<std::string>& tokens) {
  std::string out;
  for (const std::string& token : tokens) out += " \"" + escaped(token) + "\"";
  return out;
}

}  // namespace testing_support
}  // namespace funcscan
