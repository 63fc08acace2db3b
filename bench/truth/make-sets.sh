#!/bin/sh
# Fetches the truth sets' sources from Debian's archive, unpacks and configures them, and remakes
# the truth records (sets/NAME.truth.gz) with clang's own parser. Needs root for apt-get; the
# sources go to $FUNCSCAN_CORPUS/truth (default bench/corpus/truth, ignored by git).
#   make-sets.sh [SET]...   sets: zlib lua sqlite (two sets) libstdcxx boost-histogram boost-hana
#                           unzip elvis-tiny sed libev googletest range-v3 cjson (default: all)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
corpus=$(realpath -m "${FUNCSCAN_CORPUS:-$here/../corpus}")
src=$corpus/truth
mkdir -p "$src" "$here/sets"
sets=${*:-zlib lua sqlite libstdcxx boost-histogram boost-hana unzip elvis-tiny sed libev googletest range-v3 cjson}
make_truth="/usr/bin/python3 $here/maketruth.py --corpus $corpus"

need() { # package...
    missing=
    for p in "$@"; do dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"; done
    # shellcheck disable=SC2086
    [ -z "$missing" ] || apt-get install -y -q $missing >/dev/null
}

unpacked() { # source package [folder pattern]: the folder it is unpacked in, if it is
    find "$src" -maxdepth 1 -type d \( -name "$1-*" -o -name "${2:-$1-*}" \) | head -n 1
}

fetch() { # source package; unpacks it into $src/NAME once and prints the folder
    dir=$(unpacked "$@")
    if [ -z "$dir" ]; then
        if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ &&
            ! grep -qs '^deb-src' /etc/apt/sources.list; then
            cat >/etc/apt/sources.list.d/debian-src.sources <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
            apt-get update -q >/dev/null
        fi
        # Only the upstream tarball is unpacked: a mirror that lacks Debian's own part of the
        # source package (range-v3's, at times) fails the download but leaves what is needed.
        (cd "$src" && apt-get source -q --download-only "$1" >/dev/null 2>&1) || true
        for orig in "$src/$1"_*.orig.tar.*; do
            case $orig in *-www*) ;; *) break ;; esac   # sqlite's web pages come apart
        done
        (cd "$src" && tar xf "$orig")
        dir=$(unpacked "$@")
    fi
    echo "$dir"
}

version() { # package: the name and version of the source unpacked in $src, or as installed
    for dsc in "$src/$1"_*.dsc; do
        if [ -f "$dsc" ]; then
            v=${dsc##*/}; v=${v%.dsc}; echo "$1 ${v#*_} (source)"; return
        fi
    done
    dpkg-query -W -f '${Package} ${Version}' "$1"
}

need python3-clang-14 libclang-common-14-dev
start=$(date +%s)
for set in $sets; do
    t0=$(date +%s)
    case $set in
    zlib)
        dir=$(fetch zlib)
        args="-D_LARGEFILE64_SOURCE=1 -DHAVE_HIDDEN -DHAVE_UNISTD_H -DHAVE_STDARG_H"
        tus=
        for f in "$dir"/*.c "$dir"/test/example.c "$dir"/test/minigzip.c; do
            tus="$tus --tu $f -I$dir $args"
        done
        # shellcheck disable=SC2086
        $make_truth --note "$(version zlib)" --set zlib --lang c --root "$dir" \
            -o "$here/sets/zlib.truth.gz" -- $tus
        ;;
    lua)
        dir=$(fetch lua5.4 'lua-*')
        tus=
        for f in "$dir"/src/*.c; do
            case $f in */onelua.c) continue ;; esac   # the one-file build: every other file again
            tus="$tus --tu $f -std=gnu99 -DLUA_COMPAT_5_3 -DLUA_USE_LINUX"
        done
        # shellcheck disable=SC2086
        $make_truth --note "$(version lua5.4)" --set lua --lang c --root "$dir" \
            -o "$here/sets/lua.truth.gz" -- $tus
        ;;
    sqlite)
        dir=$(fetch sqlite3)
        if [ ! -f "$dir/sqlite3.c" ]; then
            need tcl
            (cd "$dir" && ./configure >/dev/null && make sqlite3.c shell.c >/dev/null)
        fi
        # The options of Debian's own build of the library that add code.
        opts="-DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_FTS3_PARENTHESIS -DSQLITE_ENABLE_FTS4
              -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_RTREE -DSQLITE_ENABLE_GEOPOLY
              -DSQLITE_ENABLE_DBSTAT_VTAB -DSQLITE_ENABLE_COLUMN_METADATA
              -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_ENABLE_SESSION -DSQLITE_ENABLE_PREUPDATE_HOOK
              -DSQLITE_ENABLE_MATH_FUNCTIONS -DSQLITE_THREADSAFE=1"
        # The amalgamation: the library as one file of 250,000 lines, and the shell.
        # shellcheck disable=SC2086
        $make_truth --note "$(version sqlite3)" --set sqlite-amalgamation --lang c --root "$dir" \
            -o "$here/sets/sqlite-amalgamation.truth.gz" -- \
            "$dir/sqlite3.c" -I"$dir" $opts --tu "$dir/shell.c" -I"$dir" $opts
        # The same code as separate files: tsrc/ holds the sources and the generated headers
        # that the amalgamation is made of. Left out: the retired full-text searches 1 and 2,
        # those that need ICU or Tcl, and geopoly.c, which rtree.c includes.
        tus=
        for f in "$dir"/tsrc/*.c; do
            case ${f##*/} in fts1*|fts2*|*icu.c|tclsqlite.c|geopoly.c) continue ;; esac
            tus="$tus --tu $f -I$dir/tsrc -I$dir/ext/rtree $opts -DSQLITE_CORE -DSQLITE_ENABLE_RBU"
        done
        # shellcheck disable=SC2086
        $make_truth --note "$(version sqlite3)" --set sqlite --lang c --root "$dir/tsrc" -o "$here/sets/sqlite.truth.gz" -- $tus
        ;;
    libstdcxx)
        need libstdc++-12-dev
        tu=$src/libstdcxx.cpp
        inc=/usr/include/c++/12
        : >"$tu"
        for h in "$inc"/*; do
            [ -f "$h" ] || continue
            case $h in *.h) continue ;; esac      # the C headers' wrappers and cxxabi.h
            echo "#include <$(basename "$h")>" >>"$tu"
        done
        $make_truth --note "$(version libstdc++-12-dev)" --set libstdcxx --lang c++ --root /usr/include --prefix c++/12/ \
            --prefix x86_64-linux-gnu/c++/12/ -o "$here/sets/libstdcxx.truth.gz" -- \
            "$tu" -std=c++20 -pthread
        ;;
    boost-histogram|boost-hana)
        # Two header-only libraries of modern C++: one translation unit that includes every
        # header of the library.
        need libboost-dev
        lib=${set#boost-}
        tu=$src/$set.cpp
        find "/usr/include/boost/$lib" -name '*.hpp' | LC_ALL=C sort |
            sed 's|^/usr/include/\(.*\)$|#include <\1>|' >"$tu"
        $make_truth --note "$(version libboost1.74-dev)" --set "$set" --lang c++ --root /usr/include --prefix "boost/$lib/" \
            -o "$here/sets/$set.truth.gz" -- "$tu" -std=c++20
        ;;
    unzip)
        # K&R definitions whose heads are macros as well: a prototype written OF((...)), the
        # globals' parameter __G__ and its declaration __GDEF. The options are those of
        # Debian's build but bzip2's (no bzlib.h) and IZ_HAVE_UXUIDGID, whose code in
        # process.c does not compile without Debian's patches.
        dir=$(fetch unzip 'unzip[0-9]*')
        opts="-DUNIX -DACORN_FTYPE_NFS -DWILD_STOP_AT_DIR -DLARGE_FILE_SUPPORT -DUNICODE_SUPPORT
              -DUNICODE_WCHAR -DUTF8_MAYBE_NATIVE -DNO_LCHMOD -DDATE_FORMAT=DF_YMD -DNOMEMCPY
              -DNO_WORKING_ISPRINT"
        tus=
        for f in unzip crc32 crypt envargs explode extract fileio globals inflate list match \
            process ttyio ubz2err unreduce unshrink zipinfo unix/unix funzip; do
            tus="$tus --tu $dir/$f.c -I$dir $opts"
        done
        # shellcheck disable=SC2086
        $make_truth --note "$(version unzip)" --set unzip --lang c --root "$dir" \
            -o "$here/sets/unzip.truth.gz" -- $tus
        ;;
    elvis-tiny)
        # Elvis 1.4 of 1990, K&R throughout, with C++'s words as names (a function delete,
        # parameters new). Built as for System V, the upstream makefile's choice for unix.
        dir=$(fetch elvis-tiny)
        tus=
        for f in blk cmd1 cmd2 curses cut ex input main misc modify move1 move2 move3 move4 \
            move5 opts recycle redraw regexp regsub system tio tmp vars vcmd vi alias ctags ref \
            refont; do
            tus="$tus --tu $dir/$f.c -I$dir -std=gnu89 -DM_SYSV"
        done
        # shellcheck disable=SC2086
        $make_truth --note "$(version elvis-tiny)" --set elvis-tiny --lang c --root "$dir" \
            -o "$here/sets/elvis-tiny.truth.gz" -- $tus
        ;;
    sed)
        # GNU style, and the gnulib modules that sed is built with: its regex matcher, dfa,
        # obstack and quotearg. The build makes gnulib's replacement headers and version.h.
        dir=$(fetch sed)
        if [ ! -f "$dir/sed/version.h" ]; then
            (cd "$dir" && ./configure -q >/dev/null && make -j8 >/dev/null 2>&1)
        fi
        tus=
        # shellcheck disable=SC2089,SC2090 # the quotes are clang's, the string of the macro
        for f in "$dir"/sed/*.c "$dir"/lib/dfa.c "$dir"/lib/regex.c "$dir"/lib/obstack.c \
            "$dir"/lib/quotearg.c "$dir"/lib/localeinfo.c; do
            tus="$tus --tu $f -I$dir -I$dir/lib -I$dir/sed -DHAVE_CONFIG_H -DLOCALEDIR=\"/usr/share/locale\""
        done
        # shellcheck disable=SC2086,SC2090
        $make_truth --note "$(version sed)" --set sed --lang c --root "$dir" \
            -o "$here/sets/sed.truth.gz" -- $tus
        ;;
    libev)
        # Macros in every head: the loop parameter EV_P_, attributes as ecb_cold, EV_NOEXCEPT.
        # ev.c includes the back ends that configure found (epoll, poll, select, io_uring).
        dir=$(fetch libev)
        [ -f "$dir/config.h" ] || (cd "$dir" && ./configure -q >/dev/null)
        $make_truth --note "$(version libev)" --set libev --lang c --root "$dir" \
            -o "$here/sets/libev.truth.gz" -- "$dir/ev.c" -I"$dir" -DHAVE_CONFIG_H \
            --tu "$dir/event.c" -I"$dir" -DHAVE_CONFIG_H
        ;;
    googletest)
        # The framework (gtest-all.cc and gmock-all.cc include every source file), its samples
        # and three of its own tests, which are TEST(...) bodies: the names are the macros'.
        dir=$(fetch googletest)
        args="-std=c++17 -pthread -I$dir/googletest/include -I$dir/googletest
              -I$dir/googlemock/include -I$dir/googlemock"
        tus=
        for f in "$dir"/googletest/src/gtest-all.cc "$dir"/googletest/src/gtest_main.cc \
            "$dir"/googlemock/src/gmock-all.cc "$dir"/googlemock/src/gmock_main.cc \
            "$dir"/googletest/samples/*.cc "$dir"/googletest/test/gtest_unittest.cc \
            "$dir"/googletest/test/googletest-death-test-test.cc \
            "$dir"/googletest/test/googletest-param-test-test.cc; do
            tus="$tus --tu $f $args"
        done
        # shellcheck disable=SC2086
        $make_truth --note "$(version googletest)" --set googletest --lang c++ --root "$dir" \
            -o "$here/sets/googletest.truth.gz" -- $tus
        ;;
    range-v3)
        # Concepts emulated by macros (CPP_template, CPP_ctor, CPP_auto_fun): C++17, so that
        # the emulation is what compiles. One unit includes every header but the prologue and
        # epilogue, which the others wrap themselves in.
        dir=$(fetch range-v3)
        tu=$src/range-v3.cpp
        (cd "$dir/include" && find . -name '*.hpp' | LC_ALL=C sort) |
            grep -v -e '/detail/prologue\.hpp$' -e '/detail/epilogue\.hpp$' |
            sed 's|^\./\(.*\)$|#include <\1>|' >"$tu"
        $make_truth --note "$(version range-v3)" --set range-v3 --lang c++ --root "$dir/include" \
            -o "$here/sets/range-v3.truth.gz" -- "$tu" -std=c++17 -I"$dir/include"
        ;;
    cjson)
        # Escapes in string and character literals: the library, its tests and Unity.
        dir=$(fetch cjson 'cJSON-*')
        tus=
        for f in "$dir"/cJSON.c "$dir"/cJSON_Utils.c "$dir"/test.c "$dir"/tests/*.c \
            "$dir"/tests/unity/src/unity.c; do
            tus="$tus --tu $f -I$dir -I$dir/tests/unity/src"
        done
        # shellcheck disable=SC2086
        $make_truth --note "$(version cjson)" --set cjson --lang c --root "$dir" \
            -o "$here/sets/cjson.truth.gz" -- $tus
        ;;
    *) echo "make-sets.sh: $set: no such set" >&2; exit 1 ;;
    esac
    echo "make-sets.sh: $set: $(($(date +%s) - t0)) s" >&2
done
echo "make-sets.sh: all: $(($(date +%s) - start)) s" >&2
