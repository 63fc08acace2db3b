#!/usr/bin/env bash
# Holds the README to what the programs do: every command of a ```console block that shows its
# output ("$ COMMAND" and the lines after it) is run from the source folder, with "build/" in it
# standing for the build folder, and its whole output compared with the lines shown. Commands
# shown without output (those that write files or start an editor) are not run.
#
# console-examples.sh SOURCE_DIR BUILD_DIR [FILE...]   (default FILE: README.md)
set -euo pipefail
src=$1
bin=$2
shift 2
[ $# -gt 0 ] || set -- README.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
checked=0
for doc in "$@"; do
  # Splits the blocks into work/N.cmd and work/N.out, one pair per command.
  rm -f "$work"/*.cmd "$work"/*.out
  awk -v dir="$work" '
    /^```console$/ { inBlock = 1; next }
    /^```$/ { inBlock = 0; next }
    inBlock && /^\$ / { n++; printf "%s\n", substr($0, 3) > (dir "/" n ".cmd"); close(dir "/" n ".cmd"); printf "" > (dir "/" n ".out"); next }
    inBlock && n > 0 { print >> (dir "/" n ".out") }
  ' "$src/$doc"
  for cmd in "$work"/*.cmd; do
    [ -e "$cmd" ] || continue
    out=${cmd%.cmd}.out
    [ -s "$out" ] || continue
    command=$(sed 's#\(^\|[ (]\)build/#\1'"$bin"'/#g' "$cmd")
    checked=$((checked + 1))
    if ! diff -u "$out" <(cd "$src" && bash -c "$command" 2>&1) >"$work/diff"; then
      echo "$doc: the output of \"$(cat "$cmd")\" is not what it shows:" >&2
      cat "$work/diff" >&2
      failures=$((failures + 1))
    fi
  done
done
[ "$checked" -gt 0 ] || { echo "no console example with its output found in: $*" >&2; exit 1; }
echo "$checked examples checked, $failures wrong"
[ "$failures" -eq 0 ]
