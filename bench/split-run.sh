#!/usr/bin/env bash
# Runs funcscan over a list of files on several processes without GNU parallel: cuts the list
# into JOBS consecutive parts, runs one xargs over each part at the same time, and writes their
# outputs to standard output joined in order, which is the output of one run over the list.
#
#   bench/split-run.sh JOBS LIST PROGRAM > joined.txt
#
# The exit status is the largest of the parts' xargs statuses: 123 when a file of a part ended in
# an error report.
set -uo pipefail

jobs="$1"
list="$2"
exe="$3"
work="$(mktemp -d "${TMPDIR:-/tmp}/funcscan-split.XXXXXX")"
trap 'rm -rf "$work"' EXIT

split -n "l/$jobs" -d -a 4 "$list" "$work/part."
pids=()
for part in "$work"/part.*; do
  xargs -d '\n' -a "$part" "$exe" > "$part.out" &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid"
  code=$?
  [ "$code" -gt "$status" ] && status="$code"
done
cat "$work"/part.*.out
exit "$status"
