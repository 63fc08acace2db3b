// funcscan FILE...: lists the function definitions in each named C or C++ source file.
//
// Exit status: 1 when no file is named; 2 when a file ended in an error report or standard output
// could not be written; 0 otherwise.
#include <unistd.h>

#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "driver/OutputBuffer.h"
#include "rules/FunctionDefinition.h"
#include "rules/NewlineTally.h"
#include "rules/PrintFunction.h"
#include "semi/SemiExp.h"
#include "tokenizer/Tokenizer.h"

namespace {

using namespace funcscan;

/// Writes the banner, scans the file and writes its closing text, or its error report when an
/// error ends the scan. Gives false for an error report.
bool scanFile(const char* name, std::ostream& out) {
  const std::size_t length = std::strlen(name);
  out << "\n  Processing file " << name << "\n  " << std::string(length + 16, '-') << "\n\n";
  try {
    resetNewlineTotal();
    Tokenizer tokenizer(name, true);
    tokenizer.setReturnComments(true);
    SemiExp semi(&tokenizer);
    semi.setCommentsTerminate(true);
    FunctionDefinition rule;
    PrintFunction action(out);
    rule.attachAction(&action);
    while (semi.collect()) {
      tallyNewlines(semi);
      rule.test(semi);
    }
    out << "\n\n";
    return true;
  } catch (const std::exception& error) {
    // The file's objects are gone by now, with whatever memory they held.
    out << "\n  " << error.what() << "\n\n";
    return false;
  }
}

int run(int argc, char** argv, std::ostream& out, const OutputBuffer& output) {
  if (argc < 2) {
    out << "\n  please enter name of file to process on command line\n\n";
    return 1;
  }
  bool allScanned = true;
  for (int i = 1; i < argc && output.failure() == 0; ++i) {
    allScanned = scanFile(argv[i], out) && allScanned;
  }
  out.flush();
  if (output.failure() != 0) {
    std::cerr << "funcscan: can't write standard output: " << std::strerror(output.failure())
              << "\n";
    return 2;
  }
  return allScanned ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  OutputBuffer output(STDOUT_FILENO, 1 << 20);
  std::streambuf* standard = std::cout.rdbuf(&output);
  int status = run(argc, argv, std::cout, output);
  std::cout.flush();
  std::cout.rdbuf(standard);
  return status;
}
