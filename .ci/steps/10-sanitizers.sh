#!/usr/bin/env bash
# The whole test suite built with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/). Every report ends the program that made it, so the test that ran it fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
export CXXFLAGS="${CXXFLAGS:-} -Werror"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "--- sanitizers: building the tests with clang++ -fsanitize=address,undefined in build-asan/"
cmake -S . -B build-asan -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFUNCSCAN_SANITIZE=address,undefined
cmake --build build-asan -j"$(nproc)"
echo "--- sanitizers: running the whole test suite"
if ! ctest --test-dir build-asan --output-on-failure -j"$(nproc)"; then
  echo "sanitizers: the test suite failed under ASan/UBSan (see the reports above)" >&2
  exit 1
fi
echo "--- sanitizers: clean"
