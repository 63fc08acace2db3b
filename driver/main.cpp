// funcscan FILE...: lists the function definitions in each named C or C++ source file.
//
// Exit status: 1 when no file is named; 2 when a file ended in an error report or standard output
// could not be written; 0 otherwise; on SIGINT, SIGTERM or SIGHUP, the whole texts formatted so
// far are written out and the program ends by that signal.
#include <unistd.h>

#include <cstring>
#include <exception>
#include <iostream>

#include "output/MemoryReserve.h"
#include "output/OutputBuffer.h"
#include "output/SignalExit.h"
#include "rules/FunctionDefinition.h"
#include "rules/NewlineTally.h"
#include "rules/PrintFunction.h"
#include "semi/SemiExp.h"
#include "tokenizer/Tokenizer.h"

namespace {

using namespace funcscan;

/// The banner, from fixed storage alone: no allocation may come before the file's error scope.
void writeBanner(const char* name, std::size_t length, std::ostream& out) {
  static constexpr char hyphens[] =
      "----------------------------------------------------------------";
  constexpr std::size_t chunk = sizeof hyphens - 1;
  out << "\n  Processing file ";
  out.write(name, static_cast<std::streamsize>(length));
  out << "\n  ";
  std::size_t left = length + 16;
  for (; left > chunk; left -= chunk) out.write(hyphens, static_cast<std::streamsize>(chunk));
  out.write(hyphens, static_cast<std::streamsize>(left));
  out << "\n\n";
}

/// Writes the banner, scans the file and writes its closing text, or its error report when an
/// error ends the scan. Gives false for an error report. Each text is committed to the output
/// once it is whole.
bool scanFile(const char* name, std::ostream& out, OutputBuffer& output) {
  writeBanner(name, std::strlen(name), out);
  output.commit();
  bool scanned = true;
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
      // Only a match writes a report, so only a match makes a new whole text.
      if (rule.test(semi)) output.commit();
    }
    out << "\n\n";
  } catch (const std::exception& error) {
    // The file's objects are gone by now, with whatever memory they held.
    out << "\n  " << error.what() << "\n\n";
    scanned = false;
  }
  output.commit();
  return scanned;
}

int run(int argc, char** argv, std::ostream& out, OutputBuffer& output) {
  if (argc < 2) {
    out << "\n  please enter name of file to process on command line\n\n";
    output.commit();
    return 1;
  }
  bool allScanned = true;
  for (int i = 1; i < argc && output.failure() == 0; ++i) {
    allScanned = scanFile(argv[i], out, output) && allScanned;
    // A first write after the first file: an output that takes nothing (a full disk, a closed
    // descriptor) shows before the next file is opened, which may be a FIFO that blocks.
    if (i == 1) out.flush();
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
  const MemoryReserve reserve;
  OutputBuffer output(STDOUT_FILENO, 1 << 20);
  SignalExit signals(output);
  std::streambuf* standard = std::cout.rdbuf(&output);
  int status = run(argc, argv, std::cout, output);
  std::cout.flush();
  std::cout.rdbuf(standard);
  return status;
}
