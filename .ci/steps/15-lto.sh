#!/usr/bin/env bash
# The whole test suite built with g++ and link-time optimization (build-lto/), as distributions
# often build: there the optimizer sees across files, constant tables included, and code that
# only works while it cannot shows here.
set -euo pipefail
cd "$(dirname "$0")/../.."
export CXXFLAGS="${CXXFLAGS:-} -Werror"

echo "--- lto: building the tests with g++ and -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON in build-lto/"
cmake -S . -B build-lto -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON
cmake --build build-lto -j"$(nproc)"
echo "--- lto: running the whole test suite"
if ! ctest --test-dir build-lto --output-on-failure -j"$(nproc)"; then
  echo "lto: the test suite fails when built with link-time optimization" >&2
  exit 1
fi
echo "--- lto: clean"
