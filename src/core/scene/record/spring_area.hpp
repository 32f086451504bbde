#pragma once
// The springs area of a wearer's row for one slot (RowAreas::springs, row_areas.hpp): per link
// the tip and its velocity, then the root matrix and time of the last step. The spring stage
// (pose/spring_stage.hpp) simulates in it; the animation step moves its time with the row's
// time base.
#include <cstddef>
#include <optional>
#include <span>

#include "asset/cosmetic_bundle.hpp"
#include "scene/record/asset_slot.hpp"

namespace brisklume {

// The links of one slot that swing; further links are left alone.
inline constexpr std::size_t kMostSpringLinks = 16;
// Floats of one link in the spring area, and of the header behind the links.
inline constexpr std::size_t kSpringLinkFloats = 6;
inline constexpr std::size_t kSpringHeaderFloats = 13;
// The header's time of the last step; minus infinity forces a reset.
inline constexpr std::size_t kSpringHeaderTime = 12;

// A row's spring area cut for `links` links.
struct SpringArea {
  std::span<float> links;   // kSpringLinkFloats per link: tip x, y, z, then velocity x, y, z
  std::span<float> header;  // kSpringHeaderFloats: root matrix, then time of the last step
};

// A row's springs area cut for `links` links, or none when it is more links than
// kMostSpringLinks or shorter than the links and the header.
std::optional<SpringArea> spring_area(std::span<float> springs, std::size_t links);

// The slot's spring links, when it has a part model and its bundle has any: at most
// kMostSpringLinks.
std::span<const SpringBone> slot_spring_links(const AssetSlot& slot);

// Moves the time of the springs' last step by `amount` seconds with the row's time base, which
// the store moved by that much when it refreshed the row (WearerRowView::rebase_amount): the
// store knows the row's time slots but not what the value slots hold, and a time left behind
// would read as time going back and reset the springs.
void rebase_spring_time(const AssetSlot& slot, std::span<float> springs, float amount);

}  // namespace brisklume
