#!/usr/bin/env bash
# clang-tidy with the project's .clang-tidy over every source file of the library, the programs,
# the tests and the fuzz targets (build-tidy/ holds the compile commands). Any finding fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
echo "--- clang-tidy: compile commands in build-tidy/"
cmake -S . -B build-tidy -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DFUNCSCAN_FUZZ=ON > build-tidy.log 2>&1 || { cat build-tidy.log >&2; exit 1; }
rm -f build-tidy.log
tidy=$(command -v run-clang-tidy-14 || command -v run-clang-tidy)
echo "--- clang-tidy: $(clang-tidy --version | grep -m1 version)"
if ! "$tidy" -p build-tidy -quiet -j "$(nproc)" \
  "^$root/(tokenizer|semi|rules|driver|output|list|tests|fuzz)/" > build-tidy/clang-tidy.out 2>&1; then
  grep -E -A4 '(warning|error):' build-tidy/clang-tidy.out >&2 || cat build-tidy/clang-tidy.out >&2
  echo "clang-tidy: findings above" >&2
  exit 1
fi
echo "--- clang-tidy: clean ($(grep -c '^clang-tidy' build-tidy/clang-tidy.out || true) files)"
