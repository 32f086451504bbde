/*
 * Animates one scene for a list of wearers in turn, reading record i of the input and writing
 * record i of the output. frame_wearers measures both buffers first, then advances the clock once
 * and, for each wearer, loads the parts and queries, runs frame_core and writes the results. The
 * scene holds only one wearer's state at a time, so each record must be written before the loop
 * moves on. The helpers turn that momentary state into locator transforms, the colorway and the
 * part deltas.
 */
#include "scene/frame/frame_wearers.hpp"

#include <algorithm>
#include <optional>

#include "scene/animate/part_deltas.hpp"
#include "scene/frame/frame_clock.hpp"
#include "scene/frame/frame_core.hpp"
#include "scene/frame/single_frame.hpp"
#include "scene/frame/wearer_input.hpp"
#include "scene/pose/attach_transforms.hpp"
#include "scene/record/locator_resolution.hpp"
#include "scene/rig/pose_math.hpp"
#include "scene/rig/rig_cache.hpp"
#include "scene/skin/skin_mesh.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

constexpr float kNoColorway = -1.0f;

// Drops every optional input block and the variables, so that the stride and the decoder agree on
// a record that ends right after the owner block.
WearerLayout plain_layout(const WearerLayout& layout) {
  return WearerLayout{.parts = layout.parts, .queries = layout.queries};
}

// std::copy checks no bounds, so `out` must have room for a whole matrix.
void write_matrix(const Affine& matrix, std::span<float> out) {
  std::copy(matrix.begin(), matrix.end(), out.begin());
}

// The wearer's transform of a locator entry; none when it names nothing drawn.
std::optional<Affine> locator_matrix(const Scene& scene, const LocatorEntry& entry) {
  switch (entry.kind) {
    case LocatorKind::model: {
      if (entry.slot >= scene.slots.size()) return std::nullopt;
      const AssetSlot& slot = scene.slots[entry.slot];
      // The bone index is used on the model's bones and on the slot's matrices, so it has to fit
      // both lists.
      if (!slot.part_model || entry.bone >= slot.part_model->bones.size() ||
          entry.bone >= slot.bone_matrices.size()) {
        return std::nullopt;
      }
      const ModelBone& bone = slot.part_model->bones[entry.bone];
      if (entry.locator >= bone.locators.size()) return std::nullopt;
      return locator_transform(slot.bone_matrices[entry.bone], bone.locators[entry.locator]);
    }
    case LocatorKind::attach_point:
      if (entry.attach_point >= kAttachSlotCount) return std::nullopt;
      return attach_point_transform(scene, static_cast<AttachSlot>(entry.attach_point));
    case LocatorKind::unresolved:
      break;
  }
  return std::nullopt;
}

// Locator i owns the 12 floats from i * 12 on, whether or not it resolves, so locator 2 sits at
// floats 24 to 35 of the block.
void write_locators(const Scene& scene, const Affine& output, std::span<float> out) {
  for (std::size_t i = 0; i < scene.locators.size(); ++i) {
    const std::span<float> block = out.subspan(i * kWearerMatrixFloats, kWearerMatrixFloats);
    if (const std::optional<Affine> matrix = locator_matrix(scene, scene.locators[i])) {
      write_matrix(compose_affine(output, *matrix), block);
    } else {
      // The caller's buffer may still hold an earlier frame's transform here, so the block is
      // cleared rather than skipped.
      std::fill(block.begin(), block.end(), 0.0f);
    }
  }
}

// Slot order decides: with override 4 in slot 1 and override 2 in slot 3, the result is 4.
float colorway(const Scene& scene) {
  for (const AssetSlot& slot : scene.slots) {
    if (slot.palette_override) return static_cast<float>(*slot.palette_override);
  }
  return kNoColorway;
}

// The player slot's bone for game part `part`: the rig cache's while it is current, else the
// first bone of the part's name.
std::optional<std::size_t> player_bone(const Scene& scene, const AssetSlot& slot,
                                       std::size_t part) {
  const auto& map = scene.rig_cache.part_to_player_bone;
  // An empty entry in a current cache also falls through to the search by name.
  if (rig_cache_current(scene) && part < map.size() && map[part]) return map[part];
  if (!slot.part_model) return std::nullopt;
  const std::vector<ModelBone>& bones = slot.part_model->bones;
  const auto named = std::find_if(bones.begin(), bones.end(), [&](const ModelBone& bone) {
    return bone.name == scene.game_parts[part].name;
  });
  if (named == bones.end()) return std::nullopt;
  return static_cast<std::size_t>(named - bones.begin());
}

// The bone's host pose fills the first nine floats and a 1 goes to index 9. A part without a bone,
// or whose bone has no pose yet, gets the default row.
PartDelta posed_part_delta(const Scene& scene, const AssetSlot& slot, std::size_t part) {
  const std::optional<std::size_t> bone = player_bone(scene, slot, part);
  if (!bone || *bone >= slot.poses.size()) return kDefaultPartDelta;
  const auto pose = host_bone_pose(slot.poses[*bone]);
  PartDelta delta;
  std::copy(pose.begin(), pose.end(), delta.begin());
  delta[kPartPoseFloats] = 1.0f;
  return delta;
}

// The player slot while it is posed this frame; null otherwise.
const AssetSlot* posed_player_slot(const Scene& scene) {
  if (!scene.player_slot || *scene.player_slot >= scene.slots.size()) return nullptr;
  const AssetSlot& slot = scene.slots[*scene.player_slot];
  return slot.pose_ready != 0 ? &slot : nullptr;
}

// Exactly `rows` deltas, one per game part of the layout: a layout that names fewer parts than
// are registered must not be written past, one that names more gets default rows.
void write_delta_rows(const Scene& scene, std::uint64_t rows, std::span<float> out) {
  const bool emote = player_emote(scene) != nullptr;
  // An emote takes precedence: while there is one, the player slot is not consulted, and rows
  // beyond scene.part_deltas stay at the default.
  const AssetSlot* posed = emote ? nullptr : posed_player_slot(scene);
  for (std::uint64_t m = 0; m < rows; ++m) {
    PartDelta delta = kDefaultPartDelta;
    if (emote) {
      if (m < scene.part_deltas.size()) delta = scene.part_deltas[m];
    } else if (posed != nullptr && m < scene.game_parts.size()) {
      delta = posed_part_delta(scene, *posed, m);
    }
    // Default rows are written too, so row m starts at float m * 10 and nothing from an earlier
    // frame is left in the block.
    std::copy(delta.begin(), delta.end(), out.begin() + m * kWearerPartDeltaFloats);
  }
}

// Fills the blocks behind the bones and sheet offsets. The sizes must be those the stride was
// computed from, or the blocks would run into each other or the next record.
void write_shaped_record(const Scene& scene, const Affine& output, const OutputRecordSizes& sizes,
                         std::span<float> record) {
  const OutputRecordPlaces places = output_record_places(sizes);
  write_locators(scene, output, record.subspan(places.locators));
  // The flag has to be tested first: play is the last block, so without it places.play equals the
  // stride and lies one past the record.
  if (sizes.play) record[places.play] = static_cast<float>(scene.emote_play);
  if (sizes.colorway) record[places.colorway] = colorway(scene);
  write_delta_rows(scene, sizes.part_deltas, record.subspan(places.part_deltas));
}

}  // namespace

FrameWearersResult frame_wearers(Scene& scene, double time,
                                 std::span<const std::uint64_t> wearer_ids,
                                 const WearerLayout& layout, std::span<const float> input,
                                 const Affine& output, std::span<float> out, bool shaped) {
  const WearerLayout used = shaped ? layout : plain_layout(layout);
  const std::uint64_t count = wearer_ids.size();
  const std::uint64_t in_stride = wearer_input_stride(used);
  // Saturates so that a huge count asks for more than any buffer holds instead of wrapping to a
  // small length that would pass. Three wearers at a stride of 99 need 297 floats.
  const std::uint64_t in_needed = saturating_mul(count, in_stride);
  if (in_needed > input.size()) {
    return {FrameWearersOutcome::input_too_short, 0, input.size(), in_needed};
  }
  // Has to come before the sizes are taken, since the bone and run counts that set the output
  // stride are read from the skin.
  build_skin_mesh(scene);
  if (shaped) resolve_locators(scene);
  const OutputRecordSizes sizes =
      shaped ? shaped_record_sizes(scene, used) : plain_record_sizes(scene);
  const OutputRecordPlaces places = output_record_places(sizes);
  const std::uint64_t out_needed = saturating_mul(count, places.stride);
  if (out_needed > out.size()) {
    // The clock has not moved yet, so the caller can enlarge the buffer and repeat the call with
    // the same time.
    return {FrameWearersOutcome::output_too_short, 0, out.size(), out_needed};
  }
  advance_clock(scene, time);
  const bool placed_by_root = shaped && scene.rig == RigKind::actor;
  for (std::size_t i = 0; i < wearer_ids.size(); ++i) {
    const std::span<const float> record = input.subspan(i * in_stride, in_stride);
    // Loaded before frame_core so that the frame is not computed from the previous wearer's parts.
    // When the layout has fewer parts than the scene, the remaining ones are marked absent.
    set_game_parts(scene, record.first(used.parts * kGamePartInputFloats));
    set_query_values(scene, record.subspan(used.parts * kGamePartInputFloats, used.queries));
    const FrameInput wearer = decode_wearer_input(record, used, i, wearer_ids[i]);
    // Starts over for each wearer, so no root carries over from the one before.
    Affine root = kIdentityAffine;
    frame_core(root, scene, wearer);
    // Read only after frame_core, which takes the root by reference. A bone then ends up at output
    // · root · bone.
    const Affine wearer_output = placed_by_root ? compose_affine(output, root) : output;
    const std::span<float> written = out.subspan(i * places.stride, places.stride);
    write_bone_output(scene, wearer_output, written.first(places.offsets),
                      written.subspan(places.offsets, sizes.runs));
    if (shaped) write_shaped_record(scene, wearer_output, sizes, written);
  }
  return {FrameWearersOutcome::ok, scene.skin.bone_count, 0, 0};
}

}  // namespace brisklume
