/*
 * Cuts a flat run of floats into link state and header, and shifts the header's step time for
 * slots that have spring links.
 */
#include "scene/record/spring_area.hpp"

#include <algorithm>
#include <vector>

namespace brisklume {

std::optional<SpringArea> spring_area(std::span<float> springs, std::size_t links) {
  const std::size_t link_floats = kSpringLinkFloats * links;
  // For 2 links, 12 + 13 = 25 floats are needed. Bounding the link count here also discards a
  // product that wrapped for a huge count.
  if (links > kMostSpringLinks || springs.size() < link_floats + kSpringHeaderFloats) {
    return std::nullopt;
  }
  return SpringArea{springs.first(link_floats), springs.subspan(link_floats, kSpringHeaderFloats)};
}

std::span<const SpringBone> slot_spring_links(const AssetSlot& slot) {
  if (!slot.part_model || !slot.asset || !slot.asset->shared_bundle) return {};
  const std::vector<SpringBone>& links = slot.asset->shared_bundle->spring_bones;
  return std::span(links).first(std::min(links.size(), kMostSpringLinks));
}

void rebase_spring_time(const AssetSlot& slot, std::span<float> springs, float amount) {
  const std::span<const SpringBone> links = slot_spring_links(slot);
  if (links.empty()) return;
  if (const std::optional<SpringArea> area = spring_area(springs, links.size())) {
    // Minus infinity stays minus infinity under a finite shift, so a pending reset survives.
    area->header[kSpringHeaderTime] -= amount;
  }
}

}  // namespace brisklume
