#pragma once
// What the effect name and the locator name of an effect reference (a particle or sound event of
// an animation, an effect of a controller state) stand for in the bundle's effect set. The bundle
// loader fills it once the effect set is read, so that the effect engine and the scene, which
// meet these references every frame, never look a name up by text. Until then, and for a name
// that matches nothing, a position is kNoEffectTarget and the place is the entry's own.
#include <cstdint>

namespace brisklume {

inline constexpr std::uint32_t kNoEffectTarget = 0xFFFFFFFFu;

struct EffectTarget {
  std::uint32_t sound = kNoEffectTarget;  // the first sound whose id is the name, below 65536
  std::uint32_t named = kNoEffectTarget;  // the first named effect of that name
  // The effect engine's place code of the locator name: a model locator or an attach point as
  // the effect set's AnchorKey word, or 2 (its kind "none") for the entry's own place.
  std::uint32_t place = 2;

  friend bool operator==(const EffectTarget&, const EffectTarget&) = default;
};

}  // namespace brisklume
