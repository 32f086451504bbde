#!/usr/bin/env python3
"""Writes the JSON documents of bench/json_read: one of each kind of file a bundle carries
(geometry, animation, animation controller, particle effect), shaped and formatted like the
exports of the usual modelling tools. Deterministic: rerunning gives the same bytes.

Run from this folder: python3 make_json_documents.py
"""
import json
import random

rng = random.Random(20240611)


def quarter(range_):
    return round(rng.uniform(-range_, range_) * 4) / 4


def vec(range_, step=quarter):
    return [step(range_) for _ in range(3)]


def angle():
    # Modelling tools write angles with a few decimals, sometimes with a long binary tail.
    choice = rng.random()
    if choice < 0.5:
        return round(rng.uniform(-90, 90) * 2) / 2
    if choice < 0.85:
        return round(rng.uniform(-90, 90), 4)
    return rng.uniform(-90, 90)


def number(value):
    # Whole numbers without a fraction, as the tools write them.
    if isinstance(value, float) and value.is_integer():
        return str(int(value))
    return json.dumps(value)


def dump(value, indent, level=0):
    """Pretty-printed like the modelling tools: one member per line, arrays of plain values on
    one line."""
    pad = indent * (level + 1)
    if isinstance(value, dict):
        if not value:
            return "{}"
        items = [f"{pad}{json.dumps(key, ensure_ascii=False)}: {dump(item, indent, level + 1)}"
                 for key, item in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + indent * level + "}"
    if isinstance(value, list):
        if all(not isinstance(item, (dict, list)) for item in value):
            return "[" + ", ".join(dump(item, indent, level) for item in value) + "]"
        items = [pad + dump(item, indent, level + 1) for item in value]
        return "[\n" + ",\n".join(items) + "\n" + indent * level + "]"
    if isinstance(value, bool) or value is None or isinstance(value, str):
        return json.dumps(value, ensure_ascii=False)
    return number(value)


def write(name, document, indent):
    with open(name, "w", encoding="utf-8", newline="\n") as out:
        out.write(dump(document, indent) + "\n")


def geometry():
    bones = []
    for index in range(90):
        bone = {"name": f"bone_{index}", "pivot": vec(24)}
        if index > 0:
            bone["parent"] = f"bone_{index // 4}"
        if rng.random() < 0.5:
            bone["rotation"] = [angle(), angle(), angle()]
        cubes = []
        for _ in range(rng.randint(1, 5)):
            size = [rng.randint(1, 12) for _ in range(3)]
            cube = {"origin": vec(16), "size": size}
            if rng.random() < 0.3:
                cube["inflate"] = rng.choice([0.1, 0.25, 0.5, 0.01])
            if rng.random() < 0.25:
                cube["pivot"] = vec(16)
                cube["rotation"] = [angle(), 0, 0]
            u, v = rng.randint(0, 120), rng.randint(0, 120)
            faces = {}
            for face in ("north", "east", "south", "west", "up", "down"):
                faces[face] = {"uv": [u + rng.randint(0, 8), v + rng.randint(0, 8)],
                               "uv_size": [size[0], -size[1] if face == "down" else size[1]]}
            cube["uv"] = faces
            cubes.append(cube)
        bone["cubes"] = cubes
        if rng.random() < 0.2:
            bone["locators"] = {f"effect_{index}": vec(8)}
        bones.append(bone)
    return {
        "format_version": "1.12.0",
        "minecraft:geometry": [{
            "description": {
                "identifier": "geometry.bench_dragon_pet",
                "texture_width": 128,
                "texture_height": 128,
                "visible_bounds_width": 4,
                "visible_bounds_height": 3.5,
                "visible_bounds_offset": [0, 1.25, 0],
            },
            "bones": bones,
        }],
    }


MOLANG_CHANNELS = [
    "math.sin(q.anim_time * 180) * 4",
    "math.cos(query.anim_time * 360 + 45) * -2.5",
    "variable.wing_flap * 12",
    "q.is_on_ground ? 0 : math.sin(q.life_time * 720) * 8",
    "math.lerp(-5, 5, v.blend)",
]


def keyframe_value():
    if rng.random() < 0.12:
        return [rng.choice(MOLANG_CHANNELS), 0, 0]
    return [angle(), angle(), angle()]


def animation():
    animations = {}
    for index in range(14):
        length = rng.choice([1, 1.5, 2, 2.5, 4, 0.5833])
        bones = {}
        for bone in range(rng.randint(6, 12)):
            channels = {}
            for channel in ("rotation", "position", "scale"):
                if channel == "scale" and rng.random() < 0.7:
                    continue
                frames = {}
                count = rng.randint(2, 9)
                for frame in range(count):
                    time = round(length * frame / (count - 1), 4)
                    value = keyframe_value()
                    if rng.random() < 0.15:
                        value = {"post": value, "lerp_mode": "catmullrom"}
                    elif rng.random() < 0.05:
                        value = {"pre": value, "post": keyframe_value()}
                    frames[f"{time}"] = value
                channels[channel] = frames
            bones[f"bone_{bone * 3 + index % 3}"] = channels
        entry = {"loop": rng.choice([True, False, "hold_on_last_frame"]),
                 "animation_length": length, "bones": bones}
        if rng.random() < 0.4:
            entry["sound_effects"] = {"0.0": {"effect": f"bench.sound.flap_{index}"}}
        if rng.random() < 0.4:
            entry["particle_effects"] = {"0.25": {"effect": "sparkle", "locator": "effect_3"}}
        animations[f"animation.bench_dragon_pet.move_{index}"] = entry
    return {"format_version": "1.8.0", "animations": animations}


CONDITIONS = [
    "q.modified_move_speed > 0.1",
    "!q.is_on_ground && q.vertical_speed < -0.2",
    "query.is_sneaking || variable.crouch_time > 0.5",
    "q.all_animations_finished",
    "v.attack_time > 0 && q.is_alive",
    "math.random(0, 1) < 0.02",
    "q.is_in_water_or_rain",
]


def controller():
    controllers = {}
    for index in range(12):
        names = [f"state_{index}_{s}" for s in range(rng.randint(3, 7))]
        states = {}
        for name in names:
            state = {"animations": []}
            for _ in range(rng.randint(1, 3)):
                animation_name = f"move_{rng.randint(0, 13)}"
                if rng.random() < 0.4:
                    state["animations"].append({animation_name: rng.choice(CONDITIONS)})
                else:
                    state["animations"].append(animation_name)
            state["transitions"] = [{rng.choice(names): rng.choice(CONDITIONS)}
                                    for _ in range(rng.randint(1, 4))]
            if rng.random() < 0.5:
                state["on_entry"] = [f"v.state_time = q.life_time;",
                                     f"v.entered_{index} = v.entered_{index} + 1;"]
            if rng.random() < 0.3:
                state["particle_effects"] = [{"effect": "sparkle", "locator": "effect_3",
                                              "bind_to_actor": True}]
            if rng.random() < 0.3:
                state["sound_effects"] = [{"effect": "bench.sound.step"}]
            if rng.random() < 0.5:
                state["blend_transition"] = rng.choice([0.2, 0.25, 0.5])
            states[name] = state
        controllers[f"controller.animation.bench_dragon_pet.layer_{index}"] = {
            "initial_state": names[0], "states": states}
    return {"format_version": "1.10.0", "animation_controllers": controllers}


def particle():
    gradient = {f"{round(i / 15, 2)}": "#%08X" % rng.getrandbits(32) for i in range(16)}
    curves = {}
    for index in range(6):
        curves[f"variable.curve_{index}"] = {
            "type": rng.choice(["linear", "catmull_rom", "bezier"]),
            "input": "v.particle_age",
            "horizontal_range": "v.particle_lifetime",
            "nodes": [round(rng.uniform(0, 2), 3) for _ in range(rng.randint(4, 12))],
        }
    components = {
        "minecraft:emitter_local_space": {"position": True, "rotation": True},
        "minecraft:emitter_rate_steady": {"spawn_rate": "math.random(8, 16)",
                                          "max_particles": 120},
        "minecraft:emitter_lifetime_looping": {"active_time": 2.5, "sleep_time": 0.5},
        "minecraft:emitter_shape_sphere": {"offset": [0, 0.75, 0], "radius": 0.4,
                                           "surface_only": True,
                                           "direction": "outwards"},
        "minecraft:particle_lifetime_expression": {
            "max_lifetime": "math.random(0.6, 1.4)"},
        "minecraft:particle_initial_speed": 1.25,
        "minecraft:particle_motion_dynamic": {"linear_acceleration": [0, -0.8, 0],
                                              "linear_drag_coefficient": 0.35},
        "minecraft:particle_appearance_billboard": {
            "size": ["0.08 * variable.curve_0", "0.08 * variable.curve_0"],
            "facing_camera_mode": "rotate_xyz",
            "uv": {"texture_width": 128, "texture_height": 128,
                   "flipbook": {"base_UV": [0, 48], "size_UV": [8, 8], "step_UV": [8, 0],
                                "frames_per_second": 12, "max_frame": 8,
                                "stretch_to_lifetime": True}},
        },
        "minecraft:particle_appearance_tinting": {
            "color": {"interpolant": "v.particle_age / v.particle_lifetime",
                      "gradient": gradient}},
        "minecraft:particle_appearance_lighting": {},
    }
    return {
        "format_version": "1.10.0",
        "particle_effect": {
            "description": {
                "identifier": "bench:dragon_sparkle",
                "basic_render_parameters": {"material": "particles_alpha",
                                            "texture": "textures/particle/sparkle"},
            },
            "curves": curves,
            "components": components,
        },
    }


write("geometry.json", geometry(), "\t")
write("animation.json", animation(), "\t")
write("controller.json", controller(), "    ")
write("particle.json", particle(), "  ")
