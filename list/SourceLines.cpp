// The lines kept for tags: the bytes appended as read, each line cut at the room kept of it, and
// let go of (in one move, once they are most of what is held) as the floor moves on; the few
// lines below the floor that records still ask for are copied out beside them.
#include "list/SourceLines.h"

#include <algorithm>
#include <cstring>

#include "list/Records.h"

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
    keptOffset = inputOffset(start);
    if (!cuts.empty()) {
      const auto passed =
          std::lower_bound(cuts.begin(), cuts.end(), start,
                           [](const Cut& cut, std::size_t at) { return cut.at < at; });
      const std::uint64_t droppedBefore = passed == cuts.begin() ? 0 : std::prev(passed)->dropped;
      cuts.erase(cuts.begin(), passed);
      for (Cut& cut : cuts) {
        cut.at -= start;
        cut.dropped -= droppedBefore;
      }
    }
    kept.erase(0, start);
    searched -= start;
    lastStart = lastStart >= start ? lastStart - start : 0;
    nextStart -= start;
    start = 0;
  }
  if (room == 0) {
    kept.append(bytes, count);
    return;
  }
  // Between the first line end and the last, the lines are whole: each stretch of `room` bytes
  // after a line end that holds one has only short lines up to its last.
  const char* const end = bytes + count;
  const auto* const first = static_cast<const char*>(std::memchr(bytes, '\n', count));
  if (first == nullptr) {
    appendUnderWay(bytes, count);
    return;
  }
  appendUnderWay(bytes, static_cast<std::size_t>(first - bytes));
  const auto* const last =
      static_cast<const char*>(memrchr(first, '\n', static_cast<std::size_t>(end - first)));
  const char* run = first;  // the start of the bytes still to append
  for (const char* lf = first; static_cast<std::size_t>(last - lf) > room;) {
    const auto* next = static_cast<const char*>(memrchr(lf + 1, '\n', room));
    if (next == nullptr) {
      // The line after `lf` is longer than the room: its rest is left out.
      kept.append(run, static_cast<std::size_t>(lf + 1 + room - run));
      next = static_cast<const char*>(
          std::memchr(lf + 1 + room, '\n', static_cast<std::size_t>(last - lf - room)));
      noteDropped(static_cast<std::size_t>(next - (lf + 1 + room)));
      run = next;
    }
    lf = next;
  }
  kept.append(run, static_cast<std::size_t>(last + 1 - run));
  lineUnderWay = 0;
  appendUnderWay(last + 1, static_cast<std::size_t>(end - last - 1));
}

void LineKeeper::appendUnderWay(const char* bytes, std::size_t count) {
  const std::size_t taken = lineUnderWay < room ? std::min(count, room - lineUnderWay) : 0;
  kept.append(bytes, taken);
  lineUnderWay += count;
  if (taken < count) noteDropped(count - taken);
}

void LineKeeper::noteDropped(std::size_t count) {
  if (count == 0) return;
  // The line under way may lose its rest over several blocks, all at one place.
  if (!cuts.empty() && cuts.back().at == kept.size()) {
    cuts.back().dropped += count;
    return;
  }
  cuts.push_back(Cut{kept.size(), (cuts.empty() ? 0 : cuts.back().dropped) + count});
}

std::uint64_t LineKeeper::inputOffset(std::size_t at) const {
  std::uint64_t dropped = 0;
  if (!cuts.empty()) {
    const auto after = std::lower_bound(cuts.begin(), cuts.end(), at,
                                        [](const Cut& cut, std::size_t a) { return cut.at < a; });
    if (after != cuts.begin()) dropped = std::prev(after)->dropped;
  }
  return keptOffset + at + dropped;
}

std::uint64_t LineKeeper::lineStart(std::uint64_t line) const {
  if (namedFirst < named.size() && named[namedFirst].line == line) return named[namedFirst].start;
  return line == keptLine ? inputOffset(start) : unknownLineStart;
}

bool LineKeeper::whole(std::uint64_t line) {
  while (!ended && line >= keptLine + endedLines) {
    const void* lf = std::memchr(kept.data() + searched, '\n', kept.size() - searched);
    if (lf == nullptr) {
      searched = kept.size();
      // The line under way may be as long as the room already: the rest of it is not kept.
      return room != 0 && line == keptLine + endedLines && lineUnderWay >= room;
    }
    searched = static_cast<std::size_t>(static_cast<const char*>(lf) - kept.data()) + 1;
    lastStart = nextStart;
    nextStart = searched;
    ++endedLines;
  }
  return true;
}

std::string_view LineKeeper::line(std::uint64_t line) {
  while (namedFirst < named.size() && named[namedFirst].line < line) {
    namedHeld -= named[namedFirst].text.size();
    ++namedFirst;
  }
  if (namedFirst == named.size()) {
    named.clear();
    namedFirst = 0;
  } else if (named[namedFirst].line == line) {
    return named[namedFirst].text;
  }
  if (line < keptLine) return {};
  if (endedLines > 0 && line == keptLine + endedLines - 1 && lastStart >= start) {
    // Mostly the line asked is the one whose end whole() found last: it is not looked for again.
    start = lastStart;
    keptLine = line;
    endedLines = 1;
    std::size_t end = nextStart - 1;  // its line end
    if (end > start && kept[end - 1] == '\r') --end;
    return std::string_view{kept}.substr(start, end - start);
  }
  return moveTo(line);
}

std::string_view LineKeeper::moveTo(std::uint64_t line) {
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

void LineKeeper::keepNamed(std::uint64_t line, std::string_view text) {
  named.push_back(NamedLine{line, std::string(text), inputOffset(start)});
  namedHeld += text.size();
}

void LineKeeper::keepOnly(const std::vector<std::uint64_t>& lines, std::uint64_t floor) {
  // The lines kept below the floor before: those named again, or from the new floor on, stay.
  std::size_t to = 0;
  auto next = lines.begin();
  for (std::size_t i = namedFirst; i < named.size(); ++i) {
    const std::uint64_t line = named[i].line;
    next = std::lower_bound(next, lines.end(), line);
    if (line >= floor || (next != lines.end() && *next == line)) {
      if (to != i) named[to] = std::move(named[i]);
      ++to;
    } else {
      namedHeld -= named[i].text.size();
    }
  }
  named.resize(to);
  namedFirst = 0;
  if (floor <= keptLine) return;
  // Those named from the kept text, which lie after them.
  for (; next != lines.end() && *next < floor; ++next) {
    if (*next < keptLine) continue;
    const std::string_view text = moveTo(*next);
    if (keptLine == *next) keepNamed(*next, text);
  }
  moveTo(floor);
}

void LineKeeper::keepFirstAndRecent(const std::vector<std::uint64_t>& lines,
                                    std::size_t recentBytes) {
  if (heldBytes() <= recentBytes) return;
  const std::size_t lf = kept.find('\n', kept.size() - recentBytes - 1);
  if (lf == std::string::npos) return;
  const auto passed = static_cast<std::uint64_t>(
      std::count(kept.begin() + static_cast<std::ptrdiff_t>(start),
                 kept.begin() + static_cast<std::ptrdiff_t>(lf) + 1, '\n'));
  const std::uint64_t recent = keptLine + passed;
  keepNamed(keptLine, moveTo(keptLine));
  for (const std::uint64_t line : lines) {
    if (line <= named.back().line || line >= recent) continue;
    const std::string_view text = moveTo(line);
    if (keptLine == line) keepNamed(line, text);
  }
  moveTo(recent);
}

void LineKeeper::clear(std::size_t room) {
  this->room = room;
  // What one large input made it take is not kept for all the inputs after it.
  constexpr std::size_t keptRoom = 8 << 20;
  if (kept.capacity() > keptRoom) {
    std::string().swap(kept);
  } else {
    kept.clear();
  }
  start = searched = lastStart = nextStart = 0;
  keptOffset = 0;
  cuts.clear();
  keptLine = 1;
  endedLines = 0;
  lineUnderWay = 0;
  named.clear();
  namedFirst = 0;
  namedHeld = 0;
  ended = false;
}

}  // namespace list
}  // namespace funcscan
