#pragma once
// The settings the host gives a scene as a whole. The setters check the values, so a stored
// setting is always one of the listed ones.
#include <cstdint>

namespace brisklume {

// How much a wearer (or the whole scene) moves on its own: springs, particles, sheet animation.
enum class MotionLevel : std::uint8_t {
  full = 0,
  reduced = 1,  // springs at half strength, sounds but no particles
  still = 2,    // no springs, no effect events, sheets stay on their first frame
};

enum class PhysicsKind : std::uint64_t {
  all_wearers = 0,
  one_wearer = 1,  // only PhysicsMode::wearer_id
  none = 2,
};

struct PhysicsMode {
  PhysicsKind kind = PhysicsKind::all_wearers;
  std::uint64_t wearer_id = 0;  // kept whatever the kind; read only for one_wearer
};

// Full daylight on the block light scale 0..15.
inline constexpr float kDefaultLightLevel = 15.0f;

}  // namespace brisklume
