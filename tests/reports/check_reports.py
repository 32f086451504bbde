#!/usr/bin/env python3
"""Reads every report of the complete test bundles through the shipped library, as a host would,
and checks each with Python's own JSON reader against what the bundle holds.

Usage: check_reports.py LIBRARY DATA_DIR
  LIBRARY   the built libbrisklume_ffi.so
  DATA_DIR  tests/data (the bundles are its asset/full/<kind> folders)
"""

import ctypes
import io
import json
import pathlib
import sys
import zipfile

CAPABILITIES = (b"controllers\nsprings\neffects\nparticles\ntrails\nsounds\nreactions\npalettes\n"
                b"custom_colors\nrigs\npets\nroles\nevents")
KINDS = ("item", "pet", "emote")
CONSTANT_COUNT = 180


def load(path):
    lib = ctypes.CDLL(str(path))
    u8p = ctypes.POINTER(ctypes.c_uint8)
    lib.cosmetic_text.restype = u8p
    lib.cosmetic_error.restype = u8p
    lib.cosmetic_bundle_identity.restype = ctypes.c_uint64
    lib.cosmetic_bundle_identity.argtypes = [ctypes.c_char_p, ctypes.c_uint32]
    lib.cosmetic_parse.restype = ctypes.c_void_p
    lib.cosmetic_parse.argtypes = [ctypes.c_char_p, ctypes.c_uint32, ctypes.c_uint32,
                                   ctypes.c_char_p, ctypes.c_uint32, ctypes.c_uint64]
    for name in ("cosmetic_asset_status", "cosmetic_asset_meta_json",
                 "cosmetic_asset_analyze_json", "cosmetic_asset_issues_json",
                 "cosmetic_texture_count", "cosmetic_asset_free"):
        getattr(lib, name).argtypes = [ctypes.c_void_p]
    lib.cosmetic_texture_info.argtypes = [ctypes.c_void_p, ctypes.c_uint32,
                                          ctypes.POINTER(ctypes.c_uint32)]
    return lib


def text(lib, length):
    """The thread's text after a call that returned `length`, or the failure's message."""
    if length < 0:
        message = ctypes.string_at(lib.cosmetic_error(), lib.cosmetic_error_len())
        raise AssertionError(f"call failed with {length}: {message.decode()}")
    return ctypes.string_at(lib.cosmetic_text(), length).decode("utf-8")


def strict_json(report):
    """The parsed report; a repeated key in any object fails."""
    def no_repeats(pairs):
        keys = [key for key, _ in pairs]
        assert len(keys) == len(set(keys)), f"repeated key in {keys}"
        return dict(pairs)
    return json.loads(report, object_pairs_hook=no_repeats)


def zipped(folder):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        for path in sorted(p for p in folder.rglob("*") if p.is_file()):
            archive.write(path, path.relative_to(folder).as_posix())
    return out.getvalue()


def parse(lib, data, identity, mode=1):
    handle = lib.cosmetic_parse(data, len(data), mode, CAPABILITIES, len(CAPABILITIES), identity)
    assert handle, "cosmetic_parse refused the bundle"
    return handle


def check_bundle(lib, folder):
    manifest = json.loads((folder / "manifest.json").read_text())
    data = zipped(folder)
    identity = lib.cosmetic_bundle_identity(data, len(data))
    handle = parse(lib, data, identity)
    try:
        status = lib.cosmetic_asset_status(handle)
        issues = strict_json(text(lib, lib.cosmetic_asset_issues_json(handle)))
        assert issues["status"] == ["asset", "draft"][status], issues
        assert issues["skip"] is None and issues["legacy"] is None, issues
        for issue in issues["issues"]:
            assert issue["level"] in ("error", "warning", "info"), issue
            assert list(issue) == ["code", "level", "path", "values", "names"], issue

        meta = strict_json(text(lib, lib.cosmetic_asset_meta_json(handle)))
        assert meta["id"] == manifest["id"] and meta["kind"] == manifest["kind"], meta
        assert meta["identity"] == str(identity), (meta["identity"], identity)
        assert meta["requires"] == manifest.get("requires", []), meta["requires"]
        textures = lib.cosmetic_texture_count(handle)
        assert len(meta["textures"]) == textures, meta["textures"]
        expected_bytes = 0
        for index, texture in enumerate(meta["textures"]):
            info = (ctypes.c_uint32 * 3)()
            lib.cosmetic_texture_info(handle, index, info)
            assert [texture["width"], texture["height"], int(texture["indexed"])] == list(info)
            expected_bytes += 4 * info[0] * info[1] + (info[0] * info[1] if info[2] else 0)
        palettes = json.loads((folder / "palettes.json").read_text())
        assert [slot["id"] for slot in meta["palette"]["slots"]] == \
            [slot["id"] for slot in palettes["slots"]], meta["palette"]
        assert meta["palette"]["colorways"] == list(palettes.get("colorways", {})), meta["palette"]
        assert [sound["id"] for sound in meta["effects"]["sounds"]] == \
            list(manifest.get("sounds", {})), meta["effects"]["sounds"]
        assert len(meta["reactions"]) == len(manifest.get("reactions", [])), meta["reactions"]
        assert len(meta["clips"]) == len(meta["animations"])
        assert [clip["name"] for clip in meta["clips"]] == meta["animations"]
        assert len(meta["effects"]["emitter_vanilla"]) == meta["effects"]["emitters"]

        analysis = strict_json(text(lib, lib.cosmetic_asset_analyze_json(handle)))
        assert list(analysis) == ["requires", "quads", "bones", "spring_bones", "live_particles",
                                  "trail_points", "record_bytes", "texture_bytes"], analysis
        assert set(analysis["requires"]) <= set(manifest.get("requires", [])), analysis
        assert analysis["texture_bytes"] == expected_bytes, (analysis, expected_bytes)
        assert analysis["trail_points"] == 64 * len(meta["effects"]["trails"]), analysis
        assert analysis["spring_bones"] == meta["spring_bones"], analysis
        model = meta["model"]
        assert analysis["bones"] == (model["bones"] if model else 0), analysis
    finally:
        lib.cosmetic_asset_free(handle)


def check_outcomes_without_bundle(lib):
    skipped = io.BytesIO()
    with zipfile.ZipFile(skipped, "w") as archive:
        archive.writestr("manifest.json", '{"format":2,"kind":"effect","id":"spark"}')
    legacy = io.BytesIO()
    with zipfile.ZipFile(legacy, "w") as archive:
        archive.writestr("notes.txt", "hello")
        archive.writestr("readme.md", "more")
    for data, expected in ((skipped.getvalue(), {"status": "skipped", "skip": {"format": 2},
                                                 "legacy": None, "issues": []}),
                           (legacy.getvalue(), {"status": "legacy", "skip": None,
                                                "legacy": {"files": ["notes.txt", "readme.md"]},
                                                "issues": []})):
        handle = parse(lib, data, 0)
        try:
            assert strict_json(text(lib, lib.cosmetic_asset_issues_json(handle))) == expected
            assert lib.cosmetic_asset_meta_json(handle) == -1
            assert lib.cosmetic_asset_analyze_json(handle) == -1
        finally:
            lib.cosmetic_asset_free(handle)


def check_constants(lib):
    report = text(lib, lib.cosmetic_constants_json())
    constants = strict_json(report)
    assert list(constants) == ["limits"], list(constants)
    limits = constants["limits"]
    assert len(limits) == CONSTANT_COUNT, len(limits)
    keys = list(limits)
    assert keys[0] == "cape_download_bytes" and keys[-1] == "shared_break_blocks", keys
    assert limits["spring_water_gravity"] == 0.20000000298023224
    assert all(isinstance(value, (int, float)) for value in limits.values())


def main():
    library, data_dir = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    lib = load(library)
    for kind in KINDS:
        check_bundle(lib, data_dir / "asset" / "full" / kind)
    check_outcomes_without_bundle(lib)
    check_constants(lib)
    print(f"check_reports: {len(KINDS)} bundles, the outcomes without bundle and the constants")


if __name__ == "__main__":
    main()
