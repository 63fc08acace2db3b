#!/usr/bin/env python3
"""Scores a tool's list of function definitions against a truth set (see maketruth.py): recall,
precision and F1 of (file, line, name), with the first misses and false reports.

    scorer.py TRUTH.gz RECORDS [--format json|ctags-json|ctags-x] [--show N] [--strict-names]
              [--by line|name]

RECORDS ('-' for standard input) holds the tool's records, paths relative to the set's root:
  json        JSON Lines with at least "file", "line", "name" (funcscan-list --format=json)
  ctags-json  ctags --output-format=json --fields=+n (only tags of kind function are read)
  ctags-x     ctags -x (name, kind, line, file, text)
Names are compared unqualified, and with white space dropped except between two characters of
an identifier, so that ctags' "operator ()" is clang's "operator()" (--strict-names: as
written). Records inside lines that the configuration leaves out, or in files outside the set,
are dropped before counting, and so are records on a line where a macro makes the name of a
definition (unless they match a definition written there). Standard library only.
"""
import argparse
import gzip
import json
import os
import re
import sys


class Truth:
    def __init__(self, path):
        self.root = None
        self.lang = None
        self.files = set()
        self.skipped = {}   # file -> list of (first, last)
        self.defs = {}      # (file, line, name) -> record fields
        self.macro_lines = set()  # (file, line) of definitions whose names macros make
        opener = gzip.open if path.endswith(".gz") else open
        with opener(path, "rt", encoding="utf-8") as f:
            for line in f:
                if line.startswith("#"):
                    continue
                p = line.rstrip("\n").split("\t")
                if p[0] == "R":
                    self.root = p[1]
                elif p[0] == "L":
                    self.lang = p[1]
                elif p[0] == "F":
                    self.files.add(p[1])
                elif p[0] == "S":
                    self.skipped.setdefault(p[1], []).append((int(p[2]), int(p[3])))
                elif p[0] == "M":
                    self.macro_lines.add((p[1], int(p[2])))
                elif p[0] == "D":
                    self.defs[(p[1], int(p[2]), p[7])] = p[1:]

    def is_skipped(self, file, line):
        return any(a <= line <= b for a, b in self.skipped.get(file, ()))

    def skipped_ranges(self):
        return sum(len(v) for v in self.skipped.values())


_SPACE = re.compile(r"\s+")
_IDENT = re.compile(r"\w")


def canonical(name, strict=False):
    """NAME unqualified, and spaced as clang spells it unless STRICT."""
    at = name.find("operator")
    if at < 0:
        at = name.find("~")
    head, tail = (name[:at], name[at:]) if at >= 0 else (name, "")
    if "::" in head:
        head = head.rsplit("::", 1)[1]
    name = head + tail
    if strict:
        return name
    out = []
    for part in _SPACE.split(name.strip()):
        if out and _IDENT.match(out[-1][-1]) and _IDENT.match(part[0]):
            out.append(" ")
        out.append(part)
    return "".join(out)


def norm_path(path):
    path = os.path.normpath(path)
    return path[2:] if path.startswith("./") else path


def read_records(stream, fmt):
    """Yields (file, line, name) of each function record."""
    for text in stream:
        text = text.rstrip("\n")
        if not text.strip():
            continue
        if fmt == "ctags-x":
            m = re.match(r"^(.*?)\s+function\s+(\d+)\s+(\S+)", text)
            if m:
                yield m.group(3), int(m.group(2)), m.group(1)
            continue
        rec = json.loads(text)
        if fmt == "ctags-json":
            if rec.get("_type") != "tag" or rec.get("kind") not in ("function", "f"):
                continue
            yield rec["path"], int(rec["line"]), rec["name"]
        else:
            try:
                yield rec["file"], int(rec["line"]), rec["name"]
            except (KeyError, TypeError, ValueError):
                raise SystemExit(f"scorer: a record without file, line and name: {text[:200]}")


def score(truth, records, strict=False, by="line"):
    """The counts of one tool on one set, with its misses and false reports in order.

    BY "line" matches (file, line, name). BY "name" matches (file, name) alone, the n-th
    definition of a name in a file with the n-th record of it: for a tool whose numbers are no
    source lines, so that neither skipped lines nor macro lines can drop its records."""
    truth_keys = {(f, l, canonical(n, strict)): (f, l, n) for f, l, n in truth.defs}
    found, outside, skipped, macro, dups = {}, 0, 0, 0, 0
    for f, line, name in records:
        f = norm_path(f)
        if f not in truth.files:
            outside += 1
            continue
        key = (f, line, canonical(name, strict))
        if by == "line":
            if truth.is_skipped(f, line):
                skipped += 1
                continue
            if (f, line) in truth.macro_lines and key not in truth_keys:
                macro += 1
                continue
            if key in found:
                dups += 1
        found.setdefault(key, (f, line, name))
    if by == "name":
        truth_keys, found = by_name(truth_keys), by_name_records(records, truth.files, strict)
    hits = found.keys() & truth_keys.keys()
    misses = sorted(truth_keys[k] for k in truth_keys.keys() - found.keys())
    false = sorted(found[k] for k in found.keys() - truth_keys.keys())
    n_truth, n_found = len(truth_keys), len(found)
    recall = len(hits) / n_truth if n_truth else 1.0
    precision = len(hits) / n_found if n_found else 1.0
    f1 = 2 * recall * precision / (recall + precision) if recall + precision else 0.0
    return {"files": len(truth.files), "definitions": n_truth, "reported": n_found,
            "hits": len(hits), "recall": recall, "precision": precision, "f1": f1,
            "outside": outside, "in_skipped": skipped, "on_macro_lines": macro, "duplicates": dups,
            "misses": misses, "false": false}


def by_name(keyed):
    """(file, line, name) keys as (file, name, n): the n-th of that name in the file."""
    out, seen = {}, {}
    for f, line, name in sorted(keyed):
        n = seen[(f, name)] = seen.get((f, name), -1) + 1
        out[(f, name, n)] = keyed[(f, line, name)]
    return out


def by_name_records(records, files, strict):
    keyed = {}
    for i, (f, line, name) in enumerate(records):
        f = norm_path(f)
        if f in files:
            # The record's place in the list breaks ties between records of one line.
            keyed[(f, (line, i), canonical(name, strict))] = (f, line, name)
    return by_name(keyed)


def report(name, s, show, out=sys.stdout):
    print(f"{name}: {s['definitions']} definitions in {s['files']} files; "
          f"{s['reported']} reported, {s['hits']} right; "
          f"recall {100 * s['recall']:.2f}%, precision {100 * s['precision']:.2f}%, "
          f"F1 {100 * s['f1']:.2f}% (dropped: {s['outside']} outside the set, "
          f"{s['in_skipped']} in skipped lines, {s['on_macro_lines']} on lines where macros "
          f"make definitions; {s['duplicates']} duplicates)", file=out)
    for label, items in (("miss", s["misses"]), ("false", s["false"])):
        for f, line, n in items[:show]:
            print(f"  {label}: {f}:{line}: {n}", file=out)
        if len(items) > show:
            print(f"  ... {len(items) - show} more of {label}", file=out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("truth")
    ap.add_argument("records")
    ap.add_argument("--format", choices=["json", "ctags-json", "ctags-x"], default="json")
    ap.add_argument("--show", type=int, default=10, help="misses and false reports shown")
    ap.add_argument("--strict-names", action="store_true")
    ap.add_argument("--by", choices=["line", "name"], default="line",
                    help="match (file, line, name), or (file, name) alone")
    ap.add_argument("--min-f1", type=float, metavar="PERCENT",
                    help="exit with status 1 when F1 is below PERCENT")
    opt = ap.parse_args()
    truth = Truth(opt.truth)
    if opt.records == "-":
        s = score(truth, list(read_records(sys.stdin, opt.format)), opt.strict_names, opt.by)
    else:
        with open(opt.records, encoding="utf-8", errors="surrogateescape") as f:
            s = score(truth, list(read_records(f, opt.format)), opt.strict_names, opt.by)
    report(os.path.basename(opt.truth).split(".")[0], s, opt.show)
    if opt.min_f1 is not None and 100 * s["f1"] < opt.min_f1:
        print(f"scorer.py: F1 {100 * s['f1']:.2f}% is below the floor of {opt.min_f1}%",
              file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
