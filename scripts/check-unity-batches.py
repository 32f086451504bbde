#!/usr/bin/env python3
"""Fails when two files of one unity batch give one name to helpers of their own.

A unity build compiles a batch of .cpp files as one translation unit, so the helpers each file
keeps to itself (in its anonymous namespace, or static) meet in one scope. Two helpers of one name
then either clash, which the compiler reports, or overload each other, and a call in one file may
quietly take the other file's helper. This check reads the batches CMake generated in a build
tree (Unity/unity_*_cxx.cxx) and fails on any name that two files of a batch declare at the top
of their anonymous namespace or as static.

It reads declarations the way clang-format lays them out: one per line, starting in column 0.

Usage: check-unity-batches.py <build folder> [<target>...]   (default target: brisklume_core)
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


def check(build, targets):
    failures = []
    batches = []
    for target in targets:
        batches += sorted(build.glob(f"**/{target}.dir/Unity/unity_*_cxx.cxx"))
    if not batches:
        return [f"no unity batches of {', '.join(targets)} under {build}"]
    for batch in batches:
        files = [pathlib.Path(p) for p in UNITY_INCLUDE.findall(batch.read_text(encoding="utf-8"))]
        first_owner = {}
        for source in files:
            for name in sorted(own_names(source)):
                owner = first_owner.setdefault(name, source)
                if owner != source:
                    failures.append(f"{batch.name}: {owner} and {source} both declare {name}")
    return failures


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = pathlib.Path(sys.argv[1])
    targets = sys.argv[2:] or ["brisklume_core"]
    failures = check(build, targets)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
