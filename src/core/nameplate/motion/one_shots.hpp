#pragma once
// One-shots in a wearer's row: the slots say which one-shot plays (kNoOneShot when free), the
// start times when it started; a one-shot whose tracks release particles keeps, in the row's
// first time slots, a (start, end) tail pair of its last ended run, so that its particles can
// live out their lifetime after it stops.
//
//   const OneShotTails tails = one_shot_tails(bundle);   // once per bundle
//   expire_one_shots(bundle, tails, row, clock);        // always first, every frame
//   const bool started = start_one_shot(bundle, tails, row, clock, n);
//
// The k-th one-shot with a burst track owns time slots 2k and 2k + 1; a pair that would lie past
// the time slots is neither read nor written. A row whose slot and start lists differ in length
// is the caller's fault, and so is a tails table made for another bundle.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "nameplate/format/nameplate_bundle.hpp"
#include "nameplate/motion/clock.hpp"
#include "wearer/record_store.hpp"

namespace brisklume {

inline constexpr std::uint32_t kNoOneShotTail = 0xFFFFFFFF;

// What the tail rules ask of a bundle's one-shots, which never changes for the bundle: worked out
// once per asset instead of from the tracks every frame.
struct OneShotTails {
  // Per one-shot: the first time slot of its tail pair (2k for the k-th one-shot with a burst
  // track), kNoOneShotTail without a burst track.
  std::vector<std::uint32_t> pairs{};
  // Per one-shot with a burst track, in order: burst_tail_frames of its tracks.
  std::vector<std::uint32_t> frames{};
  bool operator==(const OneShotTails&) const = default;
};

OneShotTails one_shot_tails(const NameplateBundle& bundle);

// Ends the one-shots that are done or name no one-shot of the bundle, then clears the tail pairs
// whose tail has passed.
void expire_one_shots(const NameplateBundle& bundle, const OneShotTails& tails, WearerRowView& row,
                      const TriggerClock& clock);

// Starts one-shot n in the first free slot, restarts it where it plays (when it is done or may
// restart), or evicts the oldest run. Whether it was started.
bool start_one_shot(const NameplateBundle& bundle, const OneShotTails& tails, WearerRowView& row,
                    const TriggerClock& clock, std::uint16_t one_shot);

// Records the tail pair of the run in slot `slot` while its particles may still live; the slot
// is not freed.
void end_one_shot(const NameplateBundle& bundle, const OneShotTails& tails, WearerRowView& row,
                  const TriggerClock& clock, std::size_t slot);

// Frames from a run's start during which particles its tracks release may be alive: the largest
// burst frame plus the emitter's longest lifetime plus 1, over the tracks aimed at emitter layers;
// 0 when they release none.
std::uint32_t burst_tail_frames(std::span<const NameplateLayer> layers,
                                std::span<const TargetTrack> tracks);

}  // namespace brisklume
