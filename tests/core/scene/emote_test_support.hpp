#pragma once
// Real bundles for the emote tests: parsed from archives built in memory (or the complete bundles
// under tests/data/asset/full), in keep-all mode, and an emote run that steps one slot's emote
// from frame to frame the way the animation step does.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/asset/asset_test_support.hpp"
#include "model/builtin_models.hpp"
#include "scene/animate/emote_machine.hpp"
#include "scene/animate/emote_state.hpp"
#include "scene/load/install.hpp"
#include "scene/scene.hpp"
#include "util/fault.hpp"

namespace brisklume::test {

inline SharedCosmeticBundle parsed_bundle(const testing::BundleFiles& files) {
  const BundleParseResult result = testing::parse_bundle(files, true);
  if (const auto* asset = std::get_if<ParsedAsset>(&result)) return asset->bundle;
  if (const auto* draft = std::get_if<ParsedDraft>(&result)) return draft->bundle;
  ADD_FAILURE() << "the test bundle did not load";
  throw Fault("the test bundle did not load");
}

// The complete bundle of a kind under tests/data/asset/full.
inline SharedCosmeticBundle full_bundle(const std::string& kind) {
  return parsed_bundle(testing::full_bundle_files(kind));
}

// A bundle of the kind with more manifest members, the given bones (a JSON array body; none
// without) and the animations of one document (the body of its "animations" object; none
// without), which the manifest lists as "clips".
inline SharedCosmeticBundle bundle_with(const std::string& kind, const std::string& members,
                                        const std::string& bones = "",
                                        const std::string& animations = "") {
  std::string more = members;
  testing::BundleFiles files;
  auto add_member = [&more](const std::string& member) {
    more += (more.empty() ? "" : ",") + member;
  };
  if (!bones.empty()) {
    add_member(R"("geometry":"model")");
    files.push_back({"models/model.geo.json", testing::geometry(bones, "geometry.model")});
  }
  if (!animations.empty()) {
    add_member(R"("animations":["clips"])");
    files.push_back({"animations/clips.animation.json",
                     R"({"format_version":"1.8.0","animations":{)" + animations + "}}"});
  }
  files.push_back({"manifest.json", testing::manifest(kind, more)});
  return parsed_bundle(files);
}

// Two clips of one second, of one emote: "once" plays once, "loop" loops.
inline const std::vector<Animation>& clips() {
  static const SharedCosmeticBundle bundle = bundle_with(
      "emote", "", "",
      R"("once":{"animation_length":1.0,"bones":{"body":{"rotation":[0,10,0]}}},)"
      R"("loop":{"loop":true,"animation_length":1.0,"bones":{"body":{"rotation":[0,10,0]}}})");
  return bundle->animations;
}
inline constexpr std::uint64_t kOnce = 0;
inline constexpr std::uint64_t kLoop = 1;

// The emote of the scene tests: a halo hung on the head, "wave" (animation 0) turning the right
// arm and the halo, and "bow" (animation 1) turning the body.
inline SharedCosmeticBundle waving_emote(const std::string& members = "") {
  return bundle_with(
      "emote", members,
      R"({"name":"halo","parent":"head","pivot":[0,32,0],)"
      R"("cubes":[{"origin":[-3,33,-3],"size":[6,1,6],"uv":[0,0]}]})",
      R"("wave":{"loop":true,"bones":{"rightArm":{"rotation":[0,0,90]},"halo":{"rotation":[0,45,0]}}},)"
      R"("bow":{"loop":true,"bones":{"body":{"rotation":[30,0,0]}}})");
}
inline constexpr std::uint64_t kWave = 0;
inline constexpr std::uint64_t kBow = 1;

// A scene whose player slot (1) holds the built-in player driven by an emote.
inline Scene player_emote_scene(SharedCosmeticBundle emote) {
  Scene scene;
  install_part(scene, 1, baked_player_model(false), 1, 1, 0.2f);
  scene.player_slot = 1;
  if (install_asset(scene, 1, std::move(emote), true)) ADD_FAILURE() << "the emote did not install";
  return scene;
}

// One slot's emote from frame to frame: the row's entry and fade-out start, and the state that
// the animation step clears before each wearer.
struct EmoteRun {
  std::array<float, kEmoteEntryFloats> entry{};
  float fade_out = -std::numeric_limits<float>::infinity();
  EmoteState state;
  EmoteStateInput input;

  // One frame at row time `now`: the machine, then the state of a sampled clip whose start delay
  // is `delay`.
  const EmoteState& frame(std::span<const Animation> clips, const EmoteFrame& emote,
                          float delay = 0.0f) {
    state.present = 0;
    state.weight = 0.0f;
    state.flags = 0;
    input = emote_state_input(emote, entry, &fade_out);
    write_emote_state(input, input.kind == EmoteInputKind::playing, delay, clips, entry, state,
                      EmotePlayDescription::played_clip(input.animation));
    return state;
  }

  // A requested play of `clip` that started at row time 0, seen at `now`.
  const EmoteState& play(std::span<const Animation> clips, std::uint64_t clip, float now,
                         bool hold = false) {
    EmoteFrame emote;
    emote.play = EmotePlay{clip, now, true};
    emote.hold = hold;
    emote.now = now;
    return frame(clips, emote);
  }

  const EmoteState& stopped(std::span<const Animation> clips, float now) {
    EmoteFrame emote;
    emote.now = now;
    return frame(clips, emote);
  }
};

}  // namespace brisklume::test
