#!/usr/bin/env bash
# The fuzz targets (fuzz/), built with clang under ASan and UBSan in build-fuzz-ci/: every seed of
# fuzz/seeds/ and every kept crash input in fuzz/regressions/ replayed once, then each target
# fuzzed for FUZZ_SECONDS (60) from those seeds, fuzz_lists, fuzz_walk, fuzz_tag_sorter and
# fuzz_ignore for half that. A crash, a sanitizer report, a model mismatch or a hang fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
export CXXFLAGS="${CXXFLAGS:-} -Werror"
seconds=${FUZZ_SECONDS:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "--- fuzz: building the targets with clang++ in build-fuzz-ci/"
cmake -S . -B build-fuzz-ci -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFUNCSCAN_FUZZ=ON -DFUNCSCAN_TESTS=OFF
cmake --build build-fuzz-ci -j"$(nproc)" --target fuzz_tokenizer fuzz_pipeline fuzz_differential \
  fuzz_lister fuzz_ordered_list fuzz_lists fuzz_walk fuzz_tag_sorter fuzz_ignore

echo "--- fuzz: replaying the seeds and fuzz/regressions/"
if ! ctest --test-dir build-fuzz-ci/fuzz --output-on-failure; then
  echo "fuzz: a seed or a kept regression input fails again" >&2
  exit 1
fi

for target in tokenizer pipeline differential lister ordered_list lists walk tag_sorter ignore; do
  # The lists and escapes, the walk, the sort's runs and the ignore patterns are small code that
  # half the time covers.
  if [ "$target" = lists ] || [ "$target" = walk ] || [ "$target" = tag_sorter ] ||
    [ "$target" = ignore ]; then
    seconds=$((${FUZZ_SECONDS:-60} / 2))
  fi
  echo "--- fuzz: fuzz_$target for ${seconds}s"
  mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
  cp fuzz/seeds/* "$work/$target/corpus/"
  status=0
  build-fuzz-ci/fuzz/fuzz_"$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -max_len=4096 -dict=fuzz/funcscan.dict -print_final_stats=1 \
    -artifact_prefix="$work/$target/artifacts/" "$work/$target/corpus" \
    > "$work/$target/log" 2>&1 || status=$?
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$work/$target/log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$work/$target/log" >&2
    for artifact in "$work/$target/artifacts"/*; do
      [ -e "$artifact" ] || continue
      echo "fuzz: fuzz_$target failed on $(basename "$artifact"):" >&2
      od -A d -c "$artifact" | head -n 40 >&2
    done
    echo "fuzz: fuzz_$target failed (status $status); keep the input in fuzz/regressions/$target/" >&2
    exit 1
  fi
done
echo "--- fuzz: clean"
