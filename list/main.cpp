// funcscan-list [OPTION]... [PATH]...: lists the function definitions of C and C++ sources as
// records for editors and scripts. See doc/funcscan-list.1.
//
// Exit status: 0 when all went well, 1 for a usage error (or an -o FILE that is no output to
// replace), 2 when an input could not be read or the output could not be written; on SIGINT,
// SIGTERM or SIGHUP, the whole records formatted so far are written out (with -o FILE, the file
// being made is removed instead) and the program ends by that signal.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <string>

#include "Version.h"
#include "list/ListOutput.h"
#include "list/NamedInputs.h"
#include "list/Options.h"
#include "list/OrderedScan.h"
#include "list/OutputFile.h"
#include "list/RelativeNames.h"
#include "list/ScanInput.h"
#include "output/MemoryReserve.h"
#include "output/OutputBuffer.h"
#include "output/SignalExit.h"
#include "output/StandardDescriptors.h"

namespace {

using namespace funcscan;
using namespace funcscan::list;

constexpr const char* program = "funcscan-list";

/// How a listing went: what the output file then gets.
enum class Listed {
  whole,       // every input listed
  inputsLost,  // some inputs could not be read: the output holds the others
  failed,      // the list of inputs or the tags file's sort failed: the output is no whole one
};

/// The names of the sources in the records: relative to the tags file's folder for a tags file
/// that -o replaces, else as walked.
std::optional<RelativeNames> recordNames(const Options& options, const OutputFile& file) {
  if (!holdsLines(options.format) || file.kind() != OutputFile::Kind::replaced) return {};
  const std::string current = canonicalCurrentFolder();
  if (current.empty()) return {};
  return RelativeNames(file.folder(), current);
}

/// Lists the definitions of every input.
Listed listInputs(Options& options, const OutputFile& file, std::ostream& out,
                  OutputBuffer& output) {
  NamedInputs inputs;
  std::string error;
  if (!inputs.open(options, error)) {
    std::cerr << program << ": " << error << "\n";
    return Listed::failed;
  }
  const Format format = options.format;
  PatternOptions patterns;
  patterns.cut.length = options.patternLength;
  const std::optional<RelativeNames> relative = recordNames(options, file);
  patterns.qualified = options.qualified;
  ListOutput records(program, format, out, output);
  scanInOrder(
      inputs.walker(), options.jobs != 0 ? options.jobs : processorCount(),
      [format, &patterns, &relative](const Input& input, InputScanner& scanner, Outcome& outcome) {
        std::string named;
        if (relative && input.kind != Input::standardInput) named = (*relative)(input.path);
        std::string escaped;
        scanInput(input,
                  fileNameInRecords(format, named.empty() ? displayName(input) : named, escaped),
                  format, scanner, outcome, patterns);
      },
      records);
  records.finish();
  if (!records.tagsWhole()) return Listed::failed;
  return records.allRead() ? Listed::whole : Listed::inputsLost;
}

/// Runs the command of `options` into `file`; gives the exit status.
int run(Options& options, OutputFile& file, std::ostream& out, OutputBuffer& output) {
  Listed listed = Listed::whole;
  if (options.help) {
    out << usageText();
  } else if (options.version) {
    // The program's own version, then the library's that it runs on (as xz shows liblzma's).
    out << program << " " << FUNCSCAN_VERSION << "\nlibfuncscan " << libraryVersion() << "\n";
  } else {
    listed = listInputs(options, file, out, output);
  }
  out.flush();
  if (output.failure() != 0) {
    file.abandon();
    std::cerr << program << ": " << file.shownName() << ": " << std::strerror(output.failure())
              << "\n";
    return 2;
  }
  if (listed == Listed::failed) {
    file.abandon();
    return 2;
  }
  if (const int error = file.commit()) {
    std::cerr << program << ": " << file.shownName() << ": " << std::strerror(error) << "\n";
    return 2;
  }
  return listed == Listed::whole ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  // First of all: no input or temporary file may take the place of a closed standard stream.
  if (const int error = openClosedStandardDescriptors()) {
    std::cerr << program << ": /dev/null: " << std::strerror(error) << "\n";
    return 2;
  }
  const MemoryReserve reserve;
  std::optional<Options> options;  // made where a failed allocation is caught
  OutputFile file;                 // outlives the buffer, which writes to it
  try {
    options.emplace();
    std::string error;
    if (!parseOptions(argc - 1, argv + 1, *options, error)) {
      std::cerr << program << ": " << error << "\nTry '" << program
                << " --help' for more information.\n";
      return 1;
    }
    // --help and --version go to standard output whatever -o says.
    if (!options->help && !options->version) {
      if (const int status = file.open(options->output, options->format, error)) {
        std::cerr << program << ": " << error << "\n";
        return status;
      }
    }
  } catch (const std::bad_alloc&) {
    std::cerr << program << ": " << std::strerror(ENOMEM) << "\n";
    return 2;
  }
  OutputBuffer output(file.descriptor(), 1 << 20);
  SignalExit signals(output);
  file.armed();
  std::ostream out(&output);
  int status = 2;
  try {
    status = run(*options, file, out, output);
  } catch (const std::bad_alloc&) {
    // Memory ran out outside the scan of any one input, the walk and the tags file's sort (the
    // options, the window of the scan): the records written stay whole, and the run says it
    // failed (an output file is left as it was).
    out.flush();
    file.abandon();
    std::cerr << program << ": " << std::strerror(ENOMEM) << "\n";
  } catch (const std::exception& error) {
    out.flush();
    file.abandon();
    std::cerr << program << ": " << error.what() << "\n";
  }
  return status;
}
