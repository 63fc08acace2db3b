// funcscan-list [OPTION]... [PATH]...: lists the function definitions of C and C++ sources as
// records for editors and scripts. See doc/funcscan-list.1.
//
// Exit status: 0 when all went well, 1 for a usage error, 2 when an input could not be read or
// the output could not be written; on SIGINT, SIGTERM or SIGHUP, the whole records formatted so
// far are written out and the program ends by that signal.
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "Version.h"
#include "list/Definition.h"
#include "list/Options.h"
#include "list/OrderedScan.h"
#include "list/PathWalker.h"
#include "list/Records.h"
#include "list/ScanInput.h"
#include "list/TagSorter.h"
#include "output/MemoryReserve.h"
#include "output/OutputBuffer.h"
#include "output/SignalExit.h"

namespace {

using namespace funcscan;
using namespace funcscan::list;

constexpr const char* program = "funcscan-list";
constexpr const char* standardInputName = "<stdin>";

std::size_t processorCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<std::size_t>(CPU_COUNT(&set));
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : count;
}

/// Like ripgrep: with no PATH, standard input is read when it is a file or a pipe (or a
/// socket), and the current folder is searched when it is a terminal, /dev/null or closed.
bool standardInputIsData() {
  struct stat info {};
  return fstat(STDIN_FILENO, &info) == 0 &&
         (S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

const std::string& displayName(const Input& input) {
  static const std::string standardInput = standardInputName;
  return input.kind == Input::standardInput ? standardInput : input.path;
}

/// Where the records go in order: standard output, or the sort of a tags file; the failures of
/// inputs to standard error, each after the records before it.
class ProgramOutput final : public RecordWriter {
 public:
  ProgramOutput(Format format, std::ostream& out, OutputBuffer& output, TagSorter& tags)
      : format(format), out(out), output(output), tags(tags) {}

  bool write(std::string& records) override {
    if (format == Format::ctags) {
      tags.add(std::move(records));
    } else {
      out.write(records.data(), static_cast<std::streamsize>(records.size()));
      output.commit();  // whole records: what a signal writes out
    }
    records.clear();
    return output.failure() == 0;
  }
  bool report(const Input& input, const char* reason) override {
    allRead = false;
    out.flush();  // the message after the records before it, where both go to a terminal
    std::cerr << program << ": " << displayName(input) << ": " << reason << "\n";
    return output.failure() == 0;
  }

  bool allRead = true;

 private:
  Format format;
  std::ostream& out;
  OutputBuffer& output;
  TagSorter& tags;
};

int run(int argc, char** argv, std::ostream& out, OutputBuffer& output) {
  Options options;
  std::string usageError;
  if (!parseOptions(argc - 1, argv + 1, options, usageError)) {
    std::cerr << program << ": " << usageError << "\nTry '" << program
              << " --help' for more information.\n";
    return 1;
  }
  if (options.help) {
    out << usageText();
  } else if (options.version) {
    // The program's own version, then the library's that it runs on (as xz shows liblzma's).
    out << program << " " << FUNCSCAN_VERSION << "\nlibfuncscan " << libraryVersion() << "\n";
  } else {
    std::FILE* list = nullptr;  // the paths of --files-from or --files0-from
    if (options.filesFromGiven && options.filesFrom == "-") {
      list = stdin;
    } else if (options.filesFromGiven) {
      list = std::fopen(options.filesFrom.c_str(), "re");
      if (list == nullptr) {
        std::cerr << program << ": " << options.filesFrom << ": " << std::strerror(errno) << "\n";
        return 2;
      }
    }
    struct ListCloser {
      std::FILE* list;
      ~ListCloser() {
        if (list != nullptr && list != stdin) std::fclose(list);
      }
    } listCloser{list};
    if (options.paths.empty() && list == nullptr && standardInputIsData())
      options.paths.emplace_back("-");
    PathWalker walker = list == nullptr
                            ? PathWalker(std::move(options.paths), std::move(options.extensions))
                            : PathWalker(std::move(options.paths), std::move(options.extensions),
                                         list, options.filesFrom, options.filesFromSeparator);
    const std::size_t jobs = options.jobs != 0 ? options.jobs : processorCount();
    const Format format = options.format;
    TagSorter tags;  // a tags file is sorted as a whole
    ProgramOutput writer(format, out, output, tags);
    scanInOrder(
        walker, jobs,
        [format](const Input& input, SourceScanner& scanner, Outcome& outcome) {
          std::string escaped;
          scanInput(input, fileNameInRecords(format, displayName(input), escaped), format, scanner,
                    outcome);
        },
        writer);
    bool allRead = writer.allRead;
    if (format == Format::ctags && output.failure() == 0) {
      out << tagsHeader(FUNCSCAN_VERSION);
      output.commit();
      if (const int error = tags.writeTo(out, [&output] { output.commit(); })) {
        out.flush();
        std::cerr << program << ": temporary file: " << std::strerror(error) << "\n";
        allRead = false;
      }
    }
    out.flush();
    if (output.failure() == 0 && !allRead) return 2;
  }
  out.flush();
  if (output.failure() != 0) {
    std::cerr << program << ": standard output: " << std::strerror(output.failure()) << "\n";
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const MemoryReserve reserve;
  OutputBuffer output(STDOUT_FILENO, 1 << 20);
  SignalExit signals(output);
  std::ostream out(&output);
  int status = 2;
  try {
    status = run(argc, argv, out, output);
  } catch (const std::exception& error) {
    // Memory ran out outside the scan of any one file (sorting the tags, taking records in):
    // the records written stay whole, and the run says it failed.
    out.flush();
    std::cerr << program << ": " << error.what() << "\n";
  }
  return status;
}
