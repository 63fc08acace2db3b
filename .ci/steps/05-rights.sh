#!/usr/bin/env bash
# The tests that run funcscan-list as a user without rights (ctest label "rights"), run again
# from the README's build with their whole output, so that the log shows each of them ran; as
# root, where they can run, a skipped one fails the step.
set -euo pipefail
cd "$(dirname "$0")/../.."
log=$(mktemp)
trap 'rm -f "$log"' EXIT

echo "--- rights: the tests of label \"rights\", as $(id -un)"
if ! [ -x build/tests/list/list_rights_tests ]; then
  cmake -S . -B build -DFUNCSCAN_TESTS=ON > /dev/null
  cmake --build build -j"$(nproc)" --target list_rights_tests > /dev/null
fi
ctest --test-dir build -V -L rights --no-tests=error 2>&1 | tee "$log"
if [ "$(id -u)" -eq 0 ] && grep -q '\[  SKIPPED \]' "$log"; then
  echo "rights: a test of label \"rights\" was skipped although this runs as root" >&2
  exit 1
fi
