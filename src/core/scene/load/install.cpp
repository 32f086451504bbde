/*
 * Fills a scene slot with an asset bundle or a part model. install_asset first builds the slot's
 * fields, its models and a new wearer table in locals, then moves them into the slot and releases
 * the old table. It ends either in install_part, which stores a model and binds the slot's
 * animations to it, or in a shorter rebind against the model the slot already holds. Both ends
 * resize the channel entries of the table that slot.wearer_table names, so the new table has to be
 * in the slot before they run.
 */
#include "scene/load/install.hpp"

#include <algorithm>
#include <utility>
#include <variant>
#include <vector>

#include "asset/part_bones.hpp"
#include "asset/record_counts.hpp"
#include "scene/load/installed_asset.hpp"
#include "scene/load/slot_bones.hpp"
#include "scene/load/slot_effect_timelines.hpp"
#include "scene/record/scene_slots.hpp"
#include "util/fault.hpp"
#include "wearer/record_store.hpp"

namespace brisklume {
namespace {

// An asset keeps per-wearer state when it animates, reacts, springs or has effects.
bool needs_wearer_table(const CosmeticBundle& bundle) {
  const EffectSet& effects = bundle.effects;
  // One non-empty list is enough. A bundle with only a model fails each test, and its slot then
  // gets no table.
  return !bundle.controllers.controllers.empty() || !bundle.animations.empty() ||
         !bundle.reactions.empty() || !bundle.spring_bones.empty() || !effects.particles.empty() ||
         !effects.sounds.empty() || !effects.emitters.empty() || !effects.trails.empty();
}

// The larger of what the bundle needs now and what its loader stored, count by count.
WearerRecordCounts planned_counts(const WearerRecordCounts& counted,
                                  const WearerRecordCounts& stored) {
  // With 3 variables counted and 5 stored the row gets 5, and with 5 counted and 3 stored it gets
  // 5 too: except for effect_slots, a stored count can raise a number but not lower it.
  WearerRecordCounts counts;
  counts.variables = std::max(counted.variables, stored.variables);
  counts.controller_slots = std::max(counted.controller_slots, stored.controller_slots);
  counts.one_shots = std::max(counted.one_shots, stored.one_shots);
  counts.effect_timers = std::max(counted.effect_timers, stored.effect_timers);
  counts.time_slots = std::max(counted.time_slots, stored.time_slots);
  counts.value_slots = std::max(counted.value_slots, stored.value_slots);
  counts.flag_bits = std::max(counted.flag_bits, stored.flag_bits);
  // A row reset writes a 20-float header for each effect slot at the front of the effect area,
  // and the effect stage cuts that area by the slots of the bundle's own effect set. A stored
  // count above the set's would put headers over the rings behind them, so this one count is
  // the set's alone.
  counts.effect_slots = counted.effect_slots;
  counts.ring_points = std::max(counted.ring_points, stored.ring_points);
  counts.effect_block_a = std::max(counted.effect_block_a, stored.effect_block_a);
  counts.effect_block_b = std::max(counted.effect_block_b, stored.effect_block_b);
  counts.channel_entries = std::max(counted.channel_entries, stored.channel_entries);
  return counts;
}

// The slot's fields for the bundle, channel bones aside: those follow the part model.
InstalledAsset installed_fields(const SharedCosmeticBundle& bundle,
                                const WearerRecordSizing& sizing) {
  const CosmeticBundle& source = *bundle;
  InstalledAsset asset;
  asset.animation_list = source.animations;
  asset.flag_offsets = animation_flag_offsets(source.animations);
  // Without controllers the optional stays empty, so a reader can tell by its presence alone that
  // there is at least one.
  if (!source.controllers.controllers.empty()) asset.controller_set = source.controllers;
  bind_asset_names(asset, source.molang);
  // The seed comes from the id alone, so installing the same bundle again gives the same seed.
  asset.seed = slot_seed(source.id);
  asset.seed_stream = kSlotSeedStream;
  asset.record_sections = record_sections_of(sizing);
  asset.effect_timelines = slot_effect_timelines(source);
  asset.shared_bundle = bundle;
  return asset;
}

// The model has a name and a texture size but no bones, so install_part gives the slot an empty
// pose list and leaves its named bone indices unset.
GeometryModel placeholder_model(const CosmeticBundle& bundle) {
  GeometryModel model;
  model.identifier = bundle.id;
  model.texture_width = kPlaceholderTextureSize;
  model.texture_height = kPlaceholderTextureSize;
  return model;
}

void resize_channel_entries(Scene& scene, const AssetSlot& slot, std::size_t entries) {
  // A slot without a wearer table has no entries to resize, and the count is dropped.
  if (const std::optional<WearerTableId> table = wearer_table_id(slot.wearer_table)) {
    set_wearer_channel_count(scene.wearers, *table, entries);
  }
}

}  // namespace

std::optional<WearerLayoutError> install_asset(Scene& scene, std::size_t index,
                                               SharedCosmeticBundle bundle, bool into_player_slot,
                                               std::optional<SlotAssetModel> asset_model) {
  check(bundle != nullptr, "installing a null bundle");
  check(index < kMostSceneSlots, "slot index past the last slot");
  const CosmeticBundle& source = *bundle;

  // Everything the slot gets is made before the store changes, so that a failed plan leaves
  // nothing behind.
  const WearerRecordSizing sizing = count_wearer_record(source);
  InstalledAsset fields = installed_fields(bundle, sizing);
  std::optional<GeometryModel> part_model;
  // A bundle that drives the player slot has its own model left out here, which steers the last
  // step below away from replacing the part model.
  if (source.model && !into_player_slot) part_model = *source.model;
  // A model passed in wins over a built one. For an emote without a model the build gives none,
  // and the slot then has no asset model.
  if (!asset_model && into_player_slot && source.kind == BundleKind::emote) {
    asset_model = build_installed_asset(source);
  }

  // Stays at its default for an asset without per-wearer state, which clears the slot's table
  // entry when it is stored below.
  SlotWearerTable new_table;
  if (needs_wearer_table(source)) {
    WearerTableRegistration registered =
        register_wearer_table(scene.wearers, planned_counts(sizing.counts, source.wearer_record));
    // Leaving here only drops locals, as the slot has not been touched yet.
    if (const auto* error = std::get_if<WearerLayoutError>(&registered)) return *error;
    const WearerTableId id = std::get<WearerTableId>(registered);
    new_table = {1, id.index, id.generation};
  }

  AssetSlot& slot = slot_at(scene, index);
  // Read before the next line overwrites it, otherwise the old table could no longer be released.
  const std::optional<WearerTableId> old_table = wearer_table_id(slot.wearer_table);
  slot.wearer_table = new_table;
  slot.asset = std::move(fields);  // drops the reference to the bundle installed before
  ++scene.palette_stamp;           // cached tone lists of the slot name the old palette
  slot.animation = SlotAnimationState{};
  slot.asset_model = std::move(asset_model);
  slot.play_start.reset();
  // Released after the new table was registered, so for a while the store holds both, and the slot
  // no longer names the one that goes.
  if (old_table) release_wearer_table(scene.wearers, *old_table);

  if (part_model) {
    install_part(scene, index, std::move(*part_model), 0, kPartSheetFrames, kPartSheetFrameTime);
  } else if (!slot.part_model) {
    // This also covers a player slot that holds no model yet: it gets the bundle's placeholder, so
    // the slot has a part model after every successful install.
    install_part(scene, index, placeholder_model(source), 0, kPartSheetFrames, kPartSheetFrameTime);
  } else {
    // The kept model needs new channel bones for the new animations, while its poses, named bones
    // and driver stay as they are.
    slot.asset->channel_bones =
        map_animation_bones(slot.asset->animation_list, slot.part_model->bones);
    resize_channel_entries(scene, slot, collect_slot_bones(slot));
    // install_part moves both stamps itself in the other two branches, so they are moved here
    // only.
    ++scene.layout_stamp;
    ++scene.rig_stamp;
  }
  return std::nullopt;
}

void install_part(Scene& scene, std::size_t index, GeometryModel model, std::uint8_t built_in,
                  std::uint32_t sheet_frames, float sheet_frame_time) {
  if (scene.player_slot && *scene.player_slot == index) scene.player_slot.reset();
  ++scene.layout_stamp;
  ++scene.rig_stamp;
  AssetSlot& slot = slot_at(scene, index);
  // One pose per bone, sized while `model` still holds its bones; it is moved into the slot
  // further down.
  slot.poses.assign(model.bones.size(), PoseAccumulator{});
  if (slot.asset) {
    slot.asset->channel_bones = map_animation_bones(slot.asset->animation_list, model.bones);
    // Plans made against the former model's bones no longer fit the new mapping, so they are
    // marked stale.
    slot.animation.plans_current = false;
  }
  PartBoneIndices found;
  // Names must match exactly, case included, and the first bone of a name wins. For bones root,
  // head, head the result is root 0 and head 1; the second head at 2 is ignored and the other
  // indices stay unset.
  for (std::size_t bone = 0; bone < model.bones.size(); ++bone) {
    const std::string& name = model.bones[bone].name;
    std::optional<std::uint32_t>* named = name == "root"       ? &found.root
                                          : name == "body"     ? &found.body
                                          : name == "head"     ? &found.head
                                          : name == "rightArm" ? &found.right_arm
                                          : name == "leftArm"  ? &found.left_arm
                                                               : nullptr;
    if (named != nullptr && !*named) *named = static_cast<std::uint32_t>(bone);
  }
  slot.bone_indices = found;
  slot.part_model = std::move(model);
  slot.built_in = built_in;
  slot.sheet_frames = std::max<std::uint32_t>(sheet_frames, 1);
  slot.sheet_frame_time = sheet_frame_time;
  slot.driver_slot.reset();
  // Comes last because the bones are collected from the slot, which must already hold the new
  // model and channel bones.
  resize_channel_entries(scene, slot, collect_slot_bones(slot));
}

std::string install_error_text(const WearerLayoutError& error) {
  const std::string value = std::to_string(error.value);
  const std::string limit = std::to_string(error.limit);
  switch (error.kind) {
    case WearerLayoutErrorKind::too_many_variables:
      return "the asset declares " + value + " variables, the limit is " + limit;
    case WearerLayoutErrorKind::too_many_one_shots:
      return "the asset declares " + value + " one-shots, the limit is " + limit;
    case WearerLayoutErrorKind::too_many_bytes:
      // Leaves the switch for the shared return below: a value of 300 with a limit of 256 reads "a
      // wearer record of 300 bytes is over the 256 byte budget".
      break;
  }
  return "a wearer record of " + value + " bytes is over the " + limit + " byte budget";
}

}  // namespace brisklume
