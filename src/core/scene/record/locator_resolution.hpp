#pragma once
// Where a registered locator name points: a locator of an installed part model, else one of
// the ten attach points, else nowhere. A model locator wins over an attach point of the same
// name ("head"), and the first model in slot order, bone order and locator order wins over
// later ones.
//
//   resolve_locators(scene);  // before reading the entries; cheap while the layout is unchanged
//
// An entry keeps its name when its model goes away and resolves again once a model with that
// locator is installed.
#include "scene/scene.hpp"

namespace brisklume {

// Points `entry` at what its name names in the scene as it is now; kind unresolved when
// nothing has that name.
void resolve_locator(const Scene& scene, LocatorEntry& entry);

// Resolves every entry again when layout_stamp moved since the last resolution.
void resolve_locators(Scene& scene);

}  // namespace brisklume
