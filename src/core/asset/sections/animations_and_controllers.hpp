#pragma once
// The bundle's animations and animation controllers: the animation files the manifest names,
// the head-look animation and look controller of a pet that runs its archetype's controller, the
// controller files, the controllers the bundle asks for (its "controllers", the pet's own list,
// or the controller generated for the pet), and for a bundle without controllers an animation
// list whose first clip is one that no reaction plays. The selected controllers are bound to the
// animation list last.

namespace brisklume {

struct BundleLoad;

void load_animations_and_controllers(BundleLoad& load);

}  // namespace brisklume
