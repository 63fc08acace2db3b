// The two-line report of one function definition.
#include "rules/PrintFunction.h"

#include <charconv>
#include <cstring>
#include <iostream>
#include <string_view>

#include "rules/NewlineTally.h"

namespace funcscan {

PrintFunction::PrintFunction() : out(&std::cout) {}

void PrintFunction::perform(const SemiExp& semi) {
  // The report is put together in one reused text and written in one go: its fixed parts and
  // the number first, in a piece of the text's own storage.
  static constexpr std::string_view head = "\n\n  line number = ";
  static constexpr std::string_view middle = "\n  FuncDef Stmt: ";
  constexpr std::size_t digitRoom = 24;
  report.resize(head.size() + digitRoom + middle.size());
  char* const start = &report[0];
  std::memcpy(start, head.data(), head.size());
  char* const digits = start + head.size();
  char* const end = std::to_chars(digits, digits + digitRoom, newlineTotal()).ptr;
  std::memcpy(end, middle.data(), middle.size());
  report.resize(static_cast<std::size_t>(end - start) + middle.size());
  semi.renderTo(report);
  out->write(report.data(), static_cast<std::streamsize>(report.size()));
}

}  // namespace funcscan
