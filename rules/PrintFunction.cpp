// The two-line report of one function definition.
#include "rules/PrintFunction.h"

#include <iostream>

#include "rules/NewlineTally.h"

namespace funcscan {

PrintFunction::PrintFunction() : out(&std::cout) {}

void PrintFunction::perform(const SemiExp& semi) {
  *out << "\n\n  line number = " << newlineTotal() << "\n  FuncDef Stmt: " << semi.render();
}

}  // namespace funcscan
