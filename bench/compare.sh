#!/usr/bin/env bash
# Measures funcscan side by side with its peers and with `wc -l`, warm page cache, with hyperfine,
# and prints throughput, the ratios of the speed targets and peak resident memory.
#
#   bench/prepare.sh && bench/compare.sh
#
# Sections (FUNCSCAN_SECTIONS, default all, in this order):
#   file    the kernel's files concatenated into one file: funcscan, ctags, wc -l
#   tree    the kernel's 55,000 files through xargs in large batches: funcscan, wc -l, ctags -R
#           (as a C peer, .c only, and with .h mapped to C too), gtags when installed
#   boost   Boost's headers as C++: funcscan, wc -l, ctags
#   cores   the tree over all cores with `parallel -k`, and with split-run.sh (xargs on parts of
#           the list at once), against one process, outputs compared
#   memory  peak resident memory of funcscan on the big file, the tree and Boost
#   list    funcscan-list beside funcscan and ctags: the joined file on one thread, the tree on
#           one thread and on all cores (-j), in the fewest batches xargs can make, the two
#           ratios of its targets timed in pairs (bench/pairs.py), the tree's folder walked
#           (against ctags -R), and its peak resident memory on each
#   cflow   GNU cflow on the first FUNCSCAN_CFLOW_FILES files of the tree (off unless named)
#
# Environment:
#   FUNCSCAN_EXE       the program (default: build-bench/funcscan, else build/funcscan)
#   FUNCSCAN_LIST      funcscan-list for the list section (default: beside FUNCSCAN_EXE)
#   FUNCSCAN_CORPUS    where prepare.sh put the corpora (default bench/corpus)
#   FUNCSCAN_RESULTS   where the JSON, logs and summary go (default bench/results/DATE)
#   FUNCSCAN_RUNS      timed runs of each command after one warm-up run (default 3)
#   FUNCSCAN_JOBS      processes for the cores section (default: nproc)
#   FUNCSCAN_REVISION  what to call the program's version in the summary (default: git describe)
#   FUNCSCAN_REFERENCE another build whose output must be the same bytes (checked first when set);
#                      it is timed too, beside funcscan, in the file, tree and boost sections
#   FUNCSCAN_SLOW=0    leaves out gtags
#   FUNCSCAN_CFLOW_FILES  files for the cflow section (default 2000)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/.." && pwd)"
corpus="${FUNCSCAN_CORPUS:-$here/corpus}"
runs="${FUNCSCAN_RUNS:-3}"
jobs="${FUNCSCAN_JOBS:-$(nproc)}"
slow="${FUNCSCAN_SLOW:-1}"
sections="${FUNCSCAN_SECTIONS:-file tree boost cores memory list}"
cflow_files="${FUNCSCAN_CFLOW_FILES:-2000}"
exe="${FUNCSCAN_EXE:-}"
if [ -z "$exe" ]; then
  exe="$repo/build-bench/funcscan"
  [ -x "$exe" ] || exe="$repo/build/funcscan"
fi
exe="$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")"
out="${FUNCSCAN_RESULTS:-$here/results/$(date +%Y%m%d-%H%M%S)}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

for tool in hyperfine parallel ctags python3 /usr/bin/time; do
  command -v "$tool" > /dev/null || { echo "compare: $tool is missing; run bench/prepare.sh" >&2; exit 1; }
done
[ -x "$exe" ] || { echo "compare: no program at $exe; build it first" >&2; exit 1; }
for f in files.txt kernel.c boost.txt; do
  [ -s "$corpus/$f" ] || { echo "compare: $corpus/$f is missing; run bench/prepare.sh" >&2; exit 1; }
done
cd "$corpus"

has() { case " $sections " in *" $1 "*) return 0 ;; *) return 1 ;; esac; }
list_bytes() { xargs -d '\n' -a "$1" stat -L -c %s | awk '{ s += $1 } END { print s }'; }

# A build in this repository that is older than its sources is not the revision git names.
revision="${FUNCSCAN_REVISION:-$(git -C "$repo" describe --always --dirty 2>/dev/null || echo unknown)}"
case "$exe" in
  "$repo"/*)
    newer="$(find "$repo/tokenizer" "$repo/semi" "$repo/rules" "$repo/driver" -type f \
      -newer "$exe" 2>/dev/null | head -1)"
    if [ -n "$newer" ] && [ -z "${FUNCSCAN_REVISION:-}" ]; then
      echo "compare: warning: $exe is older than ${newer#"$repo"/}; rebuild it first" >&2
      revision="$revision, built before the latest source changes"
    fi
    ;;
esac

# What was measured, for the summary.
{
  echo "exe=$exe"
  echo "revision=$revision"
  echo "load=$(cut -d' ' -f1-3 /proc/loadavg)"
  echo "date=$(date -u +%Y-%m-%dT%H:%M:%SZ)"
  echo "cpu=$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')"
  echo "cores=$(nproc)"
  echo "jobs=$jobs"
  echo "runs=$runs"
  echo "ctags=$(ctags --version | head -1)"
  echo "kernel_bytes=$(stat -c %s kernel.c)"
  echo "tree_files=$(wc -l < files.txt)"
  echo "tree_bytes=$(list_bytes files.txt)"
  echo "tree_c_bytes=$(grep '\.c$' files.txt | list_bytes /dev/stdin)"
  echo "boost_files=$(wc -l < boost.txt)"
  echo "boost_bytes=$(list_bytes boost.txt)"
} > "$out/meta.env"

# One hyperfine run over several commands: bench NAME [-n LABEL COMMAND]...
bench() {
  local name="$1"
  shift
  echo
  echo "=== $name"
  hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$out/$name.json" "$@" 2>&1 |
    tee "$out/$name.log"
}

fs="'$exe'"
xfiles="xargs -d '\\n' -a files.txt"
xboost="xargs -d '\\n' -a boost.txt"

# With a reference program (for instance a build of an earlier revision), the outputs of both on
# the joined file, the tree and Boost must be the same bytes.
if [ -n "${FUNCSCAN_REFERENCE:-}" ]; then
  FUNCSCAN_REFERENCE="$(cd "$(dirname "$FUNCSCAN_REFERENCE")" && pwd)/$(basename "$FUNCSCAN_REFERENCE")"
  echo "reference=$FUNCSCAN_REFERENCE" >> "$out/meta.env"
  echo
  echo "=== same output as $FUNCSCAN_REFERENCE?"
  : > "$out/reference.txt"
  for what in "kernel.c" "files.txt" "boost.txt"; do
    if [ "$what" = kernel.c ]; then
      run() { "$1" kernel.c; }
    else
      run() { xargs -d '\n' -a "$what" "$1"; }
    fi
    if cmp <(run "$exe") <(run "$FUNCSCAN_REFERENCE") > /dev/null; then
      echo "$what same" | tee -a "$out/reference.txt"
    else
      echo "$what DIFFERENT" | tee -a "$out/reference.txt"
    fi
  done
fi

if has file; then
  bench file \
    -n funcscan "$fs kernel.c > /dev/null" \
    ${FUNCSCAN_REFERENCE:+-n reference "'$FUNCSCAN_REFERENCE' kernel.c > /dev/null"} \
    -n ctags "ctags -x --languages=C --kinds-c=f kernel.c > /dev/null" \
    -n wc "wc -l kernel.c > /dev/null"
  # How much the peer reports, for reading its speed: on the joined file it loses its way.
  ctags -x --languages=C --kinds-c=f kernel.c | wc -l > "$out/file_ctags_functions.txt"
  "$exe" kernel.c | grep -c '^  FuncDef Stmt:' > "$out/file_funcscan_functions.txt" || true
fi

if has tree; then
  peers=(-n ctags "ctags -x -R --languages=C --kinds-c=f linux-source-6.1 > /dev/null"
    -n ctags_c_and_h "ctags -x -R --languages=C --langmap=C:+.h --kinds-c=f linux-source-6.1 > /dev/null")
  if [ "$slow" != 0 ] && command -v gtags > /dev/null; then
    rm -rf "$out/gtags"
    mkdir -p "$out/gtags"
    peers+=(-n gtags "gtags -f files.txt '$out/gtags'")
  fi
  bench tree \
    -n funcscan "$xfiles $fs > /dev/null" \
    ${FUNCSCAN_REFERENCE:+-n reference "$xfiles '$FUNCSCAN_REFERENCE' > /dev/null"} \
    -n wc "$xfiles wc -l > /dev/null" \
    "${peers[@]}"
  rm -rf "$out/gtags"
fi

if has boost; then
  bench boost \
    -n funcscan "$xboost $fs > /dev/null" \
    ${FUNCSCAN_REFERENCE:+-n reference "$xboost '$FUNCSCAN_REFERENCE' > /dev/null"} \
    -n wc "$xboost wc -l > /dev/null" \
    -n ctags "ctags -x --language-force=C++ --kinds-c++=f -L boost.txt > /dev/null"
fi

if has cores; then
  echo
  echo "=== cores: is the joined output of $jobs processes that of one?"
  xargs -d '\n' -a files.txt "$exe" > "$out/cores_one.txt"
  parallel -k -X -j"$jobs" "$exe" :::: files.txt > "$out/cores_parallel.txt"
  "$here/split-run.sh" "$jobs" files.txt "$exe" > "$out/cores_split.txt"
  if cmp "$out/cores_one.txt" "$out/cores_parallel.txt"; then
    echo "identical $(stat -c %s "$out/cores_one.txt")" > "$out/cores_identical.txt"
  else
    echo "different" > "$out/cores_identical.txt"
  fi
  if cmp "$out/cores_one.txt" "$out/cores_split.txt"; then
    echo "identical" > "$out/cores_split_identical.txt"
  else
    echo "different" > "$out/cores_split_identical.txt"
  fi
  echo "parallel: $(cat "$out/cores_identical.txt"); split-run.sh: $(cat "$out/cores_split_identical.txt")"
  rm -f "$out/cores_one.txt" "$out/cores_parallel.txt" "$out/cores_split.txt"
  bench cores \
    -n one "$xfiles $fs > /dev/null" \
    -n parallel "parallel -k -X -j$jobs $fs :::: files.txt > /dev/null" \
    -n parallel_true "parallel -k -X -j$jobs true :::: files.txt > /dev/null" \
    -n split_xargs "'$here/split-run.sh' $jobs files.txt $fs > /dev/null"
fi

# Peak resident memory of every funcscan process: one line of kilobytes per process.
peak() {
  local name="$1"
  shift
  rm -f "$out/rss_$name.txt"
  "$@" > /dev/null || true
  grep -E '^[0-9]+$' "$out/rss_$name.txt" | sort -n | tail -1 > "$out/rss_$name.max"
  echo "$name: $(wc -l < "$out/rss_$name.txt") processes, peak $(cat "$out/rss_$name.max") KB"
}
if has memory; then
  echo
  echo "=== memory"
  t=(/usr/bin/time -a -f %M -o)
  peak file "${t[@]}" "$out/rss_file.txt" "$exe" kernel.c
  peak tree xargs -d '\n' -a files.txt "${t[@]}" "$out/rss_tree.txt" "$exe"
  peak boost xargs -d '\n' -a boost.txt "${t[@]}" "$out/rss_boost.txt" "$exe"
fi

if has list; then
  lister="${FUNCSCAN_LIST:-$(dirname "$exe")/funcscan-list}"
  [ -x "$lister" ] || { echo "compare: no funcscan-list at $lister; build it first" >&2; exit 1; }
  fl="'$lister'"
  bench list_file \
    -n funcscan "$fs kernel.c > /dev/null" \
    -n list_j1 "$fl -j1 kernel.c > /dev/null" \
    -n ctags "ctags -x --languages=C --kinds-c=f kernel.c > /dev/null"
  # The tree in the same few batches for every program, each as long a command line as the
  # system takes (xargs -s; hyperfine may grow the environment by up to a page): every program
  # is started once per batch, and funcscan-list's threads wait for the batch's last file.
  most=$(xargs --show-limits < /dev/null 2>&1 | awk '/actually use/ { print $NF }')
  most=$((most - 8192))
  xlong="xargs -d '\\n' -s $most -a files.txt"
  echo "list_tree_batches=$(xargs -d '\n' -s "$most" -a files.txt sh -c echo sh | wc -l)" \
    >> "$out/meta.env"
  bench list_tree \
    -n funcscan "$xlong $fs > /dev/null" \
    -n list_j1 "$xlong $fl -j1 > /dev/null" \
    -n list_all "$xlong $fl -j$jobs > /dev/null" \
    -n ctags_c_and_h "$xlong ctags -x --languages=C --langmap=C:+.h --kinds-c=f > /dev/null"
  # The two ratios of the targets again, each pair of commands timed one after the other, so
  # that the machine's drift falls on both.
  echo
  echo "=== list pairs"
  "$here/pairs.py" "$runs" "$out/list_pairs_file.json" "$fs kernel.c" "$fl -j1 kernel.c"
  "$here/pairs.py" "$runs" "$out/list_pairs_tree.json" "$xlong $fl -j1" \
    "$xlong ctags -x --languages=C --langmap=C:+.h --kinds-c=f"
  # The tree's folder walked by each program itself, for the same extensions, in one process.
  echo "list_dir_bytes=$(find -L linux-source-6.1 -type f -name '*.[ch]' -printf '%s\n' |
    awk '{ s += $1 } END { print s }')" >> "$out/meta.env"
  bench list_dir \
    -n list_j1 "$fl -j1 --ext=c,h linux-source-6.1 > /dev/null" \
    -n list_all "$fl -j$jobs --ext=c,h linux-source-6.1 > /dev/null" \
    -n ctags_c_and_h "ctags -x -R --languages=C --langmap=C:+.h --kinds-c=f linux-source-6.1 > /dev/null"
  echo
  echo "=== list memory"
  t=(/usr/bin/time -a -f %M -o)
  xl=(xargs -d '\n' -s "$most" -a files.txt)
  peak list_file "${t[@]}" "$out/rss_list_file.txt" "$lister" -j1 kernel.c
  peak list_tree_j1 "${xl[@]}" "${t[@]}" "$out/rss_list_tree_j1.txt" "$lister" -j1
  peak list_tree_all "${xl[@]}" "${t[@]}" "$out/rss_list_tree_all.txt" "$lister" -j"$jobs"
  peak list_tags_j1 "${xl[@]}" "${t[@]}" "$out/rss_list_tags_j1.txt" "$lister" -j1 --format=ctags
  xargs -d '\n' -a files.txt "$lister" -j1 | wc -l > "$out/list_tree_functions.txt"
  xargs -d '\n' -a files.txt ctags -x --languages=C --langmap=C:+.h --kinds-c=f | wc -l \
    > "$out/list_tree_ctags_functions.txt"
fi

if has cflow; then
  head -n "$cflow_files" files.txt > "$out/cflow_files.txt"
  echo "cflow_files=$cflow_files" >> "$out/meta.env"
  echo "cflow_bytes=$(list_bytes "$out/cflow_files.txt")" >> "$out/meta.env"
  list="xargs -d '\\n' -a '$out/cflow_files.txt'"
  runs_saved="$runs"
  runs=1
  bench cflow \
    -n funcscan "$list $fs > /dev/null" \
    -n wc "$list wc -l > /dev/null" \
    -n cflow "$list cflow > /dev/null 2>&1"
  runs="$runs_saved"
fi

python3 "$here/summarize.py" "$out" | tee "$out/summary.md"
