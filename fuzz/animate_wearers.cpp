// The animation step of whole frames: the shared animated item bundle (controllers, reactions,
// events; tests/core/scene/animated_bundle.hpp) installed in two slots of a scene, then up to 64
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
#include "scene/animate_wearers.hpp"
#include "scene/install.hpp"

namespace {

using namespace brisklume;

constexpr std::size_t kSlots = 3;  // two bundles and an empty slot
constexpr int kMostFrames = 64;
constexpr std::size_t kBlockFloats = 25;

void require(bool condition) {
  if (!condition) std::abort();
}

const SharedCosmeticBundle& bundle() {
  static const SharedCosmeticBundle kBundle = testing::animated_bundle();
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
  if (!bundle()) std::abort();
  fuzzing::FuzzBytes in(std::span<const std::uint8_t>(data, size));
  Scene scene;
  for (std::size_t slot = 0; slot + 1 < kSlots; ++slot) {
    require(!install_asset(scene, slot, bundle(), false));
  }
  scene.slots.resize(kSlots);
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
    const float step = in.small_float();
    clock += kind >= 250 ? static_cast<double>(in.any_float()) : std::fabs(step) / 4.0;
    if (kind == 249) clock -= 5.0;  // the clock goes back
    if (std::isfinite(clock)) {
      scene.clock = clock;
      advance_wearer_tables(scene.wearers, clock);
      if (!scene.start_time) scene.start_time = clock;
    } else {
      clock = scene.clock;
    }
    scene.effect_event_words.clear();
    scene.effect_event_floats.clear();
    for (std::uint8_t wearers = 1 + in.byte() % 3; wearers > 0; --wearers) run_wearer(scene, in);
  }
  return 0;
}
