#!/usr/bin/env bash
# The peak resident memory of `funcscan-list -j 1` in each format on hostile inputs, against the
# bound that one thread should keep on any input: each input is generated in a scratch folder
# (kept there for the next run), listed to /dev/null under GNU time, and its %M printed.
#
#   bench/memory.sh [INPUT...]        # every input when none is named
#
# Environment:
#   FUNCSCAN_LIST          the program (default: build/funcscan-list)
#   FUNCSCAN_MEMORY_DIR    the scratch folder (default $TMPDIR/funcscan-memory; about 1 GB)
#   FUNCSCAN_MEMORY_LIMIT  the bound, in KiB (default 32768)
#   FUNCSCAN_KERNEL        the joined kernel (default /work/corpus/kernel.c; left out if missing)
#   FUNCSCAN_STOP_SECONDS  how long the endless runs go before they are stopped (default 5)
#   FUNCSCAN_MEMORY_TIMEOUT  the seconds after which any other run is stopped and reported so
#                          instead of a figure (default 300)
# One run is endless and stopped as meant: /dev/zero. The tags file of the line of short functions
# is some 400 MB (the first 16 MB of patterns whole to the limit, the rest cut at 96 bytes), sorted
# through temporary files. The exit status is 1 when an input is over the bound.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/.." && pwd)"
list="${FUNCSCAN_LIST:-$repo/build/funcscan-list}"
dir="${FUNCSCAN_MEMORY_DIR:-${TMPDIR:-/tmp}/funcscan-memory}"
limit="${FUNCSCAN_MEMORY_LIMIT:-32768}"
kernel="${FUNCSCAN_KERNEL:-/work/corpus/kernel.c}"
stopSeconds="${FUNCSCAN_STOP_SECONDS:-5}"
timeoutSeconds="${FUNCSCAN_MEMORY_TIMEOUT:-300}"

[ -x "$list" ] || { echo "no program at $list (set FUNCSCAN_LIST)" >&2; exit 2; }
mkdir -p "$dir"

# name: what it is. The makers are in the Python below, by the same names.
inputs=(
  "nul:100 MB of NUL bytes"
  "identifier:a 100 MB identifier, then a function"
  "comment:a 100 MB block comment of 80-byte lines, then a function"
  "string:a 100 MB string literal on one line, then a function"
  "functions:a 100 MB line of short functions"
  "body:a 70 MB function body of short lines, then a function"
  "head:a 100 MB head of 80-byte lines with no ';' or '{', then a function"
  "directive:a 100 MB #define of continued 80-byte lines, then a function"
  "nesting:10 MB of '{' then as many '}' in a function body, then a function"
  "kernel:the joined kernel ($kernel)"
  "zero:/dev/zero, stopped after $stopSeconds s"
)

make_input() {
  python3 - "$1" "$2" <<'EOF'
import sys

name, path = sys.argv[1], sys.argv[2]
M = 1000 * 1000
after = b"\nint after(void) { return 0; }\n"


def write(head, unit, size, tail=b""):
    """head, then `unit` repeated to `size` bytes, then tail, written in large pieces."""
    with open(path, "wb") as out:
        out.write(head)
        piece = unit * max(1, (1 << 20) // len(unit))
        left = size
        while left > 0:
            out.write(piece[:left])
            left -= len(piece[:left])
        out.write(tail)


def functions(size):
    with open(path, "wb") as out:
        written, i = 0, 0
        while written < size:
            chunk = b"".join(b"int f%d(void){} " % n for n in range(i, i + 10000))
            out.write(chunk)
            written += len(chunk)
            i += 10000
        out.write(b"\n")


line = b"x" * 79 + b"\n"
makers = {
    "nul": lambda: write(b"", b"\0", 100 * M),
    "identifier": lambda: write(b"int ", b"a", 100 * M, b"(void) { return 0; }" + after),
    "comment": lambda: write(b"/*", b" comment " * 8 + b"text..\n", 100 * M, b"*/" + after),
    "string": lambda: write(b'const char *s = "', b"string ", 100 * M, b'";' + after),
    "functions": lambda: functions(100 * M),
    "body": lambda: write(b"int body(void) {\n", b"  x = x + 1; y = y * 2;\n", 70 * M,
                          b"}" + after),
    "head": lambda: write(b"int head(", b"word " * 15 + b"word\n", 100 * M, b";" + after),
    "directive": lambda: write(b"#define LONG \\\n", b"  a b c d e f g h i j k l m n o p "
                               b"q r s t u v w x y z a b c d e f g h i j k l m \\\n", 100 * M,
                               b"\n" + after),
    "nesting": lambda: write(b"int nest(void) {\n", b"{", 10 * M, b"}" * (10 * M) + b"}" + after),
}
makers[name]()
EOF
}

# The peak resident memory in KiB of the program on `input` in `format`, or why there is none;
# `stop` set: the run is stopped after stopSeconds, as meant.
peak() {
  local input="$1" format="$2" stop="$3" out status
  out="$(mktemp)"
  set +e
  /usr/bin/time -f %M -o "$out" timeout "$([ -n "$stop" ] && echo "$stopSeconds" || echo "$timeoutSeconds")" \
    "$list" -j 1 --format="$format" "$input" >/dev/null 2>&1
  status=$?
  set -e
  [ -n "$stop" ] && [ "$status" -eq 124 ] && status=0
  local kib
  kib="$(grep -E '^[0-9]+$' "$out" | tail -1)"
  rm -f "$out"
  case "$status" in
    0) echo "$kib" ;;
    124) echo "timeout" ;;
    *) echo "status $status (${kib:-?} KiB)" ;;
  esac
}

wanted=("$@")
over=0
printf '| input | text KiB | json KiB | ctags KiB | etags KiB |\n|---|---|---|---|---|\n'
for entry in "${inputs[@]}"; do
  name="${entry%%:*}"
  what="${entry#*:}"
  if [ "${#wanted[@]}" -gt 0 ] && [[ ! " ${wanted[*]} " =~ " $name " ]]; then continue; fi
  case "$name" in
    kernel)
      [ -r "$kernel" ] || { echo "| $what | missing | | |"; continue; }
      input="$kernel" ;;
    zero) input=/dev/zero ;;
    *)
      input="$dir/$name.c"
      [ -s "$input" ] || make_input "$name" "$input" ;;
  esac
  row="| $what |"
  for format in text json ctags etags; do
    stop=""
    if [ "$name" = zero ]; then stop=1; fi
    kib="$(peak "$input" "$format" "$stop")"
    if [[ "$kib" =~ ^[0-9]+$ ]] && [ "$kib" -le "$limit" ]; then
      row+=" $kib |"
    else
      row+=" **$kib** |"
      over=1
    fi
  done
  echo "$row"
done
echo
echo "bound: $limit KiB per run (bold: over it, or no figure)"
exit "$over"
