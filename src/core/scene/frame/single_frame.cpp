/*
 * Loads the host's parts and queries into the scene, runs one frame for the host's own player and
 * writes the placed bone matrices and sheet offsets into scene.skin. The setters and
 * write_bone_output serve the batched frame as well, so they work on plain spans and leave buffer
 * sizes to the caller. The input has to be in the scene before advance_frame, and the skin mesh
 * has to be built before its counts size the output.
 */
#include "scene/frame/single_frame.hpp"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "scene/frame/frame_clock.hpp"
#include "scene/frame/game_part_input.hpp"
#include "scene/pose/pose_scene.hpp"
#include "scene/rig/pose_math.hpp"
#include "scene/skin/skin_mesh.hpp"
#include "scene/skin/visible_slots.hpp"

namespace brisklume {
namespace {

constexpr std::size_t kAffineFloats = std::tuple_size_v<Affine>;

// Frame 3 of an 8-frame sheet gives 3 / 8 = 0.375. A frame count of 0 is treated as 1, which
// avoids dividing by zero.
float sheet_offset(const Scene& scene, std::uint32_t slot_index) {
  if (slot_index >= scene.slots.size()) return 0.0f;
  const AssetSlot& slot = scene.slots[slot_index];
  const std::uint32_t frames = std::max<std::uint32_t>(slot.sheet_frames, 1);
  return static_cast<float>(sheet_frame(slot, scene.clock, scene.motion)) /
         static_cast<float>(frames);
}

}  // namespace

Affine output_transform(std::uint32_t space) {
  return space == kBlockOutputSpace ? kBlockOutputTransform : kIdentityAffine;
}

void set_game_parts(Scene& scene, std::span<const float> floats) {
  // Whole groups only: 30 floats make 2 groups, the last 6 are ignored, and parts from index 2 on
  // are marked absent.
  const std::size_t groups = floats.size() / kGamePartInputFloats;
  for (std::size_t i = 0; i < scene.game_parts.size(); ++i) {
    GamePart& part = scene.game_parts[i];
    if (i >= groups) {
      part.present = 0;
      continue;
    }
    apply_game_part_input(scene, i,
                          floats.subspan(i * kGamePartInputFloats).first<kGamePartInputFloats>());
  }
}

void set_query_values(Scene& scene, std::span<const float> values) {
  const std::size_t count = std::min(values.size(), scene.host_queries.size());
  for (std::size_t i = 0; i < count; ++i) scene.host_queries[i].value = values[i];
}

void write_bone_output(const Scene& scene, const Affine& output, std::span<float> bones,
                       std::span<float> offsets) {
  std::size_t written = 0;
  for (const AssetSlot& slot : scene.slots) {
    if (slot.visible != 1 || !slot.part_model) continue;
    for (const Affine& matrix : slot.bone_matrices) {
      // `written` never exceeds the size, so the subtraction cannot wrap. The break leaves only
      // this slot's loop, but later slots stop at the same test.
      if (bones.size() - written < kAffineFloats) break;
      const Affine placed = compose_affine(output, matrix);
      std::copy(placed.begin(), placed.end(), bones.begin() + written);
      written += kAffineFloats;
    }
  }
  const std::span<const SkinRun> runs = scene.skin.runs;
  const std::size_t count = std::min(runs.size(), offsets.size());
  for (std::size_t i = 0; i < count; ++i) offsets[i] = sheet_offset(scene, runs[i].slot);
}

std::uint32_t single_frame(Scene& scene, double time, std::span<const float> part_floats,
                           std::span<const float> query_values, std::uint32_t space) {
  set_game_parts(scene, part_floats);
  set_query_values(scene, query_values);
  const Affine output = output_transform(space);
  advance_frame(scene, time);
  build_skin_mesh(scene);
  pose_scene(scene, 0);
  SkinMesh& skin = scene.skin;
  // The vectors are moved out and back so that their capacity is reused. resize zeroes only newly
  // added floats; the others hold last frame's values until they are overwritten.
  std::vector<float> transforms = std::move(skin.transforms);
  std::vector<float> offsets = std::move(skin.offsets);
  transforms.resize(kAffineFloats * static_cast<std::size_t>(skin.bone_count), 0.0f);
  offsets.resize(skin.runs.size(), 0.0f);
  write_bone_output(scene, output, transforms, offsets);
  skin.transforms = std::move(transforms);
  skin.offsets = std::move(offsets);
  return skin.bone_count;
}

}  // namespace brisklume
