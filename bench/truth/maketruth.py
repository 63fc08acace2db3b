#!/usr/bin/python3
"""Truth records from clang's own view of a code base: every function definition written with a
body of its own, at the spelling location of its name, and the line ranges that the
configuration's preprocessor branches leave out.

Runs with Debian's python3-clang-14 (so with /usr/bin/python3, whose dist-packages hold it):

    maketruth.py --set NAME --lang c|c++ --root DIR [--prefix P]... [--corpus DIR] [--note TEXT] \
        -o OUT.gz -- TU [ARGS]... [--tu TU [ARGS]...]...

Each TU is parsed with its own compiler arguments. The records kept are those in files under ROOT
(and, with --prefix, only those whose path relative to ROOT starts with one of the prefixes).
The output is gzipped TSV, one record a line, its first field the record's type:
    R  root                                   the folder the paths are relative to, with a
                                              leading $FUNCSCAN_CORPUS when it is in --corpus
    L  c or c++                               the language
    F  file                                   a file of the set (parsed, directly or included)
    S  file  first_line  last_line             lines that no parse of the file compiled
    M  file  line  column  name                a definition whose name a macro makes: the
                                              scorer counts records on its line neither way
    D  file  line  column  end_line  kind  scope  name
Paths are relative to ROOT. A line is left out only when every parse that read its file skipped it.
"""
import argparse
import ctypes
import gzip
import io
import os
import re
import sys
import time

import clang.cindex as ci

ci.Config.set_library_file("/usr/lib/llvm-14/lib/libclang-14.so.1")
K = ci.CursorKind

FUNCTION_KINDS = {K.FUNCTION_DECL, K.CXX_METHOD, K.CONSTRUCTOR, K.DESTRUCTOR,
                  K.CONVERSION_FUNCTION, K.FUNCTION_TEMPLATE}
BODY_KINDS = {K.COMPOUND_STMT, K.CXX_TRY_STMT}
# Declarations whose children may hold more definitions.
CONTAINER_KINDS = {K.NAMESPACE, K.LINKAGE_SPEC, K.UNEXPOSED_DECL, K.STRUCT_DECL, K.CLASS_DECL,
                   K.UNION_DECL, K.CLASS_TEMPLATE, K.CLASS_TEMPLATE_PARTIAL_SPECIALIZATION,
                   K.FRIEND_DECL, K.EXPORT_DECL if hasattr(K, "EXPORT_DECL") else K.NAMESPACE}
METHOD_KINDS = {K.CXX_METHOD, K.CONSTRUCTOR, K.DESTRUCTOR, K.CONVERSION_FUNCTION}
CLASS_KINDS = {K.STRUCT_DECL, K.CLASS_DECL, K.UNION_DECL}
CLASS_IDS = {k.value for k in CLASS_KINDS}
BODY_IDS = {k.value for k in BODY_KINDS}
FIRST_STMT = 200  # CXCursor_FirstStmt; the expressions are below it
SCOPE_KINDS = {K.NAMESPACE, K.STRUCT_DECL, K.CLASS_DECL, K.UNION_DECL, K.CLASS_TEMPLATE,
               K.CLASS_TEMPLATE_PARTIAL_SPECIALIZATION}


class _RangeList(ctypes.Structure):
    _fields_ = [("count", ctypes.c_uint), ("ranges", ctypes.POINTER(ci.SourceRange))]


def _lib():
    lib = ci.conf.lib
    lib.clang_getAllSkippedRanges.restype = ctypes.POINTER(_RangeList)
    lib.clang_getAllSkippedRanges.argtypes = [ctypes.c_void_p]
    lib.clang_disposeSourceRangeList.argtypes = [ctypes.POINTER(_RangeList)]
    lib.clang_getSpellingLocation.argtypes = [ci.SourceLocation, ctypes.c_void_p,
                                              ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
    return lib


def spelling(lib, loc):
    """(file name, line, column) of where the characters at LOC are written."""
    f, line, col = ci.c_object_p(), ctypes.c_uint(), ctypes.c_uint()
    lib.clang_getSpellingLocation(loc, ctypes.byref(f), ctypes.byref(line), ctypes.byref(col), None)
    name = lib.clang_getFileName(ci.File(f)) if f else None
    if isinstance(name, bytes):
        name = name.decode("utf-8", "surrogateescape")
    return name, line.value, col.value


def conversion_name(text):
    """The name of a conversion function at the start of TEXT: up to its parameters' "(", which
    is the first one outside template arguments (operator Action<R(Args...)>)."""
    depth = 0
    for i, ch in enumerate(text):
        if ch == "<":
            depth += 1
        elif ch == ">" and depth:
            depth -= 1
        elif ch == "(" and not depth:
            return text[:i]
    return text


class Maker:
    def __init__(self, root, prefixes, lang):
        self.root = os.path.realpath(root)
        self.prefixes = prefixes
        self.lang = lang
        self.lib = _lib()
        self.defs = {}          # (file, line, name) -> record
        self.files = set()
        self.skipped = {}       # file -> set of lines skipped by every parse so far
        self.macro_made = set()
        self.rel_cache = {}
        self.text_cache = {}
        self.guard_cache = {}

    def rel(self, path):
        """Path relative to the root, or None when the file is outside the set."""
        if path is None:
            return None
        r = self.rel_cache.get(path)
        if r is None:
            full = os.path.realpath(path)
            r = os.path.relpath(full, self.root)
            if r.startswith("..") or (self.prefixes and not r.startswith(tuple(self.prefixes))):
                r = ""
            self.rel_cache[path] = r
        return r or None

    def parse(self, tu_path, args):
        index = ci.Index.create()
        opts = ci.TranslationUnit.PARSE_DETAILED_PROCESSING_RECORD
        tu = index.parse(tu_path, args=args, options=opts)
        errors = [d for d in tu.diagnostics if d.severity >= ci.Diagnostic.Error]
        for d in errors[:5]:
            print(f"maketruth: {tu_path}: {d}", file=sys.stderr)
        seen = {self.rel(tu_path)}
        for inc in tu.get_includes():
            seen.add(self.rel(inc.include.name))
        seen.discard(None)
        self.files |= seen
        self.collect_skipped(tu, seen)
        for c in tu.cursor.get_children():
            self.visit(c, in_body=False)
        return len(errors)

    def collect_skipped(self, tu, seen):
        lst = self.lib.clang_getAllSkippedRanges(tu)
        per_file = {}
        try:
            for i in range(lst.contents.count):
                r = lst.contents.ranges[i]
                s, e = r.start, r.end
                f = self.rel(s.file.name if s.file else None)
                if f is not None and s.line != self.guard_line(s.file.name):
                    per_file.setdefault(f, []).append((s.line, e.line))
        finally:
            self.lib.clang_disposeSourceRangeList(lst)
        for f in seen:
            lines = self.lines_of_passes(per_file.get(f, []))
            old = self.skipped.get(f)
            self.skipped[f] = lines if old is None else (old & lines)

    def guard_line(self, path):
        """The line of the include guard's #ifndef, if the file has one. A range skipped from
        there is a second reading of the header (the preprocessor does not always take the
        shortcut past a guarded file), not a branch that the configuration leaves out."""
        if path in self.guard_cache:
            return self.guard_cache[path]
        guard, name, in_comment = None, None, False
        for number, raw in enumerate(self.text(path), 1):
            line = raw.decode("latin-1")
            if in_comment:
                if "*/" not in line:
                    continue
                line, in_comment = line.split("*/", 1)[1], False
            line = re.sub(r"/\*.*?\*/", " ", line).split("//")[0]
            if "/*" in line:
                line, in_comment = line.split("/*")[0], True
            line = line.strip()
            if not line:
                continue
            if name is None:
                m = re.match(r"#\s*(?:ifndef\s+(\w+)|if\s+!\s*defined\s*\(?\s*(\w+))", line)
                if not m:
                    break
                name, guard = m.group(1) or m.group(2), number
                continue
            if not re.match(r"#\s*define\s+" + re.escape(name) + r"\b", line):
                guard = None
            break
        self.guard_cache[path] = guard
        return guard

    @staticmethod
    def lines_of_passes(ranges):
        """Lines skipped on every reading of a file within one parse. The ranges come in the order
        the preprocessor met them; one that starts before the previous one ends begins a new
        reading of the file (a header read twice without the include-guard shortcut)."""
        passes, cur, last = [], set(), 0
        for a, b in ranges:
            if a <= last and cur:
                passes.append(cur)
                cur = set()
            cur.update(range(a, b + 1))
            last = b
        passes.append(cur)
        out = passes[0]
        for p in passes[1:]:
            out &= p
        return out

    def visit(self, c, in_body):
        try:
            k = c.kind
        except ValueError:
            return  # a kind the binding does not know: no declaration of ours
        if k in FUNCTION_KINDS:
            self.function(c)
        elif k in CONTAINER_KINDS:
            if k in CLASS_KINDS or k == K.CLASS_TEMPLATE:
                loc = c.location
                if not in_body and loc.file is not None and self.rel(loc.file.name) is None \
                        and k != K.CLASS_TEMPLATE:
                    return  # a class outside the set holds none of its definitions
            for ch in c.get_children():
                self.visit(ch, in_body)

    def function(self, c):
        body = None
        for ch in c.get_children():
            if ch._kind_id in BODY_IDS:
                body = ch
        if body is None:
            return
        loc = c.location
        f = self.rel(loc.file.name if loc.file else None)
        if f is not None and self.body_written(c, body):
            sp = spelling(self.lib, loc)
            if sp[0] is None or os.path.realpath(sp[0]) != os.path.realpath(loc.file.name) \
                    or sp[1] != loc.line or sp[2] != loc.column \
                    or not self.written_at(loc.file.name, loc.line, loc.column, c.spelling):
                # Counted neither way: the line holds a definition whose name no lexical
                # reader can know.
                self.macro_made.add((f, loc.line, loc.column, c.spelling))
                if os.environ.get("MAKETRUTH_DEBUG"):
                    print(f"macro-made: {f}:{loc.line}:{loc.column}: {c.spelling}", file=sys.stderr)
            else:
                name = self.written_name(c, loc)
                key = (f, loc.line, name)
                if key not in self.defs:
                    self.defs[key] = (f, loc.line, loc.column, c.extent.end.line,
                                      c.kind.name.lower(), self.scope(c), name)
        if self.lang == "c++":
            # Classes local to the body hold member functions of their own.
            self.local_classes(body)

    def local_classes(self, stmt):
        # Raw kind numbers: the binding names fewer statement kinds than libclang 14 has.
        for ch in stmt.get_children():
            k = ch._kind_id
            if k == K.DECL_STMT.value:
                for d in ch.get_children():
                    if d._kind_id in CLASS_IDS:
                        self.visit(d, in_body=True)
            elif FIRST_STMT <= k < FIRST_STMT + 100:
                self.local_classes(ch)

    def body_written(self, c, body):
        """Whether the body is in the source: clang gives a function that is "= default" a body
        of its own making when it defines it, placed in the declaration."""
        if c.kind in METHOD_KINDS and c.is_default_method():
            return False
        loc = body.extent.start
        if loc.file is None:
            return False
        lines = self.text(loc.file.name)
        text = lines[loc.line - 1][loc.column - 1:] if loc.line <= len(lines) else b""
        if text.startswith(b"{") or text.startswith(b"try"):
            return True
        if os.environ.get("MAKETRUTH_DEBUG"):
            print(f"body at {loc.file.name}:{loc.line}:{loc.column}: {text[:30]}", file=sys.stderr)
        # Anything else is a macro whose expansion holds the body, or the one that a friend
        # comparison operator "= default" gets, placed at the last letter of "default".
        line = lines[loc.line - 1][:loc.column] if loc.line <= len(lines) else b""
        return not (line.endswith(b"default") or text.startswith((b"default", b"=", b";")))

    def text(self, path):
        lines = self.text_cache.get(path)
        if lines is None:
            with open(path, "rb") as fh:
                lines = fh.read().split(b"\n")
            self.text_cache[path] = lines
        return lines

    def written_name(self, c, loc):
        """The name as the definition writes it. libclang spells a class template's constructor
        and destructor with the template's parameters (atomic<_Tp>) and a conversion function
        with the canonical type (operator type-parameter-0-0)."""
        name = c.spelling
        k = c.kind
        parent = c.semantic_parent.spelling if k == K.FUNCTION_TEMPLATE else None
        if k in (K.CONSTRUCTOR, K.DESTRUCTOR) or name.split("<")[0] == parent:
            return name.split("<")[0]
        if name.startswith("~"):
            return name.split("<")[0]
        if k == K.CONVERSION_FUNCTION or (k == K.FUNCTION_TEMPLATE and
                                          name.startswith("operator ") and
                                          name[9:].split()[0] not in ("new", "delete")):
            text = self.text_cache[loc.file.name][loc.line - 1][loc.column - 1:]
            text = conversion_name(text.decode("utf-8", "surrogateescape"))
            return " ".join(text.split())
        return name

    def written_at(self, path, line, column, name):
        """Whether the source has NAME at LINE:COLUMN. libclang 14 reports the place of a macro's
        use as the spelling of a name that the macro's body spells, so this is what tells a
        name written in the code from one a macro makes."""
        lines = self.text(path)
        if line > len(lines):
            return False
        text = lines[line - 1][column - 1:]
        if name.startswith("operator"):
            return text.startswith(b"operator")
        if name.startswith("~"):
            return text[:1] == b"~"
        word = name.split("<")[0].encode()
        rest = text[len(word):len(word) + 1]
        return text.startswith(word) and not (rest.isalnum() or rest == b"_")

    @staticmethod
    def scope(c):
        parts = []
        p = c.semantic_parent
        while p is not None and p.kind != K.TRANSLATION_UNIT:
            if p.kind in SCOPE_KINDS:
                parts.append(p.spelling or "(anonymous)")
            elif p.kind in FUNCTION_KINDS:
                parts.append(p.spelling)
            p = p.semantic_parent
        return "::".join(reversed(parts))

    def write(self, out, set_name):
        # No time stamp nor name in the gzip header, so that the same records give the same bytes.
        with open(out, "wb") as raw, gzip.GzipFile(filename="", mode="wb", fileobj=raw,
                                                   mtime=0) as z, \
                io.TextIOWrapper(z, encoding="utf-8", newline="\n") as o:
            o.write(f"# truth set {set_name}: R root | L lang | F file | S file first last | "
                    f"M file line column name | D file line column end_line kind scope name\n")
            if self.note:
                o.write(f"# {self.note}\n")
            o.write(f"R\t{self.root_label}\nL\t{self.lang}\n")
            for f in sorted(self.files):
                o.write(f"F\t{f}\n")
            for f in sorted(self.skipped):
                lines = sorted(self.skipped[f])
                i = 0
                while i < len(lines):
                    j = i
                    while j + 1 < len(lines) and lines[j + 1] == lines[j] + 1:
                        j += 1
                    o.write(f"S\t{f}\t{lines[i]}\t{lines[j]}\n")
                    i = j + 1
            for rec in sorted(self.macro_made):
                o.write("M\t" + "\t".join(str(x) for x in rec) + "\n")
            for key in sorted(self.defs):
                o.write("D\t" + "\t".join(str(x) for x in self.defs[key]) + "\n")


def split_tus(rest):
    tus, cur = [], None
    for a in rest:
        if a == "--tu":
            cur = None
            continue
        if cur is None:
            cur = [a, []]
            tus.append(cur)
        else:
            cur[1].append(a)
    return tus


def main():
    argv = sys.argv[1:]
    if "--" not in argv:
        sys.exit("maketruth: usage: maketruth.py OPTIONS -- TU ARGS... [--tu TU ARGS...]...")
    cut = argv.index("--")
    ap = argparse.ArgumentParser()
    ap.add_argument("--set", required=True)
    ap.add_argument("--lang", choices=["c", "c++"], required=True)
    ap.add_argument("--root", required=True)
    ap.add_argument("--prefix", action="append", default=[])
    ap.add_argument("--corpus", help="the corpus folder, named $FUNCSCAN_CORPUS in the output")
    ap.add_argument("--note", default="", help="a comment line for the output: where it is from")
    ap.add_argument("-o", "--output", required=True)
    opt = ap.parse_args(argv[:cut])
    m = Maker(opt.root, opt.prefix, opt.lang)
    m.root_label = m.root
    m.note = opt.note
    if opt.corpus:
        rel = os.path.relpath(m.root, os.path.realpath(opt.corpus))
        if not rel.startswith(".."):
            m.root_label = "$FUNCSCAN_CORPUS/" + rel
    t0 = time.time()
    errors = 0
    for tu, args in split_tus(argv[cut + 1:]):
        errors += m.parse(tu, args)
    m.write(opt.output, opt.set)
    nskip = sum(len(v) for v in m.skipped.values())
    print(f"maketruth: {opt.set}: {len(m.files)} files, {len(m.defs)} definitions, "
          f"{nskip} skipped lines, {len(m.macro_made)} made by macros, {errors} errors, "
          f"{time.time() - t0:.1f} s", file=sys.stderr)


if __name__ == "__main__":
    main()
