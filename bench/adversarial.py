#!/usr/bin/env python3
"""Adversarial inputs for funcscan, each written at two sizes, n and 2n: times the program on each
(best of several runs, output to /dev/null), prints time(2n)/time(n) and flags a ratio above the
limit as non-linear, and gives the peak resident memory of each run and how it grows with what
the program has to hold at once.

    bench/adversarial.py [--exe build-bench/funcscan] [--size 50M] [--runs 3]

The files are kept in --dir (default $TMPDIR/funcscan-adversarial) and written again only when
missing or of the wrong size.
"""
import argparse
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)


def repeat(unit, size, head=b"", tail=b""):
    body = size - len(head) - len(tail)
    return head + unit * (body // len(unit)) + unit[: body % len(unit)] + tail


# name: (description, maker(size) -> bytes, what is held at once, held(size) -> count)
# "Held" is what one semi-expression or one token must keep: the memory that may grow with it.
SHAPES = {
    "x_lines": ("one semi-expression of `x` lines, no terminator",
                lambda n: repeat(b"x\n", n), "tokens", lambda n: 2 * (n // 2)),
    "block_comment": ("an unterminated block comment",
                      lambda n: repeat(b"unterminated comment text\n", n, head=b"/*"), "bytes",
                      lambda n: n),
    "string": ("an unterminated string literal",
               lambda n: repeat(b"unterminated string text \\\" \n", n, head=b'"'), "bytes",
               lambda n: n),
    "punct_run": ("one punctuation run, then a newline",
                  lambda n: repeat(b"+-*%&|^!~<>=?:,", n, tail=b"\n"), "bytes", lambda n: n),
    "punct_run_eof": ("one punctuation run meeting the end of input",
                      lambda n: repeat(b"+-*%&|^!~<>=?:,", n), "bytes", lambda n: n),
    "open_braces": ("millions of `{`", lambda n: repeat(b"{", n), None, None),
    "paren_brace": ("millions of `( ) {`", lambda n: repeat(b"( ) {", n), None, None),
    "reports": ("millions of `f(){`, each a report", lambda n: repeat(b"f(){", n), None, None),
    "newlines": ("only newlines", lambda n: repeat(b"\n", n), None, None),
    "crlf": ("only CR LF pairs", lambda n: repeat(b"\r\n", n), None, None),
    "hash_lines": ("a `#` then `x` lines, each line its own semi-expression",
                   lambda n: repeat(b"# x\n", n), None, None),
    "ff_bytes": ("only 0xFF bytes", lambda n: repeat(b"\xff", n), "bytes", lambda n: n),
    "define_lines": ("only `#define` lines, which the lister passes over as one run",
                     lambda n: repeat(b"#define A_MASK 0x00000001L\n", n), None, None),
    "define_long_line": ("`#define` lines, then one as long as the input with no line end",
                         lambda n: repeat(b"a ", n, head=b"#define A 1\n#define B 2\n#define C "),
                         "bytes", lambda n: n),
    "backslash_literal": ("one literal of backslashes to the end of input (the lister reads "
                          "each as escaping the next)",
                          lambda n: repeat(b"\\", n, head=b'"'), "bytes", lambda n: n),
    "escaped_quotes": ("millions of `\"\\\\\\\"\";`, a backslash and a quote in a string",
                       lambda n: repeat(b'"\\\\\\"";', n), None, None),
    "branch_heads": ("a head in each branch of an `#if`, by the million, and no body",
                     lambda n: repeat(b"#ifdef A\nint f(int a)\n#else\nint f(a) int a;\n#endif\n",
                                      n), None, None),
    "paren_braces": ("millions of `M({)`, a brace that a macro call's parentheses hold",
                     lambda n: repeat(b"M({) ", n), None, None),
    "long_escape_runs": ("lines of a literal holding 201 backslashes and a quote, across windows",
                         lambda n: repeat(b'"' + b"\\" * 201 + b'"";\n', n), None, None),
}


def parse_size(text):
    units = {"K": 10**3, "M": 10**6, "G": 10**9}
    if text[-1].upper() in units:
        return int(float(text[:-1]) * units[text[-1].upper()])
    return int(text)


def ensure_file(directory, name, size):
    path = os.path.join(directory, f"{name}_{size}.c")
    if not (os.path.exists(path) and os.path.getsize(path) == size):
        data = SHAPES[name][1](size)
        assert len(data) == size, (name, len(data), size)
        with open(path + ".new", "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())  # no write-back of this file while it is being timed
        os.replace(path + ".new", path)
    return path


def run_once(exe, path, timeout):
    """Wall seconds (None past the timeout), peak RSS in KiB and exit status of one run.

    The peak is taken by GNU time, a small parent: Linux carries a process's peak RSS across exec,
    so a child forked from this interpreter would start from the interpreter's own size.
    """
    with tempfile.NamedTemporaryFile("r", suffix=".rss") as rss, open(os.devnull, "wb") as null:
        command = ["/usr/bin/time", "-f", "%M %x", "-o", rss.name, exe, path]
        start = time.perf_counter()
        proc = subprocess.Popen(command, stdout=null, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        # A blocking wait, since Popen.wait with a timeout polls in steps of milliseconds.
        timer = threading.Timer(timeout, os.killpg, (proc.pid, signal.SIGKILL))
        timer.start()
        proc.wait()
        wall = time.perf_counter() - start
        timer.cancel()
        if wall >= timeout:
            return None, 0, -1  # GNU time and the program it runs were killed
        fields = rss.read().split()
    peak, code = int(fields[-2]), int(fields[-1])
    return wall, peak, code


def measure(exe, path, runs, timeout):
    """The best wall time of at least `runs` runs after one warm-up run; short ones are run more
    often, until they add up to a second or 20 runs, since one slow run means little there."""
    best, peak, codes, total, done = None, 0, set(), 0.0, 0
    run_once(exe, path, timeout)
    while done < runs or (total < 1.0 and done < 20):
        wall, rss, code = run_once(exe, path, timeout)
        codes.add(code)
        peak = max(peak, rss)
        if wall is None:
            return None, peak, codes
        best = wall if best is None else min(best, wall)
        total += wall
        done += 1
    return best, peak, codes


def seconds(t):
    return "—" if t is None else f"{t:.3f}"


def mib(kib):
    return "—" if not kib else f"{kib / 1024:.1f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    default_exe = os.path.join(REPO, "build-bench", "funcscan")
    if not os.path.exists(default_exe):
        default_exe = os.path.join(REPO, "build", "funcscan")
    parser.add_argument("--exe", default=os.environ.get("FUNCSCAN_EXE", default_exe))
    parser.add_argument("--size", default="50M", help="the smaller size n (default 50M)")
    parser.add_argument("--runs", type=int, default=3, help="runs of each, best taken")
    parser.add_argument("--limit", type=float, default=2.3,
                        help="time(2n)/time(n) above this is flagged non-linear")
    parser.add_argument("--timeout", type=float, default=120, help="seconds for one run")
    parser.add_argument("--dir", default=os.path.join(tempfile.gettempdir(),
                                                      "funcscan-adversarial"))
    parser.add_argument("--shapes", default=",".join(SHAPES), help="comma-separated names")
    parser.add_argument("--keep", action="store_true", help="keep the files after the run")
    args = parser.parse_args()

    exe = os.path.abspath(args.exe)
    n = parse_size(args.size)
    names = [s for s in args.shapes.split(",") if s]
    for name in names:
        if name not in SHAPES:
            sys.exit(f"adversarial: no shape {name}; the shapes are {', '.join(SHAPES)}")
    os.makedirs(args.dir, exist_ok=True)
    print(f"## Adversarial shapes: n = {n / 1e6:g} MB and 2n, best of at least {args.runs} runs, "
          f"`{exe}`")
    print()
    print("| shape | time n s | time 2n s | 2n/n | MB/s at 2n | peak n MiB | peak 2n MiB | "
          "growth | |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---|")
    flagged = []
    for name in names:
        description, _, unit, held = SHAPES[name]
        row = []
        for size in (n, 2 * n):
            if row and row[-1][0] is None:
                row.append((None, 0, set()))  # the smaller one timed out already
                continue
            path = ensure_file(args.dir, name, size)
            row.append(measure(exe, path, args.runs, args.timeout))
            if not args.keep:
                os.remove(path)
        confirm = ""
        if row[0][0] is not None and row[1][0] is not None and row[1][0] / row[0][0] > args.limit:
            # Before it is called non-linear: measured once more, and at 4n too, since a busy
            # machine can slow a whole series of short runs. The growth from n to 4n, two
            # doublings, must exceed the limit per doubling as well.
            again = [measure(exe, ensure_file(args.dir, name, size), 2 * args.runs, args.timeout)
                     for size in (n, 2 * n, 4 * n)]
            row = [min(a, b, key=lambda m: m[0]) for a, b in zip(row, again[:2])]
            t4 = again[2][0]
            if not args.keep:
                for size in (n, 2 * n, 4 * n):
                    os.remove(os.path.join(args.dir, f"{name}_{size}.c"))
            per_doubling = None if t4 is None else (t4 / row[0][0]) ** 0.5
            if per_doubling is not None and per_doubling <= args.limit:
                confirm = f"; ×{per_doubling:.2f} per doubling from n to 4n"
        (t1, m1, c1), (t2, m2, c2) = row
        bad_status = sorted((c1 | c2) - {0, -1})
        if t1 is None or t2 is None:
            ratio_text, verdict = "—", f"TIMEOUT (> {args.timeout:g} s)"
            flagged.append(name)
        else:
            ratio = t2 / t1
            ratio_text = f"{ratio:.2f}"
            if ratio <= args.limit or confirm:
                verdict = "linear" + confirm
            else:
                verdict = "NON-LINEAR"
                flagged.append(name)
        growth = ""
        if unit and t1 is not None and t2 is not None:
            per = (m2 - m1) * 1024 / max(1, held(2 * n) - held(n))
            growth = f"{per:.1f} B/{unit[:-1]}"
        if bad_status:
            verdict += f"; exit status {bad_status}"
        speed = "—" if t2 is None else f"{2 * n / t2 / 1e6:,.0f}"
        print(f"| {name}: {description} | {seconds(t1)} | {seconds(t2)} | {ratio_text} | {speed} | "
              f"{mib(m1)} | {mib(m2)} | {growth} | {verdict} |", flush=True)
    print()
    print("Growth: the extra peak memory of the 2n run over the n run, per extra token held in "
          "one semi-expression or per extra byte held in one token.")
    if flagged:
        print(f"Non-linear or timed out: {', '.join(flagged)}")
    return 1 if flagged else 0


if __name__ == "__main__":
    sys.exit(main())
