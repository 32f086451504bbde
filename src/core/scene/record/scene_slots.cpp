/*
 * Grows the scene's slot list on demand, returns slots to their default and drops one wearer's
 * state, bumping the stamps that cover what changed.
 */
#include "scene/record/scene_slots.hpp"

#include <algorithm>

#include "util/fault.hpp"

namespace brisklume {

AssetSlot& slot_at(Scene& scene, std::size_t index) {
  check(index < kMostSceneSlots, "slot index past the last slot");
  // Growing may move the slots, so a reference from an earlier call must not be kept across this
  // one.
  if (scene.slots.size() <= index) scene.slots.resize(index + 1, default_slot());
  return scene.slots[index];
}

void reset_slot(Scene& scene, std::size_t index) {
  ++scene.layout_stamp;
  ++scene.palette_stamp;
  ++scene.rig_stamp;
  if (scene.player_slot && *scene.player_slot == index) scene.player_slot.reset();
  if (index >= scene.slots.size()) return;
  AssetSlot& slot = scene.slots[index];
  const SlotWearerTable table = slot.wearer_table;
  // The copy keeps the index and generation for the release, while the slot already stops claiming
  // the table.
  slot.wearer_table.present = 0;
  if ((table.present & 1u) != 0) {
    release_wearer_table(scene.wearers, {table.index, table.generation});
  }
  slot = default_slot();
}

void forget_effect_colors(Scene& scene, std::uint64_t wearer_id) {
  // A wearer without colours leaves the stamp alone.
  if (scene.effect_colors.erase(wearer_id)) ++scene.palette_stamp;
}

bool forget_wearer(Scene& scene, std::uint64_t wearer_id) {
  forget_effect_colors(scene, wearer_id);
  std::erase_if(scene.fired_effects,
                [wearer_id](const FiredEffect& fired) { return fired.wearer_id == wearer_id; });
  return forget_wearer_rows(scene.wearers, wearer_id);
}

}  // namespace brisklume
