#pragma once
// Growing, emptying and forgetting: the scene's slot list and its per-wearer state.
//
//   AssetSlot& slot = slot_at(scene, index);  // the caller checked index < kMostSceneSlots
//   reset_slot(scene, index);                 // back to default_slot(), wearer table released
//   forget_wearer(scene, wearer_id);          // every trace of one wearer
#include <cstddef>
#include <cstdint>

#include "scene/scene.hpp"

namespace brisklume {

// The slot at `index`, appending default slots up to it. Throws a Fault from kMostSceneSlots on:
// callers refuse such an index before they get here.
AssetSlot& slot_at(Scene& scene, std::size_t index);

// Bumps both stamps, clears player_slot when it names `index`, and returns the slot to its
// default, releasing its wearer table (a stale handle releases nothing) and its bundle
// reference. An index past the list changes only the stamps and player_slot.
void reset_slot(Scene& scene, std::size_t index);

// Removes the wearer's effect colours; the other wearers' keep their order.
void forget_effect_colors(Scene& scene, std::uint64_t wearer_id);

// Removes the wearer's effect colours and fired effects (the others keep their order) and its
// rows, signal overrides and seed aliases in the record store. Whether any table had a row for
// it. An unknown wearer changes nothing.
bool forget_wearer(Scene& scene, std::uint64_t wearer_id);

}  // namespace brisklume
