/*
 * Turns an attach point's name into its slot: the matching row's index in kAttachPoints is the
 * slot value.
 */
#include "model/attach_points.hpp"

namespace brisklume {

std::optional<AttachSlot> parse_attach_slot(std::string_view name) {
  for (std::size_t i = 0; i < kAttachPoints.size(); ++i) {
    if (kAttachPoints[i].name == name) return static_cast<AttachSlot>(i);
  }
  return std::nullopt;
}

}  // namespace brisklume
