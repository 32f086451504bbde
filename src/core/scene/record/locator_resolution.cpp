/*
 * Turns a registered locator name into slot, bone and locator positions by a linear search of the
 * installed part models, falling back to the attach points. The scene-wide pass compares
 * layout_stamp with the stamp it last ran for, so it repeats the search only after the stamp
 * changed.
 */
#include "scene/record/locator_resolution.hpp"

#include <optional>

#include "model/attach_points.hpp"

namespace brisklume {

void resolve_locator(const Scene& scene, LocatorEntry& entry) {
  // Cleared first so that a failed search leaves no positions into a model that has gone.
  entry.kind = LocatorKind::unresolved;
  entry.attach_point = 0;
  entry.slot = 0;
  entry.bone = 0;
  entry.locator = 0;
  for (std::size_t s = 0; s < scene.slots.size(); ++s) {
    const std::optional<GeometryModel>& model = scene.slots[s].part_model;
    if (!model) continue;
    for (std::size_t b = 0; b < model->bones.size(); ++b) {
      const std::vector<Locator>& locators = model->bones[b].locators;
      for (std::size_t l = 0; l < locators.size(); ++l) {
        if (locators[l].name != entry.name) continue;
        entry.kind = LocatorKind::model;
        entry.slot = s;
        entry.bone = b;
        entry.locator = l;
        return;
      }
    }
  }
  if (const std::optional<AttachSlot> point = parse_attach_slot(entry.name)) {
    entry.kind = LocatorKind::attach_point;
    entry.attach_point = static_cast<std::uint8_t>(*point);
  }
}

void resolve_locators(Scene& scene) {
  if (scene.locators_resolved == scene.layout_stamp) return;
  for (LocatorEntry& entry : scene.locators) resolve_locator(scene, entry);
  scene.locators_resolved = scene.layout_stamp;
}

}  // namespace brisklume
