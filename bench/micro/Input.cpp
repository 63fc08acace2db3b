// Loading or generating the micro-benchmarks' input.
#include "bench/micro/Input.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace funcscan {
namespace bench {

namespace {

// Unset, empty, zero or non-numeric values all give 16 << 20 = 16777216 bytes. strtoull stops at
// the first character that is not a digit, so "4096x" gives 4096.
std::size_t wantedBytes() {
  const char* value = std::getenv("FUNCSCAN_BENCH_BYTES");
  if (value == nullptr || *value == '\0') return std::size_t{16} << 20;
  unsigned long long bytes = std::strtoull(value, nullptr, 10);
  return bytes == 0 ? std::size_t{16} << 20 : static_cast<std::size_t>(bytes);
}

/// C-like text with the shapes of real code: comments, preprocessor lines (some with the long
/// names of generated register headers), function heads with bodies, control statements, string
/// and character literals, operators.
std::string generate(std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 1024);
  // The fixed seed makes each run generate the same text for a given size, so timings of separate
  // runs can be compared. Adding, dropping or reordering a next() call changes all the text after
  // it.
  unsigned state = 12345;
  auto next = [&state]() {
    state = state * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so the value is taken from bits
    // 16 to 30, giving 0 to 32767.
    return (state >> 16) & 0x7fff;
  };
  // Size is checked only between whole helpers, so the result may run past `bytes`; the caller
  // cuts it.
  for (unsigned n = 0; text.size() < bytes; ++n) {
    const std::string id = std::to_string(n);
    text += "/*\n * helper_" + id + "() - does step " + id +
            " of the work.\n * @dev: the device\n */\n";
    text += "#define HELPER_" + id + "_LIMIT (" + std::to_string(next() % 512) + " << 2)\n";
    if (next() % 2 == 0) {
      text += "#define mmHELPER" + id +
              "_CONTROL_REGISTER__HELPER_CLOCK_GATING_OVERRIDE_FIELD_ENABLE_MASK 0x" +
              std::to_string(next() % 10000) + "L\n";
    }
    text += "static int helper_" + id +
            "(struct device *dev, const char *name, unsigned long flags)\n{\n";
    text += "\tint err = 0, i;\n\tstruct resource *res = dev->res[" + std::to_string(next() % 8) +
            "];\n\n";
    text += "\tfor (i = 0; i < HELPER_" + id + "_LIMIT; ++i) {\n";
    text += "\t\tif (res->flags & (1UL << i)) // a bit is set\n\t\t\terr |= probe(dev, i);\n\t}\n";
    text += "\tif (!name || name[0] == '\\0')\n\t\treturn -EINVAL;\n";
    text += "\tpr_info(\"helper " + id + ": %s flags=%#lx\\n\", name, flags);\n";
    text +=
        "\tswitch (flags & 0x" + std::to_string(next() % 100) + ") {\n\tcase 1:\n\t\terr += 2;\n";
    text += "\t\tbreak;\n\tdefault:\n\t\terr = err >= 0 ? err : -err;\n\t}\n\treturn err;\n}\n\n";
    if (next() % 4 == 0) text += "EXPORT_SYMBOL_GPL(helper_" + id + ");\n\n";
  }
  return text;
}

struct Loaded {
  std::string text;
  std::string label;
  std::string file;

  Loaded() {
    const std::size_t bytes = wantedBytes();
    const char* path = std::getenv("FUNCSCAN_BENCH_INPUT");
    if (path != nullptr && *path != '\0') {
      std::ifstream in(path, std::ios::binary);
      if (in) {
        text.resize(bytes);
        in.read(&text[0], static_cast<std::streamsize>(bytes));
        // A file shorter than `bytes` leaves the tail unread; gcount() trims it off.
        text.resize(static_cast<std::size_t>(in.gcount()));
        label = std::string(path);
      }
    }
    // Also reached when the named file opens but yields no bytes; the label set above is then
    // replaced.
    if (text.empty()) {
      text = generate(bytes);
      text.resize(bytes);
      label = "generated";
    }
    // The cut comes before the size joins the label, so a 10-byte file with a NUL at offset 4 is
    // labelled "4 B", the length that is scanned.
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    label += " " + std::to_string(text.size()) + " B";
  }

  ~Loaded() {
    if (!file.empty()) std::remove(file.c_str());
  }
};

Loaded& loaded() {
  // Built on the first call, so the environment is read once; its destructor removes the temporary
  // file at normal exit.
  static Loaded instance;
  return instance;
}

}  // namespace

const std::string& input() {
  return loaded().text;
}

const std::string& inputLabel() {
  return loaded().label;
}

const std::string& inputFile() {
  Loaded& state = loaded();
  // After a failed mkstemp the path stays empty, which callers must check for, and the next call
  // tries again.
  if (state.file.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/funcscan_micro_XXXXXX";
    // mkstemp overwrites the six X characters in place, so it needs a writable string; afterwards
    // `pattern` holds the real path.
    int fd = mkstemp(&pattern[0]);
    if (fd >= 0) {
      close(fd);
      // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
      // file before its path is handed out.
      std::ofstream(pattern, std::ios::binary)
          .write(state.text.data(), static_cast<std::streamsize>(state.text.size()));
      state.file = pattern;
    }
  }
  return state.file;
}

}  // namespace bench
}  // namespace funcscan
