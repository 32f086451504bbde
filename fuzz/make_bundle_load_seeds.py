#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_bundle_load: small valid bundles of every kind, each once as a
zip archive (Python's zipfile) and once in the fuzz target's named-file form (files joined by
the marker line "%%", each starting with its name on a line of its own), plus a few inputs that
are not bundles at all. The richer nameplate seeds (nameplate_*) come from
fuzz/seeds/write_nameplate_seeds.cpp, which builds them with the nameplate test bundles.

Run from the repository root: python3 fuzz/make_bundle_load_seeds.py
"""
import io
import json
import os
import struct
import zipfile
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "bundle_load")
# Seeds above this size go to a corpus of their own, which CI only runs once: in the fuzzing
# corpus they would raise libFuzzer's input length to a megabyte and slow every run down to a
# few inputs a second.
LARGE_OUT = OUT + "_large"
LARGE_SEED = 16 * 1024
MARKER = b"\n%%\n"


def png(width, height, pixel):
    """An 8-bit RGBA PNG whose pixel (x, y) is pixel(x, y) -> (r, g, b, a)."""
    rows = b"".join(
        b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) +
            chunk(b"IEND", b""))


def geometry(identifier, bones):
    return json.dumps({
        "format_version": "1.12.0",
        "minecraft:geometry": [{
            "description": {"identifier": identifier, "texture_width": 16, "texture_height": 16},
            "bones": bones,
        }],
    }).encode()


SPRING_BONES = [
    {"name": "root", "pivot": [0, 24, 0],
     "cubes": [{"origin": [-4, 16, 2], "size": [8, 8, 0], "uv": [0, 0]}]},
    {"name": "tail", "parent": "root", "pivot": [0, 16, 2],
     "tallowen:spring": {"stiffness": 0.5, "damping": 0.3, "collide": True}},
    {"name": "tip", "parent": "tail", "pivot": [0, 12, 2], "tallowen:spring": {},
     "locators": {"end": [0, 10, 2]}},
]

PALETTES = json.dumps({
    "slots": [{"id": "main", "ramp": ["#102030", "#405060", "#FFFFFF"], "customizable": True},
              {"id": "trim", "ramp": ["#FF8800", "#000000"], "interpolate": 4}],
    "colorways": {"night": {"main": ["#000000", "#222222"]}},
}).encode()


PARTICLE = json.dumps({
    "format_version": "1.10.0",
    "particle_effect": {
        "description": {"identifier": "seed:spark", "basic_render_parameters": {
            "material": "particles_alpha", "texture": "textures/seed"}},
        "components": {
            "minecraft:emitter_rate_instant": {"num_particles": 6},
            "minecraft:emitter_lifetime_once": {"active_time": 0.2},
            "minecraft:emitter_shape_sphere": {"radius": 0.3},
            "minecraft:particle_lifetime_expression": {"max_lifetime": "0.5 + variable.particle_random_1"},
            "minecraft:particle_appearance_billboard": {"size": [0.1, 0.1], "facing_camera_mode": "rotate_xyz"},
        },
    },
}).encode()


def read_fixture(name):
    """A committed test fixture (tests/data/NAME)."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(os.path.join(root, "tests", "data", name), "rb") as f:
        return f.read()


def manifest(kind, **members):
    return json.dumps(dict({"format": 1, "kind": kind, "id": "seed"}, **members)).encode()


def grey(x, y):
    value = (x + y) % 3 * 9
    return (value, value, value, 255)


HEAD_BONES = [{"name": "body", "pivot": [0, 0, 0]},
              {"name": "head", "parent": "body", "pivot": [0, 4, 0],
               "cubes": [{"origin": [0, 0, 0], "size": [2, 2, 2], "uv": [0, 0]}]}]


def pet_reading_variables(count):
    """A walking pet with a head whose one clip reads the variables v.a0 .. v.a<count - 1>, so
    that the head-look animation and the generated controller meet the strict variable limit."""
    total = " + ".join("v.a%d" % i for i in range(count))
    return [
        ("manifest.json", manifest("pet", geometry="seed", requires=["pets", "controllers"],
                                   archetype="walking", animations=["own"])),
        ("models/seed.geo.json", geometry("geometry.seed", HEAD_BONES)),
        ("animations/own.animation.json", json.dumps({"format_version": "1.8.0", "animations": {
            "animation.pet.own": {"loop": True, "bones": {"head": {"rotation": [total, 0, 0]}}}}}
                                                     ).encode()),
    ]


def legacy_pet_full_of_variables():
    """A legacy pet with a head whose clips read 65,537 distinct variables, a thousand to a
    script: the last file, then the head-look animation, no longer fit the variable table."""
    digits = "abcdefghijklmnopqrstuvwxyz0123456789"

    def variable(number):
        name = "v.x"
        while number > 0:
            name += digits[number % len(digits)]
            number //= len(digits)
        return name

    def clip_file(name, first, count):
        scripts = ["+".join(variable(n) for n in range(start, min(start + 1000, first + count)))
                   for start in range(first, first + count, 1000)]
        return json.dumps({"format_version": "1.8.0", "animations": {
            name: {"loop": True, "pre_animation": scripts}}}).encode()

    return [
        ("pet.json", b"{}"),
        ("pet.geo.json", geometry("geometry.pet", HEAD_BONES)),
        ("pet.png", png(2, 2, grey)),
        ("pet_a.animation.json", clip_file("animation.pet.a", 0, 30000)),
        ("pet_b.animation.json", clip_file("animation.pet.b", 30000, 30000)),
        ("pet_c.animation.json", clip_file("animation.pet.c", 60000, 5537)),
    ]


def pet_with_many_idle_clips(count):
    """A walking pet with a head and `count` empty clips named idle_0_K: its generated controller
    plays every one of them in its idle_action state. (The benchmark loads the largest such pet
    the container limits allow; a seed this size reaches the same code at a fuzzing pace.)"""
    clips = ",".join('"idle_0_%d":{}' % k for k in range(count))
    return [
        ("manifest.json", manifest("pet", geometry="seed", requires=["pets", "controllers"],
                                   archetype="walking", animations=["idle"])),
        ("models/seed.geo.json", geometry("geometry.seed", HEAD_BONES)),
        ("animations/idle.animation.json", ('{"animations":{' + clips + "}}").encode()),
    ]


SEEDS = {
    "item_springs": [
        ("manifest.json", manifest("item", geometry="seed", requires=["springs", "palettes"],
                                   attach={"bone": "tail"},
                                   textures=["seed", {"id": "trim", "palette": True}],
                                   palettes=True)),
        ("models/seed.geo.json", geometry("geometry.seed", SPRING_BONES)),
        ("textures/seed.png", png(16, 16, lambda x, y: (x * 16, y * 16, 128, 255))),
        ("textures/trim.png", png(8, 8, lambda x, y: (255, 255, 255, 255))),
        ("textures/trim.idx.png", png(8, 8, grey)),
        ("palettes.json", PALETTES),
    ],
    "pet": [
        ("manifest.json", manifest("pet", geometry="seed", requires=["pets", "rigs"],
                                   archetype="shoulder", leashRadius=4.5, scale=0.5,
                                   anchor="leftArm", interactions={"nap": ["a", "b"]},
                                   attach={"rig": "horse", "bone": "saddle",
                                           "replaces": "tail"})),
        ("models/seed.geo.json", geometry("geometry.pet", [{"name": "body", "pivot": [0, 0, 0]}])),
    ],
    "emote": [
        ("manifest.json", manifest("emote", requirement="floor", rules={})),
        ("animations/wave.animation.json", b'{"format_version":"1.8.0","animations":{}}'),
    ],
    "effect": [("manifest.json", manifest("effect", textures=["spark"])),
               ("textures/spark.png", png(4, 4, lambda x, y: (255, 200, 0, 255)))],
    "effect_reactions": [
        ("manifest.json", manifest(
            "effect", requires=["effects", "particles", "trails", "sounds", "reactions",
                                "palettes", "custom_colors", "events"],
            palettes=True,
            sounds={"ding": {"volume": 0.5}, "bell": {"vanilla": "block.note_block.bell"}},
            emitters=[{"vanilla": "flame", "count": 3, "locator": "head"}],
            effects={"join": [{"sound": "ding"}, {"vanilla": "heart"}]},
            trails=[{"texture": "spark", "while": ["is_sprinting", "is_jumping"], "fade": 0.5}],
            reactions=[{"on": "equip", "effect": "join"},
                       {"on": "while", "signal": "is_sneaking", "speed": 0.5, "blend": 0.2},
                       {"on": "start", "signal": "is_hurt", "palette": "night", "restart": True}])),
        ("palettes.json", PALETTES),
        ("sounds/ding.ogg", read_fixture("effects/ogg/mono_8000_q0_short.ogg")),
        ("textures/spark.png", png(4, 4, lambda x, y: (255, 200, 0, 255))),
    ],
    "item_animated": [
        ("manifest.json", manifest(
            "item", geometry="seed", requires=["controllers", "effects", "particles", "sounds",
                                               "trails", "reactions"],
            textures=["seed"], animations=["seed"], animationControllers=["seed"],
            controllers=["controller.animation.seed"], particles=["spark"],
            sounds={"ding": {"pitch": 1.5}, "bell": {"vanilla": "block.note_block.bell"}},
            effects={"spark": {"particle": "spark", "locator": "end"},
                     "chime": [{"sound": "bell"}, {"vanilla": "note", "count": 2}]},
            trails=[{"texture": "seed", "locator": "end", "fade": 0.5}],
            reactions=[{"on": "start", "signal": "is_sneaking", "play": "flap"}])),
        ("models/seed.geo.json", geometry("geometry.seed", SPRING_BONES)),
        ("textures/seed.png", png(16, 16, lambda x, y: (x * 16, y * 16, 128, 255))),
        ("particles/spark.json", PARTICLE),
        ("sounds/ding.ogg", read_fixture("effects/ogg/mono_8000_q0_short.ogg")),
        ("animations/seed.animation.json", json.dumps({"format_version": "1.8.0", "animations": {
            "animation.seed.idle": {"loop": True, "bones": {"tail": {"rotation": [
                "math.sin(query.anim_time * 90) * 10", 0, 0]}}},
            "animation.seed.flap": {"animation_length": 1, "start_delay": 0.1,
                                    "particle_effects": {"0.2": {"effect": "spark",
                                                                 "locator": "end"}},
                                    "sound_effects": {"0.5": [{"effect": "ding"},
                                                              {"effect": "chime"}]},
                                    "timeline": {"0.9": "v.flaps = (v.flaps ?? 0) + 1;"}}}}
                                                                     ).encode()),
        ("animation_controllers/seed.animation_controllers.json", json.dumps({
            "format_version": "1.10.0", "animation_controllers": {"controller.animation.seed": {
                "initial_state": "idle",
                "states": {
                    "idle": {"animations": ["idle"],
                             "transitions": [{"flap": "query.is_sneaking"}]},
                    "flap": {"animations": ["flap"], "blend_transition": 0.2,
                             "particle_effects": [{"effect": "spark", "locator": "head"}],
                             "sound_effects": [{"effect": "chime"}],
                             "transitions": [{"idle": "query.all_animations_finished"}]}}}}}
                                                                     ).encode()),
    ],
    "effect_moments": [
        ("manifest.json", manifest(
            "effect", requires=["effects", "particles", "sounds", "events"],
            animations=["seed"], particles=["spark"], sounds={"ding": {}},
            effects={"join": {"particle": "spark"}, "death": [{"sound": "ding"}],
                     "kill": {"vanilla": "crit"}})),
        ("particles/spark.json", PARTICLE),
        ("textures/spark.png", png(4, 4, lambda x, y: (255, 200, 0, 255))),
        ("sounds/ding.ogg", read_fixture("effects/ogg/mono_8000_q0_short.ogg")),
        ("animations/seed.animation.json", json.dumps({"format_version": "1.8.0", "animations": {
            "animation.fx.join": {"animation_length": 1.5, "start_delay": "math.random(0, 0.5)",
                                  "sound_effects": {"1": {"effect": "ding"}}},
            "animation.fx.death": {"loop": True}}}).encode()),
    ],
    # Effects fired by timelines, controller states and reactions: the instance estimate and the
    # engine tables have something to walk.
    "effect_controllers": [
        ("manifest.json", manifest(
            "effect", requires=["effects", "particles", "controllers", "reactions"],
            animations=["clips"], animationControllers=["ctl"],
            particles=["spark"], emitters=[{"particle": "spark"}],
            effects={"burst": [{"particle": "spark", "locator": "head"}]},
            reactions=[{"on": "equip", "effect": "burst"},
                       {"on": "while", "signal": "is_sneaking", "play": "animation.spin",
                        "speed": 2}])),
        ("animations/clips.animation.json", json.dumps({"format_version": "1.8.0", "animations": {
            "animation.spin": {"loop": True, "animation_length": 1,
                               "particle_effects": {"0": {"effect": "burst"}},
                               "sound_effects": {"0.5": {"effect": "burst"}}},
            "animation.wave": {"animation_length": 2, "anim_time_update":
                               "query.anim_time + query.delta_time * 2",
                               "particle_effects": {"0.25": {"effect": "burst"}}}}}).encode()),
        ("animation_controllers/ctl.animation_controllers.json", json.dumps({
            "format_version": "1.10.0", "animation_controllers": {"controller.animation.seed": {
                "initial_state": "a", "states": {
                    "a": {"animations": ["spin", "wave"], "transitions": [{"b": "1"}],
                          "particle_effects": [{"effect": "burst", "locator": "body"}]},
                    "b": {"animations": ["spin"], "transitions": [{"a": "1"}],
                          "sound_effects": [{"effect": "burst"}]}}}}}).encode()),
        ("particles/spark.json", json.dumps({
            "format_version": "1.10.0", "particle_effect": {
                "description": {"identifier": "b:spark", "basic_render_parameters": {
                    "material": "particles_alpha", "texture": "textures/spark"}},
                "components": {
                    "minecraft:emitter_rate_instant": {"num_particles": 4},
                    "minecraft:emitter_lifetime_looping": {"active_time": 0.5, "sleep_time": 0.5},
                    "minecraft:emitter_shape_point": {},
                    "minecraft:particle_lifetime_expression": {"max_lifetime": 1.5},
                    "minecraft:particle_appearance_billboard": {
                        "size": [0.1, 0.1], "facing_camera_mode": "rotate_xyz"}}}}).encode()),
        ("textures/spark.png", png(4, 4, lambda x, y: (255, 200, 0, 255))),
    ],
    "nameplate": [("manifest.json", manifest("nameplate"))],
    "newer_format": [("manifest.json", b'{"format":2,"kind":"item","id":"seed"}')],
    # Bundles without manifest that the loader converts: a legacy pet and a legacy emote.
    "legacy_pet": [
        ("pet.json", b'{"leashRadius":" 2.5 ","scale":"0.5","archetype":"Shoulder",'
                     b'"anchor":"Left_Arm","states":{"idle":"animation.fox.sit"}}'),
        ("fox.geo.json", geometry("geometry.fox", [
            {"name": "body", "pivot": [0, 0, 0],
             "cubes": [{"origin": [0, 0, 0], "size": [2, 2, 2], "uv": [0, 0]}]}])),
        ("fox.png", png(2, 2, grey)),
        ("fox_glow.png", png(2, 2, grey)),
        ("fox.animation.json", json.dumps({"format_version": "1.8.0", "animations": {
            "animation.fox.sit": {"loop": True}, "animation.fox.walk": {"loop": True},
            "animation.fox.idle_tail": {}}}).encode()),
    ],
    "legacy_emote": [
        ("emotes/wave/wave.animation.json", json.dumps({"format_version": "1.8.0", "animations": {
            "animation.wave": {"animation_length": 1}}}).encode()),
        ("emotes/wave/wave.emote.json",
         b'{"animations":{"animation.wave":{"rules":{"allowWalking":"TRUE","allow_falling":0}}}}'),
        ("emotes/wave/wave.geo.json", geometry("geometry.wave", [
            {"name": "body", "pivot": [0, 0, 0],
             "cubes": [{"origin": [0, 0, 0], "size": [2, 2, 2], "uv": [0, 0]}]}])),
        ("textures/wave.png", png(2, 2, grey)),
    ],
    # An emote whose controller picks the role and whose clips name main and fallback.
    "emote_rules": [
        ("manifest.json", manifest(
            "emote", requires=["controllers", "roles"], animations=["dance"],
            animationControllers=["dance"], fallback="sit", main="dance", requirement="ledge",
            rules={"allow_walking": True, "allowWalking": False, "absoluteHead": False},
            roles=[{"id": "lead", "animation": "dance", "offset": [0, 0, 1], "yaw": 180},
                   {"id": "follow", "animation": "animation.follow"}])),
        ("animations/dance.animation.json", json.dumps({"format_version": "1.8.0", "animations": {
            "animation.dance": {"loop": True}, "animation.follow": {"loop": True},
            "animation.sit": {"anim_time_update": "q.anim_time + q.delta_time * q.emote_fallback"}}}).encode()),
        ("animation_controllers/dance.animation_controllers.json", json.dumps({
            "format_version": "1.10.0", "animation_controllers": {"controller.animation.dance": {
                "initial_state": "dance", "states": {
                    "dance": {"animations": ["dance"], "transitions": [{"sit": "q.emote_role == 1"}]},
                    "sit": {"animations": ["sit"]}}}}}).encode()),
    ],
    # A legacy pet with its own controller and Molang that only a lenient read accepts.
    "legacy_pet_controller": [
        ("pet.json", b'{"controller":"controller.animation.fox.own","archetype":"walk"}'),
        ("fox.geo.json", geometry("geometry.fox", [
            {"name": "head", "pivot": [0, 0, 0],
             "cubes": [{"origin": [0, 0, 0], "size": [2, 2, 2], "uv": [0, 0]}]}])),
        ("fox_red.png", png(2, 2, grey)),
        ("fox.animation.json", json.dumps({"format_version": "1.8.0", "animations": {
            "animation.fox.walk": {"loop": True, "bones": {"head": {
                "rotation": ["math.unknown(1)", "c.x", 0]}}}}}).encode()),
        ("fox.animation_controllers.json", json.dumps({
            "format_version": "1.10.0", "animation_controllers": {"controller.animation.fox.own": {
                "initial_state": "walk", "states": {"walk": {
                    "animations": ["walk"], "transitions": [{"walk": "q.nope(1, 2)"}]}}}}}).encode()),
    ],
    # Built-in documents compiled into a name table the bundle's clips have (nearly) filled.
    "pet_63_variables": pet_reading_variables(63),
    "pet_62_variables": pet_reading_variables(62),
    "legacy_pet_full_of_variables": legacy_pet_full_of_variables(),
    # A generated controller over a great many idle clips.
    "pet_many_idle_clips": pet_with_many_idle_clips(2000),
    "broken_geometry": [
        ("manifest.json", manifest("item", geometry="seed", keep="me")),
        ("models/seed.geo.json", b'{"minecraft:geometry":[{"bones":[{"name":"a","parent":"a"}]}]}'),
    ],
}


def short_ids(count):
    """The first `count` ids of a-z and 0-9: every one-character id, then the two-character ones
    and so on."""
    alphabet = "abcdefghijklmnopqrstuvwxyz0123456789"
    ids = []
    width = 1
    while len(ids) < count:
        for n in range(len(alphabet) ** width):
            text = ""
            for _ in range(width):
                n, digit = divmod(n, len(alphabet))
                text = alphabet[digit] + text
            ids.append(text)
            if len(ids) == count:
                break
        width += 1
    return ids


def many_effect_names(events_per_file=1000):
    """An item near its container limits in names: 20,000 named effects with empty lists and 60
    animation files of sound events, every one naming an effect that does not exist. Loading must
    resolve each event's name once, not scan the named effects for it. The load benchmark
    (bench/limit_bundles.hpp) loads the same bundle with 10,000 events a file; the seed keeps a tenth of them, so that the
    sanitized fuzz build reads it well within the fuzz run's time limit of one input."""
    files = [("manifest.json", manifest(
        "item", geometry="seed", requires=["effects", "sounds"],
        animations=["clip%d" % i for i in range(60)],
        effects={name: [] for name in short_ids(20001) if name != "x"})),
             ("models/seed.geo.json", geometry("geometry.seed", [{"name": "body", "pivot": [0, 0, 0]}]))]
    events = ",".join(['{"effect":"x"}'] * events_per_file)
    for i in range(60):
        files.append(("animations/clip%d.animation.json" % i, (
            '{"format_version":"1.8.0","animations":{"animation.clip%d":{"animation_length":1,'
            '"sound_effects":{"0":[%s]}}}}' % (i, events)).encode()))
    return files


def many_fired_entries(named=500, wide=600, events_per_file=200):
    """An item near its container limits in effect entries that animations fire: `named` named
    effects of one vanilla entry each (one of them "join", an effect moment's name), one named
    effect "wide" of `wide` entries, and 60 animation files whose particle events fire the small
    named effects in turn and, every other event, the wide one; a controller plays every
    animation in its one state. Loading must not walk the named effects, an animation's groups
    of fires or a named effect's entries again for every entry or every event. The load benchmark
    (bench/limit_bundles.hpp) loads the same bundle at full size (5,000 named effects, 6,000 wide entries, 15,000 events a
    file); the seed keeps a tenth of the effects and 200 events a file, so that the sanitized fuzz
    build reads it well within the fuzz run's time limit of one input."""
    ids = short_ids(named)
    ids[-1] = "join"
    effects = {name: {"vanilla": "flame"} for name in ids}
    effects["wide"] = [{"vanilla": "flame"}] * wide
    clips = ["clip%d" % i for i in range(60)]
    files = [("manifest.json", manifest(
        "item", geometry="seed", requires=["effects", "particles", "controllers", "events"],
        animations=clips, animationControllers=["seed"], effects=effects)),
             ("models/seed.geo.json", geometry("geometry.seed", [{"name": "body", "pivot": [0, 0, 0]}])),
             ("animation_controllers/seed.animation_controllers.json", json.dumps({
                 "format_version": "1.10.0", "animation_controllers": {"controller.animation.seed": {
                     "initial_state": "all", "states": {"all": {"animations": clips}}}}}).encode())]
    for i, clip in enumerate(clips):
        events = ",".join('{"effect":"%s"}' % ("wide" if e % 2 else ids[(i * 97 + e // 2) % named])
                          for e in range(events_per_file))
        files.append(("animations/%s.animation.json" % clip, (
            '{"format_version":"1.8.0","animations":{"animation.%s":{"animation_length":1,'
            '"particle_effects":{"0":[%s]}}}}' % (clip, events)).encode()))
    return files


def write(name, data):
    folder = LARGE_OUT if len(data) > LARGE_SEED else OUT
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    os.makedirs(LARGE_OUT, exist_ok=True)
    for name, files in SEEDS.items():
        archive = io.BytesIO()
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
            for file_name, data in files:
                info = zipfile.ZipInfo(file_name, date_time=(2024, 1, 1, 0, 0, 0))
                z.writestr(info, data, zipfile.ZIP_DEFLATED)
        write(name + ".zip", archive.getvalue())
        write(name + ".files", MARKER.join(file_name.encode() + b"\n" + data
                                          for file_name, data in files))
    # Only in the named-file form: as a zip archive it would add nothing but its size.
    write("many_effect_names.files", MARKER.join(file_name.encode() + b"\n" + data
                                                 for file_name, data in many_effect_names()))
    write("many_fired_entries.files", MARKER.join(file_name.encode() + b"\n" + data
                                                  for file_name, data in many_fired_entries()))
    write("legacy_bytes.bin", b"not a zip at all")
    write("loose.files", MARKER.join([b"pet.json\n{}", b"a.geo.json\n{}"]))


if __name__ == "__main__":
    main()
