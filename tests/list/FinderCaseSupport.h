// What the tables of finder cases share: a source read by the finder in every way it can be (as a
// text in memory, as a file streamed in blocks, into a list that takes each definition over),
// its definitions rendered as "LINE:COLUMN-END_LINE SCOPE::NAME | HEAD", one a line.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "list/Definition.h"
#include "tests/support/ScratchFile.h"
#include "tokenizer/CharSource.h"

namespace funcscan {
namespace list {
namespace cases {

inline std::string render(const Definition& d) {
  return std::to_string(d.line) + ":" + std::to_string(d.column) + "-" + std::to_string(d.endLine) +
         " " + (d.scope.empty() ? "" : d.scope + "::") + d.name + " | " + d.head + "\n";
}

inline FinderOptions in(Language language) {
  FinderOptions options;
  options.language = language;
  return options;
}

inline std::string fromText(const std::string& source, Language language = Language::either) {
  std::string out;
  findDefinitions(source, in(language), [&out](Definition& d) { out += render(d); });
  return out;
}

inline std::string fromFile(const std::string& source, Language language = Language::either,
                            FinderOptions options = FinderOptions()) {
  options.language = language;
  const test::ScratchFile file(source);
  std::string out;
  EXPECT_EQ(
      findDefinitionsInFile(file.path(), options, [&out](Definition& d) { out += render(d); }), 0);
  return out;
}

/// The definitions of `source` read as a file by `scanner`, which may have scanned others before.
inline std::string fromFile(const std::string& source, SourceScanner& scanner,
                            Language language = Language::either) {
  const test::ScratchFile file(source);
  FileSource input;
  EXPECT_EQ(input.open(file.path()), 0);
  std::string out;
  EXPECT_EQ(scanner.scan(input, in(language), [&out](Definition& d) { out += render(d); }), 0);
  return out;
}

inline std::string intoList(const std::string& source, Language language) {
  std::string out;
  for (const Definition& d : findDefinitions(source, in(language))) out += render(d);
  return out;
}

struct Case {
  const char* what;
  std::string source;
  std::string definitions;
  Language language = Language::either;  // the source's, as its file's name would tell
};

inline void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(fromText(c.source, c.language), c.definitions) << c.what;
    EXPECT_EQ(fromFile(c.source, c.language), c.definitions) << c.what << " (as a file)";
    EXPECT_EQ(intoList(c.source, c.language), c.definitions) << c.what << " (into a list)";
  }
}

}  // namespace cases
}  // namespace list
}  // namespace funcscan
