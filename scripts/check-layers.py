#!/usr/bin/env python3
"""Fails when a module of src/core includes a module above it.

The modules are stacked from the bottom up (LAYERS): a module may include itself and any module
on a lower line. Modules on one line stand side by side: they may include each other, but not
both ways round, so the check also fails on a loop between them. A module that needs something
from a module above it takes it as a small interface or a plain value, defined where it is used.

Usage: check-layers.py [src/core folder]   (default: the src/core of this repository)
"""

import pathlib
import re
import sys

# From the bottom up. A module is a folder of src/core; effects/ is four modules (its subfolders),
# below which headers directly in effects/ (none yet) would hold what they share, and so are the
# subfolders of nameplate/, below which the headers directly in nameplate/ hold the records its
# modules share. The subfolders of asset/ count as asset. The subfolders of scene/ are the stages
# of a frame in the order they run, each a module; the scene record (the headers directly in
# scene/ and scene/record/) stands beside them (RECORDS).
LAYERS = [
    ["util"],
    ["issues", "json"],
    ["molang"],
    ["container"],
    ["model", "texture", "palette"],
    ["wearer", "animation"],
    ["controller"],
    ["effects"],
    ["effects/sound"],
    ["effects/read"],
    ["effects/engine"],
    ["effects/draw"],
    ["asset"],
    ["scene/load"],
    ["scene/rig"],
    ["scene/animate"],
    ["scene/pose"],
    ["scene/effects"],
    ["scene/skin"],
    ["scene/frame"],
    ["scene/build", "scene"],
    ["nameplate"],
    ["nameplate/material"],
    ["nameplate/format"],
    ["nameplate/fallback"],
    ["nameplate/place"],
    ["nameplate/motion"],
    ["nameplate/paint"],
    ["nameplate/raster"],
    ["nameplate/live"],
    ["reports"],
]

# A record holds the state that a module's stages share: it may include each of its stages (the
# state of every stage lives in it), and each stage may include it; to everything else it is a
# module on its line of LAYERS. A stage reaches a later stage only through the record.
RECORDS = {
    "scene": {"scene/load", "scene/rig", "scene/animate", "scene/pose", "scene/effects",
              "scene/skin", "scene/frame", "scene/build"},
}
# Folders that count as another module: the scene record's own folder.
ALIASES = {"scene/record": "scene"}

# Includes allowed to break the order, as (including file, included file) below src/core. Keep it
# empty: a module that needs something from above takes it as a plain value. An entry that no
# longer matches an include fails the check too.
KNOWN_EXCEPTIONS: set[tuple[str, str]] = set()

SCRIPT = pathlib.Path(__file__).name
SPLIT_MODULES = {"effects", "nameplate", "scene"}  # folders whose subfolders are modules of their own
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def module_of(path):
    """The module of a path below src/core: "asset/sections/x.hpp" -> "asset",
    "effects/read/x.hpp" -> "effects/read", "nameplate/x.hpp" -> "nameplate",
    "scene/record/x.hpp" -> "scene"."""
    parts = path.split("/")
    if parts[0] in SPLIT_MODULES and len(parts) > 2:
        module = parts[0] + "/" + parts[1]
        return ALIASES.get(module, module)
    return parts[0]


def record_link(module, target):
    """Whether an include from module to target joins a record and one of its stages."""
    return target in RECORDS.get(module, ()) or module in RECORDS.get(target, ())


def find_loop(edges, modules):
    """A list of modules that include each other round in a loop, or None."""
    state = {}  # module -> 1 while on the path, 2 when done

    def visit(module, path):
        state[module] = 1
        path.append(module)
        for target in sorted(edges.get(module, ())):
            if state.get(target) == 1:
                return path[path.index(target):] + [target]
            if target not in state:
                loop = visit(target, path)
                if loop:
                    return loop
        path.pop()
        state[module] = 2
        return None

    for module in sorted(modules):
        if module not in state:
            loop = visit(module, [])
            if loop:
                return loop
    return None


def check(root):
    level = {module: i for i, line in enumerate(LAYERS) for module in line}
    failures = []
    used_exceptions = set()
    side_edges = {}  # includes between modules of one line
    for source in sorted(root.rglob("*")):
        if source.suffix not in (".hpp", ".cpp") or not source.is_file():
            continue
        relative = source.relative_to(root).as_posix()
        module = module_of(relative)
        if module not in level:
            failures.append(f"{relative}: module {module} is not in LAYERS of {SCRIPT}")
            continue
        for number, line in enumerate(source.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            included = match.group(1)
            target = module_of(included)
            if target == module:
                continue
            if target not in level:
                if (root / included).exists():
                    failures.append(
                        f"{relative}:{number}: module {target} is not in LAYERS of {SCRIPT}")
                continue  # not a file of src/core
            if record_link(module, target):
                continue
            if (relative, included) in KNOWN_EXCEPTIONS:
                used_exceptions.add((relative, included))
                continue
            if level[target] > level[module]:
                failures.append(f"{relative}:{number}: {module} includes {included}, "
                                f"of {target}, a module above it")
            elif level[target] == level[module]:
                side_edges.setdefault(module, set()).add(target)
    loop = find_loop(side_edges, side_edges.keys())
    if loop:
        failures.append("modules include each other in a loop: " + " -> ".join(loop))
    for relative, included in sorted(KNOWN_EXCEPTIONS - used_exceptions):
        failures.append(f"{relative} no longer includes {included}: "
                        "remove it from KNOWN_EXCEPTIONS")
    return failures


def main():
    default = pathlib.Path(__file__).resolve().parent.parent / "src" / "core"
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else default
    if not root.is_dir():
        print(f"no folder {root}", file=sys.stderr)
        return 2
    failures = check(root)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
