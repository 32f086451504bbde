#!/usr/bin/env python3
"""Compares the nameplate particles with an independent transcription of their rules: 200 random
emitters (every shape and edge, pools with missing sheets, fades, wobbles, outlines of 0 to 3
points, jitter, bursts in the past, the future and at one frame) at random frames, word for
word. Rounded corners of the area shape are left to the C++ tests.

Usage: particle_oracle.py PROBE   (the particle_oracle_probe program)
"""

import math
import random
import subprocess
import sys

M64 = (1 << 64) - 1
G = 0x9E3779B97F4A7C15
G2 = (2 * G) & M64
G3 = (3 * G) & M64
CAP = 64


def fin(z):
    z &= M64
    z ^= z >> 30
    z = (z * 0xBF58476D1CE4E5B9) & M64
    z ^= z >> 27
    z = (z * 0x94D049BB133111EB) & M64
    return z ^ (z >> 31)


def draw(s, n):
    return fin(fin(fin(s + G) ^ ((G2 + n) & M64)) ^ G3)


def clamp(v, lo, hi):
    return max(lo, min(hi, v))


def wrap32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v >= 1 << 31 else v


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


class Call:
    def __init__(self, e, sheets, box, layer):
        self.e, self.sheets, self.box, self.layer = e, sheets, box, layer
        self.words = []
        lw = lh = 0
        for p in e["pool"]:
            w, h = (sheets[p][1], sheets[p][2]) if p < len(sheets) else (1, 1)
            lw, lh = max(lw, w), max(lh, h)
        self.lw, self.lh = lw, lh


def spawn_point(c, h):
    e, b = c.e, c.box
    x0, y0, x1, y1 = b["x0"], b["y0"], b["x1"], b["y1"]
    if e["shape"] == 0:
        return b["ax"], b["ay"]
    if e["shape"] == 1:
        edge = e["edge"]
        length = x1 - x0 if edge in (0, 1) else y1 - y0
        t = draw(h, 3) % length if length >= 2 else 0
        return {0: (x0 + t, y0), 1: (x0 + t, y1), 2: (x0, y0 + t), 3: (x1, y0 + t)}[edge]
    if e["shape"] == 2:
        sy = y0 + (draw(h, 4) % (y1 - y0) if y1 - y0 >= 2 else 0)
        span = x1 - x0
        return x0 + (draw(h, 3) % span if span >= 2 else 0), sy
    if b["outline"] is not None:
        pts = b["outline"]
        if len(pts) >= 2:
            px, py = pts[draw(h, 3) % len(pts)]
        elif len(pts) == 1:
            px, py = pts[0]
        else:
            px, py = 0, 0
        return px + c.lw // 2, py + c.lh // 2
    w, hh = x1 - x0, y1 - y0
    t = draw(h, 3) % (2 * (w + hh)) if w + hh > 0 else 0
    if t < w:
        return x0 + t, y0
    if t < w + hh:
        return x1, y0 + t - w
    if t < 2 * w + hh:
        return x1 - (t - w - hh), y1
    return x0, y1 - (t - 2 * w - hh)


def simulate(c, h, a):
    e = c.e
    if len(c.words) >= CAP:
        return False
    lo, hi = e["life"]
    life = lo + draw(h, 2) % (hi - lo + 1) if hi > lo else lo
    if a < 0 or a >= life:
        return True
    vx_lo, vx_hi = e["vx"]
    vy_lo, vy_hi = e["vy"]
    vx = vx_lo + (draw(h, 5) % (vx_hi - vx_lo + 1) if vx_hi > vx_lo else 0) + e["drift"][0]
    vy = vy_lo + (draw(h, 6) % (vy_hi - vy_lo + 1) if vy_hi > vy_lo else 0) + e["drift"][1]
    pool, sheets = e["pool"], c.sheets
    p, base = 0, 0
    if len(pool) >= 2:
        p = draw(h, 7) % len(pool)
        for q in pool[:p]:
            base += max(sheets[q][0], 1) if q < len(sheets) else 1
    n, hw, hh = 1, 0, 0
    if pool and pool[p] < len(sheets):
        frames, width, height = sheets[pool[p]]
        n, hw, hh = max(frames, 1), width // 2, height // 2
    f = a % n if e["frames"] == 0 else (n * a) // life
    sx, sy = spawn_point(c, h)
    dx = clamp((a * (a * e["gravity"][0] + 2 * vx) + 256) >> 9, -(2**31), 2**31 - 1)
    dy = clamp((a * (a * e["gravity"][1] + 2 * vy) + 256) >> 9, -(2**31), 2**31 - 1)
    x = wrap32(sx - hw + e["offset"][0] + dx)
    y = wrap32(sy - hh + e["offset"][1] + dy)
    if e["wobble"] is not None:
        period, wx, wy = e["wobble"]
        phase = draw(h, 8) % period if period >= 2 else 0
        pp = period if period >= 2 else 1
        j = (phase + a) % pp
        tri = pp - 2 * abs(2 * j - pp)
        x = wrap32(x + trunc_div(wx * tri, pp))
        y = wrap32(y + trunc_div(wy * tri, pp))
    x, y = clamp(x, -32768, 32767), clamp(y, -32768, 32767)
    frame = min(base + f, 65535)
    alpha = 255
    if e["fade"] is not None:
        after, to, steps = e["fade"]
        s = math.floor(life * after)
        if a >= s:
            st = max(steps, 1)
            q = ((a - s + 1) * st) // max(life - s, 1)
            step = min(q, st) if q > 0 else 1
            alpha = 255 - ((255 - to) * step) // st
    c.words.append((x & 0xFFFF) | (y & 0xFFFF) << 16 | frame << 32 | c.layer << 48 | alpha << 56)
    return True


def spawn(e, sheets, box, layer, seed, b, bursts):
    c = Call(e, sheets, box, layer)
    big = max(e["life"][1], 1)
    if e["rate"] is not None:
        every, jitter, count = e["rate"]
        every = max(every, 1)
        first = (b - jitter - big) // every + 1
        last = b // every
        if first <= last and count > 0:
            key = fin(fin(seed + G) ^ ((G2 + 9 + 256 * layer) & M64))
            for k in range(first, last + 1):
                x = fin(key ^ ((k + G3) & M64))
                for i in range(count):
                    h = draw(x, i)
                    o = draw(h, 1) % (jitter + 1) if jitter > 0 else 0
                    if not simulate(c, h, b - k * every - o):
                        return c.words
    key = fin(fin(seed + G) ^ ((G2 + 10 + 256 * layer) & M64))
    for i, (frame, count) in enumerate(bursts):
        age = (b - frame) & M64
        if age >= big or count == 0:
            continue
        d = sum(1 for f, _ in bursts[:i] if f == frame)
        t = fin(((frame + G3) & M64) ^ key)
        u = fin(fin(t + G) ^ ((G2 + d) & M64))
        for j in range(count):
            if not simulate(c, fin(u ^ ((G3 + j) & M64)), age):
                return c.words
    return c.words


def random_case(rng):
    def maybe(chance, value):
        return value if rng.random() < chance else None

    lmin, lmax = rng.randint(0, 60), rng.randint(0, 60)
    e = {
        "rate": maybe(0.7, (rng.randint(0, 12), rng.randint(0, 6), rng.randint(0, 6))),
        "vx": sorted([rng.randint(-2000, 2000) for _ in range(2)], reverse=rng.random() < 0.2),
        "vy": sorted([rng.randint(-2000, 2000) for _ in range(2)], reverse=rng.random() < 0.2),
        "gravity": (rng.randint(-300, 300), rng.randint(-300, 300)),
        "drift": (rng.randint(-300, 300), rng.randint(-300, 300)),
        "life": (lmin, lmax),
        "wobble": maybe(0.5, (rng.randint(0, 9), rng.randint(0, 8), rng.randint(0, 8))),
        "shape": rng.randint(0, 3),
        "edge": rng.randint(0, 3),
        "offset": (rng.randint(-64, 64), rng.randint(-64, 64)),
        "frames": rng.randint(0, 1),
        "fade": maybe(0.5, (rng.choice([0.0, 0.25, 0.5, 0.9, 1.5, -0.5, rng.random()]),
                            rng.randint(0, 255), rng.randint(0, 6))),
        "pool": [rng.randint(0, 4) for _ in range(rng.randint(0, 4))],
    }
    sheets = [(rng.randint(0, 5), rng.randint(0, 64), rng.randint(0, 64))
              for _ in range(rng.randint(0, 4))]
    x0, y0 = rng.randint(-50, 200), rng.randint(-50, 60)
    box = {
        "x0": x0, "y0": y0, "x1": x0 + rng.randint(-2, 120), "y1": y0 + rng.randint(-2, 40),
        "ax": rng.randint(-100, 300), "ay": rng.randint(-100, 100),
        "outline": maybe(0.5, [(rng.randint(-300, 300), rng.randint(-300, 300))
                               for _ in range(rng.randint(0, 3))]),
    }
    b = rng.choice([0, 1, 2, rng.randint(0, 50), rng.randint(0, 100000)])
    bursts = sorted((max(b - rng.randint(-5, 70), 0), rng.randint(0, 40))
                    for _ in range(rng.randint(0, 5)))
    if bursts and rng.random() < 0.5:
        bursts.insert(0, (bursts[0][0], rng.randint(1, 20)))
    return e, sheets, box, rng.randint(0, 255), rng.getrandbits(64), b, bursts


def case_line(e, sheets, box, layer, seed, b, bursts):
    rate = e["rate"] or (1, 0, 1)
    wobble = e["wobble"] or (1, 0, 0)
    fade = e["fade"] or (0.0, 0, 4)
    fields = [int(e["rate"] is not None), *rate, *e["vx"], *e["vy"], *e["gravity"], *e["drift"],
              *e["life"], int(e["wobble"] is not None), *wobble, e["shape"], e["edge"],
              *e["offset"], e["frames"], int(e["fade"] is not None), repr(fade[0]), fade[1],
              fade[2], len(e["pool"]), *e["pool"], len(sheets)]
    for sheet in sheets:
        fields += list(sheet)
    fields += [box["x0"], box["y0"], box["x1"], box["y1"], box["ax"], box["ay"], 0]
    if box["outline"] is None:
        fields.append(-1)
    else:
        fields.append(len(box["outline"]))
        for point in box["outline"]:
            fields += list(point)
    fields += [layer, seed, b, len(bursts)]
    for burst in bursts:
        fields += list(burst)
    return " ".join(str(f) for f in fields)


def main():
    rng = random.Random(71)
    cases = [random_case(rng) for _ in range(200)]
    text = "\n".join(case_line(*c) for c in cases) + "\n"
    out = subprocess.run([sys.argv[1]], input=text, capture_output=True, text=True, check=True)
    lines = out.stdout.split("\n")
    failures = 0
    placed = 0
    for i, case in enumerate(cases):
        expected = spawn(*case)
        placed += len(expected)
        got = [int(word, 16) for word in lines[i].split()]
        if got != expected:
            failures += 1
            if failures <= 5:
                print(f"case {i}: {case_line(*case)}\n  probe  {[hex(w) for w in got]}\n"
                      f"  python {[hex(w) for w in expected]}")
    print(f"{len(cases)} cases, {placed} particles, {failures} differ")
    if placed < 1000:
        print("too few particles placed for the comparison to mean much")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
