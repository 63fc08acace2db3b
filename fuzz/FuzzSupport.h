// Helpers shared by the fuzz targets: the token traces and escaped texts that the differential
// tests use too (tests/support/), and failing loudly.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/Traces.h"

namespace funcscan::fuzz {

using testing_support::describe;
using testing_support::drive;
using testing_support::escaped;
using testing_support::Step;
using testing_support::Trace;

/// Writes what went wrong, and for which input, to standard error, then aborts so that libFuzzer
/// keeps the input.
[[noreturn]] inline void fail(const std::string& what, const std::string& input) {
  std::fprintf(stderr, "\n*** %s\n  input (%zu bytes): \"%s\"\n", what.c_str(), input.size(),
               escaped(input).c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace funcscan::fuzz
