// The preprocessor line under way in the finder's machine (list/DefinitionFinder.h), read token
// by token: its kind, told by its name (list/DirectiveKind.h), whether it is "#if 0" or "#elif
// 0", and whether its last token carries it on past the line end. The machine acts on the line
// at its end, by its kind; what its tokens tell is gathered here.
#pragma once

#include <cstddef>
#include <string_view>

#include "list/DirectiveKind.h"

namespace funcscan {
namespace list {

class DirectiveLine {
 public:
  bool open = false;       // a preprocessor line is under way
  bool continued = false;  // its last token ended with a backslash

  /// A "#" token at the start of a line.
  void start(std::string_view hash) {
    open = true;
    continued = hash.back() == '\\';
    tokens = hash.size() > 1 ? 1 : 0;  // "#!" or the like: a directive of no kind
    lineKind = DirectiveKind::none;
    zeroSoFar = false;
  }

  void token(std::string_view t) {
    continued = t.back() == '\\';
    if (tokens == 0) {
      lineKind = kindOfDirective(t);
    } else if (tokens == 1) {
      zeroSoFar = t == "0";
    } else {
      zeroSoFar = false;
    }
    ++tokens;
  }

  /// At a line end: whether it ends the line, which a backslash before it carries on.
  bool endsAtNewline() {
    if (continued) {
      continued = false;
      return false;
    }
    open = false;
    return true;
  }

  /// Whether the tokens left on the line change nothing but `continued`: true once its name is
  /// read, but for an "#if" or "#elif" that may still be "#if 0".
  bool settled() const {
    if (tokens == 0) return false;
    if (lineKind != DirectiveKind::ifLine && lineKind != DirectiveKind::elifLine) return true;
    return tokens >= 2 && !zeroSoFar;
  }

  DirectiveKind kind() const { return lineKind; }

  /// Whether the line's name is followed by a lone "0" ("#if 0", "#elif 0").
  bool zero() const { return zeroSoFar && tokens == 2; }

 private:
  std::size_t tokens = 0;  // of the line so far, the "#" left out
  DirectiveKind lineKind = DirectiveKind::none;
  bool zeroSoFar = false;  // the line's tokens are its name and "0" so far
};

}  // namespace list
}  // namespace funcscan
