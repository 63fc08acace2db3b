#!/usr/bin/env bash
# Installation check on the main build (build/, or $FUNCSCAN_BUILD_DIR):
#  1. cmake --install into a temporary prefix;
#  2. every installed header compiles alone, twice included, with warnings as errors, and as
#     C++14 fails with the message that C++17 is needed first (alone for funcscan.h), with g++
#     and with clang++;
#  3. the consumer example (examples/consumer) builds against the installed CMake package and,
#     once more, with the flags of the pkg-config file; both runs give the expected output; a
#     program on the package gives funcscan::libraryVersion(), the package's version;
#  4. the man pages render with man -l, without warnings, and state the output texts;
#  5. cpack makes the Debian package; dpkg -i installs it, /usr/bin/funcscan gives the example's
#     expected output, /usr/bin/funcscan-list lists the example, the consumer builds against
#     /usr, and dpkg -r removes every file again.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${FUNCSCAN_BUILD_DIR:-build}
cxx=${CXX:-c++}
warnings=(-std=c++17 -Wall -Wextra -Wpedantic -Werror)
export CXXFLAGS="${CXXFLAGS:-} -Werror"

work=$(mktemp -d)
debInstalled=false
cleanup() {
  if $debInstalled; then dpkg -r funcscan >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "install check: $*" >&2
  exit 1
}

# Runs the consumer program $1 over its input file and compares with the expected output.
checkConsumer() {
  (cd examples/consumer/input && "$1" shapes.cpp) >"$work/consumer.out"
  diff -u examples/consumer/shapes.expected "$work/consumer.out" ||
    fail "$1: output differs from examples/consumer/shapes.expected"
}

echo "--- cmake --install"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
pcFile=$(find "$prefix" -name funcscan.pc)
[ -n "$pcFile" ] || fail "no funcscan.pc installed"
PKG_CONFIG_PATH=$(dirname "$pcFile")
export PKG_CONFIG_PATH
includeDir=$(pkg-config --variable=includedir funcscan)
[ "$(cd "$includeDir" && pwd)" = "$prefix/include/funcscan" ] ||
  fail "pkg-config includedir is $includeDir"
[ "$(pkg-config --modversion funcscan)" = 1.0.0 ] || fail "pkg-config version"

echo "--- installed headers compile alone"
read -r -a pcFlags <<<"$(pkg-config --cflags funcscan)"
headers=$(cd "$includeDir" && find . -name '*.h' | sed 's|^\./||' | sort)
for header in funcscan.h tokenizer/Tokenizer.h semi/SemiExp.h rules/IRule.h; do
  grep -qx "$header" <<<"$headers" || fail "header $header not installed"
done
for header in $headers; do
  printf '#include "%s"\n#include "%s"\n' "$header" "$header" |
    "$cxx" "${warnings[@]}" "${pcFlags[@]}" -fsyntax-only -x c++ - ||
    fail "installed header $header does not compile alone"
done

echo "--- installed headers before C++17: the message that says why first, and alone for funcscan.h"
message='funcscan needs C++17 or later'
compilers=$(for compiler in "$cxx" g++ clang++; do
  command -v "$compiler" >/dev/null && readlink -f "$(command -v "$compiler")"
done | sort -u)
for compiler in $compilers; do
  for header in $headers; do
    printf '#include "%s"\n' "$header" |
      "$compiler" -std=c++14 "${pcFlags[@]}" -fsyntax-only -x c++ - >"$work/cxx14.out" 2>&1 &&
      fail "$compiler -std=c++14 compiles $header"
    # Diagnostics start in the first column, the source lines that the compilers quote do not.
    grep -E '^[^ ].*: (fatal )?error: ' "$work/cxx14.out" >"$work/cxx14.errors" || true
    head -n 1 "$work/cxx14.errors" | grep -qF "$message" || {
      cat "$work/cxx14.out" >&2
      fail "$compiler -std=c++14 on $header: the first error is not \"$message\""
    }
    if [ "$header" = funcscan.h ] && [ "$(wc -l <"$work/cxx14.errors")" -ne 1 ]; then
      cat "$work/cxx14.out" >&2
      fail "$compiler -std=c++14 on funcscan.h: more errors than the one message"
    fi
  done
done

echo "--- consumer example against the CMake package"
cmake -S examples/consumer -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
checkConsumer "$work/consumer/typescan"

echo "--- consumer example with pkg-config"
read -r -a pcLinkFlags <<<"$(pkg-config --libs funcscan)"
"$cxx" "${warnings[@]}" "${pcFlags[@]}" examples/consumer/main.cpp "${pcLinkFlags[@]}" \
  -o "$work/typescan-pc"
checkConsumer "$work/typescan-pc"

echo "--- the library's version call, against the package's version"
printf '#include <funcscan.h>\n#include <cstdio>\nint main() { std::puts(funcscan::libraryVersion()); }\n' |
  "$cxx" "${warnings[@]}" "${pcFlags[@]}" -x c++ - "${pcLinkFlags[@]}" -o "$work/version-pc"
[ "$("$work/version-pc")" = "$(pkg-config --modversion funcscan)" ] ||
  fail "funcscan::libraryVersion() is not the package's version"

echo "--- man page"
page=$prefix/share/man/man1/funcscan.1.gz
[ -f "$page" ] || page=$prefix/share/man/man1/funcscan.1
[ -f "$page" ] || fail "no man page installed"
MANWIDTH=80 MANPAGER=cat man --warnings -l "$page" >"$work/man.txt" 2>"$work/man.err" ||
  fail "man -l failed: $(cat "$work/man.err")"
[ ! -s "$work/man.err" ] || fail "man page warnings: $(cat "$work/man.err")"
for text in 'NAME' 'SYNOPSIS' 'EXIT STATUS' 'EXAMPLES' \
  '"\n  Processing file "' '"\n\n  line number = "' '"\n  FuncDef Stmt: "' \
  '"\n  please enter name of file to process on command line\n\n"'; do
  grep -qF -- "$text" "$work/man.txt" || fail "the rendered man page lacks $text"
done
listPage=$prefix/share/man/man1/funcscan-list.1.gz
[ -f "$listPage" ] || listPage=$prefix/share/man/man1/funcscan-list.1
[ -f "$listPage" ] || fail "no man page funcscan-list.1 installed"
MANWIDTH=80 MANPAGER=cat man --warnings -l "$listPage" >"$work/man-list.txt" 2>"$work/man.err" ||
  fail "man -l funcscan-list failed: $(cat "$work/man.err")"
[ ! -s "$work/man.err" ] || fail "funcscan-list man page warnings: $(cat "$work/man.err")"
for text in 'NAME' 'SYNOPSIS' 'OUTPUT FORMATS' 'EXIT STATUS' 'EXAMPLES' \
  'FILE:LINE:COLUMN: QUALIFIED_NAME HEAD' 'surrogateescape' '!_TAG_FILE_SORTED'; do
  grep -qF -- "$text" "$work/man-list.txt" || fail "the rendered funcscan-list page lacks $text"
done
[ "$("$prefix/bin/funcscan-list" --version)" = "$(printf 'funcscan-list 1.0.0\nlibfuncscan 1.0.0')" ] ||
  fail "the installed funcscan-list does not give its version and the library's"

echo "--- Debian package"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >/dev/null
deb=$(find "$work/deb" -maxdepth 1 -name 'funcscan_*.deb')
[ -n "$deb" ] || fail "cpack made no funcscan_*.deb"
dpkg-deb --field "$deb" Package Version Architecture Maintainer Depends
[ "$(dpkg-deb --field "$deb" Package)" = funcscan ] || fail "package name"
[ "$(dpkg-deb --field "$deb" Version)" = 1.0.0 ] || fail "package version"
dpkg-deb --field "$deb" Depends | grep -q libc6 || fail "no dependency on libc6"
dpkg-deb --contents "$deb" | awk '{print $NF}' >"$work/deb.list"
for path in '\./usr/bin/funcscan' '\./usr/share/man/man1/funcscan\.1\.gz' \
  '\./usr/bin/funcscan-list' '\./usr/share/man/man1/funcscan-list\.1\.gz' \
  '\./usr/include/funcscan/funcscan\.h' '\./usr/lib/(.+/)?libfuncscan\.a' \
  '\./usr/lib/(.+/)?cmake/funcscan/funcscan-config\.cmake' '\./usr/lib/(.+/)?pkgconfig/funcscan\.pc'; do
  grep -Eqx -- "$path" "$work/deb.list" || fail "the package lacks $path"
done

dpkg -i "$deb" >/dev/null
debInstalled=true
/usr/bin/funcscan examples/sample.cpp >"$work/sample.out"
diff -u examples/sample.expected "$work/sample.out" ||
  fail "/usr/bin/funcscan: output differs from examples/sample.expected"
(cd examples && /usr/bin/funcscan-list -j 2 sample.cpp) >"$work/sample-list.out"
grep -q '^sample\.cpp:[0-9]*:[0-9]*: ' "$work/sample-list.out" ||
  fail "/usr/bin/funcscan-list lists nothing in examples/sample.cpp"
cmake -S examples/consumer -B "$work/consumer-usr" -DCMAKE_PREFIX_PATH=/usr >/dev/null
cmake --build "$work/consumer-usr" >/dev/null
grep -q '^funcscan_DIR:PATH=/usr/' "$work/consumer-usr/CMakeCache.txt" ||
  fail "the consumer did not find the package under /usr"
checkConsumer "$work/consumer-usr/typescan"

dpkg-query -L funcscan >"$work/installed.list"
files=()
while IFS= read -r path; do
  if [ -f "$path" ] || [ -L "$path" ]; then files+=("$path"); fi
done <"$work/installed.list"
[ ${#files[@]} -ge 8 ] || fail "dpkg lists only ${#files[@]} files"
dpkg -r funcscan >/dev/null
debInstalled=false
for path in "${files[@]}"; do
  [ ! -e "$path" ] || fail "$path is still there after dpkg -r"
done
[ ! -e /usr/include/funcscan ] || fail "/usr/include/funcscan is still there after dpkg -r"
dpkg-query -W -f='${Status}' funcscan 2>/dev/null | grep -q 'install ok installed' &&
  fail "dpkg still counts funcscan as installed"

echo "install check: passed (prefix install, consumer via CMake and pkg-config, man pages," \
  "Debian package ${deb##*/})"
