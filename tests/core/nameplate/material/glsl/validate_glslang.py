"""Compiles and links every test material's shaders in the five GLSL dialects with glslang.

Usage: validate_glslang.py <material_shader_dump> <stubs file> <work folder>
Exits 77 (skipped) when glslangValidator is not installed, or 1 when the environment variable CI is
"true": CI must run the check.
"""
import concurrent.futures
import os
import pathlib
import shutil
import subprocess
import sys

DIALECTS = ["core_330", "core_330_ubo", "legacy_150", "compat_130", "es_300"]
# Variants of a dialect, each with these names defined after the version line.
DIALECT_DEFINES = {
    "core_330": [[], ["OIT_ALPHA_ONLY"], ["OIT_ACCUMULATE"]],
    "core_330_ubo": [[], ["NAMEPLATE_SCREEN_FIRST"]],
}


def read_stubs(path):
    sections, name = {}, None
    for line in path.read_text().splitlines(keepends=True):
        if line.startswith("//! "):
            name = line[4:].strip()
            sections[name] = ""
        elif name:
            sections[name] += line
    return sections


def prepare(text, stubs, defines):
    lines = text.splitlines(keepends=True)
    out = [lines[0]] + ["#define %s\n" % d for d in defines]
    for line in lines[1:]:
        if line.startswith("#include <minecraft:"):
            out.append(stubs[line.strip()[len("#include <minecraft:"):-1]])
        else:
            out.append(line)
    return "".join(out)


def run(tool, args):
    done = subprocess.run([tool] + args, capture_output=True, text=True)
    return done.returncode == 0, done.stdout + done.stderr


def main():
    tool = shutil.which("glslangValidator")
    if tool is None:
        print("glslangValidator not found (Debian package glslang-tools): shader check not run")
        return 1 if os.environ.get("CI") == "true" else 77
    dump, stubs_path, work = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    shutil.rmtree(work, ignore_errors=True)
    subprocess.run([dump, str(work / "raw")], check=True)
    stubs = read_stubs(stubs_path)
    pairs = []
    used = set()
    for frag in sorted((work / "raw").glob("*.frag")):
        dialect = frag.stem.split(".")[1]
        text = frag.read_text()
        # A variant whose names the shader never tests is the plain shader again.
        plain = prepare(text, stubs, [])
        variants = [d for d in DIALECT_DEFINES.get(dialect, [[]]) if all(n in plain for n in d)]
        for defines in variants:
            used.add((dialect, tuple(defines)))
            tag = "+".join([frag.stem] + defines)
            stage = work / "checked" / tag
            stage.mkdir(parents=True, exist_ok=True)
            f, v = stage / "shader.frag", stage / "shader.vert"
            f.write_text(prepare(text, stubs, defines))
            v.write_text(prepare(frag.with_suffix(".vert").read_text(), stubs, defines))
            pairs.append((tag, v, f))
    # Each stage compiled on its own, in one run per stage; a failed run is repeated per file to
    # name the culprits. Then each pair linked.
    jobs = []
    for stage, files in (("frag", [f for _, _, f in pairs]), ("vert", [v for _, v, _ in pairs])):
        ok, _ = run(tool, ["-S", stage] + [str(x) for x in files])
        if not ok:
            jobs += [["-S", stage, str(x)] for x in files]
    jobs += [["-l", str(v), str(f)] for _, v, f in pairs]
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        results = list(pool.map(lambda args: (args, run(tool, args)), jobs))
    failures = ["%s\n%s" % (" ".join(args), log) for args, (ok, log) in results if not ok]
    # Every variant must meet a shader that tests its names, or it checks nothing.
    for dialect, variants in DIALECT_DEFINES.items():
        failures += ["%s with %s: no shader tests these names" % (dialect, d)
                     for d in variants if (dialect, tuple(d)) not in used]
    for failure in failures:
        print(failure)
    print("%d shaders compiled and %d pairs linked, %d failures" % (2 * len(pairs), len(pairs), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
