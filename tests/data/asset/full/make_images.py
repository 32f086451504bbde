#!/usr/bin/env python3
"""Writes the PNG images of the full bundles (8-bit RGBA, made with Python's zlib) and copies
their sounds from the Ogg fixtures of tests/data/effects/ogg (made by oggenc, see the README
there). Run from this folder: python3 make_images.py
"""
import os
import shutil
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(width, height, pixel):
    """An 8-bit RGBA PNG whose pixel (x, y) is pixel(x, y) -> (r, g, b, a)."""
    rows = b"".join(
        b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
            chunk(b"IEND", b""))


def write(path, data):
    full = os.path.join(HERE, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as out:
        out.write(data)


def grey(value):
    return (value, value, value, 255)


def knit(x, y):
    """A knitted stripe pattern."""
    shade = 200 + (x + y) % 2 * 30
    return (shade, shade, 255, 255)


def scarf_index(x, y):
    """Palette indices: tones 1..3 of the wool slot, tones 1..2 of the trim slot at the ends."""
    if x < 2 or x >= 30:
        return grey(17 + y % 2)
    return grey(1 + (x // 2 + y) % 3)


def fox(x, y):
    return (230, 120 + y * 3, 40, 255) if y < 16 else (250, 250, 250, 255)


def fox_index(x, y):
    return grey(1 + x % 2 if y < 16 else 0)


def flake(x, y):
    edge = x in (0, 15) or y in (0, 15)
    return (255, 255, 255, 0 if edge else 255 - abs(x - 8) * 12)


def trail(x, y):
    return (180, 220, 255, 255 - x * 16)


def angel(x, y):
    return (240, 248, 255, 255)


def main():
    write("item/textures/frost_scarf.png", png(32, 16, knit))
    write("item/textures/frost_scarf.idx.png", png(32, 16, scarf_index))
    write("item/textures/particle/snowflake.png", png(16, 16, flake))
    write("item/textures/frost_trail.png", png(16, 4, trail))
    write("pet/textures/frost_fox.png", png(32, 32, fox))
    write("pet/textures/frost_fox.idx.png", png(32, 32, fox_index))
    write("pet/textures/particle/snowflake.png", png(16, 16, flake))
    write("pet/textures/paw_trail.png", png(16, 4, trail))
    write("emote/textures/snow_angel.png", png(16, 16, angel))
    write("emote/textures/particle/snowflake.png", png(16, 16, flake))
    write("emote/textures/angel_trail.png", png(16, 4, trail))
    ogg = os.path.join(HERE, "..", "..", "effects", "ogg")
    for bundle, source, name in (("item", "mono_44100_q3.ogg", "jingle"),
                                 ("pet", "mono_8000_q0_short.ogg", "yip"),
                                 ("emote", "stereo_32000_q10.ogg", "whoosh")):
        os.makedirs(os.path.join(HERE, bundle, "sounds"), exist_ok=True)
        shutil.copyfile(os.path.join(ogg, source), os.path.join(HERE, bundle, "sounds", name + ".ogg"))


if __name__ == "__main__":
    main()
