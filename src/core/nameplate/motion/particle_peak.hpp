#pragma once
// The most particles an emitter can show at once, from its steady rate and the bursts its
// animations can fire: the bound a review of a submitted nameplate checks.
//
//   const std::uint32_t most = emitter_peak_particles(emitter, loop_frames, plan);
#include <cstdint>
#include <vector>

#include "nameplate/format/particle_layer.hpp"

namespace brisklume {

// A burst key of an animation: its frame within the animation and its particle count.
struct BurstItem {
  std::uint16_t frame = 0;
  std::uint8_t count = 0;
};

// A schedule's animations that fire bursts at the emitter: it plays one of them per window.
struct ScheduleBursts {
  std::vector<std::vector<BurstItem>> alternatives{};  // one item list per animation
  std::uint16_t window = 1;                            // frames; 0 counts as 1
  std::uint16_t jitter = 0;                            // frames
};

// A one-shot animation's bursts, counted `multiplicity` times for runs that overlap.
struct OneShotBursts {
  std::vector<BurstItem> items{};
  std::uint32_t multiplicity = 1;
};

struct BurstPlan {
  std::vector<BurstItem> loop{};  // animations that play with every loop of the nameplate
  std::vector<ScheduleBursts> schedules{};
  std::vector<OneShotBursts> one_shots{};
};

// The particles the loop bursts keep alive at `offset` into a loop of `loop_frames` (0 counts
// as 1) when each lives `longest` frames.
std::uint64_t periodic_burst_load(const std::vector<BurstItem>& loop, std::int64_t loop_frames,
                                  std::int64_t longest, std::int64_t offset);

// The worst-case number of live particles of the emitter, at most 4294967295.
std::uint32_t emitter_peak_particles(const EmitterLayer& emitter, std::uint16_t loop_frames,
                                     const BurstPlan& plan);

}  // namespace brisklume
