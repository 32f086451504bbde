#pragma once
// A wearer's effect instances: per entry of the effect set a run of instance slots in the
// wearer's effect state, each three floats: the start time, the stop time (-infinity while it
// runs) and the place tag (the start time plus the place value of a fire at a place of its own,
// -infinity for the entry's own place, +infinity while a held reaction keeps it running). A slot
// whose start is not finite was never used.
//
//   EffectInstanceTable instances(set, state.first(layout.clip_slots));
//   const std::size_t newest = instances.newest(entry);
//   if (newest != kNoInstance && instances.running(newest)) ...
//   instances.start(entry, place, time);     // joins a start this close, else takes a slot
//
// Slots are positions of their first float in the state. The table never reaches past its
// floats, whatever the set's instance layout says.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "effects/read/effect_set.hpp"

namespace brisklume {

// Slots [first, first + 3 count) of one entry.
struct InstanceRun {
  std::size_t first = 0;
  std::size_t count = 0;
};

// The most instances the engine keeps of one entry; the loader never lays out more.
inline constexpr std::uint64_t kMaxEntryInstances = 8;

inline constexpr std::size_t kNoInstance = static_cast<std::size_t>(-1);

struct StartedInstance {
  bool started = false;
  std::size_t slot = kNoInstance;
};

class EffectInstanceTable {
 public:
  // `floats` are the instance floats of the state, from its start.
  EffectInstanceTable(const EffectSet& set, std::span<float> floats) : set_(set), floats_(floats) {}

  // The entry's slots: as the set's instance layout gives them when it has one pair per entry,
  // else two at 6 x entry; cut at the end of the floats.
  InstanceRun run(std::size_t entry) const;
  // The slot with the latest finite start (the last of equal ones); the run's first slot when
  // none started; kNoInstance for an entry without slots.
  std::size_t newest(std::size_t entry) const;

  float& start_time(std::size_t slot) const { return floats_[slot]; }
  float& stop_time(std::size_t slot) const { return floats_[slot + 1]; }
  float& tag(std::size_t slot) const { return floats_[slot + 2]; }
  bool running(std::size_t slot) const {
    return std::isfinite(start_time(slot)) && !std::isfinite(stop_time(slot));
  }
  // When the instance stops emitting: never for a looping or a steady lifetime without an active
  // time, else after it; earlier when it was stopped.
  float effective_end(std::size_t entry, std::size_t slot) const;

  // Starts an instance of `entry` fired at `place` (a place code) at `time`. A fire within
  // kSameStartSeconds of the newest start at the same place joins that instance. Else the running
  // newest instance stops and the new one takes a free slot, else one whose particles have all
  // died, else the one that started first.
  StartedInstance start(std::size_t entry, std::uint32_t place, float time) const;

 private:
  const EffectSet& set_;
  std::span<float> floats_;
};

}  // namespace brisklume
