// typescan FILE...: lists the class, struct and union definitions of each file and counts its
// function definitions. It shows how to add a rule and actions to the installed funcscan library:
// ClassDefinition is a rule of its own, PrintClass and CountFunctions are actions of its own, and
// FunctionDefinition is the library's rule.
//
// Output, one line per definition, then a summary per file:
//   NAME: KEY TYPENAME at line number N
//   NAME: C class definitions, F function definitions
// N is the library's newline total, as funcscan prints it. Exit status 1 without a file name,
// 2 when a file could not be scanned, 0 otherwise.
#include <cstdint>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include <funcscan.h>

#include "ClassDefinition.h"

namespace {

/// Writes the class key, the name (or "(anonymous)") and the newline total of a ClassDefinition.
class PrintClass : public funcscan::IAction {
 public:
  explicit PrintClass(std::string fileName) : fileName(std::move(fileName)) {}

  void perform(const funcscan::SemiExp& semi) override {
    const std::int32_t key = ClassDefinition::keyIndex(semi);
    const std::string_view next = semi[key + 1];
    const std::string_view name = next == "{" ? "(anonymous)" : next;
    std::cout << fileName << ": " << semi[key] << ' ' << name << " at line number "
              << funcscan::newlineTotal() << '\n';
    ++count;
  }

  int count = 0;

 private:
  std::string fileName;
};

/// Counts the matches of the rule it is attached to.
class CountFunctions : public funcscan::IAction {
 public:
  void perform(const funcscan::SemiExp&) override { ++count; }

  int count = 0;
};

/// Scans one file with both rules; gives false when an error ended the scan.
bool scanFile(const std::string& name) {
  try {
    funcscan::resetNewlineTotal();
    funcscan::Tokenizer tokenizer(name, true);
    tokenizer.setReturnComments(true);
    funcscan::SemiExp semi(&tokenizer);
    semi.setCommentsTerminate(true);

    ClassDefinition classRule;
    PrintClass printClass(name);
    classRule.attachAction(&printClass);
    funcscan::FunctionDefinition functionRule;
    CountFunctions countFunctions;
    functionRule.attachAction(&countFunctions);

    while (semi.collect()) {
      funcscan::tallyNewlines(semi);
      classRule.test(semi);
      functionRule.test(semi);
    }
    std::cout << name << ": " << printClass.count << " class definitions, " << countFunctions.count
              << " function definitions\n";
    return true;
  } catch (const std::exception& error) {
    std::cout << name << ": " << error.what() << '\n';
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: typescan FILE...\n";
    return 1;
  }
  bool allScanned = true;
  for (int i = 1; i < argc; ++i) allScanned = scanFile(argv[i]) && allScanned;
  return allScanned ? 0 : 2;
}
