#pragma once
// The channel entries a slot's animations drive in each wearer's row: the part model's bones
// first, then the bones of the asset model an emote hangs on it.
//
//   const std::size_t entries = collect_slot_bones(slot);  // after the models or animations change
//   set_wearer_channel_count(store, table, entries);
#include <cstddef>

#include "scene/record/asset_slot.hpp"

namespace brisklume {

// Rebuilds slot.slot_bones from the slot's animations and channel bones and returns its length.
// A slot without animations drives nothing.
std::size_t collect_slot_bones(AssetSlot& slot);

}  // namespace brisklume
