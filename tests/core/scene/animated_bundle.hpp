#pragma once
// An item bundle that exercises the whole animation step, parsed as the host's loader parses
// it: a model of a body with an arm, a leg, a head and a tail; three animations (a looping wave
// with Molang keys, a sound and a timeline script, a short flutter, a nod); a controller that
// moves between them on the sneak signal with a blend; and reactions of every kind (equip,
// appear, start and stop edges, a held rule with a ramp and a speed). The animation-step
// benchmark and fuzz target install it; a test checks that it loads with all of that.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "../container/zip_builder.hpp"
#include "asset/cosmetic_parse.hpp"

namespace brisklume::testing {

inline std::vector<std::uint8_t> animated_bundle_zip() {
  const std::string geometry = R"({"format_version":"1.12.0","minecraft:geometry":[
    {"description":{"identifier":"geometry.motion","texture_width":32,"texture_height":32},
     "bones":[
      {"name":"body","pivot":[0,24,0],"cubes":[{"origin":[-4,12,-2],"size":[8,12,4],"uv":[0,0]}]},
      {"name":"arm","parent":"body","pivot":[5,22,0],
       "cubes":[{"origin":[4,12,-2],"size":[4,12,4],"uv":[0,0]}]},
      {"name":"leg","parent":"body","pivot":[2,12,0],
       "cubes":[{"origin":[0,0,-2],"size":[4,12,4],"uv":[0,0]}]},
      {"name":"head","parent":"body","pivot":[0,24,0],
       "cubes":[{"origin":[-4,24,-4],"size":[8,8,8],"uv":[0,0]}]},
      {"name":"tail","parent":"body","pivot":[0,14,2],
       "cubes":[{"origin":[-1,12,2],"size":[2,2,6],"uv":[0,0]}]}]}]})";
  const std::string animations = R"json({"format_version":"1.8.0","animations":{
    "wave":{"loop":true,"animation_length":1.0,
      "bones":{
        "arm":{"rotation":{"0":[0,0,0],"0.5":["math.sin(q.anim_time * 360) * 40",0,0],
                           "1":[0,0,0]}},
        "leg":{"rotation":["math.cos(q.life_time * 180) * 15",0,0]},
        "tail":{"rotation":[0,"math.random(-10, 10)",0]}},
      "sound_effects":{"0.25":{"effect":"step"}},
      "timeline":{"0.5":"v.waves = v.waves + 1;"}},
    "flutter":{"animation_length":0.5,
      "bones":{"tail":{"position":{"0":[0,0,0],"0.25":[0,2,0],"0.5":[0,0,0]}}},
      "particle_effects":{"0.1":{"effect":"puff"}}},
    "nod":{"loop":true,"animation_length":0.8,
      "bones":{"head":{"rotation":{"0":[0,0,0],"0.4":[15,0,0],"0.8":[0,0,0]}}}}}})json";
  const std::string controllers = R"({"format_version":"1.10.0","animation_controllers":{
    "controller.animation.motion":{"initial_state":"default","states":{
      "default":{"animations":["wave"],"transitions":[{"sneak":"q.is_sneaking"}],
                 "blend_transition":0.2},
      "sneak":{"animations":["nod","flutter"],"transitions":[{"default":"!q.is_sneaking"}],
               "blend_transition":0.2}}}}})";
  const std::string manifest = R"({"format":1,"kind":"item","id":"motion",
    "requires":["controllers","reactions"],
    "geometry":"motion","animations":["motion"],"animationControllers":["motion"],
    "controllers":["controller.animation.motion"],
    "reactions":[
      {"on":"equip","play":"flutter"},
      {"on":"appear","play":"nod"},
      {"on":"start","signal":"is_sneaking","play":"flutter","restart":true},
      {"on":"stop","signal":"is_sprinting","play":"flutter"},
      {"on":"while","signal":"is_sprinting","play":"nod","blend":0.3,"speed":0.5},
      {"on":"while","signal":"is_on_ground","speed":1.5,"blend":0.5}]})";
  ZipArchiveSpec spec;
  spec.entries.push_back({.name = "manifest.json", .data = manifest});
  spec.entries.push_back({.name = "models/motion.geo.json", .data = geometry});
  spec.entries.push_back({.name = "animations/motion.animation.json", .data = animations});
  spec.entries.push_back(
      {.name = "animation_controllers/motion.animation_controllers.json", .data = controllers});
  return build_zip(spec);
}

// The bundle of an archive, kept even when the loader has remarks on it; none when it does not
// load.
inline SharedCosmeticBundle kept_bundle(std::span<const std::uint8_t> archive,
                                        std::span<const std::string> capabilities) {
  const BundleParseResult result = parse_cosmetic_asset(
      archive, CosmeticParseOptions{.capabilities = capabilities, .keep_all = true});
  if (const auto* asset = std::get_if<ParsedAsset>(&result)) return asset->bundle;
  if (const auto* draft = std::get_if<ParsedDraft>(&result)) return draft->bundle;
  return nullptr;
}

// The bundle (its events name effects the bundle does not define, which the loader remarks on).
inline SharedCosmeticBundle animated_bundle() {
  static const std::vector<std::string> kCapabilities = {"controllers", "reactions"};
  const std::vector<std::uint8_t> archive = animated_bundle_zip();
  return kept_bundle(archive, kCapabilities);
}

}  // namespace brisklume::testing
