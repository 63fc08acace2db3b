// funcscan-list's walk under the faults of the preload library: each open of a folder or a file
// refused in turn, and every allocation of a run over a small tree failed in turn (once, which
// the memory reserve may get round; once past the reserve; and from there on), in every format
// and on one thread and several. Whatever fails is reported with its reason and the rest listed:
// no failure of the walk ends the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "FaultRuns.h"

namespace funcscan {
namespace {

using testing_support::allCalls;
using testing_support::Fault;
using testing_support::FaultRun;
using testing_support::RunOptions;
using testing_support::runWith;
using testing_support::Scratch;

const std::string listExe = FUNCSCAN_LIST_EXE;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

/// A small tree in a scratch folder, named by paths that take each way of the walk: a file, a
/// tree of folders (a git work tree, with ignore files), a folder named as a source (searched in
/// its place) and a list of paths that names a folder and a file.
struct WalkTree {
  WalkTree() {
    const char* const files[] = {"first.c",          "tree/alpha/beta/zeta.c",
                                 "tree/alpha/yak.c", "tree/gamma/wolf.h",
                                 "tree/xray.c",      "tree/zulu.c",
                                 "dir.c/inner.c",    "other/deep/two.c",
                                 "other/one.c",      "lone.c"};
    int n = 0;
    for (const char* file : files) {
      const std::filesystem::path path = scratch.dir + "/" + file;
      std::filesystem::create_directories(path.parent_path());
      const std::string name = "f" + std::to_string(n++);
      scratch.write(file, "int " + name + "(void) {\n}\nstatic int " + name + "b(int a)\n{\n}\n");
    }
    scratch.write("list", "other\nlone.c\n");
    // Ignore files that leave nothing out, so that their rules are read and asked (tree is a
    // work tree) with the listing as it is.
    scratch.write("tree/.git/info/exclude", "none.c\n");
    scratch.write("tree/.ignore", "!xray.c\nnone/\n");
    scratch.write("tree/alpha/.gitignore", "*.h\n!yak.c\n");
    scratch.write("dir.c/.gitignore", "inner.h\n");
  }

  RunOptions here() const {
    RunOptions options;
    options.workingDirectory = scratch.dir;
    return options;
  }

  Scratch scratch;
  const std::vector<std::string> paths = {"first.c", "tree", "dir.c", "--files-from=list"};
  static constexpr std::size_t firstListed = 7;  // the list's files come after as many others
};

/// The records of one input in a whole run, in turn.
struct Section {
  std::string file;
  std::vector<std::string> lines;
};

std::string fileOfRecord(const std::string& line, const std::string& format) {
  if (format == "json") {
    const std::size_t from = std::string("{\"file\":\"").size();
    return line.substr(from, line.find('"', from) - from);
  }
  if (format == "ctags") {
    const std::size_t from = line.find('\t') + 1;
    return line.substr(from, line.find('\t', from) - from);
  }
  return line.substr(0, line.find(':'));
}

bool isTagsHeader(const std::string& line) {
  return line.compare(0, 2, "!_") == 0;
}

/// The records of `out` by input: in their order, or for a tags file, which is sorted, all the
/// lines of each file in the order of `order` (a text run's).
std::vector<Section> sectionsOf(const std::string& out, const std::string& format,
                                const std::vector<Section>& order = {}) {
  std::vector<Section> sections;
  for (const Section& each : order) sections.push_back({each.file, {}});
  for (const std::string& line : linesOf(out)) {
    if (format == "ctags" && isTagsHeader(line)) continue;
    const std::string file = fileOfRecord(line, format);
    Section* section = nullptr;
    for (Section& each : sections) {
      if (each.file == file && (format == "ctags" || &each == &sections.back())) section = &each;
    }
    if (section == nullptr) {
      sections.push_back({file, {}});
      section = &sections.back();
    }
    section->lines.push_back(line);
  }
  return sections;
}

/// What a run under faults broke of its promise, or "": status 0 with the whole output, or
/// status 2 with reports of memory running out that each name an input, a folder of the walk
/// or the list; each input of the whole run listed whole (for text and JSON, in turn, a prefix
/// of its records before its report) or named, itself or a folder above it or the list that
/// named it. A report of the run as a whole (what main says of an exception) only where the run
/// opened nothing, so that it failed before the walk, or, for a tags file, where its sort ran
/// out.
std::string brokenPromise(const FaultRun& run, const std::string& format,
                          const std::string& wholeOut, const std::vector<Section>& whole) {
  const testing_support::Result& result = run.result;
  if (result.signal != 0) return "ended by signal " + std::to_string(result.signal);
  if (result.status == 0) {
    return result.out == wholeOut && result.err.empty() ? "" : "status 0 without the whole output";
  }
  if (result.status != 2) return "status " + std::to_string(result.status);
  // Before the walk (the options, the list's open), one report ends the run.
  if (run.counts.open == 0 && result.out.empty() && linesOf(result.err).size() == 1) return "";
  const std::string prefix = "funcscan-list: ";
  std::vector<std::string> named;
  bool endedWhole = false;
  for (const std::string& line : linesOf(result.err)) {
    if (endedWhole || line.compare(0, prefix.size(), prefix) != 0) return "stray report: " + line;
    const std::string rest = line.substr(prefix.size());
    // Memory that runs out for the tags file's sort itself ends the run with nothing written.
    if (format == "ctags" && rest == "the tags file's sort: Cannot allocate memory") {
      if (!result.out.empty()) return "a tags file written after its sort failed";
      endedWhole = true;
      continue;
    }
    const std::size_t colon = rest.rfind(": ");
    if (colon == std::string::npos) {
      endedWhole = true;
      if (rest != "Cannot allocate memory") return "stray report: " + line;
      continue;
    }
    const std::string reason = rest.substr(colon + 2);
    if (reason != "Cannot allocate memory") return "a reason that is not memory's: " + line;
    named.push_back(rest.substr(0, colon));
  }
  const std::vector<std::string> outLines = linesOf(result.out);
  if (endedWhole)
    return format == "ctags" ? "" : "the run ended as a whole once its walk had begun";
  for (const std::string& name : named) {
    bool known = name == "list";
    for (const Section& section : whole)
      known = known || section.file == name ||
              section.file.compare(0, name.size() + 1, name + "/") == 0;
    if (!known) return "a report that names nothing of the walk: " + name;
  }
  const auto covered = [&](std::size_t i) {
    const std::string& file = whole[i].file;
    for (const std::string& name : named) {
      if (file == name || file.compare(0, name.size() + 1, name + "/") == 0 ||
          (name == "list" && i >= WalkTree::firstListed))
        return true;
    }
    return false;
  };
  std::size_t at = 0;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    const std::vector<std::string>& lines = whole[i].lines;
    std::size_t listed = 0;
    if (format == "ctags") {
      for (const std::string& line : lines) {
        for (const std::string& got : outLines) listed += got == line ? 1 : 0;
      }
    } else {
      while (listed < lines.size() && at < outLines.size() && outLines[at] == lines[listed]) {
        ++listed;
        ++at;
      }
    }
    if (listed != lines.size() && !covered(i)) return whole[i].file + " neither listed nor named";
  }
  if (format == "ctags") {
    for (const std::string& line : outLines) {
      if (!isTagsHeader(line) && wholeOut.find(line + "\n") == std::string::npos)
        return "a line not of the whole run: " + line;
    }
  } else if (at != outLines.size()) {
    return "records out of turn from: " + outLines[at];
  }
  return "";
}

TEST(WalkFaults, ARefusedOpenOfAFolderOrAFileIsReportedAndTheRestListed) {
  // On one thread the opens come in the walk's order: d, d/a.c, d/s, d/s/b.c, d/z.c. With no
  // ignore file read (those of d's ancestors would come first, as many as they are), they are
  // the walk's alone.
  Scratch scratch;
  std::filesystem::create_directories(scratch.dir + "/d/s");
  const std::string a = "d/a.c:1:5: a int a(void)\n";
  const std::string b = "d/s/b.c:1:5: b int b(void)\n";
  const std::string z = "d/z.c:1:5: z int z(void)\n";
  scratch.write("d/a.c", "int a(void) {\n}\n");
  scratch.write("d/s/b.c", "int b(void) {\n}\n");
  scratch.write("d/z.c", "int z(void) {\n}\n");
  RunOptions here;
  here.workingDirectory = scratch.dir;
  const struct {
    unsigned long at;
    std::string out;
    std::string failed;
  } cases[] = {
      {1, "", "d"},          {2, b + z, "d/a.c"}, {3, a + z, "d/s"},
      {4, a + z, "d/s/b.c"}, {5, a + b, "d/z.c"},
  };
  const struct {
    const char* mode;
    const char* reason;
  } modes[] = {{"emfile", "Too many open files"}, {"eacces", "Permission denied"}};
  for (const auto& mode : modes) {
    for (const auto& each : cases) {
      const Fault fault{"open", mode.mode, each.at};
      SCOPED_TRACE(fault.describe());
      const FaultRun run = runWith({"-j1", "--no-ignore", "d"}, fault, here, listExe);
      EXPECT_EQ(run.result.out, each.out);
      EXPECT_EQ(run.result.err, "funcscan-list: " + each.failed + ": " + mode.reason + "\n");
      EXPECT_EQ(run.result.status, 2);
      EXPECT_EQ(run.counts.faults, 1u);
    }
  }
}

TEST(WalkFaults, EveryAllocationFailedInTurnFailsAnInputOrAFolderNeverTheRun) {
  const WalkTree tree;
  for (const char* format : {"text", "json", "ctags"}) {
    SCOPED_TRACE(format);
    std::vector<std::string> args = {"-j1", std::string("--format=") + format};
    args.insert(args.end(), tree.paths.begin(), tree.paths.end());
    const FaultRun full = runWith(args, {}, tree.here(), listExe);
    ASSERT_EQ(full.result.status, 0);
    ASSERT_EQ(full.result.err, "");
    std::vector<Section> whole;
    if (std::string(format) == "ctags") {
      std::vector<std::string> textArgs = args;
      textArgs[1] = "--format=text";
      whole =
          sectionsOf(full.result.out, format,
                     sectionsOf(runWith(textArgs, {}, tree.here(), listExe).result.out, "text"));
    } else {
      whole = sectionsOf(full.result.out, format);
    }
    ASSERT_EQ(whole.size(), 10u);
    for (const char* jobs : {"-j1", "-j3"}) {
      args[0] = jobs;
      for (unsigned long at = 1; at <= full.counts.malloc + 1; ++at) {
        // Several threads make the count of allocations vary: one in three is enough there.
        if (args[0] == "-j3" && at % 3 != 0) continue;
        for (const unsigned long times : {1ul, 2ul, allCalls}) {
          const Fault fault{"malloc", "null", at, times};
          SCOPED_TRACE(std::string(jobs) + ", " + fault.describe());
          const FaultRun run = runWith(args, fault, tree.here(), listExe);
          EXPECT_EQ(brokenPromise(run, format, full.result.out, whole), "")
              << "out:\n"
              << run.result.out << "err:\n"
              << run.result.err;
        }
      }
    }
  }
}

}  // namespace
}  // namespace funcscan
