// What the tests of this folder share: files with the output of a run over them, file by file,
// and the comparison of a run's output with it where files may end early in an error report.
// Failure messages show a few bytes around the first difference, not megabytes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../cli/CliSupport.h"
#include "../cli/RunProgram.h"

namespace funcscan {
namespace testing_support {

/// A few bytes of `text` around `at`, escaped, for a failure message that stays small.
inline std::string around(const std::string& text, std::size_t at) {
  const std::size_t from = at < 20 ? 0 : at - 20;
  std::string shown;
  for (char c : text.substr(from, 50)) {
    if (c == '\n') {
      shown += "\\n";
    } else if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) {
      static const char digits[] = "0123456789abcdef";
      const auto byte = static_cast<unsigned char>(c);
      shown += {'\\', 'x', digits[byte >> 4], digits[byte & 15]};
    } else {
      shown += c;
    }
  }
  return "byte " + std::to_string(at) + " of " + std::to_string(text.size()) + ": \"" + shown +
         "\"";
}

inline std::string firstDifference(const std::string& got, const std::string& expected) {
  std::size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  if (at == got.size() && at == expected.size()) return "";
  return "output differs at " + around(got, at) + ", expected " + around(expected, at);
}

/// Files and the output of a run over them, file by file.
struct Corpus {
  std::vector<std::string> files;
  std::vector<std::string> sections;  // each file's output in a run over it alone
  std::string whole;                  // the output of one run over all of them
};

inline Corpus makeCorpus(std::vector<std::string> files) {
  Corpus corpus;
  corpus.files = std::move(files);
  for (const std::string& file : corpus.files) {
    Result alone = runProgram(FUNCSCAN_EXE, {file});
    EXPECT_EQ(alone.status, 0) << file;
    corpus.sections.push_back(alone.out);
    corpus.whole += alone.out;
  }
  Result all = runProgram(FUNCSCAN_EXE, corpus.files);
  EXPECT_TRUE(all.out == corpus.whole) << firstDifference(all.out, corpus.whole);
  return corpus;
}

/// Whether `out` is the corpus's output in which files may end early in the error report
/// `message(name)`, each after a prefix of its own whole reports. Gives what differs, or "";
/// sets `ended` to the number of files that ended early.
inline std::string compareWithErrorReports(
    const std::string& out, const Corpus& corpus,
    const std::function<std::string(const std::string&)>& message, int& ended) {
  static const std::string reportStart = "\n\n  line number = ";
  ended = 0;
  std::size_t at = 0;
  for (std::size_t i = 0; i < corpus.files.size(); ++i) {
    const std::string& name = corpus.files[i];
    const std::string& section = corpus.sections[i];
    if (out.compare(at, section.size(), section) == 0) {
      at += section.size();
      continue;
    }
    const std::string head = banner(name);
    const std::string tail = errorReport(message(name));
    if (out.compare(at, head.size(), head) != 0)
      return "file " + std::to_string(i) + " has no banner at " + around(out, at);
    const std::string body =
        section.substr(head.size(), section.size() - head.size() - closing.size());
    const std::size_t start = at + head.size();
    std::size_t common = 0;
    while (common < body.size() && start + common < out.size() &&
           out[start + common] == body[common])
      ++common;
    // The cut lies at the end of a whole report, at most as far as the output follows the body.
    std::size_t cut = common + 1;
    while (cut-- > 0) {
      const bool reportEnd =
          cut == body.size() || body.compare(cut, reportStart.size(), reportStart) == 0;
      if (reportEnd && out.compare(start + cut, tail.size(), tail) == 0) break;
    }
    if (cut > common)
      return "file " + std::to_string(i) + " (" + name.substr(name.rfind('/') + 1) +
             ") is neither whole nor whole reports and \"" + message(name) +
             "\": " + around(out, start + common);
    at = start + cut + tail.size();
    ++ended;
  }
  if (at != out.size()) return "output after the last file: " + around(out, at);
  return "";
}

}  // namespace testing_support
}  // namespace funcscan
