#!/usr/bin/env python3
"""Times two shell commands in turn, A then B, RUNS times after one warm-up run of each, and
writes the times and the ratio B/A of each pair as JSON to OUT.

    bench/pairs.py RUNS OUT COMMAND_A COMMAND_B

On a shared machine whose speed drifts over minutes, the ratio of two commands timed next to
each other, pair after pair, says more than the ratio of their medians over separate series:
each pair meets the machine as it is then. compare.sh uses it for the ratios of the speed
targets; summarize.py reports the median ratio."""
import json
import statistics
import subprocess
import sys
import time


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, shell=True, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def main():
    runs, out, a, b = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    timed(a)
    timed(b)
    pairs = []
    for _ in range(runs):
        ta = timed(a)
        tb = timed(b)
        pairs.append({"a": ta, "b": tb, "ratio": tb / ta})
    ratios = [p["ratio"] for p in pairs]
    result = {"a": a, "b": b, "pairs": pairs, "median_ratio": statistics.median(ratios),
              "min_ratio": min(ratios), "max_ratio": max(ratios)}
    with open(out, "w") as f:
        json.dump(result, f, indent=1)
    print(f"B/A per pair: {', '.join(f'{r:.3f}' for r in ratios)}; median {result['median_ratio']:.3f}")


if __name__ == "__main__":
    main()
