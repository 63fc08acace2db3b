#!/usr/bin/env bash
# The checks that need root (ctest's label `root`): funcscan-list's temporary space on tmpfs
# mounts of their own, full and read-only, and its walk run as `nobody` through setpriv. They run
# again here with their output shown, so that the log says they ran: the test command before skips
# them, visibly, where it is not root. CI runs as root, so a skip here fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${FUNCSCAN_BUILD_DIR:-build}
log=$(mktemp)
trap 'rm -f "$log"' EXIT

echo "--- root checks: ctest -L root in $build/, as $(id -un)"
ctest --test-dir "$build" -L root -V --no-tests=error | tee "$log"
if grep -q '\[  SKIPPED \]' "$log" ||
  ! grep -q 'TempSpaceAsRoot: ran on tmpfs mounts of its own' "$log"; then
  echo "root checks: skipped or not run; CI runs as root, which may mount a tmpfs and become nobody" >&2
  exit 1
fi
echo "--- root checks: ran"
