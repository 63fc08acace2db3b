// funcscan-list [OPTION]... [PATH]...: lists the function definitions of C and C++ sources as
// records for editors and scripts. See doc/funcscan-list.1.
//
// Exit status: 0 when all went well, 1 for a usage error, 2 when an input could not be read or
// the output could not be written; on SIGINT, SIGTERM or SIGHUP, the whole records formatted so
// far are written out and the program ends by that signal.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <string>

#include "Version.h"
#include "list/ListOutput.h"
#include "list/NamedInputs.h"
#include "list/Options.h"
#include "list/OrderedScan.h"
#include "list/ScanInput.h"
#include "output/MemoryReserve.h"
#include "output/OutputBuffer.h"
#include "output/SignalExit.h"
#include "output/StandardDescriptors.h"

namespace {

using namespace funcscan;
using namespace funcscan::list;

constexpr const char* program = "funcscan-list";

/// Lists the definitions of every input; false where an input could not be read.
bool listInputs(Options& options, std::ostream& out, OutputBuffer& output) {
  NamedInputs inputs;
  std::string error;
  if (!inputs.open(options, error)) {
    std::cerr << program << ": " << error << "\n";
    return false;
  }
  const Format format = options.format;
  PatternOptions patterns;
  patterns.cut.length = options.patternLength;
  patterns.qualified = options.qualified;
  ListOutput records(program, format, out, output);
  scanInOrder(
      inputs.walker(), options.jobs != 0 ? options.jobs : processorCount(),
      [format, &patterns](const Input& input, InputScanner& scanner, Outcome& outcome) {
        std::string escaped;
        scanInput(input, fileNameInRecords(format, displayName(input), escaped), format, scanner,
                  outcome, patterns);
      },
      records);
  records.finish();
  return records.allRead();
}

int run(int argc, char** argv, std::ostream& out, OutputBuffer& output) {
  Options options;
  std::string usageError;
  if (!parseOptions(argc - 1, argv + 1, options, usageError)) {
    std::cerr << program << ": " << usageError << "\nTry '" << program
              << " --help' for more information.\n";
    return 1;
  }
  bool allRead = true;
  if (options.help) {
    out << usageText();
  } else if (options.version) {
    // The program's own version, then the library's that it runs on (as xz shows liblzma's).
    out << program << " " << FUNCSCAN_VERSION << "\nlibfuncscan " << libraryVersion() << "\n";
  } else {
    allRead = listInputs(options, out, output);
  }
  out.flush();
  if (output.failure() != 0) {
    std::cerr << program << ": standard output: " << std::strerror(output.failure()) << "\n";
    return 2;
  }
  return allRead ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  // First of all: no input or temporary file may take the place of a closed standard stream.
  if (const int error = openClosedStandardDescriptors()) {
    std::cerr << program << ": /dev/null: " << std::strerror(error) << "\n";
    return 2;
  }
  const MemoryReserve reserve;
  OutputBuffer output(STDOUT_FILENO, 1 << 20);
  SignalExit signals(output);
  std::ostream out(&output);
  int status = 2;
  try {
    status = run(argc, argv, out, output);
  } catch (const std::bad_alloc&) {
    // Memory ran out outside the scan of any one input, the walk and the tags file's sort (the
    // options, the window of the scan): the records written stay whole, and the run says it
    // failed.
    out.flush();
    std::cerr << program << ": " << std::strerror(ENOMEM) << "\n";
  } catch (const std::exception& error) {
    out.flush();
    std::cerr << program << ": " << error.what() << "\n";
  }
  return status;
}
