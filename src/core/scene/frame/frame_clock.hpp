#pragma once
// The clock step that opens every frame, and the host's own frame update built on it.
//
//   advance_clock(scene, time);    // a batched frame: then frame_core for each listed wearer
//   advance_frame(scene, time);    // the host's own player: clock, owner queries, frame_core
//
// The clock only follows finite times. A time earlier than the last one restarts every wearer
// row and marks a new start; the frame's event and draw lists start empty, and fired effects
// that waited more than kFiredEffectLifeSeconds for their wearer are dropped. Nothing allocates
// once the scene's lists have grown.
#include <array>
#include <cstdint>
#include <limits>

#include "scene/scene.hpp"
#include "util/owner_query.hpp"

namespace brisklume {

// The wearer id under which the host's own player keeps its rows in every wearer table.
inline constexpr std::uint64_t kHostWearerId = std::numeric_limits<std::uint64_t>::max();

// How long a fired effect waits for a frame of its wearer, counted from the first clock advance
// that saw it. One exactly this old is kept.
inline constexpr double kFiredEffectLifeSeconds = 1.0;

using OwnerQueryBlock = std::array<float, kOwnerQueryCount>;

// The owner-query values of a wearer the host says nothing about: standing on the ground at
// morning, everything else 0.
OwnerQueryBlock default_owner_queries();

// The block the host's own player is drawn with: the defaults, overridden by every registered
// owner query whose value is set (not NaN), later registrations winning.
OwnerQueryBlock host_owner_queries(const Scene& scene);

void advance_clock(Scene& scene, double time);

// advance_clock, then the frame update of the host's own player (kHostWearerId, ordinal 0, no
// play, no role, no variables, identity root, no signals).
void advance_frame(Scene& scene, double time);

}  // namespace brisklume
