#!/usr/bin/env python3
"""Fails when a helper of one file of a unity batch could be taken for another function.

A unity build compiles a batch of .cpp files as one translation unit, so the helpers each file
keeps to itself (in its anonymous namespace, or static) meet in one scope. Two helpers of one name
then either clash, which the compiler reports, or overload each other, and a call in one file may
quietly take the other file's helper; so may a call of a function that a header declares under
the helper's name. This check reads the batches CMake generated in a build tree
(Unity/unity_*_cxx.cxx) and fails on any name that two files of a batch declare at the top of
their anonymous namespace or as static, and on any such name that a header of the source folders
declares as a function.

It reads declarations the way clang-format lays them out: one per line, starting in column 0.

The batches are those of the library's targets (the build folder's src/); the test programs keep
each file's helpers in a namespace of its own and need no check.

Usage: check-unity-batches.py <build folder> <source folder>...
"""

import pathlib
import re
import sys

UNITY_INCLUDE = re.compile(r'^#include "([^"]+\.cpp)"', re.M)
OPEN_ANONYMOUS = "namespace {"
CLOSE_ANONYMOUS = "}  // namespace"
DECLARATIONS = [
    re.compile(r"^(?:template\s*<.*>\s*)?(?:struct|class|union|enum(?:\s+class)?)\s+(\w+)"),
    re.compile(r"^using\s+(\w+)\s*="),
    # A function or variable: the first name before "(", "=", "{", "[" or ";" on the line that
    # does not follow "::" (a member defined outside its class is no helper of the file's).
    re.compile(r"^(?!return\b|using\b|namespace\b|template\b|typedef\b|static_assert\b|friend\b)"
               r"(?:static\s+)?[\w:<>,*&\s]*?(?<!::)\b(?!operator\b)([A-Za-z_]\w*)\s*(?:\(|=|\{|\[|;)"),
]


def own_names(path):
    """The names a .cpp file declares for itself: at the top of its anonymous namespace, and the
    static ones at the top of any other namespace."""
    names = set()
    depth = 0  # open anonymous namespaces
    for line in path.read_text(encoding="utf-8").splitlines():
        if line == OPEN_ANONYMOUS:
            depth += 1
            continue
        if depth and line == CLOSE_ANONYMOUS:
            depth -= 1
            continue
        if not line or line[0].isspace() or line.startswith(("//", "#", "}")):
            continue
        if depth == 0 and not line.startswith("static "):
            continue
        for pattern in DECLARATIONS:
            match = pattern.match(line)
            if match:
                names.add(match.group(1))
                break
    return names


HEADER_FUNCTION = re.compile(
    r"^(?!return\b|using\b|namespace\b|template\b|typedef\b|static_assert\b|friend\b|struct\b"
    r"|class\b|enum\b)[\w:<>,*&\s]*?(?<!::)\b(?!operator\b)([A-Za-z_]\w*)\s*\(")


def header_functions(sources):
    """The names of the functions the headers below `sources` declare at namespace scope."""
    names = set()
    for header in sources.rglob("*.hpp"):
        for line in header.read_text(encoding="utf-8").splitlines():
            if not line or line[0].isspace() or line.startswith(("//", "#", "}")):
                continue
            match = HEADER_FUNCTION.match(line)
            if match:
                names.add(match.group(1))
    return names


def check(build, sources):
    failures = []
    public = set()
    for folder in sources:
        public |= header_functions(folder)
    batches = sorted((build / "src").glob("**/Unity/unity_*_cxx.cxx"))
    if not batches:
        return [f"no unity batches under {build / 'src'}"]
    for batch in batches:
        files = [pathlib.Path(p) for p in UNITY_INCLUDE.findall(batch.read_text(encoding="utf-8"))]
        first_owner = {}
        for source in files:
            for name in sorted(own_names(source)):
                if name in public:
                    failures.append(f"{source}: its helper {name} has the name of a function "
                                    f"that a header declares")
                owner = first_owner.setdefault(name, source)
                if owner != source:
                    failures.append(f"{batch.name}: {owner} and {source} both declare {name}")
    return failures


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    build = pathlib.Path(sys.argv[1])
    sources = [pathlib.Path(folder) for folder in sys.argv[2:]]
    failures = check(build, sources)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
