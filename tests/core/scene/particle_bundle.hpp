#pragma once
// An item with its own particles, parsed as the host's loader parses it: a base bone carrying
// the locator "tip", the particle "spark" (bursts of four billboards living 2.5 s, every second
// for half a second) started once by the emitters list and going on by itself, and the named
// effect "puff" that bursts sparks at the tip. The frame tests and the frame fuzz target draw it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../texture/png_builder.hpp"
#include "effect_spring_bundle.hpp"

namespace brisklume::testing {

// None when it does not load.
inline SharedCosmeticBundle particle_bundle() {
  const std::string geometry = R"({"format_version":"1.12.0","minecraft:geometry":[
    {"description":{"identifier":"geometry.model"},"bones":[
      {"name":"base","pivot":[0,24,0],"locators":{"tip":[0,20,0]},
       "cubes":[{"origin":[0,16,0],"size":[1,8,1],"uv":[0,0]}]}]}]})";
  const std::string spark = R"({"format_version":"1.10.0","particle_effect":{"description":
    {"identifier":"b:spark","basic_render_parameters":
      {"material":"particles_alpha","texture":"textures/spark"}},
    "components":{"minecraft:emitter_rate_instant":{"num_particles":4},
      "minecraft:emitter_lifetime_looping":{"active_time":0.5,"sleep_time":0.5},
      "minecraft:emitter_shape_point":{},
      "minecraft:particle_lifetime_expression":{"max_lifetime":2.5},
      "minecraft:particle_appearance_billboard":{"size":[0.1,0.1],
                                                 "facing_camera_mode":"rotate_xyz"}}}})";
  const std::string manifest = R"({"format":1,"kind":"item","id":"sparks",
    "requires":["effects","particles"],"geometry":"model","particles":["spark"],
    "emitters":[{"particle":"spark"}],
    "effects":{"puff":{"particle":"spark","locator":"tip"}}})";
  static const std::vector<std::string> kCapabilities = {"effects", "particles"};
  ZipArchiveSpec spec;
  spec.entries.push_back({.name = "manifest.json", .data = manifest});
  spec.entries.push_back({.name = "models/model.geo.json", .data = geometry});
  spec.entries.push_back({.name = "particles/spark.json", .data = spark});
  spec.entries.push_back(
      {.name = "textures/spark.png",
       .data =
           build_png({.width = 2, .height = 2, .color_type = 6, .pixels = std::string(16, 'x')})});
  return loaded_bundle(spec, kCapabilities);
}

// The same with its sparks tinted by a customizable palette slot of tones 0x102030, 0x405060 and
// 0x708090 (so that the base colour is 0x405060), and a colorway "other" that gives the slot
// 0x000022. None when it does not load.
inline SharedCosmeticBundle tinted_particle_bundle() {
  const SharedCosmeticBundle sparks = particle_bundle();
  if (!sparks) return nullptr;
  auto bundle = std::make_shared<CosmeticBundle>(*sparks);
  bundle->effects.particles.at(0).tint = TintPalette{0, std::nullopt};
  const std::vector<std::uint32_t> ramp = {0xFF102030u, 0xFF405060u, 0xFF708090u};
  bundle->palette.slots.push_back(
      {.id = "main", .tones = ramp, .ramp = ramp, .customizable = true});
  bundle->palette.colorways.push_back({"other", {{{0xFF000022u}, {0xFF000022u}, 0}}});
  bundle->palette.tone_counts = {3};
  return bundle;
}

}  // namespace brisklume::testing
