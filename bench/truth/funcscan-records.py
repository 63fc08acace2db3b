#!/usr/bin/env python3
"""Reads funcscan's reports as records for the scorer: JSON Lines with file, line and name, the
name being the token before the first "(" of the reported head, the line the number funcscan
prints (a count of line ends outside comments, no source line: score these with --by name).

    funcscan-records.py FUNCSCAN FILE...      e.g. as score.py --by name \\
        --tool "funcscan=bench/truth/funcscan-records.py build/funcscan"
"""
import json
import subprocess
import sys

BANNER = "  Processing file "
NUMBER = "  line number = "
HEAD = "  FuncDef Stmt: "


def records(text):
    file, number = None, 0
    for line in text.split("\n"):
        if line.startswith(BANNER):
            file = line[len(BANNER):]
        elif line.startswith(NUMBER):
            number = int(line[len(NUMBER):])
        elif line.startswith(HEAD) and file is not None:
            tokens = line[len(HEAD):].split()
            if "(" in tokens and tokens.index("(") > 0:
                yield {"file": file, "line": number, "name": tokens[tokens.index("(") - 1]}


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: funcscan-records.py FUNCSCAN FILE...")
    exe, files = sys.argv[1], sys.argv[2:]
    out = sys.stdout
    for i in range(0, len(files), 256):
        p = subprocess.run([exe] + files[i:i + 256], stdout=subprocess.PIPE, check=False)
        for rec in records(p.stdout.decode("utf-8", "surrogateescape")):
            out.write(json.dumps(rec, ensure_ascii=False) + "\n")


if __name__ == "__main__":
    main()
