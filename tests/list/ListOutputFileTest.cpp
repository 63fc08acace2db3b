// -o FILE end to end: the file made whole beside FILE and renamed into place, with FILE's mode;
// the old FILE kept where the run fails (a write, the tags file's temporary space, a signal);
// an existing FILE that is no output of the format refused; links, /dev/stdout and "-"; and the
// names of a tags file relative to FILE's folder. OutputFileAsRoot fills a tmpfs, so it needs
// root; labelled `root`.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ListSupport.h"
#include "tests/support/SpillingTags.h"

namespace funcscan {
namespace {

using testing_support::listExe;
using testing_support::readFile;
using testing_support::Result;
using testing_support::runList;
using testing_support::runProgram;
using testing_support::Scratch;
using testing_support::writeTree;

const std::string header =
    "!_TAG_FILE_FORMAT\t2\t/extended format; --format=1 will not append ;\" to lines/\n"
    "!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/\n"
    "!_TAG_PROGRAM_NAME\tfuncscan-list\t//\n"
    "!_TAG_PROGRAM_VERSION\t" FUNCSCAN_VERSION "\t//\n";

const std::string source = "int f(void) { return 0; }\n";

/// The tag line of f in `source`, in the file named `name`.
std::string tagOfF(const std::string& name) {
  return "f\t" + name + "\t/^int f(void) { return 0; }$/;\"\tf\tline:1\tend:1\tsignature:(void)\n";
}

/// Runs the shell `script` in `dir`, with the program's path in $LIST.
Result script(const std::string& text, const std::string& dir) {
  testing_support::RunOptions options;
  options.workingDirectory = dir;
  options.environment = {"LIST=" + listExe};
  return runProgram("/bin/sh", {"-c", text + " </dev/null"}, options);
}

/// The names in `folder` apart from "." and "..", one a line, in the order of ls -A.
std::string entries(const std::string& folder) {
  return script("ls -A", folder).out;
}

mode_t modeOf(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST(ListOutputFile, ReplacesTheFileWholeWithItsModeAndLeavesNothingBeside) {
  Scratch scratch;
  writeTree(scratch, "a.c", source);
  writeTree(scratch, "tags", "!_TAG_ an old tags file\n");
  chmod((scratch.dir + "/tags").c_str(), 0640);
  const Result result = runList({"--format=ctags", "-o", "tags", "a.c"}, scratch.dir);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(readFile(scratch.dir + "/tags"), header + tagOfF("a.c"));
  EXPECT_EQ(modeOf(scratch.dir + "/tags"), 0640u);
  EXPECT_EQ(entries(scratch.dir), "a.c\ntags\n");
  // A new file has the mode that the umask leaves of 0666; --output=FILE is the same option.
  const Result made =
      script("umask 027; exec \"$LIST\" --format=etags --output=TAGS a.c", scratch.dir);
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(readFile(scratch.dir + "/TAGS"),
            "\f\na.c,12\n"
            "int f\x7f"
            "f\x01"
            "1,0\n");
  EXPECT_EQ(modeOf(scratch.dir + "/TAGS"), 0640u);
}

TEST(ListOutputFile, AnExistingFileThatIsNoOutputOfTheFormatIsRefusedAndKept) {
  const struct {
    const char* format;
    std::string existing;
    bool replaced;
  } cases[] = {
      {"ctags", "", true},
      {"ctags", "!_TAG_FILE_FORMAT\t2\t//\nf\ta.c\t/^x$/\n", true},
      {"ctags", source, false},
      {"ctags", "f\ta.c\t/^x$/\n", false},
      {"etags", "\f\na.c,0\n", true},
      {"etags", "\fa.c,0\n", false},
      {"etags", source, false},
      {"text", "b.c:1:5: g int g(void)\n", true},
      {"text", "dir/x\\x3A1.c:12:1: g void g()\nmore\n", true},
      {"text", "a.c:1: note\n", false},
      {"text", "a.c:1:5:x\n", false},
      {"text", source, false},
      {"json", "{\"file\":\"a.c\",\"line\":1}\n", true},
      {"json", "{\"name\":\"a.c\"}\n", false},
      {"json", source, false},
  };
  const std::string reasons[] = {"its first line does not start with !_TAG_",
                                 "it does not start with a form feed and a line end",
                                 "its first line does not start as FILE:LINE:COLUMN: does",
                                 "its first line does not start with {\"file\":"};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + ": " + c.existing);
    Scratch scratch;
    writeTree(scratch, "a.c", source);
    writeTree(scratch, "out", c.existing);
    const Result result =
        runList({std::string("--format=") + c.format, "-o", "out", "a.c"}, scratch.dir);
    EXPECT_EQ(result.out, "");
    if (c.replaced) {
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(result.status, 0);
      EXPECT_NE(readFile(scratch.dir + "/out"), c.existing);
    } else {
      const std::string format = c.format;
      const std::string& reason = reasons[format == "ctags"   ? 0
                                          : format == "etags" ? 1
                                          : format == "text"  ? 2
                                                              : 3];
      EXPECT_EQ(result.err, "funcscan-list: out: not a file of --format=" + format + " (" + reason +
                                "); it is left as it is: remove it first to replace it\n");
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(readFile(scratch.dir + "/out"), c.existing);
    }
    EXPECT_EQ(entries(scratch.dir), "a.c\nout\n");
  }
}

TEST(ListOutputFile, ALinkIsKeptAndItsTargetReplacedEvenOneNotYetMade) {
  Scratch scratch;
  writeTree(scratch, "src/a.c", source);
  writeTree(scratch, "dotfiles/tags", "");
  ASSERT_EQ(symlink("dotfiles/tags", (scratch.dir + "/tags").c_str()), 0);
  ASSERT_EQ(symlink("../dotfiles/new", (scratch.dir + "/src/TAGS").c_str()), 0);
  const Result tags = runList({"--format=ctags", "-o", "tags", "src"}, scratch.dir);
  EXPECT_EQ(tags.status, 0) << tags.err;
  const Result etags = runList({"--format=etags", "-o", "src/TAGS", "src"}, scratch.dir);
  EXPECT_EQ(etags.status, 0) << etags.err;
  // Names relative to the folder of the link, where an editor finds it.
  EXPECT_EQ(readFile(scratch.dir + "/dotfiles/tags"), header + tagOfF("src/a.c"));
  EXPECT_EQ(readFile(scratch.dir + "/dotfiles/new"),
            "\f\na.c,12\n"
            "int f\x7f"
            "f\x01"
            "1,0\n");
  EXPECT_EQ(script("readlink tags src/TAGS", scratch.dir).out, "dotfiles/tags\n../dotfiles/new\n");
  EXPECT_EQ(entries(scratch.dir + "/dotfiles"), "new\ntags\n");
}

TEST(ListOutputFile, StandardOutputAndDescriptorsAreWrittenAsTheyAre) {
  Scratch scratch;
  writeTree(scratch, "sub/a.c", source);
  // "-" is standard output, as with no -o; so is /dev/stdout, streamed, and with the names as
  // walked (no folder to be relative to).
  for (const std::vector<std::string>& output :
       {std::vector<std::string>{}, {"-o", "-"}, {"-o", "/dev/stdout"}, {"--output=/dev/fd/1"}}) {
    std::vector<std::string> args = {"--format=ctags"};
    args.insert(args.end(), output.begin(), output.end());
    args.emplace_back("sub");
    const Result result = runList(args, scratch.dir);
    EXPECT_EQ(result.out, header + tagOfF("sub/a.c")) << (output.empty() ? "" : output.back());
    EXPECT_EQ(result.status, 0);
  }
  // A device is written, not replaced.
  const Result null = runList({"--format=ctags", "-o", "/dev/null", "sub"}, scratch.dir);
  EXPECT_EQ(null.out, "");
  EXPECT_EQ(null.status, 0);
  EXPECT_EQ(entries("/dev").find(".null."), std::string::npos);
}

TEST(ListOutputFile, AFolderThatCannotHoldItFailsWithNothingWritten) {
  Scratch scratch;
  writeTree(scratch, "a.c", source);
  const struct {
    const char* output;
    const char* message;
  } cases[] = {
      {"missing/tags", "missing/tags: cannot make a file in missing: No such file or directory"},
      {"a.c/tags", "a.c/tags: Not a directory"},
      {".", ".: Is a directory"},
  };
  for (const auto& c : cases) {
    const Result result = runList({"--format=ctags", "-o", c.output, "a.c"}, scratch.dir);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, std::string("funcscan-list: ") + c.message + "\n");
    EXPECT_EQ(result.status, 2);
  }
  EXPECT_EQ(entries(scratch.dir), "a.c\n");
}

TEST(ListOutputFile, UnreadInputsAreReportedAndTheFileStillWritten) {
  Scratch scratch;
  writeTree(scratch, "a.c", source);
  const Result result = runList({"--format=ctags", "-o", "tags", "missing.c", "a.c"}, scratch.dir);
  EXPECT_EQ(result.err, "funcscan-list: missing.c: No such file or directory\n");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(readFile(scratch.dir + "/tags"), header + tagOfF("a.c"));
}

TEST(ListOutputFile, ARunThatFailsAsAWholeKeepsTheOldFile) {
  // The tags file's sort needs its temporary space, which TMPDIR names and is missing; so does
  // a list of inputs that cannot be read.
  Scratch scratch;
  const testing_support::SpillingTags big = testing_support::spillingTags(40000, {"big.c"});
  writeTree(scratch, "big.c", big.source);
  writeTree(scratch, "tags", "!_TAG_ the old one\n");
  const Result spilled =
      script("TMPDIR=$PWD/missing exec \"$LIST\" --format=ctags -o tags big.c big.c big.c big.c",
             scratch.dir);
  EXPECT_EQ(spilled.err, "funcscan-list: the tags file's sorted runs in " + scratch.dir +
                             "/missing: No such file or directory\n");
  EXPECT_EQ(spilled.status, 2);
  const Result unlisted =
      runList({"--format=ctags", "-o", "tags", "--files-from=missing.txt"}, scratch.dir);
  EXPECT_EQ(unlisted.status, 2);
  EXPECT_EQ(readFile(scratch.dir + "/tags"), "!_TAG_ the old one\n");
  EXPECT_EQ(entries(scratch.dir), "big.c\ntags\n");
}

TEST(ListOutputFile, ASignalRemovesTheFileBeingMadeAndKeepsTheOldOne) {
  // The run reads a FIFO that the script keeps open, so it is under way when the signal comes:
  // once the file being made is there.
  Scratch scratch;
  writeTree(scratch, "tags", "!_TAG_ the old one\n");
  const Result result = script(
      "mkfifo in && exec 3<>in && echo 'int f(void) { return 0; }' >&3\n"
      "\"$LIST\" --format=ctags -o tags in & pid=$!\n"
      "until ls -A | grep -q '^\\.tags\\.'; do sleep 0.01; done\n"
      "kill -TERM $pid; wait $pid; echo \"status $?\"",
      scratch.dir);
  EXPECT_EQ(result.out, "status 143\n");
  EXPECT_EQ(readFile(scratch.dir + "/tags"), "!_TAG_ the old one\n");
  EXPECT_EQ(entries(scratch.dir), "in\ntags\n");
}

TEST(ListOutputFile, TagsNamesAreRelativeToTheFilesFolder) {
  Scratch scratch;
  writeTree(scratch, "top/sub/a.c", source);
  writeTree(scratch, "elsewhere/.keep", "");
  ASSERT_EQ(symlink("top/sub", (scratch.dir + "/link").c_str()), 0);
  const std::string top = scratch.dir + "/top";
  const struct {
    const char* dir;  // below the scratch folder
    const char* output;
    const char* format;
    std::string path;
    std::string name;  // in the file written
  } cases[] = {
      {"top/sub", "../tags", "ctags", "a.c", "sub/a.c"},
      {"top/sub", "../tags", "ctags", "./a.c", "sub/a.c"},
      {"top/sub", "../tags", "ctags", ".", "sub/a.c"},
      {"top/sub", "tags", "ctags", "../sub/a.c", "a.c"},
      {"top", "../elsewhere/tags", "ctags", "sub/a.c", "../top/sub/a.c"},
      {"top", "tags", "ctags", top + "/sub/a.c", top + "/sub/a.c"},
      // The current folder is taken canonical, as the system takes ".." from it: run in link/,
      // "../tags" is top/tags.
      {"link", "../tags", "ctags", "a.c", "sub/a.c"},
      {"top/sub", "../TAGS", "etags", "a.c", "sub/a.c"},
      // Text and JSON keep the names as walked.
      {"top/sub", "../out.txt", "text", "a.c", "a.c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dir) + ": -o " + c.output + " " + c.path);
    const Result result = runList({std::string("--format=") + c.format, "-o", c.output, c.path},
                                  scratch.dir + "/" + c.dir);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string written = readFile(scratch.dir + "/" + c.dir + "/" + c.output);
    const std::string format = c.format;
    if (format == "ctags") {
      EXPECT_EQ(written, header + tagOfF(c.name));
    } else if (format == "etags") {
      EXPECT_EQ(written.substr(0, c.name.size() + 3), "\f\n" + c.name + ",");
    } else {
      EXPECT_EQ(written.substr(0, c.name.size() + 1), c.name + ":");
    }
    std::remove((scratch.dir + "/" + c.dir + "/" + c.output).c_str());
  }
}

/// Skips the test, saying why, unless it runs as root and can mount a tmpfs in a namespace of
/// its own.
#define SKIP_UNLESS_ROOT_CAN_MOUNT()                                                      \
  do {                                                                                    \
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to mount a tmpfs";                   \
    if (std::system("unshare -m --propagation private sh -c "                             \
                    "'mount -t tmpfs -o size=1m none /mnt' >/dev/null 2>&1") != 0)        \
      GTEST_SKIP() << "root, but unshare -m and mount -t tmpfs fail here (a container?)"; \
  } while (false)

TEST(OutputFileAsRoot, AFullFolderKeepsTheOldFileAndLeavesNothingBeside) {
  SKIP_UNLESS_ROOT_CAN_MOUNT();
  Scratch scratch;
  const testing_support::SpillingTags many = testing_support::spillingTags(20000, {"m.c"});
  writeTree(scratch, "m.c", many.source);
  writeTree(scratch, "full/.keep", "");
  for (const char* format : {"ctags", "etags", "text"}) {
    SCOPED_TRACE(format);
    const Result result = script(std::string("exec unshare -m --propagation private sh -c '") +
                                     "mount -t tmpfs -o size=256k none full || exit 97\n"
                                     "printf \"\" > full/out\n"
                                     "\"$LIST\" --format=" +
                                     format +
                                     " -o full/out m.c; status=$?\n"
                                     "ls -A full; wc -c < full/out; exit $status'",
                                 scratch.dir);
    ASSERT_NE(result.status, 97) << result.err;
    EXPECT_EQ(result.err, "funcscan-list: full/out: No space left on device\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "out\n0\n");
  }
  std::printf("OutputFileAsRoot: ran on tmpfs mounts of its own\n");
}

}  // namespace
}  // namespace funcscan
