#!/usr/bin/env python3
"""Writes the legacy bundle fixtures: the files of one legacy pet (pet/) and one legacy emote
(emote/), each packed four ways. Run in this folder: python3 make_fixtures.py
Needs Info-ZIP zip and 7-Zip (apt-get install zip p7zip-full); they are not build dependencies.

  <kind>_infozip.zip   Info-ZIP Zip 3.0:  zip -X -9 -r <zip> <files>
  <kind>_7z.zip        7-Zip:             7z a -tzip -mx=9 <zip> <files>
  <kind>_zipfile.zip   Python zipfile, deflated
  <kind>_macos.zip     Python zipfile laid out as macOS Archive Utility does: every file followed by
                       an AppleDouble resource-fork entry __MACOSX/<folder>/._<name>, with the
                       __MACOSX folder entries
"""
import os
import shutil
import struct
import subprocess
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(width, height, grey):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    rows = b"".join(b"\x00" + bytes([grey]) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def geometry(identifier):
    return ('{"format_version":"1.12.0","minecraft:geometry":[{"description":{"identifier":"%s",'
            '"texture_width":16,"texture_height":16},"bones":[{"name":"body","pivot":[0,0,0],'
            '"cubes":[{"origin":[-2,0,-2],"size":[4,4,4],"uv":[0,0]}]}]}]}\n' % identifier).encode()


BUNDLES = {
    "pet": {
        "pet.json": b'{"leashRadius": " 2.5 ", "scale": 0.75}\n',
        "pet.geo.json": geometry("geometry.pet"),
        "pet.png": png(4, 4, 0x80),
        "pet_glow.png": png(2, 2, 0xFF),
        "pet.animation.json": (b'{"format_version":"1.8.0","animations":{"animation.pet.idle":'
                               b'{"loop":true},"animation.pet.walk":{"loop":true}}}\n'),
    },
    "emote": {
        "emotes/wave/wave.animation.json": (b'{"format_version":"1.8.0","animations":'
                                            b'{"animation.wave":{"animation_length":1}}}\n'),
        "emotes/wave/wave.emote.json": (b'{"animations":{"animation.wave":{"rules":'
                                        b'{"allowWalking":true}}}}\n'),
        "emotes/wave/wave.geo.json": geometry("geometry.wave"),
        "textures/wave.png": png(4, 4, 0x40),
    },
}

APPLE_DOUBLE = struct.pack(">IIxxxxxxxxxxxxxxxxH", 0x00051607, 0x00020000, 0)


def write_sources(kind, files):
    root = os.path.join(HERE, "src", kind)
    shutil.rmtree(root, ignore_errors=True)
    for name, data in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    return root


def macos_zip(path, files):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        folders = set()
        for name, data in files.items():
            z.writestr(name, data)
            folder, base = os.path.split(name)
            fork_folder = "__MACOSX/" + (folder + "/" if folder else "")
            for depth in range(1, fork_folder.count("/") + 1):
                prefix = "/".join(fork_folder.split("/")[:depth]) + "/"
                if prefix not in folders:
                    folders.add(prefix)
                    z.writestr(prefix, b"")
            z.writestr(fork_folder + "._" + base, APPLE_DOUBLE)


def main():
    for kind, files in BUNDLES.items():
        root = write_sources(kind, files)
        names = sorted(files)
        for suffix in ("infozip", "7z", "zipfile", "macos"):
            target = os.path.join(HERE, f"{kind}_{suffix}.zip")
            if os.path.exists(target):
                os.remove(target)
        subprocess.run(["zip", "-q", "-X", "-9", os.path.join(HERE, f"{kind}_infozip.zip")] + names,
                       cwd=root, check=True)
        subprocess.run(["7z", "a", "-bd", "-tzip", "-mx=9", os.path.join(HERE, f"{kind}_7z.zip")]
                       + names, cwd=root, check=True, stdout=subprocess.DEVNULL)
        with zipfile.ZipFile(os.path.join(HERE, f"{kind}_zipfile.zip"), "w",
                             zipfile.ZIP_DEFLATED) as z:
            for name in names:
                z.write(os.path.join(root, name), name)
        macos_zip(os.path.join(HERE, f"{kind}_macos.zip"), files)
    shutil.rmtree(os.path.join(HERE, "src"))


main()
