#!/usr/bin/env bash
# Prepares the corpora that compare.sh and the micro-benchmarks read, and installs the tools they
# run. Idempotent: what is already there is kept.
#
#   bench/prepare.sh            # corpora in $FUNCSCAN_CORPUS, or bench/corpus by default
#
# In the corpus directory:
#   linux-source-6.1/   the kernel's sources, unpacked from Debian's linux-source-6.1
#   files.txt           the kernel's .c and .h files, one path a line, relative to the corpus dir
#   kernel.c            all of them concatenated in the order of files.txt (about 1.19 GB)
#   boost.txt           Boost's headers (.hpp, .h, .ipp) from Debian's libboost-dev, absolute paths
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
corpus="${FUNCSCAN_CORPUS:-$here/corpus}"
tarball=/usr/src/linux-source-6.1.tar.xz

# Debian packages: the kernel's sources, Boost's headers, the measuring tools and the peers.
packages=(linux-source-6.1 libboost-dev hyperfine parallel time universal-ctags global cflow)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "prepare: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

mkdir -p "$corpus"
cd "$corpus"

if [ ! -d linux-source-6.1 ]; then
  # Unpacked aside and moved in place whole, so that an interrupted run leaves no half tree.
  echo "prepare: unpacking $tarball into $corpus"
  rm -rf unpacking
  mkdir unpacking
  tar -xJf "$tarball" -C unpacking
  mv unpacking/linux-source-6.1 linux-source-6.1
  rmdir unpacking
  rm -f files.txt kernel.c  # made anew from the new tree
fi

if [ ! -s files.txt ]; then
  echo "prepare: listing the kernel's .c and .h files"
  # Symbolic links to files are kept: they are files to the programs measured, too.
  find linux-source-6.1 \( -name '*.c' -o -name '*.h' \) \( -type f -o -type l \) > files.txt.new
  mv files.txt.new files.txt
fi

if [ ! -s kernel.c ] || [ files.txt -nt kernel.c ]; then
  echo "prepare: concatenating them into kernel.c"
  xargs -d '\n' -a files.txt cat > kernel.c.new
  mv kernel.c.new kernel.c
fi

if [ ! -s boost.txt ] || [ /usr/include/boost -nt boost.txt ]; then
  echo "prepare: listing Boost's headers"
  find /usr/include/boost \( -name '*.hpp' -o -name '*.h' -o -name '*.ipp' \) -type f > boost.txt.new
  mv boost.txt.new boost.txt
fi

bytes() { xargs -d '\n' -a "$1" stat -L -c %s | awk '{ s += $1 } END { print s }'; }
printf 'prepare: %s\n' "$corpus"
printf '  files.txt  %6d files, %d bytes\n' "$(wc -l < files.txt)" "$(bytes files.txt)"
printf '  kernel.c   %d bytes\n' "$(stat -c %s kernel.c)"
printf '  boost.txt  %6d files, %d bytes\n' "$(wc -l < boost.txt)" "$(bytes boost.txt)"
