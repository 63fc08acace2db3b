// The print action: reports a matched semi-expression with the newline total as its line number.
#pragma once

#include "NeedsCxx17.h"

#include <iosfwd>
#include <string>

#include "rules/IRule.h"

namespace funcscan {

class PrintFunction : public IAction {
 public:
  /// Reports to `out`, standard output unless told otherwise.
  PrintFunction();
  explicit PrintFunction(std::ostream& out) : out(&out) {}

  /// Writes "\n\n  line number = ", the newline total, "\n  FuncDef Stmt: " and the display text,
  /// with no line end after it and no flush.
  void perform(const SemiExp& semi) override;

 private:
  std::ostream* out;
  std::string report;  // the text of the last report, kept for its storage
};

}  // namespace funcscan
