#!/usr/bin/env python3
"""Reads the results directory that compare.sh filled and prints the figures as Markdown:
throughput, the ratios of the speed targets and peak resident memory."""
import json
import os
import sys

out = sys.argv[1]


def read_meta():
    meta = {}
    with open(os.path.join(out, "meta.env")) as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition("=")
            meta[key] = value
    return meta


def read_text(name):
    try:
        with open(os.path.join(out, name)) as f:
            return f.read().strip()
    except OSError:
        return None


def results(section):
    try:
        with open(os.path.join(out, section + ".json")) as f:
            data = json.load(f)
    except OSError:
        return None
    return {r["command"]: r for r in data["results"]}


meta = read_meta()
lines = []
say = lines.append


def seconds(r):
    return f"{r['mean']:.3f} ± {r['stddev'] or 0:.3f}"


def table(section, nbytes, title):
    r = results(section)
    if r is None:
        return None
    say(f"### {title}")
    say("")
    say("| command | median s | mean ± σ s | min s | MB/s |")
    say("|---|---:|---:|---:|---:|")
    for name, x in r.items():
        say(f"| {name} | {x['median']:.3f} | {seconds(x)} | {x['min']:.3f} | "
            f"{nbytes / x['median'] / 1e6:,.0f} |")
    say("")
    return r


def check(label, value, target, higher_is_better, unit="×"):
    met = value >= target if higher_is_better else value <= target
    bound = "≥" if higher_is_better else "≤"
    say(f"| {label} | {value:,.2f}{unit} | {bound} {target:g}{unit} | {'met' if met else 'MISSED'} |")


def ratio_head():
    say("| ratio | measured | target | |")
    say("|---|---:|---:|---|")


say(f"## funcscan speed, {meta['date']}")
say("")
say(f"- program: `{meta['exe']}` at {meta['revision']}")
say(f"- machine: {meta['cpu']}, {meta['cores']} cores, load average {meta.get('load', '?')} "
    f"at the start; {meta['ctags']}")
say(f"- hyperfine, warm page cache, 1 warm-up run and {meta['runs']} timed runs each; throughput "
    "and ratios from the median; MB = 10^6 bytes")
say("")

reference = read_text("reference.txt")
if reference:
    say("Output against the reference build: " +
        ", ".join(reference.splitlines()) + ".")
    say("")

kernel = int(meta["kernel_bytes"])
tree = int(meta["tree_bytes"])
boost = int(meta["boost_bytes"])

r = table("file", kernel, f"One large file: the kernel's .c and .h files joined, {kernel / 1e9:.2f} GB")
if r:
    f, c, w = r["funcscan"]["median"], r["ctags"]["median"], r["wc"]["median"]
    ratio_head()
    check("funcscan throughput", kernel / f / 1e6, 1000, True, " MB/s")
    check("funcscan throughput / ctags throughput", c / f, 18, True)
    check("funcscan time / `wc -l` time", f / w, 6, False)
    say("")
    found_c = read_text("file_ctags_functions.txt")
    found_f = read_text("file_funcscan_functions.txt")
    if found_c and found_f:
        say(f"On the joined file ctags reports {int(found_c):,} functions and funcscan "
            f"{int(found_f):,}: ctags loses its way across the file boundaries and skips most "
            "of the text, so its time there is no measure of a full parse.")
        say("")

r = table("tree", tree, f"The tree: {int(meta['tree_files']):,} .c and .h files through xargs, "
          f"{tree / 1e9:.2f} GB")
if r:
    f, w = r["funcscan"]["median"], r["wc"]["median"]
    ratio_head()
    check("funcscan time / `wc -l` time", f / w, 2, False)
    check("`ctags -R --languages=C` time / funcscan time", r["ctags"]["median"] / f, 7, True)
    say("")
    c_bytes = int(meta["tree_c_bytes"])
    others = [f"`ctags -R --languages=C` reads the .c files only ({c_bytes / 1e9:.2f} GB), since "
              "ctags maps .h to C++; with `--langmap=C:+.h` it reads them all and takes "
              f"{r['ctags_c_and_h']['median'] / f:.1f} times funcscan's time."]
    if "gtags" in r:
        others.append(f"gtags takes {r['gtags']['median'] / f:.1f} times funcscan's time.")
    say(" ".join(others))
    say("")

r = table("boost", boost, f"Boost's headers as C++: {int(meta['boost_files']):,} files, "
          f"{boost / 1e6:.0f} MB")
if r:
    f, w = r["funcscan"]["median"], r["wc"]["median"]
    ratio_head()
    check("funcscan time / `wc -l` time", f / w, 2, False)
    check("ctags time / funcscan time", r["ctags"]["median"] / f, 7, True)
    say("")

r = table("list_file", kernel, f"funcscan-list on the joined kernel file, {kernel / 1e9:.2f} GB")
if r:
    ratio_head()
    check("funcscan-list -j1 time / funcscan time", r["list_j1"]["median"] / r["funcscan"]["median"],
          1.5, False)
    say("")

def pairs(name):
    try:
        with open(os.path.join(out, name)) as f:
            return json.load(f)
    except OSError:
        return None


file_pairs, tree_pairs = pairs("list_pairs_file.json"), pairs("list_pairs_tree.json")
if file_pairs and tree_pairs:
    say("### The two ratios timed in pairs, one command right after the other")
    say("")
    ratio_head()
    check("funcscan-list -j1 time / funcscan time, joined file, median of pairs",
          file_pairs["median_ratio"], 1.5, False)
    check("ctags (C, .h too) time / funcscan-list -j1 time, tree, median of pairs",
          tree_pairs["median_ratio"], 10, True)
    say("")

batches = meta.get("list_tree_batches")
r = table("list_tree", tree, f"funcscan-list on the tree: {int(meta['tree_files']):,} files, "
          f"{tree / 1e9:.2f} GB" + (f", in {batches} batches of xargs" if batches else ""))
if r:
    one, every = r["list_j1"]["median"], r["list_all"]["median"]
    cores = int(meta["jobs"])
    ratio_head()
    check("ctags (C, .h too) time / funcscan-list -j1 time", r["ctags_c_and_h"]["median"] / one,
          10, True)
    check(f"funcscan-list -j1 time / -j{cores} time", one / every, 0.4 * cores, True)
    say("")
    found = read_text("list_tree_functions.txt")
    found_c = read_text("list_tree_ctags_functions.txt")
    if found and found_c:
        say(f"funcscan-list lists {int(found):,} definitions in the tree, ctags {int(found_c):,}.")
        say("")
    rss = {name: read_text(f"rss_{name}.max") for name in
           ("list_file", "list_tree_j1", "list_tree_all", "list_tags_j1")}
    if all(rss.values()):
        say(f"Peak memory of funcscan-list: {int(rss['list_file']) / 1024:.1f} MiB on the joined "
            f"file (-j1), {int(rss['list_tree_j1']) / 1024:.1f} MiB on the tree with -j1, "
            f"{int(rss['list_tree_all']) / 1024:.1f} MiB with -j{cores}, "
            f"{int(rss['list_tags_j1']) / 1024:.1f} MiB for the tree's tags file (-j1, sorted in "
            "runs on disk).")
        say("")

dir_bytes = int(meta.get("list_dir_bytes") or 0)
r = table("list_dir", dir_bytes, f"funcscan-list on the tree's folder walked (.c and .h, "
          f"{dir_bytes / 1e9:.2f} GB), against `ctags -R`") if dir_bytes else None
if r:
    one, every = r["list_j1"]["median"], r["list_all"]["median"]
    cores = int(meta["jobs"])
    ratio_head()
    check("ctags -R (C, .h too) time / funcscan-list -j1 DIR time",
          r["ctags_c_and_h"]["median"] / one, 10, True)
    check(f"funcscan-list -j1 DIR time / -j{cores} DIR time", one / every, 0.4 * cores, True)
    say("")

r = results("cores")
if r:
    one, par, floor = r["one"]["median"], r["parallel"]["median"], r["parallel_true"]["median"]
    jobs = meta["jobs"]
    say(f"### Many cores: the tree split over {jobs} processes by `parallel -k -X`")
    say("")
    say("| command | median s | mean ± σ s | MB/s |")
    say("|---|---:|---:|---:|")
    say(f"| one process (xargs) | {one:.3f} | {seconds(r['one'])} | {tree / one / 1e6:,.0f} |")
    say(f"| `parallel -k -X -j{jobs} funcscan :::: files.txt` | {par:.3f} | {seconds(r['parallel'])} | "
        f"{tree / par / 1e6:,.0f} |")
    say(f"| `parallel -k -X -j{jobs} true :::: files.txt` (parallel's own cost) | "
        f"{floor:.3f} | {seconds(r['parallel_true'])} | |")
    if "split_xargs" in r:
        split = r["split_xargs"]["median"]
        say(f"| `bench/split-run.sh {jobs} files.txt funcscan` (xargs on {jobs} parts at once) | "
            f"{split:.3f} | {seconds(r['split_xargs'])} | {tree / split / 1e6:,.0f} |")
    say("")
    identical = read_text("cores_identical.txt") or "not checked"
    say(f"Speed-up {one / par:.1f}× on {jobs} processes; GNU parallel alone needs {floor:.2f} s "
        f"to hand out the arguments. Joined output against one process: {identical.split()[0]}"
        + (f" ({int(identical.split()[1]):,} bytes)" if identical.startswith("identical") else "")
        + (f"; with split-run.sh: {read_text('cores_split_identical.txt')}."
           if read_text("cores_split_identical.txt") else "."))
    if "split_xargs" in r:
        say("")
        say(f"split-run.sh: speed-up {one / r['split_xargs']['median']:.1f}×.")
    say("")

mem = {name: read_text(f"rss_{name}.max") for name in ("file", "tree", "boost")}
if any(mem.values()):
    say("### Peak resident memory of funcscan")
    say("")
    say("| run | peak | target |")
    say("|---|---:|---|")
    labels = {"file": "the joined kernel file", "tree": "the kernel tree (largest of the batches)",
              "boost": "Boost's headers (largest of the batches)"}
    for name, kb in mem.items():
        if kb:
            mib = int(kb) / 1024
            say(f"| {labels[name]} | {mib:.1f} MiB | < 16 MiB: {'met' if mib < 16 else 'MISSED'} |")
    say("")

r = results("cflow")
if r:
    n = int(meta["cflow_bytes"])
    say(f"### GNU cflow on the first {meta['cflow_files']} files of the tree ({n / 1e6:.0f} MB), one run")
    say("")
    say("| command | s | MB/s |")
    say("|---|---:|---:|")
    for name, x in r.items():
        say(f"| {name} | {x['median']:.3f} | {n / x['median'] / 1e6:,.1f} |")
    say("")

print("\n".join(lines))
