/*
 * Rebuilds the list of channel entries that a slot's animations drive, merging part-model and
 * asset-model bones into one numbering.
 */
#include "scene/load/slot_bones.hpp"

#include <span>
#include <vector>

namespace brisklume {

std::size_t collect_slot_bones(AssetSlot& slot) {
  if (!slot.asset) {
    slot.slot_bones.clear();
    return 0;
  }
  const InstalledAsset& asset = *slot.asset;
  std::vector<BoneMappingSource> sources{{asset.channel_bones, 0}};
  if (slot.asset_model) {
    // The asset model's bones are numbered after the part model's.
    const std::uint64_t part_bones = slot.part_model ? slot.part_model->bones.size() : 0;
    // With 20 part bones, asset bone 3 becomes entry 23; without a part model the shift is 0.
    sources.push_back({slot.asset_model->channel_bones, part_bones});
  }
  slot.slot_bones = collect_part_bones(asset.animation_list, sources);
  return slot.slot_bones.size();
}

}  // namespace brisklume
