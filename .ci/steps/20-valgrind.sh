#!/usr/bin/env bash
# valgrind memcheck on the main build's program (build/funcscan): fixtures, the example, odd
# bytes, a binary, files that end in error reports, and an unwritable standard output; then on
# the fuzz targets' replay programs over their seeds. Any memcheck error or leak fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
exe=${FUNCSCAN_BUILD_DIR:-build}/funcscan
[ -x "$exe" ] || { echo "valgrind: $exe is missing; build the project first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'int f() {\r\n}\r\n\xff\0 g() {\n\x1a h() {' > "$work/odd.c"

failures=0
# memcheck CASE EXPECTED-STATUS STDOUT ARGS...: the program's status must be the expected one and
# memcheck must report nothing (its own status 99 marks an error or a leak).
memcheck() {
  local name=$1 expected=$2 out=$3
  shift 3
  echo "--- valgrind: $name"
  local status=0
  valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --show-leak-kinds=all \
    --errors-for-leak-kinds=all --track-origins=yes -q "$exe" "$@" > "$out" 2> "$work/err" ||
    status=$?
  if [ "$status" -ne "$expected" ]; then
    cat "$work/err" >&2
    echo "valgrind: $name: status $status, expected $expected (99: memcheck found errors)" >&2
    failures=$((failures + 1))
  fi
}

files=(tests/fixtures/*.c tests/fixtures/*.cpp examples/sample.cpp "$work/odd.c" /bin/ls)
memcheck "fixtures, the example, odd bytes and a binary" 0 "$work/out" "${files[@]}"
"$exe" "${files[@]}" > "$work/plain" || true
cmp -s "$work/out" "$work/plain" || {
  echo "valgrind: the output under memcheck differs from the plain run" >&2
  failures=$((failures + 1))
}
memcheck "error reports (missing file, directory, empty name, /proc/self/mem)" 2 /dev/null \
  "$work/missing.c" tests "" /proc/self/mem examples/sample.cpp
memcheck "standard output on /dev/full" 2 /dev/full tests/fixtures/rules.cpp examples/sample.cpp

# The fuzz targets as plain replay programs (g++, no sanitizer) under memcheck over the seeds:
# they read every seed at many block sizes, so block ends fall everywhere in the tokenizer's
# buffer and its padding, where memcheck sees any use of an unset byte.
echo "--- valgrind: building the fuzz replay programs in build-valgrind-fuzz/"
cmake -S . -B build-valgrind-fuzz -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFUNCSCAN_FUZZ=ON -DFUNCSCAN_TESTS=OFF > "$work/cmake.log" 2>&1 || { cat "$work/cmake.log" >&2; exit 1; }
cmake --build build-valgrind-fuzz -j"$(nproc)" --target fuzz_tokenizer fuzz_pipeline \
  fuzz_differential > "$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
for target in tokenizer pipeline differential; do
  echo "--- valgrind: fuzz_$target over fuzz/seeds"
  status=0
  valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=all -q \
    build-valgrind-fuzz/fuzz/fuzz_"$target" fuzz/seeds > /dev/null 2> "$work/err" ||
    status=$?
  if [ "$status" -ne 0 ]; then
    cat "$work/err" >&2
    echo "valgrind: fuzz_$target: status $status (99: memcheck found errors)" >&2
    failures=$((failures + 1))
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "valgrind: $failures case(s) failed" >&2
  exit 1
fi
echo "--- valgrind: clean"
