#pragma once
// The bundle's effects: the effect sections of the manifest, what the effect references of the
// animations and controllers name in them, the rings where animations and controllers start
// particle effects, the images of the particle effects and trails and the bytes of the custom
// sounds, which the host asks for by position, then the moments of an effect bundle and, in
// keep-all mode, the checks of the effect references.

namespace brisklume {

struct BundleLoad;

void load_bundle_effects(BundleLoad& load);

}  // namespace brisklume
