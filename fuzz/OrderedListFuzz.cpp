// Fuzz target: funcscan-list's ordered scan, in process, on one thread and on several. The input
// is cut at each 0xFF byte into files of a scratch folder (with names that sort in input order),
// which are listed in each format as the program lists them; -j 3 must give the bytes of -j 1.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "list/OrderedScan.h"
#include "list/PathWalker.h"
#include "list/Records.h"
#include "list/ScanInput.h"

namespace {

using namespace funcscan::list;
using funcscan::fuzz::fail;

/// Keeps what the ordered scan writes, and each failure as a line of its own.
class Kept final : public RecordWriter {
 public:
  explicit Kept(Format format) : format(format) {}
  bool write(std::string& records) override {
    if (format == Format::ctags) {
      tagChunks.push_back(records);
    } else {
      out << records;
    }
    records.clear();
    return true;
  }
  bool report(const Input& input, const char*) override {
    out << "failed: " << input.path << "\n";
    return true;
  }
  std::string all() {
    if (format == Format::ctags) out << sortedTagLines(tagChunks);
    return out.str();
  }

 private:
  Format format;
  std::ostringstream out;
  std::vector<std::string> tagChunks;
};

std::string listAll(const std::string& folder, std::size_t jobs, Format format) {
  PathWalker walker({folder}, {".c"});
  Kept kept(format);
  scanInOrder(
      walker, jobs,
      [format](const Input& input, InputScanner& scanner, Outcome& outcome) {
        scanInput(input, input.path, format, scanner, outcome);
      },
      kept);
  return kept.all();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  char folder[] = "/dev/shm/funcscan-ordered-XXXXXX";
  if (mkdtemp(folder) == nullptr) fail("no scratch folder", input);
  std::vector<std::string> files;
  std::size_t start = 0;
  for (;;) {
    const std::size_t cut = input.find('\xff', start);
    char name[16];
    std::snprintf(name, sizeof name, "/%04zu.c", files.size());
    files.push_back(std::string(folder) + name);
    FILE* file = std::fopen(files.back().c_str(), "wb");
    if (file == nullptr) fail("scratch file not made", input);
    const std::string part = input.substr(start, cut == std::string::npos ? cut : cut - start);
    std::fwrite(part.data(), 1, part.size(), file);
    std::fclose(file);
    if (cut == std::string::npos || files.size() == 64) break;
    start = cut + 1;
  }
  for (Format format : {Format::text, Format::json, Format::ctags}) {
    const std::string one = listAll(folder, 1, format);
    const std::string three = listAll(folder, 3, format);
    if (one != three) fail("-j 3 differs from -j 1:\n" + three + "\n-j 1:\n" + one, input);
  }
  for (const std::string& file : files) std::remove(file.c_str());
  rmdir(folder);
  return 0;
}
