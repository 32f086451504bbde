#!/usr/bin/env python3
"""Writes the hand-broken zip fixtures of this folder: each starts as a valid archive written by
Python's zipfile and is then damaged in one way. Run it from this folder; the output is the same
on every run (fixed timestamps)."""
import struct
import warnings
import zipfile
from io import BytesIO

STAMP = (2024, 1, 1, 0, 0, 0)
MANIFEST = b'{"format":1,"kind":"item","id":"broken"}'
GEOMETRY = b'{"format_version":"1.12.0","minecraft:geometry":[]}' + b" " * 200


def archive(files, method=zipfile.ZIP_DEFLATED):
    out = BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        for name, data in files:
            info = zipfile.ZipInfo(name, STAMP)
            info.compress_type = method
            z.writestr(info, data)
    return bytearray(out.getvalue())


def end_record(data):
    at = data.rfind(b"PK\x05\x06")
    _, _, _, _, count, size, offset, _ = struct.unpack_from("<IHHHHIIH", data, at)
    return at, count, size, offset


def central_headers(data):
    """(central header offset, local header offset, name) of every entry."""
    _, count, _, offset = end_record(data)
    headers = []
    for _ in range(count):
        name_len, extra_len, comment_len = struct.unpack_from("<HHH", data, offset + 28)
        local = struct.unpack_from("<I", data, offset + 42)[0]
        headers.append((offset, local, bytes(data[offset + 46 : offset + 46 + name_len])))
        offset += 46 + name_len + extra_len + comment_len
    return headers


def entry(data, name):
    return next(h for h in central_headers(data) if h[2] == name)


def patch32(data, at, value):
    struct.pack_into("<I", data, at, value)


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


def main():
    base = [("manifest.json", MANIFEST), ("models/wing.geo.json", GEOMETRY)]

    # The geometry's CRC is wrong in both headers: the headers agree, the data does not.
    data = archive(base)
    central, local, _ = entry(data, b"models/wing.geo.json")
    patch32(data, central + 16, 0xDEADBEEF)
    patch32(data, local + 14, 0xDEADBEEF)
    write("bad_crc.zip", data)

    # The central directory is cut in half; the end record still claims all of it.
    data = archive(base)
    at, _, size, offset = end_record(data)
    write("truncated_central_directory.zip", data[: offset + size // 2] + data[at:])

    # A zip64 end-of-directory locator lies before the end record.
    data = archive(base)
    at, _, _, _ = end_record(data)
    locator = struct.pack("<IIQI", 0x07064B50, 0, at, 1)
    write("zip64_locator.zip", data[:at] + locator + data[at:])

    # The geometry claims to be encrypted in both headers.
    data = archive(base)
    central, local, _ = entry(data, b"models/wing.geo.json")
    data[central + 8] |= 0x01
    data[local + 6] |= 0x01
    write("encrypted_flag.zip", data)

    # Names that climb out of the bundle, with a manifest and without one.
    write("dotdot_name.zip", archive(base + [("../escape.png", b"x")]))
    write("dotdot_loose.zip", archive([("cape.png", b"x"), ("../escape.png", b"y")]))

    # Two entries with the same name (zipfile warns, then writes both).
    warnings.simplefilter("ignore")
    write("duplicate_names.zip", archive(base + [("textures/cape.png", b"1"), ("textures/cape.png", b"2")]))

    # The geometry's deflate stream makes more bytes than both headers declare.
    data = archive(base)
    central, local, _ = entry(data, b"models/wing.geo.json")
    declared = len(GEOMETRY) - 100
    patch32(data, central + 24, declared)
    patch32(data, local + 22, declared)
    write("deflate_exceeds_declared.zip", data)


if __name__ == "__main__":
    main()
