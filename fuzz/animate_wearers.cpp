// The animation step of whole frames: the shared animated item bundle (controllers, reactions,
// events; tests/core/scene/animated_bundle.hpp) installed in two slots of a scene, an emote on the
// built-in player (with a slot it drives) and a pet with roles beside them, then up to 64
// frames of random times (the clock may stall, go back or be no number), scene and wearer motion
// levels, seed aliases, play starts, and for one to three wearers random owner values, signal
// bits, plays, roles and holds. No crash, no unbounded time; after every wearer the Molang budget
// left is within the step's budget and the effect event lists hold whole events.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "../tests/core/scene/animated_bundle.hpp"
#include "fuzz_bytes.hpp"
#include "fuzz_clock.hpp"
#include "model/builtin_models.hpp"
#include "scene/animate/animate_wearers.hpp"
#include "scene/load/install.hpp"

namespace {

using namespace brisklume;

// Two animated bundles, the player with an emote, a slot the emote drives, a pet, an empty slot.
constexpr std::size_t kEmoteSlot = 2;
constexpr std::size_t kDrivenSlot = 3;
constexpr std::size_t kPetSlot = 4;
constexpr std::size_t kSlots = 6;
constexpr int kMostFrames = 64;
constexpr std::size_t kBlockFloats = 25;

void require(bool condition) {
  if (!condition) std::abort();
}

const SharedCosmeticBundle& bundle() {
  static const SharedCosmeticBundle kBundle = testing::animated_bundle();
  return kBundle;
}

SharedCosmeticBundle parsed(const std::string& manifest, const std::string& geometry,
                            const std::string& animations) {
  static const std::vector<std::string> kCapabilities = {"controllers", "pets", "roles"};
  testing::ZipArchiveSpec spec;
  spec.entries.push_back({.name = "manifest.json", .data = manifest});
  spec.entries.push_back({.name = "models/model.geo.json", .data = geometry});
  spec.entries.push_back({.name = "animations/clips.animation.json", .data = animations});
  return testing::kept_bundle(testing::build_zip(spec), kCapabilities);
}

// An emote with two roles, whose clips move the player's arm and its own halo.
const SharedCosmeticBundle& emote() {
  static const SharedCosmeticBundle kBundle = parsed(
      R"({"format":1,"kind":"emote","id":"wave","requires":["roles"],"geometry":"halo",)"
      R"("animations":["clips"],"rules":{"allow_walking":false},"fallback":"bow",)"
      R"("roles":[{"id":"lead","animation":"wave"},)"
      R"({"id":"follow","animation":"bow","offset":[1,0,0],"yaw":90}]})",
      R"({"format_version":"1.12.0","minecraft:geometry":[{"description":)"
      R"({"identifier":"geometry.halo"},"bones":[{"name":"halo","parent":"head",)"
      R"("pivot":[0,32,0],"cubes":[{"origin":[-3,33,-3],"size":[6,1,6],"uv":[0,0]}]}]}]})",
      R"({"format_version":"1.8.0","animations":{)"
      R"("wave":{"animation_length":1.0,"pre_animation":["v.x = v.emote_role;"],)"
      R"("bones":{"rightArm":{"rotation":{"0":[0,0,0],"1":[0,0,90]}},)"
      R"("halo":{"rotation":[0,"q.anim_time * 90",0]}}},)"
      R"("bow":{"loop":true,"animation_length":0.5,"bones":{"body":{"rotation":[30,0,0]}}}}})");
  return kBundle;
}

// A pet whose roles play a looping clip.
const SharedCosmeticBundle& pet() {
  static const SharedCosmeticBundle kBundle =
      parsed(R"({"format":1,"kind":"pet","id":"fox","requires":["pets","roles"],)"
             R"("archetype":"walking","geometry":"fox","animations":["clips"],)"
             R"("roles":[{"id":"a","animation":"sleep","offset":[-0.4,0,0],"yaw":90},)"
             R"({"id":"b","animation":"sit"}]})",
             R"({"format_version":"1.12.0","minecraft:geometry":[{"description":)"
             R"({"identifier":"geometry.fox"},"bones":[{"name":"tail","pivot":[0,4,0],)"
             R"("cubes":[{"origin":[-1,3,0],"size":[2,2,6],"uv":[0,0]}]}]}]})",
             R"({"format_version":"1.8.0","animations":{)"
             R"("sit":{"animation_length":0.5,"bones":{"tail":{"position":[0,1,0]}}},)"
             R"("sleep":{"loop":true,"animation_length":1.0,)"
             R"("bones":{"tail":{"rotation":[0,"q.anim_time * 20",0]}}}}})");
  return kBundle;
}

MotionLevel motion_of(std::uint8_t byte) {
  return static_cast<MotionLevel>(byte % 3);
}

void run_wearer(Scene& scene, fuzzing::FuzzBytes& in) {
  std::array<float, kBlockFloats> block{};
  for (float& value : block)
    value = in.byte() < 64 ? in.small_float() : static_cast<float>(in.byte() & 1);
  std::array<float, 2> variables{in.small_float(), in.small_float()};
  FrameInput input;
  input.fixed_block = block;
  input.variables = variables;
  input.wearer_id = in.byte() % 5;
  input.wearer_ordinal = input.wearer_id;
  input.signal_bits = in.word();
  input.hold = (in.byte() & 1) != 0;
  input.motion = motion_of(in.byte());
  if ((in.byte() & 1) != 0)
    input.play =
        FramePlay{static_cast<std::uint64_t>(in.byte() % 5), static_cast<double>(in.small_float())};
  if ((in.byte() & 3) == 0) input.root[in.byte() % input.root.size()] = in.small_float();
  if ((in.byte() & 1) != 0) {
    input.role = FrameRole{{in.small_float(), in.small_float(), in.small_float(), in.small_float()},
                           static_cast<std::uint16_t>(in.byte() % 3)};
  }
  Affine root{};
  animate_wearers(root, scene, input);
  require(scene.molang_budget <= kMolangStepsPerCall);
  require(scene.effect_event_words.size() % kEffectEventWords == 0);
  require(scene.effect_event_words.size() / kEffectEventWords ==
          scene.effect_event_floats.size() / kEffectEventFloats);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!bundle() || !emote() || !pet()) std::abort();
  fuzzing::FuzzBytes in(std::span<const std::uint8_t>(data, size));
  Scene scene;
  for (std::size_t slot = 0; slot < kEmoteSlot; ++slot) {
    require(!install_asset(scene, slot, bundle(), false));
  }
  install_part(scene, kEmoteSlot, baked_player_model(false), 1, 1, 0.2f);
  require(!install_asset(scene, kEmoteSlot, emote(), true));
  install_part(scene, kDrivenSlot, baked_player_model(false), 1, 1, 0.2f);
  scene.slots.resize(kSlots);
  scene.slots[kDrivenSlot].driver_slot = static_cast<std::uint32_t>(kEmoteSlot);
  require(!install_asset(scene, kPetSlot, pet(), false));
  scene.motion = motion_of(in.byte());
  if (const std::uint8_t player = in.byte() % (kSlots + 1); player < kSlots) {
    scene.player_slot = player;
  }
  scene.host_variables = {"waves", "speed"};
  for (std::uint8_t aliases = in.byte() % 3; aliases > 0; --aliases) {
    scene.wearers.seed_aliases.push_back(SeedAlias{in.byte() % 5u, in.byte() % 5u});
  }
  double clock = 0.0;
  for (int frame = 0; frame < kMostFrames && !in.empty(); ++frame) {
    const std::uint8_t kind = in.byte();
    if (kind < 8) {
      scene.slots[kind % kSlots].play_start = static_cast<double>(in.small_float());
    } else if (kind < 12) {
      scene.slots[kind % kSlots].play_start.reset();
    } else if (kind < 16) {
      scene.motion = motion_of(in.byte());
    }
    fuzzing::step_fuzz_clock(scene, in, kind, clock);
    for (std::uint8_t wearers = 1 + in.byte() % 3; wearers > 0; --wearers) run_wearer(scene, in);
  }
  return 0;
}
