#!/usr/bin/env bash
# The cost of the ignore rules of funcscan-list's walk, on the kernel tree.
#
#   bench/ignore.sh [BUILD_DIR [REFERENCE_BINARY]]
#
# Inside a git work tree: a hard-linked copy of the kernel (no 1.2 GB copied; the corpus is
# never written) made a work tree with `git init`, so that its own ~300 .gitignore files apply,
# listed with the rules and with --no-ignore, -j 1 and -j $(nproc), in alternating pairs
# (pairs.py). Outside a work tree: the kernel tree itself, by this build and by REFERENCE_BINARY
# (a funcscan-list with no ignore rules, if given). Settings: FUNCSCAN_CORPUS (default
# bench/corpus), FUNCSCAN_RUNS (pairs, default 5). The copy is removed at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
reference=${2:-}
corpus=${FUNCSCAN_CORPUS:-$here/corpus}
runs=${FUNCSCAN_RUNS:-5}
jobs=$(nproc)
tree=$corpus/linux-source-6.1
[ -d "$tree" ] || { echo "no kernel tree in $corpus: run bench/prepare.sh" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/funcscan_ignore_XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -al "$tree" "$work/kgit"
git -C "$work/kgit" init -q
# Debian's packaging ends the top .gitignore with "/*" and "!/debian/" (its repository holds
# nothing else), which would leave the whole tree out: the copy gets a .gitignore of its own
# without them (removed first, since it is a link to the corpus's).
rm "$work/kgit/.gitignore"
grep -vx -e '/\*' -e '!/debian/' "$tree/.gitignore" >"$work/kgit/.gitignore"
list=$build/funcscan-list
echo "records with the rules: $("$list" -j "$jobs" "$work/kgit" | wc -l)," \
  "with --no-ignore: $("$list" -j "$jobs" --no-ignore "$work/kgit" | wc -l)"
for j in 1 "$jobs"; do
  echo "--- in a work tree, -j $j: A with --no-ignore, B with the rules"
  python3 "$here/pairs.py" "$runs" "$work/pairs-git-$j.json" \
    "$list -j $j --no-ignore $work/kgit" "$list -j $j $work/kgit"
done
if [ -n "$reference" ]; then
  for j in 1 "$jobs"; do
    echo "--- outside a work tree, -j $j: A the reference, B this build"
    python3 "$here/pairs.py" "$runs" "$work/pairs-plain-$j.json" \
      "$reference -j $j $tree" "$list -j $j $tree"
  done
fi
