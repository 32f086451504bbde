#pragma once
// Bundles near their container limits, each with a great many of one thing the loader looks at
// one by one: named effects, fired entries, clips (empty or weighted) and effect clips looping in
// a final state. Any bundle within the limits must load in well under a second; the load
// benchmark times each beside the same bytes through the container open and the JSON reads.
// fuzz/make_bundle_load_seeds.py writes smaller bundles of the same shapes as fuzz seeds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../tests/core/container/zip_builder.hpp"
#include "asset/cosmetic_parse.hpp"
#include "container/manifest_container.hpp"
#include "json/json_limited.hpp"

namespace brisklume::bench {

// A bundle near its limits and what a load of it should give.
struct LimitBundle {
  std::vector<std::uint8_t> archive{};
  std::vector<std::string> json_files{};  // every JSON file but the manifest, in archive order
  std::vector<std::string> granted{};     // the capabilities a load offers
  AssetStatus expected = AssetStatus::asset;
  std::size_t count = 0;  // how many of the thing the bundle has many of
};

// The manifest first, then `files`.
inline LimitBundle limit_bundle(std::string manifest,
                                std::vector<std::pair<std::string, std::string>> files,
                                std::vector<std::string> granted, AssetStatus expected,
                                std::size_t count) {
  LimitBundle bundle{.granted = std::move(granted), .expected = expected, .count = count};
  testing::ZipArchiveSpec spec;
  spec.entries.push_back({.name = "manifest.json", .data = std::move(manifest)});
  for (auto& [name, data] : files) {
    if (name.ends_with(".json")) bundle.json_files.push_back(name);
    spec.entries.push_back({.name = std::move(name), .data = std::move(data)});
  }
  bundle.archive = testing::build_zip(spec);
  return bundle;
}

// The ids of a-z and 0-9 in order: every one-character id, then the two-character ones and so on.
inline std::string short_id(int n) {
  constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  const int base = static_cast<int>(kAlphabet.size());
  int width = 1;
  for (int count = base; n >= count; count *= base) {
    n -= count;
    ++width;
  }
  std::string id(static_cast<std::size_t>(width), ' ');
  for (int i = width - 1; i >= 0; --i, n /= base)
    id[static_cast<std::size_t>(i)] = kAlphabet[n % base];
  return id;
}

// Appends `item` to a comma-separated list.
inline void append_listed(std::string& list, std::string_view item) {
  if (!list.empty()) list += ',';
  list += item;
}

// "a","b",... for the ids of a manifest list.
inline std::string quoted_list(const std::vector<std::string>& ids) {
  std::string list;
  for (const std::string& id : ids) append_listed(list, '"' + id + '"');
  return list;
}

// The geometry of the item bundles below: one bone, nothing to draw.
inline constexpr std::string_view kOneBoneGeometry =
    R"({"format_version":"1.12.0","minecraft:geometry":[{)"
    R"("description":{"identifier":"geometry.seed","texture_width":16,"texture_height":16},)"
    R"("bones":[{"name":"body","pivot":[0,0,0]}]}]})";

// Animation files beside the manifest and the model.
inline constexpr std::size_t kLimitClipFiles = item_entries - 2;

// One animation file of clips `prefix`0, `prefix`1, ... with the body `body`, as many as the JSON
// limit allows; adds them to `clips`.
inline std::string filled_clips_file(std::string_view prefix, std::string_view body,
                                     std::size_t& clips) {
  std::string text = R"({"animations":{)";
  for (std::size_t k = 0;; ++k) {
    std::string clip = k > 0 ? ",\"" : "\"";
    clip += prefix;
    clip += std::to_string(k) + "\":";
    clip += body;
    if (text.size() + clip.size() + 2 > json_max_bytes) break;
    text += clip;
    ++clips;
  }
  return text + "}}";
}

// An item near its limits in effect names: 20,000 named effects with empty lists and 60
// animation files of 10,000 sound events each, every event naming an effect that does not
// exist. Each event's name is resolved once per load.
inline LimitBundle many_effect_names_item() {
  constexpr int kNamedEffects = 20000;
  constexpr int kAnimationFiles = 60;
  constexpr int kEventsPerFile = 10000;
  std::string effects;
  for (int i = 0, named = 0; named < kNamedEffects; ++i) {
    const std::string id = short_id(i);
    if (id == "x") continue;  // the name every event gives
    if (named++ > 0) effects += ',';
    effects += '"' + id + "\":[]";
  }
  std::string events;
  for (int e = 0; e < kEventsPerFile; ++e) append_listed(events, R"({"effect":"x"})");
  std::vector<std::string> clips;
  std::vector<std::pair<std::string, std::string>> files{
      {"models/seed.geo.json", std::string(kOneBoneGeometry)}};
  for (int a = 0; a < kAnimationFiles; ++a) {
    const std::string clip = "clip" + std::to_string(a);
    clips.push_back(clip);
    files.emplace_back("animations/" + clip + ".animation.json",
                       R"({"format_version":"1.8.0","animations":{"animation.)" + clip +
                           R"(":{"animation_length":1,"sound_effects":{"0":[)" + events + "]}}}}");
  }
  return limit_bundle(R"({"format":1,"kind":"item","id":"seed","geometry":"seed",)"
                      R"("requires":["effects","sounds"],"animations":[)" +
                          quoted_list(clips) + R"(],"effects":{)" + effects + "}}",
                      std::move(files), {"effects", "sounds"}, AssetStatus::asset,
                      std::size_t{kAnimationFiles} * kEventsPerFile);
}

// An item of the named effects `effects` (the members of its "effects" object) whose one
// controller plays every clip of `clips` together in its one state, beside `files`: refused over
// budget once every step ran.
inline LimitBundle controlled_effects_item(const std::string& effects,
                                           const std::vector<std::string>& clips,
                                           std::vector<std::pair<std::string, std::string>> files,
                                           std::size_t count) {
  files.emplace_back(
      "animation_controllers/seed.animation_controllers.json",
      R"({"format_version":"1.10.0","animation_controllers":{"controller.animation.seed":)"
      R"({"initial_state":"all","states":{"all":{"animations":[)" +
          quoted_list(clips) + "]}}}}}");
  return limit_bundle(R"({"format":1,"kind":"item","id":"seed","geometry":"seed",)"
                      R"("requires":["effects","particles","controllers","events"],)"
                      R"("animations":[)" +
                          quoted_list(clips) + R"(],"animationControllers":["seed"],"effects":{)" +
                          effects + "}}",
                      std::move(files), {"effects", "particles", "controllers", "events"},
                      AssetStatus::invalid, count);
}

// An item near its limits in effect entries that animations fire: 5,000 named effects of one
// vanilla entry each (the last one "join", an effect moment's name), one named effect "wide" of
// 6,000 entries, and 60 animation files of 15,000 particle events each (900,000 in all), every
// other event firing the next small named effect and the others the wide one; a controller plays
// every animation in its one state. The instance estimate and the engine tables look at every
// entry and every event: each must find what concerns it without walking the named effects, an
// animation's groups of fires or a named effect's entries again. Its 60 effect clips and its
// wearer record are over budget: it is refused once every step ran.
inline LimitBundle many_fired_entries_item() {
  constexpr int kNamedEffects = 5000;
  constexpr int kWideEntries = 6000;
  constexpr int kAnimationFiles = 60;
  constexpr int kEventsPerFile = 15000;
  std::vector<std::string> ids;
  for (int i = 0; i < kNamedEffects; ++i) ids.push_back(short_id(i));
  ids.back() = "join";
  std::string effects;
  for (const std::string& id : ids) effects += '"' + id + R"(":{"vanilla":"flame"},)";
  effects += R"("wide":[)";
  for (int e = 0; e < kWideEntries; ++e)
    effects += e > 0 ? R"(,{"vanilla":"flame"})" : R"({"vanilla":"flame"})";
  effects += ']';
  std::vector<std::string> clips;
  std::vector<std::pair<std::string, std::string>> files{
      {"models/seed.geo.json", std::string(kOneBoneGeometry)}};
  for (int a = 0; a < kAnimationFiles; ++a) {
    const std::string clip = "clip" + std::to_string(a);
    clips.push_back(clip);
    std::string events;
    for (int e = 0; e < kEventsPerFile; ++e) {
      const std::size_t small = static_cast<std::size_t>(a * 97 + e / 2) % ids.size();
      append_listed(events,
                    R"({"effect":")" + (e % 2 != 0 ? std::string("wide") : ids[small]) + "\"}");
    }
    files.emplace_back("animations/" + clip + ".animation.json",
                       R"({"format_version":"1.8.0","animations":{"animation.)" + clip +
                           R"(":{"animation_length":1,"particle_effects":{"0":[)" + events +
                           "]}}}}");
  }
  return controlled_effects_item(effects, clips, std::move(files),
                                 std::size_t{kAnimationFiles} * kEventsPerFile);
}

// The largest pet the container limits let through in clips: every animation file filled to the
// JSON limit with empty clips named idle_F_K, all of which its generated controller plays in its
// idle_action state, each at a weight of its own. So many clips overrun the wearer record: the
// pet is refused once every step ran.
inline LimitBundle many_idle_clips_pet() {
  std::size_t clips = 0;
  std::vector<std::string> ids;
  std::vector<std::pair<std::string, std::string>> files;
  for (std::size_t f = 0; f < kLimitClipFiles; ++f) {
    ids.push_back("c" + std::to_string(f));
    files.emplace_back("animations/c" + std::to_string(f) + ".animation.json",
                       filled_clips_file("idle_" + std::to_string(f) + "_", "{}", clips));
  }
  files.emplace_back("models/pet.geo.json",
                     R"({"format_version":"1.12.0","minecraft:geometry":[{"description":{)"
                     R"("identifier":"geometry.pet"},"bones":[{"name":"body"},)"
                     R"({"name":"head","parent":"body"}]}]})");
  return limit_bundle(R"({"format":1,"kind":"pet","id":"bench","requires":["pets","controllers"],)"
                      R"("archetype":"walking","geometry":"pet","animations":[)" +
                          quoted_list(ids) + "]}",
                      std::move(files), {"pets", "controllers"}, AssetStatus::invalid, clips);
}

// An item whose animation files are filled to the JSON limit with clips that each blend at a
// weight of their own, a short expression of a variable.
inline LimitBundle many_weighted_clips_item() {
  std::size_t clips = 0;
  std::vector<std::string> ids;
  std::vector<std::pair<std::string, std::string>> files{
      {"models/seed.geo.json", std::string(kOneBoneGeometry)}};
  for (std::size_t f = 0; f < kLimitClipFiles; ++f) {
    ids.push_back("w" + std::to_string(f));
    files.emplace_back(
        "animations/w" + std::to_string(f) + ".animation.json",
        filled_clips_file("w" + std::to_string(f) + "_", R"({"blend_weight":"v.w*0.5"})", clips));
  }
  return limit_bundle(R"({"format":1,"kind":"item","id":"seed","geometry":"seed",)"
                      R"("animations":[)" +
                          quoted_list(ids) + "]}",
                      std::move(files), {}, AssetStatus::asset, clips);
}

// An item with 10,000 named effects of one vanilla entry each and 60 looping clips of one second
// that a controller's final state plays together, each clip firing every named effect once, at
// the start, in an order of its own. The instance estimate walks the loops of that state side by
// side for each entry that they fire.
inline LimitBundle final_state_loops_item() {
  constexpr int kNamedEffects = 10000;
  constexpr int kClips = 60;
  std::vector<std::string> ids;
  for (int i = 0; i < kNamedEffects; ++i) ids.push_back(short_id(i));
  std::string effects;
  for (const std::string& id : ids) append_listed(effects, '"' + id + R"(":{"vanilla":"flame"})");
  std::vector<std::string> clips;
  std::vector<std::pair<std::string, std::string>> files{
      {"models/seed.geo.json", std::string(kOneBoneGeometry)}};
  for (int a = 0; a < kClips; ++a) {
    const std::string clip = "loop" + std::to_string(a);
    clips.push_back(clip);
    std::string events;
    for (int e = 0; e < kNamedEffects; ++e) {
      append_listed(
          events,
          R"({"effect":")" + ids[static_cast<std::size_t>((e + a * 167) % kNamedEffects)] + "\"}");
    }
    files.emplace_back("animations/" + clip + ".animation.json",
                       R"({"format_version":"1.8.0","animations":{"animation.)" + clip +
                           R"(":{"loop":true,"animation_length":1,"particle_effects":{"0":[)" +
                           events + "]}}}}");
  }
  return controlled_effects_item(effects, clips, std::move(files), std::size_t{kNamedEffects});
}

}  // namespace brisklume::bench
