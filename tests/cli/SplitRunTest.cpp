// A run over a list of files, split into several runs over consecutive parts of the list whose
// outputs are joined in order, gives the output of one run over the whole list, byte for byte:
// every file's line numbers start from 0, and nothing of one file reaches the next. This is what
// lets `parallel -k` spread a large list over many processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "RunProgram.h"

namespace funcscan {
namespace {

using testing_support::Result;
using testing_support::runProgram;

const std::string exe = FUNCSCAN_EXE;
const std::string fixtures = FIXTURES_DIR;

/// Fixtures that end in every state a file can leave behind (an open comment, an open literal, a
/// punctuation run at the end, a held "#" line, a 0x1A), one named twice and one missing.
std::vector<std::string> fileList() {
  std::vector<std::string> names = {
      "rules.cpp",        "split_crlf.c",    "split_open_end.h", "brace_below.c",
      "split_hash_end.c", "comment_lines.c", "rules.cpp",        "no_such_file.c",
      "paren.c",          "blank_lines.c",   "split_open_end.h",
  };
  for (std::string& name : names) name = fixtures + "/" + name;
  return names;
}

/// Runs the list cut into parts of `partSize` files (the last may be shorter) and joins the
/// outputs; gives the joined output and the largest exit status.
Result runInParts(const std::vector<std::string>& files, std::size_t partSize) {
  Result joined;
  joined.status = 0;
  for (std::size_t from = 0; from < files.size(); from += partSize) {
    const auto first = static_cast<std::ptrdiff_t>(from);
    const auto last = static_cast<std::ptrdiff_t>(std::min(files.size(), from + partSize));
    std::vector<std::string> part(files.begin() + first, files.begin() + last);
    Result result = runProgram(exe, part);
    joined.out += result.out;
    joined.err += result.err;
    joined.status = std::max(joined.status, result.status);
  }
  return joined;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(SplitRun, JoinedPartsGiveTheOutputOfOneRun) {
  const std::vector<std::string> files = fileList();
  const Result whole = runProgram(exe, files);
  // The whole run reports every file and many definitions; the missing file ends in its error
  // report, which sets the exit status, and the files after it are scanned as usual.
  ASSERT_EQ(count(whole.out, "\n  Processing file "), files.size());
  ASSERT_GE(count(whole.out, "\n  FuncDef Stmt: "), 20u);
  ASSERT_EQ(count(whole.out, "\n  can't open " + fixtures + "/no_such_file.c\n\n"), 1u);
  ASSERT_EQ(whole.status, 2);
  EXPECT_TRUE(whole.err.empty()) << whole.err;

  for (std::size_t partSize : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}}) {
    const Result joined = runInParts(files, partSize);
    EXPECT_EQ(joined.out, whole.out) << "parts of " << partSize << " files";
    EXPECT_EQ(joined.status, whole.status) << "parts of " << partSize << " files";
    EXPECT_TRUE(joined.err.empty()) << joined.err;
  }
}

}  // namespace
}  // namespace funcscan
