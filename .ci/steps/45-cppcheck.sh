#!/usr/bin/env bash
# cppcheck (warnings, performance, portability) over the library, the programs, the tests and the
# fuzz targets; the findings it gets wrong are listed in .ci/cppcheck-suppressions.txt.
set -euo pipefail
cd "$(dirname "$0")/../.."
echo "--- cppcheck: $(cppcheck --version)"
if ! cppcheck --std=c++17 --language=c++ --enable=warning,performance,portability \
  --library=googletest --library=posix --inline-suppr --quiet -j "$(nproc)" \
  -I . -I tests/model --suppress=missingIncludeSystem \
  --suppressions-list=.ci/cppcheck-suppressions.txt \
  -i tests/fixtures -i fuzz/seeds -i fuzz/regressions -i examples \
  --error-exitcode=1 tokenizer semi rules driver output list tests fuzz; then
  echo "cppcheck: findings above" >&2
  exit 1
fi
echo "--- cppcheck: clean"
