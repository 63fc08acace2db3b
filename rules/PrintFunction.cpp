// The two-line report of one function definition.
#include "rules/PrintFunction.h"

#include <charconv>
#include <iostream>

#include "rules/NewlineTally.h"

namespace funcscan {

PrintFunction::PrintFunction() : out(&std::cout) {}

void PrintFunction::perform(const SemiExp& semi) {
  // The report is put together in one reused text and written in one go.
  report.assign("\n\n  line number = ");
  char digits[24];
  const std::to_chars_result number = std::to_chars(digits, digits + sizeof digits, newlineTotal());
  report.append(digits, number.ptr);
  report.append("\n  FuncDef Stmt: ");
  semi.renderTo(report);
  out->write(report.data(), static_cast<std::streamsize>(report.size()));
}

}  // namespace funcscan
