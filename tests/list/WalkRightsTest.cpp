// funcscan-list's walk run as a user without rights (nobody, through setpriv): a folder it may
// not read, one it may not search, files it may not read, each reported with the system's
// reason and the rest listed. Root reads everything, so the tests need root to become nobody,
// and are skipped, saying so, without it (CI runs them as root, label "rights").
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ListSupport.h"

namespace funcscan {
namespace {

using testing_support::listExe;
using testing_support::Result;
using testing_support::runProgram;

/// A scratch folder under /tmp that every user may search, with a copy of the program there (the
/// build folder may be closed to others), removed with what is in it.
class OpenScratch {
 public:
  OpenScratch() {
    std::string pattern = "/tmp/funcscan_rights_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return;
    dir = pattern;
    chmod(dir.c_str(), 0755);
    program = dir + "/funcscan-list";
    std::filesystem::copy_file(listExe, program);
    chmod(program.c_str(), 0755);
  }
  ~OpenScratch() {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  OpenScratch(const OpenScratch&) = delete;
  OpenScratch& operator=(const OpenScratch&) = delete;

  /// Writes `bytes` to `path` below the folder, making the folders on the way.
  void write(const std::string& path, const std::string& bytes) const {
    const std::filesystem::path where = dir + "/" + path;
    std::filesystem::create_directories(where.parent_path());
    std::ofstream out(where, std::ios::binary);
    out << bytes;
  }
  void setMode(const std::string& path, mode_t mode) const {
    ASSERT_EQ(chmod((dir + "/" + path).c_str(), mode), 0) << path;
  }

  std::string dir;
  std::string program;
};

/// Why the program cannot be run as nobody here, or "".
std::string whyNotAsNobody(std::string& setpriv, uid_t& uid, gid_t& gid) {
  if (geteuid() != 0) return "only root can run the program as nobody";
  for (const char* path : {"/usr/bin/setpriv", "/bin/setpriv"}) {
    if (access(path, X_OK) == 0) setpriv = path;
  }
  if (setpriv.empty()) return "setpriv (util-linux) is missing";
  // The test runs on one thread: getpwnam's static entry is its own.
  // cppcheck-suppress getpwnamCalled
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) return "there is no user nobody";
  uid = nobody->pw_uid;
  gid = nobody->pw_gid;
  return "";
}

/// The program run as nobody in `dir` with `args`, standard input /dev/null, and `environment`
/// added to its own.
Result runAsNobody(const OpenScratch& scratch, const std::string& dir,
                   const std::vector<std::string>& args,
                   const std::vector<std::string>& environment = {}) {
  std::string setpriv;
  uid_t uid = 0;
  gid_t gid = 0;
  whyNotAsNobody(setpriv, uid, gid);
  std::vector<std::string> all = {"-c",
                                  "exec \"$@\" </dev/null",
                                  "sh",
                                  setpriv,
                                  "--reuid=" + std::to_string(uid),
                                  "--regid=" + std::to_string(gid),
                                  "--clear-groups",
                                  scratch.program};
  all.insert(all.end(), args.begin(), args.end());
  testing_support::RunOptions options;
  options.workingDirectory = scratch.dir + "/" + dir;
  options.environment = environment;
  return runProgram("/bin/sh", all, options);
}

#define SKIP_UNLESS_NOBODY_CAN_RUN()                                \
  do {                                                              \
    std::string setpriv;                                            \
    uid_t uid = 0;                                                  \
    gid_t gid = 0;                                                  \
    const std::string why = whyNotAsNobody(setpriv, uid, gid);      \
    if (!why.empty()) GTEST_SKIP() << "not run as nobody: " << why; \
  } while (false)

/// t/: a.c; closed/ (no rights); noread/ (search only); nosearch/ (read only), with a source, a
/// link to it, a text, a folder and a link to that; secret.c (unreadable); z.c.
void makeTree(const OpenScratch& scratch) {
  const std::string body = "int f(void) {\n}\n";
  scratch.write("t/a.c", "int a(void) {\n}\n");
  scratch.write("t/closed/b.c", body);
  scratch.write("t/noread/c.c", body);
  scratch.write("t/nosearch/d.c", body);
  scratch.write("t/nosearch/notes.txt", body);
  scratch.write("t/nosearch/sub/e.c", body);
  ASSERT_EQ(symlink("d.c", (scratch.dir + "/t/nosearch/ln.c").c_str()), 0);
  ASSERT_EQ(symlink("sub", (scratch.dir + "/t/nosearch/zz").c_str()), 0);
  scratch.write("t/secret.c", body);
  scratch.write("t/z.c", "int z(void) {\n}\n");
  scratch.setMode("t/closed", 0700);
  scratch.setMode("t/noread", 0711);
  scratch.setMode("t/nosearch", 0744);
  scratch.setMode("t/secret.c", 0600);
}

TEST(WalkRights, FoldersAndFilesWithoutRightsAreReportedAndTheRestListed) {
  SKIP_UNLESS_NOBODY_CAN_RUN();
  const OpenScratch scratch;
  ASSERT_FALSE(scratch.dir.empty());
  makeTree(scratch);
  for (const char* format : {"--format=text", "--format=ctags"}) {
    for (const char* jobs : {"-j1", "-j3"}) {
      SCOPED_TRACE(std::string(format) + " " + jobs);
      const Result result = runAsNobody(scratch, "", {format, jobs, "t"});
      testing_support::RunOptions there;
      there.workingDirectory = scratch.dir;
      EXPECT_EQ(result.out, runProgram(listExe, {format, "t/a.c", "t/z.c"}, there).out);
      EXPECT_EQ(result.err,
                "funcscan-list: t/closed: Permission denied\n"
                "funcscan-list: t/noread: Permission denied\n"
                "funcscan-list: t/nosearch/d.c: Permission denied\n"
                "funcscan-list: t/nosearch/ln.c: Permission denied\n"
                "funcscan-list: t/nosearch/sub: Permission denied\n"
                "funcscan-list: t/nosearch/zz: Permission denied\n"
                "funcscan-list: t/secret.c: Permission denied\n");
      EXPECT_EQ(result.status, 2);
    }
  }
}

TEST(WalkRights, PathsWithoutRightsAndACurrentFolderWithoutThemAreReported) {
  SKIP_UNLESS_NOBODY_CAN_RUN();
  const OpenScratch scratch;
  ASSERT_FALSE(scratch.dir.empty());
  makeTree(scratch);
  const Result named = runAsNobody(
      scratch, "", {"t/noread", "t/nosearch/sub", "t/nosearch/sub/e.c", "t/closed/b.c", "t/z.c"});
  EXPECT_EQ(named.out, "t/z.c:1:5: z int z(void)\n");
  EXPECT_EQ(named.err,
            "funcscan-list: t/noread: Permission denied\n"
            "funcscan-list: t/nosearch/sub: Permission denied\n"
            "funcscan-list: t/nosearch/sub/e.c: Permission denied\n"
            "funcscan-list: t/closed/b.c: Permission denied\n");
  EXPECT_EQ(named.status, 2);
  // With no PATH, in a folder it may enter but not read.
  const Result here = runAsNobody(scratch, "t/noread", {});
  EXPECT_EQ(here.out, "");
  EXPECT_EQ(here.err, "funcscan-list: .: Permission denied\n");
  EXPECT_EQ(here.status, 2);
}

TEST(WalkRights, IgnoreFilesWithoutRightsAreWarnedOfAndTheirRulesNotApplied) {
  SKIP_UNLESS_NOBODY_CAN_RUN();
  const OpenScratch scratch;
  ASSERT_FALSE(scratch.dir.empty());
  const std::string body = "int f(void) {\n}\n";
  scratch.write("r/.git/HEAD", "");
  scratch.write("r/.ignore", "a.c\n");
  scratch.write("r/a.c", body);
  scratch.write("r/sub/.gitignore", "b.c\n");
  scratch.write("r/sub/b.c", body);
  scratch.write("r/sub/c.c", body);
  scratch.setMode("r/.ignore", 0600);
  scratch.setMode("r/sub/.gitignore", 0600);
  for (const char* jobs : {"-j1", "-j3"}) {
    SCOPED_TRACE(jobs);
    const Result result = runAsNobody(scratch, "r", {jobs}, {"HOME=" + scratch.dir});
    EXPECT_EQ(result.out,
              "a.c:1:5: f int f(void)\nsub/b.c:1:5: f int f(void)\nsub/c.c:1:5: f int f(void)\n");
    EXPECT_EQ(result.err,
              "funcscan-list: .ignore: Permission denied (its rules are not applied)\n"
              "funcscan-list: sub/.gitignore: Permission denied (its rules are not applied)\n");
    EXPECT_EQ(result.status, 0);
  }
}

}  // namespace
}  // namespace funcscan
