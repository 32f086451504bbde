#pragma once
// Finds a wearer's entry in Scene::effect_colors through a hash index instead of a scan, so that
// a frame stays linear in its wearers however many have colours set.
//
//   scene.effect_colors.push_back(entry);               // at most one entry per wearer
//   std::optional<std::size_t> at = find_effect_colors(scene, wearer);
//   erase_effect_colors(scene, position);                // scene_slots.cpp; rebuilds the index
//
// The index follows the list by itself: it is rebuilt when its size differs from the list's or
// when the entry it names belongs to another wearer, so code that only appends to the list (or
// erases through reindex_effect_colors) keeps it right. Nothing allocates once it has grown.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "scene/scene.hpp"

namespace brisklume {

// The position of the wearer's entry, none when it has none.
std::optional<std::size_t> find_effect_colors(Scene& scene, std::uint64_t wearer);

// Rebuilds the index from the list; after entries moved.
void reindex_effect_colors(Scene& scene);

}  // namespace brisklume
