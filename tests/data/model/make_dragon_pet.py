#!/usr/bin/env python3
"""Writes dragon_pet.geo.json, the largest geometry fixture: a pet dragon in the 1.12.0 geometry
format with long bone chains, box and per-face UVs, mirrored limbs, inflated cubes, rotated cubes
with their own pivots, locators and spring tails. Run: python3 make_dragon_pet.py"""
import json


def cube(origin, size, uv, **extra):
    c = {"origin": origin, "size": size, "uv": uv}
    c.update(extra)
    return c


def faces(u, v, w, h, d):
    return {
        "north": {"uv": [u + d, v + d], "uv_size": [w, h]},
        "east": {"uv": [u, v + d], "uv_size": [d, h]},
        "south": {"uv": [u + 2 * d + w, v + d], "uv_size": [w, h]},
        "west": {"uv": [u + d + w, v + d], "uv_size": [d, h]},
        "up": {"uv": [u + d + w, v + d], "uv_size": [-w, -d]},
        "down": {"uv": [u + 2 * d + w, v], "uv_size": [-w, d]},
    }


bones = [{"name": "root", "pivot": [0, 0, 0]}]
bones.append({"name": "body", "parent": "root", "pivot": [0, 14, 0], "cubes": [
    cube([-5, 10, -8], [10, 9, 16], [0, 0]),
    cube([-4, 9, -7], [8, 2, 14], faces(0, 40, 8, 2, 14), inflate=0.25),
    cube([-1, 19, -6], [2, 2, 12], [52, 0]),
]})
# Neck and head.
parent = "body"
for i in range(8):
    name = "neck_%d" % i
    z = -8 - 3 * i
    bones.append({"name": name, "parent": parent, "pivot": [0, 16 + i, z],
                  "rotation": [-6.5, 0, 0],
                  "cubes": [cube([-2, 14 + i, z - 3], [4, 4, 3], [64, 0]),
                            cube([-0.5, 18 + i, z - 2.5], [1, 1.5, 2], [78, 0],
                                 pivot=[0, 18.75 + i, z - 1.5], rotation=[-20, 0, 0])]})
    parent = name
bones.append({"name": "head", "parent": parent, "pivot": [0, 24, -32], "cubes": [
    cube([-4, 22, -40], [8, 6, 8], faces(0, 64, 8, 6, 8)),
    cube([-3, 22, -46], [6, 3, 6], [32, 64]),
    cube([-3, 21.5, -46], [6, 0.5, 6], [32, 74], inflate=0.01),
], "locators": {"mouth": [0, 23, -46], "left_eye": {"offset": [2.5, 26, -40], "rotation": [0, -10, 0]},
                "right_eye": {"offset": [-2.5, 26, -40], "rotation": [0, 10, 0]}}})
bones.append({"name": "jaw", "parent": "head", "pivot": [0, 22, -38], "rotation": [12.5, 0, 0],
              "cubes": [cube([-3, 20, -46], [6, 2, 6], [56, 64])]})
for side, sign in (("left", 1), ("right", -1)):
    for k in range(3):
        bones.append({"name": "%s_horn_%d" % (side, k), "parent": "head" if k == 0 else "%s_horn_%d" % (side, k - 1),
                      "pivot": [sign * 2.5, 28 + 2 * k, -34 + 2 * k], "rotation": [-25, sign * 10, 0],
                      "mirror": sign < 0,
                      "cubes": [cube([sign * 2.5 - 1 + 0.25 * k, 28 + 2 * k, -35 + 2 * k], [2 - 0.5 * k, 2.5, 2 - 0.5 * k], [80, 64])]})
# Wings: an arm, four fingers and a membrane between each pair.
for side, sign in (("left", 1), ("right", -1)):
    arm = "%s_wing" % side
    bones.append({"name": arm, "parent": "body", "pivot": [sign * 5, 18, -4], "rotation": [0, 0, sign * -20],
                  "mirror": sign < 0,
                  "cubes": [cube([sign * 5 if sign > 0 else -17, 17, -5], [12, 2, 2], [0, 96])],
                  "tallowen:spring": {"stiffness": 0.7, "damping": 0.4, "gravity": 0.1, "limit": 25}})
    for f in range(4):
        finger = "%s_finger_%d" % (side, f)
        x0 = sign * 17
        bones.append({"name": finger, "parent": arm, "pivot": [x0, 18, -4], "rotation": [0, sign * (15 + 20 * f), 0],
                      "mirror": sign < 0,
                      "cubes": [cube([x0 if sign > 0 else x0 - 14 + f * 2, 17.5, -4.5], [14 - f * 2, 1, 1], [0, 100 + 2 * f])]})
        for seg in range(3):
            membrane = "%s_membrane_%d_%d" % (side, f, seg)
            bones.append({"name": membrane, "parent": finger, "pivot": [x0 + sign * 4 * seg, 18, -4],
                          "cubes": [cube([x0 + (sign * 4 * seg if sign > 0 else -4 * seg - 4), 10 + seg, -4], [4, 8 - seg, 0],
                                         {"north": {"uv": [32 + 4 * seg, 96 + 8 * f], "uv_size": [4, 8 - seg]},
                                          "south": {"uv": [36 + 4 * seg, 96 + 8 * f], "uv_size": [-4, 8 - seg]}})]})
# Legs with toes.
for side, sign in (("left", 1), ("right", -1)):
    for end, z in (("front", -5), ("hind", 5)):
        leg = "%s_%s_leg" % (side, end)
        bones.append({"name": leg, "parent": "body", "pivot": [sign * 4, 12, z], "mirror": sign < 0,
                      "cubes": [cube([sign * 4 - 1.5, 5, z - 1.5], [3, 7, 3], [96, 0]),
                                cube([sign * 4 - 1, 1, z - 1], [2, 4, 2], [96, 10], inflate=-0.05)]})
        for t in range(3):
            bones.append({"name": "%s_toe_%d" % (leg, t), "parent": leg,
                          "pivot": [sign * 4 + (t - 1) * 0.75, 1, z - 1], "rotation": [0, (t - 1) * 15, 0],
                          "mirror": sign < 0,
                          "cubes": [cube([sign * 4 + (t - 1) * 0.75 - 0.25, 0, z - 2.5], [0.5, 1, 1.5], [108, 2 * t])]})
        bones[-3]["locators"] = {"%s_foot" % leg: [sign * 4, 0, z]}
# Tail chain with spikes and springs.
parent = "body"
for i in range(24):
    name = "tail_%d" % i
    z = 8 + 2.5 * i
    width = max(0.5, 4 - i * 0.15)
    b = {"name": name, "parent": parent, "pivot": [0, 14 - 0.2 * i, z], "rotation": [4, 0, 0],
         "cubes": [cube([-width / 2, 13 - 0.2 * i - width / 2, z], [width, width, 2.5], [0, 120]),
                   cube([-0.25, 13 - 0.2 * i + width / 2, z + 0.5], [0.5, 1.5, 1.5], [12, 120],
                        pivot=[0, 13 - 0.2 * i + width / 2, z + 1.25], rotation=[-30, 0, 0])],
         "tallowen:spring": {"stiffness": round(0.6 - i * 0.02, 3), "damping": 0.3, "gravity": 0.5, "drag": 0.1,
                             "limit": 30 + i, "collide": i % 2 == 0}}
    if i == 23:
        b["locators"] = {"tail_tip": {"offset": [0, 13 - 0.2 * i, z + 2.5]}}
    bones.append(b)
    parent = name

doc = {"format_version": "1.12.0", "minecraft:geometry": [{
    "description": {"identifier": "geometry.dragon_pet", "texture_width": 128, "texture_height": 128,
                    "visible_bounds_width": 5, "visible_bounds_height": 4, "visible_bounds_offset": [0, 1.5, 0]},
    "bones": bones}]}


def flat(value):
    """True for values Blockbench writes on one line: scalars and arrays of scalars."""
    return not isinstance(value, (dict, list)) or (
        isinstance(value, list) and all(not isinstance(v, (dict, list)) for v in value))


def inline(value):
    return json.dumps(value, separators=(", ", ": "))


def write(value, depth):
    """Blockbench's layout: tab indents, flat values and box-UV cubes and faces on one line."""
    pad = "\t" * depth
    if flat(value) or (isinstance(value, dict) and all(flat(v) for v in value.values())
                       and depth >= 6):
        return inline(value)
    if isinstance(value, list):
        items = [pad + "\t" + write(v, depth + 1) for v in value]
        return "[\n" + ",\n".join(items) + "\n" + pad + "]"
    items = [pad + "\t" + json.dumps(k) + ": " + write(v, depth + 1) for k, v in value.items()]
    return "{\n" + ",\n".join(items) + "\n" + pad + "}"


with open("dragon_pet.geo.json", "w") as out:
    out.write(write(doc, 0) + "\n")
