// The tags of one crowded line: past the bytes of pattern that one line's tags share, its further
// tags are cut short, as ctags cuts them, and the tags of the next line start afresh.
#include <gtest/gtest.h>

#include <string>

#include "ScratchFile.h"
#include "list/InputScanner.h"
#include "list/ScanInput.h"

namespace funcscan {
namespace list {
namespace {

TEST(CrowdedLine, TagsPastTheLinesShareOfPatternBytesAreCutShort) {
  const test::ScratchFile file("int a(){} int b(){} int c(){} int d(){}\nint e(){} int f(){}\n");
  Input input;
  input.path = file.path();
  PatternOptions patterns;
  patterns.cut.length = 20;
  patterns.cut.sharedByLine = 40;  // two whole patterns of 20 bytes
  patterns.cut.crowdedLength = 6;
  InputScanner scanner;
  Outcome outcome;
  scanInput(input, "f.c", Format::ctags, scanner, outcome, patterns);
  ASSERT_FALSE(outcome.failed());
  EXPECT_EQ(outcome.records,
            "a\tf.c\t/^int a(){} int b(){} /;\"\tf\tline:1\tend:1\tsignature:()\n"
            "b\tf.c\t/^int a(){} int b(){} /;\"\tf\tline:1\tend:1\tsignature:()\n"
            "c\tf.c\t/^int a(/;\"\tf\tline:1\tend:1\tsignature:()\n"
            "d\tf.c\t/^int a(/;\"\tf\tline:1\tend:1\tsignature:()\n"
            "e\tf.c\t/^int e(){} int f(){}$/;\"\tf\tline:2\tend:2\tsignature:()\n"
            "f\tf.c\t/^int e(){} int f(){}$/;\"\tf\tline:2\tend:2\tsignature:()\n");
}

}  // namespace
}  // namespace list
}  // namespace funcscan
