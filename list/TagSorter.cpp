// A merge sort with runs in temporary files: each run is sorted stably, and the merge takes the
// earliest run's line among equal ones, so the output is that of one stable sort of all lines.
#include "list/TagSorter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "list/Records.h"

namespace funcscan {
namespace list {
namespace {

/// Reads the lines of a run back, one at a time.
class RunReader {
 public:
  explicit RunReader(std::FILE* file) : file(file) { advance(); }
  bool done() const { return ended; }
  const std::string& line() const { return current; }
  void advance() {
    current.clear();
    int c;
    while ((c = std::getc(file)) != EOF) {
      current += static_cast<char>(c);
      if (c == '\n') return;
    }
    ended = current.empty();
  }

 private:
  std::FILE* file;
  std::string current;
  bool ended = false;
};

}  // namespace

TagSorter::~TagSorter() {
  for (std::FILE* run : runs) std::fclose(run);
}

void TagSorter::add(std::string lines) {
  heldBytes += lines.size();
  held.push_back(std::move(lines));
  if (heldBytes >= limit) spill();
}

void TagSorter::spill() {
  std::FILE* run = std::tmpfile();
  if (run == nullptr) {
    error = errno;
    limit = static_cast<std::size_t>(-1);  // no file to be had: all is held
    return;
  }
  const std::string sorted = sortedTagLines(held);
  if (std::fwrite(sorted.data(), 1, sorted.size(), run) != sorted.size() || std::fflush(run) != 0) {
    error = errno;
    std::fclose(run);
    limit = static_cast<std::size_t>(-1);
    return;
  }
  std::rewind(run);
  runs.push_back(run);
  held.clear();
  heldBytes = 0;
}

int TagSorter::writeTo(std::ostream& out, const std::function<void()>& linesWhole) {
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
  if (runs.empty()) {
    const std::string sorted = sortedTagLines(held);
    std::string_view rest = sorted;
    while (!rest.empty()) {
      const std::size_t lf = rest.find('\n', std::min(block, rest.size()) - 1);
      const std::size_t length = lf == std::string_view::npos ? rest.size() : lf + 1;
      out.write(rest.data(), static_cast<std::streamsize>(length));
      wrote(length);
      rest.remove_prefix(length);
    }
    if (linesWhole) linesWhole();
    return error;
  }
  if (!held.empty()) spill();
  if (!held.empty()) {
    // The last run could not be written: merge it from memory as one more reader would.
    std::FILE* run = std::tmpfile();
    if (run == nullptr) return errno;
    const std::string sorted = sortedTagLines(held);
    std::fwrite(sorted.data(), 1, sorted.size(), run);
    std::rewind(run);
    runs.push_back(run);
  }
  std::vector<RunReader> readers;
  readers.reserve(runs.size());
  for (std::FILE* run : runs) readers.emplace_back(run);
  for (;;) {
    std::size_t best = readers.size();
    for (std::size_t i = 0; i < readers.size(); ++i) {
      if (readers[i].done()) continue;
      if (best == readers.size() || readers[i].line() < readers[best].line()) best = i;
    }
    if (best == readers.size()) break;
    out << readers[best].line();
    wrote(readers[best].line().size());
    readers[best].advance();
  }
  if (linesWhole) linesWhole();
  for (std::FILE* run : runs) {
    if (std::ferror(run)) error = EIO;
  }
  return error;
}

}  // namespace list
}  // namespace funcscan
