#!/usr/bin/env python3
"""Compares the material evaluator's Hash, Noise, Fbm and Hsv ops with an independent
transcription of their formulas: 1,000 random points each plus the extremes (seed 2147483647,
periods of 65536 and beyond, cells at the ends of the 32-bit range). The hash must match bit for
bit, the rest within 1e-12; colorsys gives the reference for Hsv.

Usage: noise_oracle.py PROBE   (the noise_oracle_probe program)
"""

import colorsys
import math
import random
import subprocess
import sys

MASK = 0xFFFFFFFF
INT32_MIN = -(2**31)
INT32_MAX = 2**31 - 1


def signed32(u):
    u &= MASK
    return u - 2**32 if u >= 2**31 else u


def int32(v):
    """Truncated toward zero and clamped; NaN gives 0."""
    if math.isnan(v):
        return 0
    if v >= INT32_MAX:
        return INT32_MAX
    if v <= INT32_MIN:
        return INT32_MIN
    return int(v)


def lattice_hash(ix, iy, seed):
    h = ((ix & MASK) * 0x27D4EB2D) ^ ((iy & MASK) * 0x165667B1) ^ ((seed & MASK) * 0x5BD1E995)
    h &= MASK
    h = ((h ^ (h >> 15)) * 0x2C1B3C6D) & MASK
    h = ((h ^ (h >> 12)) * 0x297A2D39) & MASK
    h ^= h >> 15
    return (h >> 8) / 16777216


def lattice_pair(i, period):
    following = signed32(i + 1)
    if period > 0:
        return i % period, following % period  # Python's % floors
    return i, following


def value_noise(x, y, px, py, seed):
    cx = float(math.floor(x))
    cy = float(math.floor(y))
    fx = x - cx
    fy = y - cy
    x0, x1 = lattice_pair(int32(cx), px)
    y0, y1 = lattice_pair(int32(cy), py)
    sx = fx * fx * (3 - 2 * fx)
    sy = fy * fy * (3 - 2 * fy)
    top = lattice_hash(x0, y0, seed) * (1 - sx) + lattice_hash(x1, y0, seed) * sx
    bottom = lattice_hash(x0, y1, seed) * (1 - sx) + lattice_hash(x1, y1, seed) * sx
    return top * (1 - sy) + bottom * sy


def fbm(x, y, px, py, seed, octaves):
    octaves = max(int32(octaves), 1)
    seed = int32(seed)
    px, py = int32(px), int32(py)
    amplitude, total, weight = 1.0, 0.0, 0.0
    for _ in range(octaves):
        total += value_noise(x, y, px, py, seed) * amplitude
        weight += amplitude
        x, y = x * 2, y * 2
        px = min(max(px * 2, INT32_MIN), INT32_MAX)
        py = min(max(py * 2, INT32_MIN), INT32_MAX)
        amplitude /= 2
        seed = signed32(seed + 1)
    return total / weight


def cases(rng):
    out = []
    for _ in range(1000):
        out.append(("hash", rng.randint(INT32_MIN, INT32_MAX), rng.randint(INT32_MIN, INT32_MAX),
                    rng.randint(INT32_MIN, INT32_MAX)))
    out += [("hash", 0, 0, 0), ("hash", INT32_MAX, INT32_MIN, INT32_MAX), ("hash", -1, -1, -1)]
    periods = [0, 1, 3, 4, 16, 65536, -5, INT32_MAX]
    for _ in range(1000):
        out.append(("noise", rng.uniform(-1e4, 1e4), rng.uniform(-1e4, 1e4), rng.choice(periods),
                    rng.choice(periods), rng.randint(INT32_MIN, INT32_MAX)))
    out += [("noise", 2147483647.5, -2147483648.5, 65536, 65536, INT32_MAX),
            ("noise", -0.25, 4.75, 4, 0, INT32_MAX)]
    for _ in range(1000):
        out.append(("fbm", rng.uniform(-300, 300), rng.uniform(-300, 300), rng.choice(periods),
                    rng.choice(periods), rng.randint(INT32_MIN, INT32_MAX), rng.randint(1, 8)))
    out += [("fbm", 1.5, 2.5, 65536, 65536, INT32_MAX, 8), ("fbm", 0.5, 0.5, 0, 0, INT32_MAX, 0)]
    for _ in range(1000):
        out.append(("hsv", rng.uniform(-3, 3), rng.uniform(0, 1), rng.uniform(0, 1)))
    out += [("hsv", 0.0, 0.0, 0.5), ("hsv", 1.0, 1.0, 1.0), ("hsv", -1 / 6, 1.0, 1.0)]
    return out


def expected(case):
    kind, *args = case
    if kind == "hash":
        return [lattice_hash(*args)]
    if kind == "noise":
        x, y, px, py, seed = args
        return [value_noise(x, y, px, py, seed)]
    if kind == "fbm":
        return [fbm(*args)]
    h, s, v = args
    return list(colorsys.hsv_to_rgb(h - math.floor(h), s, v)) + [1.0]


def main():
    rng = random.Random(44)
    all_cases = cases(rng)
    text = "".join(" ".join([c[0]] + [repr(float(a)) if isinstance(a, float) else str(a)
                                        for a in c[1:]]) + "\n" for c in all_cases)
    run = subprocess.run([sys.argv[1]], input=text, capture_output=True, text=True, check=False)
    if run.returncode != 0:
        print(run.stderr, file=sys.stderr)
        return 1
    lines = run.stdout.splitlines()
    if len(lines) != len(all_cases):
        print(f"{len(lines)} results for {len(all_cases)} cases", file=sys.stderr)
        return 1
    failures = 0
    for case, line in zip(all_cases, lines):
        got = [float(word) for word in line.split()]
        want = expected(case)
        exact = case[0] == "hash"
        same = len(got) == len(want) and all(
            g == w if exact else abs(g - w) <= 1e-12 for g, w in zip(got, want))
        if not same:
            failures += 1
            if failures <= 10:
                print(f"{case}: got {got}, expected {want}", file=sys.stderr)
    print(f"{len(all_cases) - failures} of {len(all_cases)} cases agree")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
