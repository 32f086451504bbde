// The whole frame update of a wearer: the springs-and-effects item
// (tests/core/scene/effect_spring_bundle.hpp), the animated item
// (tests/core/scene/animated_bundle.hpp) and the particle item
// (tests/core/scene/particle_bundle.hpp, riding as an asset on the springs item's model)
// installed in a scene, then up to 64 frames of random times (the clock may stall, go back or be
// no number), scene and wearer motion levels, physics modes, rig kinds, registered locators, seed
// aliases, fired effects and random roots (jumps and values that are no number), for one to three
// wearers each, and the effect geometry of every frame drawn. No crash, no unbounded time; after
// every wearer the event lists hold whole events, every draw record's matrices lie within the
// frame's matrix list and the fired effects of the wearer are gone; a frame draws as many quads
// as it counted; the skin mesh's runs cover its quads in slot order, its bone numbers stay below
// its bone count, and the frame's bone transforms and sheet offsets are written for it.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "../tests/core/scene/animated_bundle.hpp"
#include "../tests/core/scene/effect_spring_bundle.hpp"
#include "../tests/core/scene/particle_bundle.hpp"
#include "fuzz_bytes.hpp"
#include "fuzz_clock.hpp"
#include "scene/effects/effect_stage.hpp"
#include "scene/effects/scene_effects.hpp"
#include "scene/frame/frame_core.hpp"
#include "scene/frame/single_frame.hpp"
#include "scene/load/install.hpp"
#include "scene/load/installed_asset.hpp"
#include "scene/skin/skin_mesh.hpp"

namespace {

using namespace brisklume;

// The effect item twice, the animated item, an empty slot, the particle item.
constexpr std::size_t kSlots = 5;
constexpr int kMostFrames = 64;
constexpr std::size_t kBlockFloats = 25;
constexpr std::uint8_t kRigKinds = 6;

void require(bool condition) {
  if (!condition) std::abort();
}

const SharedCosmeticBundle& effect_bundle() {
  static const SharedCosmeticBundle kBundle = testing::effect_spring_bundle();
  return kBundle;
}

const SharedCosmeticBundle& particle_bundle() {
  static const SharedCosmeticBundle kBundle = testing::particle_bundle();
  return kBundle;
}

const SharedCosmeticBundle& animated_bundle() {
  static const SharedCosmeticBundle kBundle = testing::animated_bundle();
  return kBundle;
}

MotionLevel motion_of(std::uint8_t byte) {
  return static_cast<MotionLevel>(byte % 3);
}

Affine random_root(fuzzing::FuzzBytes& in) {
  Affine root = kIdentityAffine;
  const std::uint8_t kind = in.byte();
  if (kind < 128) return root;
  for (std::size_t i : {3u, 7u, 11u})
    root[i] = kind < 240 ? in.small_float() * 8.0f : in.any_float();
  if (kind >= 200) {
    for (std::size_t i : {0u, 5u, 10u}) root[i] = in.small_float();
  }
  return root;
}

void run_wearer(Scene& scene, fuzzing::FuzzBytes& in, std::uint64_t ordinal) {
  std::array<float, kBlockFloats> block{};
  for (float& value : block)
    value = in.byte() < 64 ? in.small_float() : static_cast<float>(in.byte() & 1);
  std::array<float, 2> variables{in.small_float(), in.small_float()};
  FrameInput input;
  input.fixed_block = block;
  input.variables = variables;
  input.wearer_id = in.byte() % 5;
  input.wearer_ordinal = ordinal;
  input.signal_bits = in.word();
  input.motion = motion_of(in.byte());
  input.root = random_root(in);
  for (std::uint8_t fired = in.byte() % 4; fired > 0; --fired) {
    if (scene.fired_effects.size() < kMostFiredEffects) {
      scene.fired_effects.push_back({in.byte() % 5u, in.byte() % kSlots, scene.clock,
                                     static_cast<std::uint16_t>(in.byte() % 4)});
    }
  }
  Affine root{};
  frame_core(root, scene, input);
  require(scene.effect_event_words.size() % kEffectEventWords == 0);
  require(scene.effect_event_words.size() / kEffectEventWords ==
          scene.effect_event_floats.size() / kEffectEventFloats);
  require(scene.effect_records.size() == scene.effect_record_times.size());
  for (const EffectWearerRecord& record : scene.effect_records) {
    require(std::uint64_t{record.first_matrix} + record.locator_count <=
            scene.effect_matrices.size());
  }
  if (scene_has_effect_slots(scene)) {
    require(std::none_of(scene.fired_effects.begin(), scene.fired_effects.end(),
                         [&](const FiredEffect& f) { return f.wearer_id == input.wearer_id; }));
  }
}

void draw_frame(Scene& scene, std::vector<float>& out) {
  const EffectView view{.camera = {0.0f, 2.0f, 4.0f}};
  const EffectDrawResult counted = draw_effect_geometry(scene, view, {}, true);
  out.resize(static_cast<std::size_t>(counted.quads) * kEffectQuadFloats);
  const EffectDrawResult drawn = draw_effect_geometry(scene, view, out, false);
  require(!counted.error && !drawn.error && drawn.quads == counted.quads);
}

void draw_skin(Scene& scene) {
  build_skin_mesh(scene);
  SkinMesh& skin = scene.skin;
  std::uint32_t next_quad = 0;
  for (std::size_t r = 0; r < skin.runs.size(); ++r) {
    const SkinRun& run = skin.runs[r];
    require(run.first_quad == next_quad && run.quad_count > 0);
    require(r == 0 || skin.runs[r - 1].slot < run.slot);
    next_quad += run.quad_count;
  }
  require(static_cast<std::size_t>(next_quad) * kSkinVerticesPerQuad == skin.glow.size());
  require(std::all_of(skin.bones.begin(), skin.bones.end(),
                      [&](std::uint32_t bone) { return bone < skin.bone_count; }));
  skin.transforms.resize(std::size_t{12} * skin.bone_count);
  skin.offsets.resize(skin.runs.size());
  write_bone_output(scene, output_transform(kBlockOutputSpace), skin.transforms, skin.offsets);
  require(std::all_of(skin.offsets.begin(), skin.offsets.end(),
                      [](float offset) { return offset >= 0.0f && offset < 1.0f; }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!effect_bundle() || !animated_bundle() || !particle_bundle()) std::abort();
  fuzzing::FuzzBytes in(std::span<const std::uint8_t>(data, size));
  Scene scene;
  require(!install_asset(scene, 0, effect_bundle(), false));
  require(!install_asset(scene, 1, animated_bundle(), false));
  require(!install_asset(scene, 2, effect_bundle(), false));
  install_part(scene, 4, *effect_bundle()->model, 0, 1, 1.0f);
  require(
      !install_asset(scene, 4, particle_bundle(), true, build_installed_asset(*particle_bundle())));
  scene.slots.resize(kSlots);
  scene.motion = motion_of(in.byte());
  scene.rig = static_cast<RigKind>(in.byte() % kRigKinds);
  scene.physics = {static_cast<PhysicsKind>(in.byte() % 3), in.byte() % 5u};
  if ((in.byte() & 1) != 0) scene.locators.push_back(LocatorEntry{});
  scene.host_variables = {"waves", "speed"};
  for (std::uint8_t aliases = in.byte() % 3; aliases > 0; --aliases) {
    scene.wearers.seed_aliases.push_back(SeedAlias{in.byte() % 5u, in.byte() % 5u});
  }
  double clock = 0.0;
  std::vector<float> quads;
  for (int frame = 0; frame < kMostFrames && !in.empty(); ++frame) {
    const std::uint8_t kind = in.byte();
    if (kind < 8) {
      scene.slots[kind % kSlots].play_start = static_cast<double>(in.small_float());
    } else if (kind < 12) {
      scene.motion = motion_of(in.byte());
    } else if (kind < 16) {
      scene.physics = {static_cast<PhysicsKind>(in.byte() % 3), in.byte() % 5u};
    }
    fuzzing::step_fuzz_clock(scene, in, kind, clock);
    const std::uint8_t wearers = 1 + in.byte() % 3;
    for (std::uint8_t w = 0; w < wearers; ++w) run_wearer(scene, in, w);
    draw_frame(scene, quads);
    draw_skin(scene);
  }
  return 0;
}
