// Fuzz target: the tags file's sort in runs in the temporary space (TMPDIR, else /tmp). The
// bytes after the first as blocks of lines, each ended by a NUL (a last line without its '\n'
// gets one), through a TagSorter whose limit the first byte chooses (1 to 256 bytes, but at
// least a hundredth of the input, so that the runs stay far below the descriptors a process
// may hold): nearly every input spills, block by block or several at a time, and the merge
// gives what one stable sort of all the lines in memory gives, byte for byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "list/TagSorter.h"

namespace {

using funcscan::fuzz::fail;
using funcscan::list::TagSorter;

/// `bytes` cut at each NUL, each part ending in '\n'.
std::vector<std::string> blocksOf(std::string_view bytes) {
  std::vector<std::string> blocks;
  while (!bytes.empty()) {
    const std::size_t nul = std::min(bytes.find('\0'), bytes.size());
    std::string block(bytes.substr(0, nul));
    if (!block.empty() && block.back() != '\n') block += '\n';
    blocks.push_back(std::move(block));
    bytes.remove_prefix(std::min(nul + 1, bytes.size()));
  }
  return blocks;
}

/// Every line of `blocks`, stably sorted by its bytes, as one text.
std::string sortedInMemory(const std::vector<std::string>& blocks) {
  std::vector<std::string> lines;
  for (const std::string& block : blocks) {
    for (std::size_t at = 0; at < block.size();) {
      const std::size_t end = block.find('\n', at) + 1;
      lines.push_back(block.substr(at, end - at));
      at = end;
    }
  }
  std::stable_sort(lines.begin(), lines.end());
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t limit = std::max<std::size_t>(1 + data[0], size / 100);
  const std::vector<std::string> blocks = blocksOf(std::string_view(input).substr(1));
  TagSorter sorter(limit);
  for (const std::string& block : blocks) {
    if (!sorter.add(block))
      fail("a run could not be written: " + std::string(std::strerror(sorter.failure())), input);
  }
  std::ostringstream out;
  if (!sorter.sort() || !sorter.writeTo(out))
    fail("the runs could not be merged: " + std::string(std::strerror(sorter.failure())), input);
  if (out.str() != sortedInMemory(blocks)) fail("the merge differs from the sort in memory", input);
  return 0;
}
