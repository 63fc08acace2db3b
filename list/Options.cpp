// Option parsing in the GNU manner: long options with "=VALUE" or the value as the next
// argument, "-jN" or "-j N", "--" before paths that begin with "-", and "-" for standard input.
#include "list/Options.h"

#include <charconv>
#include <cstring>
#include <iterator>
#include <string_view>

#include "list/Definition.h"

namespace funcscan {
namespace list {
namespace {

// The match is exact and case-sensitive, so "JSON" is refused. `format` is written only on a
// match, which leaves the earlier choice in place when this gives false and parseOptions reports
// the value.
bool parseFormat(std::string_view value, Format& format) {
  if (value == "text") {
    format = Format::text;
  } else if (value == "json") {
    format = Format::json;
  } else if (value == "ctags") {
    format = Format::ctags;
  } else if (value == "etags") {
    format = Format::etags;
  } else {
    return false;
  }
  return true;
}

// Reads the whole of `value` as a decimal count from 1 to `most`. from_chars skips no blanks and
// takes no "+", and for an unsigned type no "-" either; it stops at the first byte that is no
// digit, so the test that `end` reached the end of the text is what refuses "4x". A number too
// large for size_t comes back as an error, not wrapped. `jobs` keeps its value on false.
bool parseJobs(std::string_view value, std::size_t& jobs) {
  constexpr std::size_t most = 1024;
  std::size_t n = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (value.empty() || error != std::errc() || end != value.data() + value.size() || n == 0 ||
      n > most)
    return false;
  jobs = n;
  return true;
}

/// "--pattern-length-limit=N": a count of bytes, 0 included.
bool parseLength(std::string_view value, std::size_t& length) {
  // The same strict reading as parseJobs, but without its range: 0 passes, and the only upper
  // bound is what size_t holds, past which from_chars reports an error.
  std::size_t n = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (value.empty() || error != std::errc() || end != value.data() + value.size()) return false;
  length = n;
  return true;
}

/// "--ext=LIST": names separated by commas, each with or without its dot; "+" first adds them
/// to the set in force instead of replacing it.
void parseExtensions(std::string_view value, std::vector<std::string>& extensions) {
  // With ".c" and ".h" in force, "+.x,,y" leaves ".c", ".h", ".x" and ".y". A "+" alone changes
  // nothing, while an empty value empties the set.
  if (!value.empty() && value[0] == '+') {
    value.remove_prefix(1);
  } else {
    // This drops what earlier --ext options added too: "--ext=c --ext=h" leaves ".h" alone,
    // "--ext=c --ext=+h" leaves both.
    extensions.clear();
  }
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    std::string_view one = value.substr(0, comma);
    // Without a further comma the rest is consumed by its size: `comma + 1` would wrap from npos
    // to 0, remove nothing and keep the loop running for ever.
    value.remove_prefix(comma == std::string_view::npos ? value.size() : comma + 1);
    // Passes over the gaps of ",," or a leading comma, and guarantees the byte that `one[0]` reads
    // next.
    if (one.empty()) continue;
    std::string extension = one[0] == '.' ? std::string(one) : "." + std::string(one);
    // A lone "." names no extension and is dropped. Names given twice are stored twice.
    if (extension.size() > 1) extensions.push_back(std::move(extension));
  }
}

}  // namespace

std::vector<std::string> defaultExtensions() {
  return std::vector<std::string>(std::begin(sourceExtensions), std::end(sourceExtensions));
}

// Reads from argv[0] on, so the caller passes the arguments without the program's name. Each
// argument is tried as a path, then as a flag, then as an option with a value. The first bad one
// ends the parse with its message in `error`, and `options` then holds what came before it.
// Repeated options with a single value let the last one win, while paths and --exclude globs add
// up in the order given. --help and --version only set their flags, so an error after them still
// fails the parse.
bool parseOptions(int argc, const char* const* argv, Options& options, std::string& error) {
  bool optionsEnded = false;
  std::size_t unrestricted = 0;  // the u's of -u options so far
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The length test makes "-" and an empty argument paths. Paths and options may be mixed until
    // "--"; a second "--" is itself a path, since `optionsEnded` is tested first.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options.paths.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    if (arg == "--version" || arg == "-V") {
      options.version = true;
      continue;
    }
    if (arg == "--no-ignore") {
      options.ignore.ignoreFiles = false;
      continue;
    }
    if (arg == "--hidden") {
      options.ignore.hidden = true;
      continue;
    }
    // -u, -uu and -uuu (which ripgrep reads as -uu here, with no binary files to search), each
    // adding to those before: once --no-ignore, twice --hidden as well.
    if (arg == "-u" || arg == "-uu" || arg == "-uuu") {
      // The length less the dash is the number of u's, so "-u -u" counts 1 + 1 = 2 and sets
      // `hidden` just as "-uu" does.
      unrestricted += arg.size() - 1;
      options.ignore.ignoreFiles = false;
      if (unrestricted >= 2) options.ignore.hidden = true;
      continue;
    }
    if (arg == "--qualified") {
      options.qualified = true;
      continue;
    }
    // The options with a value: "--name=VALUE", "--name VALUE", "-jN", "-j N".
    std::string_view name = arg;
    std::string_view value;
    // Kept apart from `value` being empty: "--ext=" has a value, the empty one, and must not
    // swallow the next argument.
    bool hasValue = false;
    if (arg.substr(0, 2) == "--") {
      // Only the first "=" splits, so "--exclude=a=b" has the value "a=b".
      const std::size_t equals = arg.find('=');
      if (equals != std::string_view::npos) {
        name = arg.substr(0, equals);
        value = arg.substr(equals + 1);
        hasValue = true;
      }
    } else if (arg.substr(0, 2) == "-j" && arg.size() > 2) {
      // Only -j takes its value attached: "-j8" becomes "-j" and "8", but "-oFILE" stays whole and
      // is refused below as unknown.
      name = "-j";
      value = arg.substr(2);
      hasValue = true;
    }
    // Tested before a value is fetched, so that an unknown option in last place is called unknown
    // and not short of a value. The names must match the branches below: the last branch takes
    // whatever is left for a job count, so a name added here alone would be parsed as one.
    const bool known = name == "--format" || name == "--jobs" || name == "-j" || name == "--ext" ||
                       name == "--files-from" || name == "--files0-from" ||
                       name == "--pattern-length-limit" || name == "-o" || name == "--output" ||
                       name == "--exclude";
    if (!known) {
      error = std::string(arg) + ": unknown option";
      return false;
    }
    if (!hasValue) {
      if (i + 1 == argc) {
        error = std::string(arg) + ": a value must follow";
        return false;
      }
      // The next argument is taken whatever it looks like: "-o --hidden" writes to a file named
      // "--hidden". Advancing `i` keeps the loop from reading it again as an argument of its own.
      value = argv[++i];
    }
    if (name == "--format") {
      if (!parseFormat(value, options.format)) {
        error = "--format=" + std::string(value) + ": not text, json, ctags or etags";
        return false;
      }
    } else if (name == "-o" || name == "--output") {
      if (value.empty()) {
        error = std::string(name) + ": the name of a file must follow (- for standard output)";
        return false;
      }
      options.output = value;
    } else if (name == "--ext") {
      parseExtensions(value, options.extensions);
    } else if (name == "--files-from" || name == "--files0-from") {
      if (value.empty()) {
        error = std::string(name) + ": the name of a file must follow";
        return false;
      }
      options.filesFromGiven = true;
      options.filesFrom = value;
      // Name and separator are set together, so of several --files-from and --files0-from options
      // the last replaces both.
      options.filesFromSeparator = name == "--files-from" ? '\n' : '\0';
    } else if (name == "--exclude") {
      options.ignore.excludes.emplace_back(value);
    } else if (name == "--pattern-length-limit") {
      if (!parseLength(value, options.patternLength)) {
        error = "--pattern-length-limit=" + std::string(value) + ": not a number of bytes";
        return false;
      }
    } else if (!parseJobs(value, options.jobs)) {
      error = std::string(name) + " " + std::string(value) + ": not a number from 1 to 1024";
      return false;
    }
  }
  // Checked after the loop because the "-" path and the list option may come in either order. Both
  // would read the one standard input. Only the exact text "-" counts, also after "--"; "./-" is
  // an ordinary path.
  if (options.filesFromGiven && options.filesFrom == "-") {
    for (const std::string& path : options.paths) {
      if (path == "-") {
        error = std::string("-: standard input cannot be both a source and the list of ") +
                (options.filesFromSeparator == '\n' ? "--files-from" : "--files0-from");
        return false;
      }
    }
  }
  return true;
}

// One string literal, which the caller must not free. The default extensions and limits are
// spelled out in it rather than taken from `sourceExtensions` or the parsers, so a change to those
// has to be repeated here.
const char* usageText() {
  return "Usage: funcscan-list [OPTION]... [PATH]...\n"
         "List the function definitions of C and C++ sources, one record per definition.\n"
         "\n"
         "A PATH that is a file is read whatever its name; a folder is searched recursively,\n"
         "in sorted order, for the files whose names end in one of the extensions; - is\n"
         "standard input. With no PATH: standard input when it is a file or a pipe, else the\n"
         "current folder. Folders are searched as ripgrep searches them: hidden files and\n"
         "folders are passed over, and what .ignore files say, and in git work trees what\n"
         "git ignores; a PATH is searched whatever they say.\n"
         "\n"
         "  --format=FORMAT  text (the default): FILE:LINE:COLUMN: QUALIFIED_NAME HEAD\n"
         "                   json: JSON Lines with file, line, column, end_line, name, scope,\n"
         "                         scope_kind, head, start_line, start_column, signature\n"
         "                         and static\n"
         "                   ctags: a sorted tags file for vim and readtags\n"
         "                   etags: a TAGS file for Emacs, a section per input\n"
         "  -o, --output=FILE\n"
         "                   write to FILE (- for standard output, the default): made\n"
         "                   whole beside it and renamed over it at the end, the old\n"
         "                   FILE kept where the run fails; an existing FILE that is no\n"
         "                   output of the format is refused (status 1); a link's target\n"
         "                   is replaced; a FIFO or device is written as it is. ctags\n"
         "                   and etags name the files relative to FILE's folder\n"
         "  --qualified      with ctags and etags, a second tag for each definition in a scope,\n"
         "                   named by its qualified name (geo::Point::norm)\n"
         "  --pattern-length-limit=N\n"
         "                   cut the search patterns of ctags and the texts of etags\n"
         "                   after N bytes of their line (default: 200000; 0: never)\n"
         "  -j, --jobs=N     scan on N threads (default: one per processor); the output is\n"
         "                   that of one thread\n"
         "  --ext=LIST       the extensions searched for in folders, separated by commas;\n"
         "                   +LIST adds to them (default: c,h,cc,cpp,cxx,c++,hh,hpp,hxx,h++,\n"
         "                   inl,ipp,tcc,tpp)\n"
         "  --files-from=FILE\n"
         "                   more PATHs, one per line of FILE, after those given (- is\n"
         "                   standard input); empty lines are passed over\n"
         "  --files0-from=FILE\n"
         "                   the same with each PATH ended by a NUL, as find -print0 and\n"
         "                   git ls-files -z write them\n"
         "  --exclude=GLOB   leave out of folders what GLOB matches, in .gitignore's syntax,\n"
         "                   relative to each PATH (!GLOB keeps what one before left out);\n"
         "                   it may be given more than once, and wins over ignore files\n"
         "  --no-ignore      read no ignore files (.ignore, .gitignore, .git/info/exclude,\n"
         "                   git's core.excludesFile)\n"
         "  --hidden         search hidden files and folders too (never .git)\n"
         "  -u, -uu          -u: --no-ignore; -uu: --no-ignore --hidden\n"
         "  -h, --help       show this help and exit\n"
         "  -V, --version    show the versions of the program and of the library, and exit\n"
         "  --               end of options: the arguments after it are paths\n"
         "\n"
         "Exit status: 0 when all went well, 1 for a usage error or a refused -o FILE, 2 when\n"
         "an input could not be read or the output could not be written (every other input\n"
         "is still listed).\n";
}

}  // namespace list
}  // namespace funcscan
