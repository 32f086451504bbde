/*
 * Replaces what a slot plays with animations and controllers built from loose texts. The texts are
 * planned and the wearer table registered before the slot is touched, so either failure returns
 * with the slot unchanged. The plan's contents then move into the slot, the state of an installed
 * asset is dropped, the driven bones are collected and the previous table is released.
 */
#include "scene/load_animations.hpp"

#include <utility>
#include <variant>

#include "asset/part_bones.hpp"
#include "scene/scene_slots.hpp"

namespace brisklume {
namespace {

LoadedAnimations loaded_from(LooseAnimationPlan& plan, const AssetSlot& slot) {
  LoadedAnimations loaded;
  // This refers into the plan, whose names are moved out further down, so every count and lookup
  // has to come before that move.
  const MolangNames& names = plan.names;
  loaded.variable_values.assign(names.count(MolangNameTable::kVariables), 0.0);
  loaded.scope =
      MolangScope(names.count(MolangNameTable::kTemps), names.count(MolangNameTable::kQueries));
  loaded.anim_time_query = names.find(MolangNameTable::kQueries, "anim_time");
  loaded.life_time_query = names.find(MolangNameTable::kQueries, "life_time");
  loaded.owner_queries = bind_slot_owner_queries(names);
  if (slot.part_model) {
    // Mapping reads the plan's animations and must therefore run before they are moved into the
    // result.
    loaded.channel_bones = map_animation_bones(plan.animations, slot.part_model->bones);
  }
  loaded.animations = std::move(plan.animations);
  loaded.flag_offsets = std::move(plan.flag_offsets);
  loaded.controllers = std::move(plan.controllers);
  loaded.names = std::move(plan.names);
  loaded.sizing = plan.sizing;
  loaded.seed = plan.seed;
  loaded.seed_stream = plan.seed_stream;
  return loaded;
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
  // Copied before the field is overwritten, because the release near the end still needs the old
  // index and generation.
  const SlotWearerTable old_table = slot.wearer_table;
  slot.wearer_table =
      table ? SlotWearerTable{1, table->index, table->generation} : SlotWearerTable{};
  // The slot's part model is kept, and the new channels are bound to its bones here.
  slot.loaded_animations = loaded_from(plan, slot);
  slot.asset.reset();
  slot.asset_model.reset();
  slot.driver_slot.reset();
  slot.play_start.reset();

  const LoadedAnimations& loaded = *slot.loaded_animations;
  // One source at offset 0 is enough, as the asset model has just been reset.
  const BoneMappingSource sources[] = {{loaded.channel_bones, 0}};
  slot.slot_bones = collect_part_bones(loaded.animations, sources);
  // The channel count is the length of the list collected above, so it can be set only now.
  if (table) set_wearer_channel_count(scene.wearers, *table, slot.slot_bones.size());
  if ((old_table.present & 1u) != 0) {
    release_wearer_table(scene.wearers, {old_table.index, old_table.generation});
  }
  ++scene.rig_stamp;
  return std::nullopt;
}

}  // namespace brisklume
