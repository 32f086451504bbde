#!/usr/bin/env python3
"""Compares share_by_weight with an independent transcription of the flag apportionment in exact
fractions: each band gets the whole part of length x weight / sum, the spare pixels go one each
to the largest fractional parts (the first of equal ones), and every empty band then takes a
pixel from the largest band (the first of equal ones). 1,000 random weight lists, short and long,
with zero weights, and lengths from below the band count to 65535.

Usage: flag_share_oracle.py PROBE   (the flag_share_probe program)
"""

import random
import subprocess
import sys
from fractions import Fraction


def share(weights, length):
    n = len(weights)
    total = sum(weights)
    if n == 0 or length < n or total == 0:
        return None
    exact = [Fraction(length * w, total) for w in weights]
    sizes = [int(e) for e in exact]  # non-negative: int() floors
    spare = length - sum(sizes)
    if n == 1:
        sizes[0] += spare
        spare = 0
    order = sorted(range(n), key=lambda i: (-(exact[i] - sizes[i]), i))
    for i in order[:spare]:
        sizes[i] += 1
    for i in range(n):
        if sizes[i] == 0:
            largest = max(range(n), key=lambda j: (sizes[j], -j))
            sizes[largest] -= 1
            sizes[i] = 1
    return sizes


def cases(rng):
    yield [1000, 1], 2
    yield [1, 1, 1], 2
    yield [0, 0, 0], 9
    for _ in range(1000):
        n = rng.choice([1, 2, 3, 5, 12, 40, 300])
        weights = [rng.choice([0, 1, 2, rng.randint(0, 1000), rng.randint(0, 65535)])
                   for _ in range(n)]
        length = rng.choice([rng.randint(0, n + 3), rng.randint(n, 4 * n + 10),
                             rng.randint(0, 65535)])
        yield weights, length


def main():
    rng = random.Random(69)
    inputs = list(cases(rng))
    text = "".join(f"{length} {' '.join(map(str, w))}\n" for w, length in inputs)
    out = subprocess.run([sys.argv[1]], input=text, capture_output=True, text=True, check=True)
    lines = out.stdout.splitlines()
    if len(lines) != len(inputs):
        print(f"expected {len(inputs)} lines, got {len(lines)}")
        return 1
    failures = 0
    for (weights, length), line in zip(inputs, lines):
        expected = share(weights, length)
        got = None if line == "none" else [int(v) for v in line.split()]
        if got != expected:
            failures += 1
            if failures <= 5:
                print(f"weights {weights} over {length}: expected {expected}, got {got}")
    print(f"{len(inputs) - failures} of {len(inputs)} share lists agree")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
