#!/usr/bin/env python3
"""Fails when two files of one unity-built folder give a file-local name the same spelling.

The libraries and test programs compile four files as one (cmake/Unity.cmake): there, two
helpers called alike either clash, depending on which files happen to share a batch, or worse,
one silently becomes an overload the other file's calls may pick. File-local means defined at
the start of a line inside an anonymous namespace, or declared static.
Usage: checkunitynames.py <source root>
"""
import collections
import pathlib
import re
import sys

DEFINITION = re.compile(
    r"^(?:static\s+|inline\s+|constexpr\s+|const\s+|\[\[\w+\]\]\s+)*"
    r"(?:(?:struct|class|enum(?:\s+class)?)\s+(\w+)"        # a type
    r"|using\s+(\w+)\s*="                                   # an alias
    r"|[\w:<>,\s\*&]*?[\s\*&](\w+)\s*(?:\(|=|\{|\[))")       # a function or a constant
KEYWORDS = {"return", "if", "for", "while", "switch", "else", "case", "namespace", "template",
            "TEST", "TEST_F", "TEST_P", "Q_OBJECT", "operator"}


def local_names(path):
    names = set()
    depth = 0  # anonymous namespaces open at this point
    raw = ""  # the end of the raw string literal (SQL, XML) the line is in
    for line in path.read_text(encoding="utf-8").splitlines():
        if raw:
            if raw in line:
                raw = ""
            continue
        opened = re.search(r'R"(\w*)\(', line)
        if opened and ")" + opened.group(1) + '"' not in line[opened.end():]:
            raw = ")" + opened.group(1) + '"'
        if re.match(r"^namespace\s*\{", line):
            depth += 1
            continue
        if depth and re.match(r"^\}\s*//\s*namespace", line):
            depth -= 1
            continue
        if not line or line[0].isspace() or line.startswith(("//", "#", "}")):
            continue
        if not depth and not line.startswith("static "):
            continue
        m = DEFINITION.match(line)
        if not m:
            continue
        name = next(g for g in m.groups() if g)
        if name not in KEYWORDS and "::" + name not in line:
            names.add(name)
    return names


def groups(root):
    """Each unity-built target as a list of its .cpp files."""
    core = root / "src" / "core"
    card = sorted((core / "card").glob("*.cpp"))
    yield [p for p in sorted(core.rglob("*.cpp")) if p not in card]
    yield card
    yield sorted((root / "src" / "ui").rglob("*.cpp"))
    program = re.compile(r"brenlow_[gq]test\(\s*\w+\s+([^)]*)\)")
    for cmake in sorted((root / "tests").rglob("CMakeLists.txt")):
        for m in program.finditer(cmake.read_text(encoding="utf-8")):
            yield [cmake.parent / f for f in m.group(1).split() if f.endswith(".cpp")]


def main():
    root = pathlib.Path(sys.argv[1])
    failures = []
    for files in groups(root):
        seen = collections.defaultdict(list)
        for cpp in files:
            for name in local_names(cpp):
                seen[name].append(cpp.relative_to(root).as_posix())
        for name, where in sorted(seen.items()):
            if len(where) > 1:
                failures.append(f"{name}: {', '.join(where)}")
    for f in failures:
        print("file-local name used by more than one file of a unity build:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
