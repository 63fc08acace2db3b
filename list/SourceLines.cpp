// The lines kept for tags: the bytes appended as read, and let go of (in one move, once they are
// most of what is held) as the lines asked for move on.
#include "list/SourceLines.h"

#include <cstring>

namespace funcscan {
namespace list {

std::string_view lineOf(std::string_view text, std::uint64_t line, std::size_t& from,
                        std::uint64_t& fromLine) {
  while (fromLine < line) {
    const std::size_t lf = text.find('\n', from);
    if (lf == std::string_view::npos) break;
    from = lf + 1;
    ++fromLine;
  }
  if (fromLine < line) return {};
  std::size_t end = text.find('\n', from);
  if (end == std::string_view::npos) end = text.size();
  if (end > from && text[end - 1] == '\r') --end;
  return text.substr(from, end - from);
}

void LineKeeper::take(const char* bytes, std::size_t count) {
  constexpr std::size_t leastMoved = 64 * 1024;  // small moves cost more than the memory
  if (start >= leastMoved && start >= kept.size() / 2) {
    kept.erase(0, start);
    searched -= start;
    lastStart = lastStart >= start ? lastStart - start : 0;
    nextStart -= start;
    start = 0;
  }
  kept.append(bytes, count);
}

bool LineKeeper::whole(std::uint64_t line) {
  while (!ended && line >= keptLine + endedLines) {
    const void* lf = std::memchr(kept.data() + searched, '\n', kept.size() - searched);
    if (lf == nullptr) {
      searched = kept.size();
      return false;
    }
    searched = static_cast<std::size_t>(static_cast<const char*>(lf) - kept.data()) + 1;
    lastStart = nextStart;
    nextStart = searched;
    ++endedLines;
  }
  return true;
}

std::string_view LineKeeper::line(std::uint64_t line) {
  if (endedLines > 0 && line == keptLine + endedLines - 1 && lastStart >= start) {
    // Mostly the line asked is the one whose end whole() found last: it is not looked for again.
    start = lastStart;
    keptLine = line;
    endedLines = 1;
    std::size_t end = nextStart - 1;  // its line end
    if (end > start && kept[end - 1] == '\r') --end;
    return std::string_view{kept}.substr(start, end - start);
  }
  const std::uint64_t before = keptLine;
  const std::string_view text = lineOf(kept, line, start, keptLine);
  if (searched < start) {
    searched = nextStart = start;
    endedLines = 0;
  } else {
    endedLines -= keptLine - before;
  }
  return text;
}

void LineKeeper::clear() {
  // What one large input made it take is not kept for all the inputs after it.
  constexpr std::size_t keptRoom = 8 << 20;
  if (kept.capacity() > keptRoom) {
    std::string().swap(kept);
  } else {
    kept.clear();
  }
  start = searched = lastStart = nextStart = 0;
  keptLine = 1;
  endedLines = 0;
  ended = false;
}

}  // namespace list
}  // namespace funcscan
