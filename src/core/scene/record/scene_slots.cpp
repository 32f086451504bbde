#include "scene/record/scene_slots.hpp"

#include <algorithm>

#include "scene/effects/effect_colors_index.hpp"
#include "util/fault.hpp"

namespace brisklume {
namespace {

// Drops the effect-colour entry at `position`. The frame's records name entries by position:
// those of the removed entry lose their custom colours, those after it follow it down.
void erase_effect_colors(Scene& scene, std::size_t position) {
  scene.effect_colors.erase(scene.effect_colors.begin() + static_cast<std::ptrdiff_t>(position));
  for (EffectWearerRecord& record : scene.effect_records) {
    if (record.custom_colors == 0 || record.colors_index < position) continue;
    if (record.colors_index == position) {
      record.custom_colors = 0;
    } else {
      --record.colors_index;
    }
  }
  ++scene.palette_stamp;
  reindex_effect_colors(scene);
}

}  // namespace

AssetSlot& slot_at(Scene& scene, std::size_t index) {
  check(index < kMostSceneSlots, "slot index past the last slot");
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
  slot.wearer_table.present = 0;
  if ((table.present & 1u) != 0) {
    release_wearer_table(scene.wearers, {table.index, table.generation});
  }
  slot = default_slot();
}

void forget_effect_colors(Scene& scene, std::uint64_t wearer_id) {
  for (std::size_t i = scene.effect_colors.size(); i-- > 0;) {
    if (scene.effect_colors[i].wearer_id == wearer_id) erase_effect_colors(scene, i);
  }
}

bool forget_wearer(Scene& scene, std::uint64_t wearer_id) {
  forget_effect_colors(scene, wearer_id);
  std::erase_if(scene.fired_effects,
                [wearer_id](const FiredEffect& fired) { return fired.wearer_id == wearer_id; });
  return forget_wearer_rows(scene.wearers, wearer_id);
}

}  // namespace brisklume
