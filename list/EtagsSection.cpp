// The file of a section is written in blocks of the limit and read back in blocks of the scan's
// records, from its start, once; each block is passed on up to its last line end.
#include "list/EtagsSection.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "list/Records.h"
#include "list/TemporaryFile.h"

namespace funcscan {
namespace list {

EtagsSection::~EtagsSection() {
  if (fd >= 0) close(fd);
}

bool EtagsSection::hold() {
  if (error != 0) {
    held.clear();
    return false;
  }
  if (held.size() < limit) return true;
  if (fd < 0) fd = openTemporaryFile(folder);
  error = fd < 0 ? errno : writeAll(fd, held.data(), held.size());
  inFile += held.size();
  held.clear();
  return error == 0;
}

bool EtagsSection::writeTo(std::string_view file, std::string& out,
                           const std::function<void()>& pass) {
  constexpr std::size_t block = 64 * 1024;
  writing = true;
  appendEtagsSectionHead(file, inFile + held.size(), out);
  for (std::uint64_t at = 0; at < inFile;) {
    const std::size_t from = out.size();
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(block, inFile - at));
    out.resize(from + wanted);
    const ssize_t got = pread(fd, &out[from], wanted, static_cast<off_t>(at));
    if (got <= 0) {
      if (got < 0 && errno == EINTR) {
        out.resize(from);
        continue;
      }
      error = got < 0 ? errno : EIO;  // the file is shorter than what was written to it
      out.resize(from);
      return false;
    }
    out.resize(from + static_cast<std::size_t>(got));
    at += static_cast<std::uint64_t>(got);
    if (out.size() < block) continue;
    // Passed on up to the last line end, so that what a signal writes out ends in whole lines.
    const std::size_t whole = out.rfind('\n') + 1;
    if (whole == 0) continue;
    partLine.assign(out, whole, std::string::npos);
    out.resize(whole);
    pass();
    out += partLine;
  }
  out += held;
  held.clear();
  pass();
  return true;
}

}  // namespace list
}  // namespace funcscan
