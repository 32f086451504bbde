// Shaped batched frames through the C function, as a host calls it: a scene with the
// springs-and-effects item, the animated item as the player slot, the built-in player model, game
// parts and locators, then up to 16 frames of random sections (mostly valid, sometimes any int,
// seven to ten of them or none), wearer counts, ids, times and record floats (NaN and infinities
// included), with input and output lengths around what the layout needs. No crash, no unbounded
// time; a refused frame leaves the clock where it was; a frame that ran touches no float past its
// records.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "../tests/core/scene/animated_bundle.hpp"
#include "../tests/core/scene/effect_spring_bundle.hpp"
#include "brisklume/brisklume.h"
#include "fuzz_bytes.hpp"
#include "model/builtin_models.hpp"
#include "renderer/renderer_handle.hpp"
#include "scene/load/install.hpp"
#include "scene/record/scene_registrations.hpp"

namespace {

using namespace brisklume;
using brisklume::ffi::renderer_of;

constexpr int kMostFrames = 16;
constexpr std::uint32_t kMostWearers = 4;
constexpr std::size_t kCanaryFloats = 4;
constexpr float kCanary = 12345.0f;

void require(bool condition) {
  if (!condition) std::abort();
}

const SharedCosmeticBundle& effect_bundle() {
  static const SharedCosmeticBundle kBundle = testing::effect_spring_bundle();
  return kBundle;
}

const SharedCosmeticBundle& animated_bundle() {
  static const SharedCosmeticBundle kBundle = testing::animated_bundle();
  return kBundle;
}

void set_up(Scene& scene, fuzzing::FuzzBytes& in) {
  require(!install_asset(scene, 0, effect_bundle(), false));
  require(!install_asset(scene, 1, animated_bundle(), false));
  install_part(scene, 2, baked_player_model(in.byte() % 2 == 1), 1, 1, 0.2f);
  scene.player_slot = in.byte() % 3;
  if (in.byte() % 2 == 1) scene.slots[1].play_start = 0.0;
  scene.rig = in.byte() % 2 == 1 ? RigKind::actor : RigKind::player;
  for (const char* name : {"head", "arm", "body", "nothing"}) game_part_id(scene, name);
  for (const char* name : {"head", "tail", "right_hand"}) scene.locators.push_back({.name = name});
  host_query_id(scene, "is_sneaking");
  host_variable_id(scene, "v.speed");
}

std::int32_t section(fuzzing::FuzzBytes& in, std::size_t index) {
  const std::uint8_t kind = in.byte();
  if (kind >= 240) return static_cast<std::int32_t>(in.word());
  const bool count = index == 0 || index == 1 || index == 3;
  return count ? kind % 6 : kind % 2;
}

float record_float(fuzzing::FuzzBytes& in) {
  return in.byte() < 16 ? in.any_float() : in.small_float();
}

// A length near `needed`: exactly, a little less or more, or anything small.
std::uint32_t length_near(fuzzing::FuzzBytes& in, std::int64_t needed) {
  const std::uint8_t kind = in.byte();
  std::int64_t length = std::max<std::int64_t>(needed, 0);
  if (kind < 32) length -= 1 + kind % 3;
  if (kind >= 224) length = in.byte();
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(length, 0, 1 << 16));
}

void run_frame(Scene& scene, fuzzing::FuzzBytes& in) {
  std::vector<std::int32_t> sections(7 + in.byte() % 4);
  for (std::size_t i = 0; i < sections.size(); ++i) sections[i] = section(in, i);
  const bool no_sections = in.byte() < 8;
  const std::uint32_t count = in.byte() % (kMostWearers + 1);
  std::vector<std::uint64_t> ids(count);
  for (std::uint64_t& id : ids) id = in.byte() % 6;

  const auto section_count = static_cast<std::uint32_t>(sections.size());
  const std::int32_t in_stride = cosmetic_input_layout(sections.data(), section_count, nullptr, 0);
  std::int32_t words[12] = {};
  const std::int32_t out_stride =
      renderer_output_layout(renderer_of(&scene), sections.data(), section_count, words, 12);
  const std::uint32_t input_len = length_near(in, std::int64_t{count} * in_stride);
  const std::uint32_t out_len = length_near(in, std::int64_t{count} * out_stride);
  std::vector<float> input(input_len);
  for (float& value : input) value = record_float(in);
  std::vector<float> out(std::size_t{out_len} + kCanaryFloats, kCanary);

  const double time = scene.clock + (in.byte() < 16 ? -1.0 : in.byte() / 16.0);
  const double clock = scene.clock;
  const std::int32_t status = renderer_frame_wearers_shaped(
      renderer_of(&scene), time, ids.data(), count, no_sections ? nullptr : sections.data(),
      section_count, input.data(), input_len, in.byte(), out.data(), out_len);
  require(status >= -2);
  if (status == BRISKLUME_STATUS_BAD_ARGUMENT) require(scene.clock == clock);
  if (status >= 0) {
    require(out_stride >= 0 && in_stride >= 0);
    const std::size_t used = std::size_t{count} * static_cast<std::size_t>(out_stride);
    require(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(used), out.end(),
                        [](float value) { return value == kCanary; }));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::FuzzBytes in({data, size});
  Scene scene;
  set_up(scene, in);
  for (int frame = 0; frame < kMostFrames && !in.empty(); ++frame) run_frame(scene, in);
  return 0;
}
