#!/usr/bin/env python3
"""Checks the scorer on a hand-made truth set and tool output, and, where Debian's python3-clang-14
is installed, the truth-maker on a small C++ file whose definitions are known by hand.

    python3 bench/truth/test_truth.py
"""
import gzip
import importlib.util
import io
import json
import os
import subprocess
import sys
import tempfile
import unittest

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import scorer  # noqa: E402

TRUTH = """# hand-made
R\t$FUNCSCAN_CORPUS/truth/x
L\tc++
F\ta.c
F\tsub/b.h
S\ta.c\t10\t12
M\ta.c\t20\t1\tmade_by_macro
D\ta.c\t3\t5\t5\tfunction_decl\t\tmain
D\ta.c\t7\t6\t8\tfunction_decl\t\tknr
D\tsub/b.h\t2\t3\t2\tcxx_method\tgeo::P\toperator()
D\tsub/b.h\t4\t3\t4\tdestructor\tgeo::P\t~P
D\tsub/b.h\t6\t3\t6\tcxx_method\tgeo::P\toperator new[]
"""


def write_truth(dirname, text=TRUTH):
    path = os.path.join(dirname, "t.truth.gz")
    with gzip.open(path, "wt", encoding="utf-8") as f:
        f.write(text)
    return path


class ScorerTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.truth = scorer.Truth(write_truth(self.tmp.name))

    def tearDown(self):
        self.tmp.cleanup()

    def test_reads_every_record_type(self):
        t = self.truth
        self.assertEqual((t.root, t.lang), ("$FUNCSCAN_CORPUS/truth/x", "c++"))
        self.assertEqual(t.files, {"a.c", "sub/b.h"})
        self.assertEqual(t.skipped_ranges(), 1)
        self.assertEqual(t.macro_lines, {("a.c", 20)})
        self.assertEqual(len(t.defs), 5)

    def test_names_compare_unqualified_and_spaced_as_clang_spells_them(self):
        cases = [("geo::P::norm", "norm"), ("operator ()", "operator()"),
                 ("geo::P::operator ()", "operator()"), ("operator new [ ]", "operator new[]"),
                 ("P::~P", "~P"), ("~ P", "~P"),
                 ("operator unsigned  int", "operator unsigned int"),
                 ("operator std::string", "operator std::string"), ("plain", "plain")]
        for given, want in cases:
            self.assertEqual(scorer.canonical(given), want, given)
        self.assertEqual(scorer.canonical("operator ()", strict=True), "operator ()")

    def test_perfect_list_scores_one(self):
        recs = [("a.c", 3, "main"), ("./a.c", 7, "knr"), ("sub/b.h", 2, "operator ()"),
                ("sub/b.h", 4, "geo::P::~P"), ("sub//b.h", 6, "operator new[]")]
        s = scorer.score(self.truth, recs)
        self.assertEqual((s["hits"], s["reported"], s["recall"], s["precision"], s["f1"]),
                         (5, 5, 1.0, 1.0, 1.0))

    def test_drops_and_counts(self):
        recs = [("a.c", 3, "main"), ("a.c", 3, "main"),        # a duplicate counts once
                ("a.c", 11, "in_skipped"),                      # dropped: skipped lines
                ("other.c", 1, "outside"),                      # dropped: not in the set
                ("a.c", 20, "MACRO"),                           # dropped: a macro's line
                ("a.c", 8, "knr"),                              # wrong line: false and miss
                ("sub/b.h", 2, "operator[]")]                   # wrong name: false and miss
        s = scorer.score(self.truth, recs)
        self.assertEqual((s["hits"], s["reported"], s["outside"], s["in_skipped"],
                          s["on_macro_lines"], s["duplicates"]), (1, 3, 1, 1, 1, 1))
        self.assertAlmostEqual(s["recall"], 1 / 5)
        self.assertAlmostEqual(s["precision"], 1 / 3)
        self.assertAlmostEqual(s["f1"], 2 * (1 / 5) * (1 / 3) / (1 / 5 + 1 / 3))
        self.assertEqual(s["misses"][0], ("a.c", 7, "knr"))
        self.assertEqual(s["false"], [("a.c", 8, "knr"), ("sub/b.h", 2, "operator[]")])
        out = io.StringIO()
        scorer.report("t", s, 1, out)
        self.assertIn("recall 20.00%, precision 33.33%", out.getvalue())
        self.assertIn("  miss: a.c:7: knr\n  ... 3 more of miss\n", out.getvalue())

    def test_input_formats(self):
        lines = {
            "json": [json.dumps({"file": "a.c", "line": 3, "column": 5, "name": "main"})],
            "ctags-json": [json.dumps({"_type": "ptag", "name": "JSON_OUTPUT_VERSION"}),
                           json.dumps({"_type": "tag", "name": "main", "path": "a.c",
                                       "line": 3, "kind": "function"}),
                           json.dumps({"_type": "tag", "name": "S", "path": "a.c",
                                       "line": 1, "kind": "struct"})],
            "ctags-x": ["main             function      3 a.c              int main(void) {",
                        "operator ()      function      2 sub/b.h          void operator()() {}",
                        "S                struct        1 a.c              struct S {"],
        }
        want = {"json": [("a.c", 3, "main")], "ctags-json": [("a.c", 3, "main")],
                "ctags-x": [("a.c", 3, "main"), ("sub/b.h", 2, "operator ()")]}
        for fmt, text in lines.items():
            self.assertEqual(list(scorer.read_records(text, fmt)), want[fmt], fmt)

    def test_by_name_pairs_the_nth_of_a_name_in_a_file(self):
        more = "D\ta.c\t30\t5\t31\tfunction_decl\t\tknr\n"
        truth = scorer.Truth(write_truth(self.tmp.name, TRUTH + more))
        recs = [("a.c", 1, "main"), ("a.c", 2, "knr"), ("a.c", 2, "knr"), ("a.c", 2, "knr"),
                ("a.c", 11, "in_skipped"), ("b.c", 1, "outside")]
        s = scorer.score(truth, recs, by="name")
        # main and both knr are right at any line; the third knr and in_skipped are false.
        self.assertEqual((s["hits"], s["reported"], s["definitions"]), (3, 5, 6))
        self.assertEqual(s["false"], [("a.c", 2, "knr"), ("a.c", 11, "in_skipped")])
        self.assertEqual(s["outside"], 1)

    def test_funcscan_reports_as_records(self):
        spec = importlib.util.spec_from_file_location(
            "funcscan_records", os.path.join(here, "funcscan-records.py"))
        mod = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(mod)
        text = ("\n  Processing file a.c\n  ---------------\n\n\n"
                "  line number = 2\n  FuncDef Stmt:   int main ( int argc ) {\n\n"
                "  line number = 5\n  FuncDef Stmt:   static void A :: f ( void ) {\n\n"
                "  line number = 6\n  FuncDef Stmt:   ( x ) {\n\n"
                "\n  Processing file sub/b.h\n  ---------------\n\n\n"
                "  line number = 1\n  FuncDef Stmt:   S ( ) {\n\n")
        self.assertEqual(list(mod.records(text)),
                         [{"file": "a.c", "line": 2, "name": "main"},
                          {"file": "a.c", "line": 5, "name": "f"},
                          {"file": "sub/b.h", "line": 1, "name": "S"}])

    def test_command_line_on_ctags_output(self):
        records = os.path.join(self.tmp.name, "tags.json")
        with open(records, "w") as f:
            f.write(json.dumps({"_type": "tag", "name": "main", "path": "a.c", "line": 3,
                                "kind": "function"}) + "\n")
        p = subprocess.run([sys.executable, os.path.join(here, "scorer.py"),
                            os.path.join(self.tmp.name, "t.truth.gz"), records,
                            "--format=ctags-json", "--show=0"],
                           capture_output=True, text=True, check=True)
        self.assertTrue(p.stdout.startswith("t: 5 definitions in 2 files; 1 reported, 1 right; "
                                            "recall 20.00%, precision 100.00%"), p.stdout)


class DriverTest(unittest.TestCase):
    """score.py end to end: ctags and a --tool command on a set made by hand."""

    def test_table(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = os.path.join(tmp, "corpus", "truth", "x")
            os.makedirs(os.path.join(root, "sub"))
            with open(os.path.join(root, "a.c"), "w") as f:
                f.write("\n\nint main(void)\n{ return 0; }\n")
            with open(os.path.join(root, "sub", "b.h"), "w") as f:
                f.write("\n")
            sets = os.path.join(tmp, "sets")
            os.mkdir(sets)
            write_truth(sets)
            tool = os.path.join(tmp, "tool.py")
            with open(tool, "w") as f:
                f.write("import json, sys\n"
                        "for a in sys.argv[1:]:\n"
                        "    print(json.dumps({'file': a, 'line': 3, 'name': 'main'}))\n")
            argv = [sys.executable, os.path.join(here, "score.py"), "--sets-dir", sets,
                    "--tool", f"mine={sys.executable} {tool}"]
            if subprocess.run(["ctags", "--version"], capture_output=True).returncode != 0:
                argv.append("--no-ctags")
            env = dict(os.environ, FUNCSCAN_CORPUS=os.path.join(tmp, "corpus"))
            p = subprocess.run(argv, capture_output=True, text=True, env=env, check=True)
        rows = p.stdout.splitlines()
        self.assertEqual(rows[0].split(" | ")[:6],
                         ["| set", "language", "files", "definitions", "skipped ranges", "tool"])
        mine = [r for r in rows if "| mine |" in r]
        # main is right; sub/b.h:3 is a false report; four definitions are missed.
        self.assertEqual([r.rsplit(" | ", 1)[0] for r in mine],
                         ["| t | c++ | 2 | 5 | 1 | mine | 20.00% | 50.00% | 28.57%"])
        if "--no-ctags" not in argv:
            self.assertIn("| t | c++ | 2 | 5 | 1 | ctags | 20.00% | 100.00% | 33.33% |", p.stdout)


SOURCE = """\
#define MK(n) int n() { return 1; }
MK(made)
struct S {
  S() = default;
  S(int) {}
  ~S() = delete;
  int operator()(int x) const { return x; }
  operator bool() const { return true; }
  friend bool operator==(const S&, const S&) = default;
};
template <class T> struct W { W() {} ~W() {} operator T() const { return T(); } };
int outer() {
  auto l = [](int a) { return a; };
  struct Local { int m() { return 3; } };
  return l(Local().m());
}
#if 0
int never() { return 0; }
#endif
int knr(a) int a; { return a; }
W<int> w; int use() { return w; }
template <class F> struct A {}; struct C { template <class R> operator A<R(int)>() { return {}; } };
"""
WANT = [("5", "constructor", "S", "S"), ("7", "cxx_method", "S", "operator()"),
        ("8", "conversion_function", "S", "operator bool"),
        ("11", "constructor", "W", "W"), ("11", "conversion_function", "W", "operator T"),
        ("11", "destructor", "W", "~W"),
        ("12", "function_decl", "", "outer"), ("14", "cxx_method", "outer::Local", "m"),
        ("21", "function_decl", "", "use"),
        ("22", "function_template", "C", "operator A<R(int)>")]


C_SOURCE = """\
#define NAME real
int NAME(void) { return 0; }
int knr(a, b)
  int a; char *b;
{ return a; }
#ifdef NOT_SET
int one(void) { return 1; }
#else
int two(void) { return 2; }
#endif
"""


def make_truth(name, text, lang, *args):
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, name)
        with open(src, "w") as f:
            f.write(text)
        out = os.path.join(tmp, "a.truth.gz")
        subprocess.run(["/usr/bin/python3", os.path.join(here, "maketruth.py"), "--set", "a",
                        "--lang", lang, "--root", tmp, "-o", out, "--", src, *args],
                       check=True, capture_output=True)
        with gzip.open(out, "rt") as f:
            return [line.rstrip("\n").split("\t") for line in f if not line.startswith("#")]


@unittest.skipUnless(os.path.exists("/usr/lib/python3/dist-packages/clang/cindex.py"),
                     "python3-clang-14 is not installed")
class MakerTest(unittest.TestCase):
    def test_c(self):
        recs = make_truth("a.c", C_SOURCE, "c")
        self.assertEqual(recs, [["R", recs[0][1]], ["L", "c"], ["F", "a.c"],
                                ["S", "a.c", "6", "8"], ["M", "a.c", "2", "5", "real"],
                                ["D", "a.c", "3", "5", "5", "function_decl", "", "knr"],
                                ["D", "a.c", "9", "5", "9", "function_decl", "", "two"]])

    def test_cxx(self):
        recs = make_truth("a.cpp", SOURCE, "c++", "-std=c++20", "-Wno-everything")
        self.assertEqual([r for r in recs if r[0] in "FSM"],
                         [["F", "a.cpp"], ["S", "a.cpp", "17", "19"],
                          ["M", "a.cpp", "2", "1", "made"]])
        # K&R definitions are C only: in C++ line 20 is no definition at all.
        self.assertEqual([(r[2], r[5], r[6], r[7]) for r in recs if r[0] == "D"], WANT)


if __name__ == "__main__":
    unittest.main()
