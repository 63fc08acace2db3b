// A merge sort with runs in temporary files: each run is sorted stably, and the merge takes the
// earliest run's line among equal ones, so the output is that of one stable sort of all lines.
// The runs are unlinked at once, closed on exec and held above descriptor 2, so that they
// outlive no run of the program and take no standard stream's place; every write and read of
// them is checked, and the merge knows how many bytes each run holds.
#include "list/TagSorter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "list/Records.h"
#include "list/TemporaryFile.h"

namespace funcscan {
namespace list {
namespace {

/// The reading back of one run, a block at a time: each line is a view into the block, but one
/// longer than the block, which is put together apart.
class RunReader {
 public:
  RunReader(int fd, std::uint64_t size, std::size_t block)
      : fd(fd), left(size), capacity(block), buffer(new char[block]) {}

  /// Reads from the start of the run and takes its first line; false with errno where a read
  /// failed.
  bool start() {
    if (lseek(fd, 0, SEEK_SET) != 0) return false;
    return advance();
  }
  bool done() const { return ended; }
  /// The current line, with its '\n'; valid until the next advance.
  std::string_view line() const { return current; }

  /// Takes the next line; false with errno where a read failed or the run ended short of what
  /// was written to it.
  bool advance() {
    longLine.clear();
    for (;;) {
      const char* from = buffer.get() + begin;
      if (const void* lf = std::memchr(from, '\n', end - begin)) {
        const auto length = static_cast<std::size_t>(static_cast<const char*>(lf) - from) + 1;
        begin += length;
        if (longLine.empty()) {
          current = std::string_view(from, length);
        } else {
          longLine.append(from, length);
          current = longLine;
        }
        return true;
      }
      if (left == 0) {
        if (begin != end || !longLine.empty()) {
          errno = EIO;  // a line without its end: not what was written
          return false;
        }
        ended = true;
        current = {};
        return true;
      }
      if (begin == 0 && end == capacity) {
        longLine.append(buffer.get(), end);
        end = 0;
      } else {
        std::memmove(buffer.get(), from, end - begin);
        end -= begin;
        begin = 0;
      }
      if (!fill()) return false;
    }
  }

 private:
  bool fill() {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(capacity - end, left));
    ssize_t got;
    do {
      got = ::read(fd, buffer.get() + end, wanted);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
      if (got == 0) errno = EIO;  // shorter than what was written to it
      return false;
    }
    end += static_cast<std::size_t>(got);
    left -= static_cast<std::uint64_t>(got);
    return true;
  }

  int fd;
  std::uint64_t left;  // bytes of the run not yet read
  std::size_t capacity;
  std::unique_ptr<char[]> buffer;
  std::size_t begin = 0;  // the first byte of the block not yet taken
  std::size_t end = 0;    // the end of what the block holds
  std::string longLine;
  std::string_view current;
  bool ended = false;
};

/// The block of each run's reader: 64 KB, less where there are so many runs that their blocks
/// would pass 8 MB, down to 4 KB.
std::size_t mergeBlock(std::size_t runs) {
  constexpr std::size_t most = 64 * 1024;
  constexpr std::size_t least = 4 * 1024;
  constexpr std::size_t budget = 8 << 20;
  return std::clamp(budget / std::max<std::size_t>(runs, 1), least, most);
}

}  // namespace

struct TagSorter::Merge {
  std::vector<RunReader> readers;
};

std::string TagSorter::temporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

TagSorter::TagSorter(std::size_t limit, std::string folder)
    : limit(limit), runFolder(std::move(folder)) {}

TagSorter::~TagSorter() {
  for (const Run& run : runs) close(run.fd);
}

bool TagSorter::add(std::string lines) {
  if (error != 0) return false;
  held.push_back(std::move(lines));
  heldBytes += held.back().size();
  if (heldBytes < limit) return true;
  try {
    return spill();
  } catch (const std::bad_alloc&) {
    heldBytes -= held.back().size();
    held.pop_back();
    throw;
  }
}

bool TagSorter::spill() {
  runs.reserve(runs.size() + 1);
  // The lines go out in blocks from where they are held, so that a spill takes no copy of them.
  constexpr std::size_t blockSize = 64 * 1024;
  const std::vector<std::string_view> lines = sortedTagLineViews(held);
  std::string block;
  block.reserve(blockSize);
  const int fd = openTemporaryFile(runFolder);
  if (fd < 0) {
    error = errno;
    return false;
  }
  runs.push_back({fd, 0});
  int failed = 0;
  for (const std::string_view line : lines) {
    if (block.size() + line.size() > blockSize) {
      failed = writeAll(fd, block.data(), block.size());
      block.clear();
      if (failed == 0 && line.size() > blockSize) failed = writeAll(fd, line.data(), line.size());
      if (failed != 0) break;
      if (line.size() > blockSize) continue;
    }
    block += line;  // within the room reserved
  }
  if (failed == 0) failed = writeAll(fd, block.data(), block.size());
  if (failed != 0) {
    error = failed;
    return false;
  }
  runs.back().size = heldBytes;
  held.clear();
  heldBytes = 0;
  return true;
}

bool TagSorter::sort() {
  if (error != 0) return false;
  readied = true;
  if (runs.empty()) {
    sorted = sortedTagLineViews(held);
    return true;
  }
  if (!held.empty() && !spill()) return false;
  merge = std::make_unique<Merge>();
  merge->readers.reserve(runs.size());
  const std::size_t block = mergeBlock(runs.size());
  for (const Run& run : runs) {
    merge->readers.emplace_back(run.fd, run.size, block);
    if (!merge->readers.back().start()) {
      error = errno;
      return false;
    }
  }
  return true;
}

bool TagSorter::writeTo(std::ostream& out, const std::function<void()>& linesWhole) {
  if (!readied && !sort()) return false;
  if (error != 0) return false;
  // linesWhole is called at a line end after each 64 KB or so, and at the end.
  constexpr std::size_t block = 64 * 1024;
  std::size_t sinceTold = 0;
  auto wrote = [&](std::size_t bytes) {
    sinceTold += bytes;
    if (linesWhole && sinceTold >= block) {
      linesWhole();
      sinceTold = 0;
    }
  };
  if (!merge) {
    for (const std::string_view line : sorted) {
      out.write(line.data(), static_cast<std::streamsize>(line.size()));
      wrote(line.size());
    }
    if (linesWhole) linesWhole();
    return true;
  }
  std::vector<RunReader>& readers = merge->readers;
  for (;;) {
    std::size_t best = readers.size();
    for (std::size_t i = 0; i < readers.size(); ++i) {
      if (readers[i].done()) continue;
      if (best == readers.size() || readers[i].line() < readers[best].line()) best = i;
    }
    if (best == readers.size()) break;
    const std::string_view line = readers[best].line();
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    wrote(line.size());
    if (!readers[best].advance()) {
      error = errno;
      return false;
    }
  }
  if (linesWhole) linesWhole();
  return true;
}

}  // namespace list
}  // namespace funcscan
