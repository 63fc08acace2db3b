#!/usr/bin/env python3
"""Runs the listers on every truth set and prints one table of their recall, precision and F1
of (file, line, name) against clang's view (sets/*.truth.gz, made by make-sets.sh).

    score.py [--set NAME]... [--tool LABEL=COMMAND]... [--no-ctags] [--no-list] [--show N]
             [--by line|name]

funcscan-list ($FUNCSCAN_LIST, else build/funcscan-list) is scored when no --tool is given
(unless --no-list). ctags is always scored (unless --no-ctags) twice, as
    ctags --output-format=json --fields=+n --kinds-C=f --kinds-C++=f --language-force=LANG
and the same with --extras=-{anonymous} ("ctags -anon"), which leaves out its tags for lambdas.
Each --tool is a shell command that gets the set's files as arguments (paths relative to the
set's root, which is its working folder) and prints JSON Lines with file, line and name, e.g.
    score.py --tool 'funcscan-list=/path/to/funcscan-list --format=json'
The sources are found in $FUNCSCAN_CORPUS (default bench/corpus) as make-sets.sh left them.
"""
import argparse
import os
import shlex
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import scorer  # noqa: E402

CTAGS = ["ctags", "--output-format=json", "--fields=+n", "--kinds-C=f", "--kinds-C++=f"]


def set_root(truth):
    corpus = os.environ.get("FUNCSCAN_CORPUS") or os.path.join(here, "..", "corpus")
    return os.path.realpath(truth.root.replace("$FUNCSCAN_CORPUS", corpus))


def run_tool(argv, files, root, fmt):
    """The records a command prints for FILES, and its time in seconds."""
    t0 = time.monotonic()
    try:
        p = subprocess.run(argv + files, cwd=root, stdout=subprocess.PIPE, check=False)
    except OSError as e:
        sys.exit(f"score.py: {argv[0]}: {e.strerror}")
    took = time.monotonic() - t0
    if p.returncode != 0:
        print(f"score.py: {shlex.join(argv[:3])}...: exit status {p.returncode}", file=sys.stderr)
    lines = p.stdout.decode("utf-8", "surrogateescape").splitlines()
    return list(scorer.read_records(lines, fmt)), took


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--set", action="append", help="a set's name (default: every set)")
    ap.add_argument("--tool", action="append", default=[], metavar="LABEL=COMMAND")
    ap.add_argument("--no-ctags", action="store_true")
    ap.add_argument("--no-list", action="store_true",
                    help="leave out funcscan-list, scored by default when no --tool is given")
    ap.add_argument("--show", type=int, default=0, help="misses and false reports shown per set")
    ap.add_argument("--by", choices=["line", "name"], default="line",
                    help="match (file, line, name), or (file, name) alone (see scorer.py)")
    ap.add_argument("--sets-dir", default=os.path.join(here, "sets"), help=argparse.SUPPRESS)
    opt = ap.parse_args()
    sets_dir = opt.sets_dir
    names = opt.set or sorted(f.split(".")[0] for f in os.listdir(sets_dir)
                              if f.endswith(".truth.gz"))
    tools = [] if opt.no_ctags else [("ctags", []), ("ctags -anon", ["--extras=-{anonymous}"])]
    if not opt.tool and not opt.no_list:
        # funcscan-list as built (FUNCSCAN_LIST, else build/funcscan-list of this tree).
        lister = os.environ.get("FUNCSCAN_LIST") or os.path.join(here, "..", "..", "build",
                                                                 "funcscan-list")
        if os.access(lister, os.X_OK):
            opt.tool = [f"funcscan-list={shlex.quote(os.path.realpath(lister))} --format=json"]
        else:
            print(f"score.py: {lister}: not built; funcscan-list is left out", file=sys.stderr)
    for t in opt.tool:
        label, _, cmd = t.partition("=")
        if not cmd:
            ap.error(f"--tool {t}: LABEL=COMMAND")
        tools.append((label, shlex.split(cmd)))

    rows, details = [], []
    for name in names:
        truth = scorer.Truth(os.path.join(sets_dir, name + ".truth.gz"))
        root = set_root(truth)
        files = sorted(truth.files)
        missing = [f for f in files if not os.path.isfile(os.path.join(root, f))]
        if missing:
            sys.exit(f"score.py: {name}: {os.path.join(root, missing[0])}: missing "
                     f"(run bench/truth/make-sets.sh {name})")
        for label, argv in tools:
            if label.startswith("ctags"):
                lang = "C++" if truth.lang == "c++" else "C"
                argv_run = CTAGS + argv + [f"--language-force={lang}", "-f", "-"]
                fmt = "ctags-json"
            else:
                argv_run, fmt = argv, "json"
            records, took = run_tool(argv_run, files, root, fmt)
            s = scorer.score(truth, records, by=opt.by)
            rows.append((name, truth.lang, s["files"], s["definitions"], truth.skipped_ranges(),
                         label, s["recall"], s["precision"], s["f1"], took))
            details.append((f"{name}/{label}", s))

    print("| set | language | files | definitions | skipped ranges | tool | recall | precision "
          "| F1 | seconds |")
    print("|---|---|--:|--:|--:|---|--:|--:|--:|--:|")
    for n, lang, files, defs, skipped, label, r, p, f1, took in rows:
        print(f"| {n} | {lang} | {files} | {defs} | {skipped} | {label} | {100 * r:.2f}% "
              f"| {100 * p:.2f}% | {100 * f1:.2f}% | {took:.2f} |")
    if opt.show:
        for label, s in details:
            print()
            scorer.report(label, s, opt.show)


if __name__ == "__main__":
    main()
