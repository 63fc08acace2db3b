#!/bin/sh
# Holds funcscan-list's score on the small committed truth sets of this folder (made by
# bench/truth/maketruth.py from clang's parse of shapes.c and shapes.cpp) above a floor.
# Usage: score-floor.sh FUNCSCAN_LIST SCORER; exits 77 (skipped) without python3.
set -eu
list=$1
scorer=$2
command -v python3 > /dev/null || exit 77
cd "$(dirname "$0")"
records=$(mktemp)
trap 'rm -f "$records"' EXIT
status=0
for set in shapes-c:shapes.c shapes-cxx:shapes.cpp; do
  "$list" --format=json "${set#*:}" > "$records"
  python3 "$scorer" --min-f1 100 "${set%%:*}.truth.gz" "$records" || status=1
done
exit $status
