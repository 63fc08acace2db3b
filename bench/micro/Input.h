// The text that the micro-benchmarks scan, loaded once: the first FUNCSCAN_BENCH_BYTES bytes
// (16 MiB unless set) of the file named by FUNCSCAN_BENCH_INPUT, or, when that is not set or
// cannot be read, a generated C-like text of that size.
#pragma once

#include <string>

namespace funcscan {
namespace bench {

/// The input text. It holds no NUL byte, since a text source ends at the first one.
const std::string& input();

/// A path to a file holding exactly input(), written on first use and removed at exit.
const std::string& inputFile();

/// Where input() came from, for the benchmark's label.
const std::string& inputLabel();

}  // namespace bench
}  // namespace funcscan
