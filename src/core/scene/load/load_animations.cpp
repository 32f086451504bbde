#include "scene/load/load_animations.hpp"

#include <utility>
#include <variant>

#include "asset/part_bones.hpp"
#include "scene/load/slot_asset_fields.hpp"
#include "scene/load/slot_bones.hpp"
#include "scene/record/record_sections.hpp"
#include "scene/record/scene_slots.hpp"

namespace brisklume {
namespace {

// The slot's fields for the documents: no bundle, the slot's own names, and the animations
// bound to the part model the slot holds now.
InstalledAsset loose_installed_fields(LooseAnimationPlan& plan, const AssetSlot& slot) {
  InstalledAsset asset;
  bind_asset_names(asset, plan.names);
  if (slot.part_model) {
    asset.channel_bones = map_animation_bones(plan.animations, slot.part_model->bones);
  }
  asset.animation_list = std::move(plan.animations);
  asset.flag_offsets = std::move(plan.flag_offsets);
  asset.controller_set = std::move(plan.controllers);
  asset.slot_env.names = std::move(plan.names);
  asset.record_sections = record_sections_of(plan.sizing);
  asset.seed = plan.seed;
  asset.seed_stream = plan.seed_stream;
  return asset;
}

}  // namespace

std::optional<AnimationLoadError> load_animations(Scene& scene, std::size_t slot_index,
                                                  std::string_view animation_text,
                                                  std::span<const ControllerText> controller_files,
                                                  std::span<const std::string> wanted) {
  LooseAnimationPlanResult planned =
      plan_loose_animations(animation_text, controller_files, wanted);
  if (auto* error = std::get_if<AnimationLoadError>(&planned)) return std::move(*error);
  LooseAnimationPlan& plan = std::get<LooseAnimationPlan>(planned);

  // The new table is registered before the old one is released, so the two never share an
  // entry; the plan already passed the store's limits, and a refusal would change nothing.
  std::optional<WearerTableId> table;
  if (plan.registers_table) {
    const WearerTableRegistration registered =
        register_wearer_table(scene.wearers, plan.sizing.counts);
    if (const auto* error = std::get_if<WearerLayoutError>(&registered)) {
      return loose_plan_error(*error);
    }
    table = std::get<WearerTableId>(registered);
  }

  AssetSlot& slot = slot_at(scene, slot_index);
  const SlotWearerTable old_table = slot.wearer_table;
  slot.wearer_table =
      table ? SlotWearerTable{1, table->index, table->generation} : SlotWearerTable{};
  slot.asset =
      loose_installed_fields(plan, slot);  // drops the reference to a bundle installed before
  ++scene.palette_stamp;                   // cached tone lists of the slot name the old palette
  slot.animation = SlotAnimationState{};
  slot.asset_model.reset();
  slot.driver_slot.reset();
  slot.play_start.reset();

  const std::size_t entries = collect_slot_bones(slot);
  if (table) set_wearer_channel_count(scene.wearers, *table, entries);
  if ((old_table.present & 1u) != 0) {
    release_wearer_table(scene.wearers, {old_table.index, old_table.generation});
  }
  ++scene.rig_stamp;
  return std::nullopt;
}

}  // namespace brisklume
