// The text-mode sources' reads: a regular file read as far as its size at the open, and bytes in
// memory, held to what the same bytes give through a pipe, which is read until a read finds its
// end; files that grow or shrink meanwhile, files whose size says nothing (those of /proc), and
// standard input read from where it stands.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/ScratchFile.h"
#include "tokenizer/CharSource.h"

namespace funcscan {
namespace {

/// All that `source` delivers, read `capacity` bytes at a time.
std::string readAll(TextModeSource& source, std::size_t capacity) {
  std::string out;
  std::vector<char> block(capacity);
  for (;;) {
    const std::size_t got = source.read(block.data(), capacity);
    if (got == 0) return out;
    out.append(block.data(), got);
  }
}

/// What the file source delivers of `bytes` read from a pipe: no size, read to its end.
std::string readThroughPipe(const std::string& bytes, std::size_t capacity) {
  int ends[2];
  if (pipe(ends) != 0) {
    ADD_FAILURE() << "no pipe";
    return {};
  }
  // The bytes are few, so that the pipe holds them all before anyone reads.
  const bool written =
      ::write(ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(ends[1]);
  EXPECT_TRUE(written);
  FileSource source("/proc/self/fd/" + std::to_string(ends[0]));
  ::close(ends[0]);  // the source has opened the pipe again
  EXPECT_TRUE(source.good());
  return readAll(source, capacity);
}

/// Texts whose translation has something to get wrong: CR LF pairs and lone CRs at block ends,
/// 0x1A, NUL bytes, lines longer than a block.
const std::vector<std::string> texts = {
    "a\r\nb\r\n",
    "a\r\r\nb",
    "\"x\ry\"\r",
    "a\r",
    "\r",
    "\r\r",
    "/*\r*/\r\x1a\n",
    std::string("a b\x1a") + "c d\n",
    "\x1a",
    std::string("a\0b\xff\n", 5),
    "int f() { return 0; }\n",
    std::string(5000, 'w') + "\r\n" + std::string(3000, 'x') + "\r"};

TEST(FileSource, RegularFileReadsAsAPipeDoes) {
  for (const std::string& text : texts) {
    for (std::size_t capacity : {2, 3, 7, 4096, 65536}) {
      SCOPED_TRACE(testing::Message() << "capacity " << capacity << ", text of " << text.size()
                                      << " bytes: " << text.substr(0, 20));
      const test::ScratchFile file(text);
      FileSource source(file.path());
      ASSERT_TRUE(source.good());
      EXPECT_EQ(readAll(source, capacity), readThroughPipe(text, capacity));
    }
  }
}

/// Keeps what a source shows its watch.
struct Seen : ByteWatch {
  std::string bytes;
  void take(const char* from, std::size_t count) override { bytes.append(from, count); }
};

TEST(BytesSource, ReadsAsTheFileOfTheSameBytesDoes) {
  // The watch sees the bytes as they are, to the end of the line that a 0x1A ends the text in.
  for (const std::string& text : texts) {
    const std::size_t stop = text.find('\x1a');
    const std::size_t lineEnd = stop == std::string::npos ? stop : text.find('\n', stop);
    const std::string raw = text.substr(0, lineEnd == std::string::npos ? lineEnd : lineEnd + 1);
    for (std::size_t capacity : {2, 3, 7, 4096, 65536}) {
      SCOPED_TRACE(testing::Message() << "capacity " << capacity << ", text of " << text.size()
                                      << " bytes: " << text.substr(0, 20));
      const test::ScratchFile file(text);
      FileSource fromFile(file.path());
      Seen seenInFile;
      fromFile.watchBytes(&seenInFile);
      BytesSource fromMemory(text);
      Seen seenInMemory;
      fromMemory.watchBytes(&seenInMemory);
      const std::string expected = readThroughPipe(text, capacity);
      EXPECT_EQ(readAll(fromMemory, capacity), expected);
      EXPECT_EQ(readAll(fromFile, capacity), expected);
      EXPECT_EQ(seenInMemory.bytes, raw);
      EXPECT_EQ(seenInFile.bytes, raw);
    }
  }
}

TEST(FileSource, AdoptedDescriptorIsReadFromWhereItStands) {
  const test::ScratchFile file("skip\r\nint a;\r\n");
  const int fd = ::open(file.path().c_str(), O_RDONLY);
  EXPECT_EQ(::lseek(fd, 6, SEEK_SET), 6);
  {
    FileSource source;
    EXPECT_EQ(source.adopt(fd, "<stdin>"), 0);
    EXPECT_EQ(readAll(source, 3), "int a;\n");
  }
  EXPECT_EQ(::close(fd), 0);  // the source left it open
  FileSource source;
  const int folder = ::open(testing::TempDir().c_str(), O_RDONLY);
  EXPECT_EQ(source.adopt(folder, "<stdin>"), EISDIR);
  ::close(folder);
}

TEST(FileSource, FileIsReadAsItWasAtTheOpen) {
  // Grown after the open: the bytes added are not read.
  {
    const test::ScratchFile file("int a;\n");
    FileSource source(file.path());
    std::ofstream(file.path(), std::ios::app) << "int b;\n";
    EXPECT_EQ(readAll(source, 4096), "int a;\n");
  }
  // Shrunk after the open: what is left is read, and the read that finds nothing ends it.
  {
    const test::ScratchFile file("int a;\nint b;\n");
    FileSource source(file.path());
    ASSERT_EQ(truncate(file.path().c_str(), 7), 0);
    EXPECT_EQ(readAll(source, 4096), "int a;\n");
  }
  // Empty at the open: no size to go by, so what comes before the read is read.
  {
    const test::ScratchFile file("");
    FileSource source(file.path());
    std::ofstream(file.path(), std::ios::app) << "int b;\n";
    EXPECT_EQ(readAll(source, 4096), "int b;\n");
  }
}

TEST(FileSource, ReopenedSourceReadsTheNewFileFromItsStart) {
  const test::ScratchFile first("a\x1a b");
  const test::ScratchFile second("c\r\nd");
  const test::ScratchFile third("x\ry");
  FileSource source(first.path());
  EXPECT_EQ(readAll(source, 4096), "a");  // ended by the 0x1A
  ASSERT_EQ(source.open(third.path()), 0);
  char two[2];
  EXPECT_EQ(source.read(two, 2), 1u);  // left with a byte unread and a CR held
  ASSERT_EQ(source.open(second.path()), 0);
  EXPECT_EQ(readAll(source, 2), "c\nd");
  EXPECT_EQ(source.open(testing::TempDir()), EISDIR);
  EXPECT_FALSE(source.good());
  EXPECT_EQ(readAll(source, 4096), "");
  EXPECT_EQ(source.open(first.path() + "-gone"), ENOENT);
  EXPECT_FALSE(source.good());
  ASSERT_EQ(source.open(first.path()), 0);
  EXPECT_EQ(readAll(source, 4096), "a");
}

TEST(FileSource, FileOfSizeZeroIsReadToItsEnd) {
  // /proc gives its files the size 0 and their bytes to whoever reads them.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(expected.empty());
  FileSource source("/proc/self/cmdline");
  ASSERT_TRUE(source.good());
  EXPECT_EQ(readAll(source, 7), expected);
}

}  // namespace
}  // namespace funcscan
