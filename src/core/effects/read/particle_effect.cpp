/*
 * Finds an emitter's active time by testing which alternative the variant holds; an expression
 * falls through to 0.
 */
#include "effects/read/particle_effect.hpp"

namespace brisklume {

float emitter_active_time(const EmitterLifetime& lifetime) {
  if (const auto* once = std::get_if<EmitterLifetimeOnce>(&lifetime)) return once->active_time;
  if (const auto* looping = std::get_if<EmitterLifetimeLooping>(&lifetime)) {
    return looping->active_time;
  }
  return 0.0f;
}

}  // namespace brisklume
