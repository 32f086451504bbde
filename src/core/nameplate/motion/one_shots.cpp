#include "nameplate/motion/one_shots.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "util/fault.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

constexpr float kOneShotNoTail = -std::numeric_limits<float>::infinity();

void check_one_shot_row(const NameplateBundle& bundle, const OneShotTails& tails,
                        const WearerRowView& row) {
  check(row.one_shot_ids.size() == row.one_shot_times.size(),
        "one-shot slots and start times differ in length");
  check(tails.pairs.size() == bundle.animations.one_shots.size(),
        "one-shot tails made for another bundle");
}

bool one_shot_has_burst(const NameplateOneShot& shot) {
  return std::any_of(shot.animation.tracks.begin(), shot.animation.tracks.end(),
                     [](const TargetTrack& track) { return !track.burst.empty(); });
}

// Whether slot a's run goes before slot b's when both started in the same frame.
bool one_shot_goes_first(std::span<const std::uint32_t> ids, std::size_t a, std::size_t b) {
  return ids[a] < ids[b] || (ids[a] == ids[b] && a < b);
}

// The slot of the oldest run: the smallest start frame, then the smaller one-shot, then the lower
// slot. Starts that are not finite count as now. A stored start's frame never decreases as the
// start grows, so the earliest finite start has the smallest frame among the finite ones; past
// it only a tie can change the answer. Of the slots that would win a tie, the one with the
// earliest start is asked first: when its frame is later than the best, so are all the others'.
// A frame is worked out once per slot that wins, plus once for the first that does not.
// A scan of the slots, made once per start: the first slot playing the one-shot asked for, the
// first free slot, and the finite start the victim search begins with. It chooses with
// conditional moves, not jumps: which slot it finds changes from call to call. The times compared
// are kept beside their slots, as reading them back through the slot found so far would chain a
// load into every step.
struct OneShotSlotScan {
  std::size_t playing = 0;
  std::size_t first_free = 0;
  std::size_t earliest = 0;  // the slot of the earliest finite start
  bool any_not_finite = false;
};

constexpr float kNoOneShotStart = std::numeric_limits<float>::infinity();

OneShotSlotScan scan_one_shot_slots(const WearerRowView& row, std::uint32_t one_shot) {
  const auto ids = row.one_shot_ids;
  const auto starts = row.one_shot_times;
  const std::size_t count = ids.size();
  OneShotSlotScan scan{count, count, count, false};
  float earliest_start = kNoOneShotStart;
  for (std::size_t i = count; i-- > 0;) {
    scan.playing = ids[i] == one_shot ? i : scan.playing;
    scan.first_free = ids[i] == kNoOneShot ? i : scan.first_free;
    const bool finite = std::isfinite(starts[i]);
    scan.any_not_finite |= !finite;
    // Backwards, so that of equal starts the lower slot is kept.
    const bool earlier = finite & (starts[i] <= earliest_start);
    scan.earliest = earlier ? i : scan.earliest;
    earliest_start = earlier ? starts[i] : earliest_start;
  }
  return scan;
}

std::size_t one_shot_victim(const WearerRowView& row, const TriggerClock& clock,
                            const OneShotSlotScan& scan) {
  const auto ids = row.one_shot_ids;
  const auto starts = row.one_shot_times;
  const std::size_t count = starts.size();
  const std::size_t earliest = scan.earliest;
  const bool any_not_finite = scan.any_not_finite;
  std::size_t best = count;
  std::int64_t best_frame = 0;
  const auto consider = [&](std::size_t i) {
    const std::int64_t frame = trigger_start_frame(clock, row.relative_time, starts[i]);
    if (best == count || frame < best_frame ||
        (frame == best_frame && one_shot_goes_first(ids, i, best))) {
      best = i;
      best_frame = frame;
    }
  };
  if (any_not_finite) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!std::isfinite(starts[i])) consider(i);
    }
    if (earliest == count) return best;
    consider(earliest);
  } else {
    // Its frame is worked out only when another slot could tie it.
    best = earliest;
  }
  bool best_frame_known = any_not_finite;
  for (;;) {
    const std::uint32_t best_id = ids[best];
    std::size_t next = count;
    float next_start = kNoOneShotStart;
    for (std::size_t i = 0; i < count; ++i) {
      const bool goes_first = (ids[i] < best_id) | ((ids[i] == best_id) & (i < best));
      const bool earlier = goes_first & std::isfinite(starts[i]) & (starts[i] < next_start);
      next = earlier ? i : next;
      next_start = earlier ? starts[i] : next_start;
    }
    if (next == count) return best;
    if (!best_frame_known) {
      best_frame = trigger_start_frame(clock, row.relative_time, starts[best]);
      best_frame_known = true;
    }
    const std::int64_t frame = trigger_start_frame(clock, row.relative_time, starts[next]);
    // No frame lies below the best one: the next one either ties, and goes first, or is later.
    if (frame > best_frame) return best;
    best = next;
  }
}

// end_one_shot for a row already checked; inline, as most runs that end leave no tail.
[[gnu::always_inline]] inline void end_checked_one_shot(const NameplateBundle& bundle,
                                                        const OneShotTails& tails,
                                                        WearerRowView& row,
                                                        const TriggerClock& clock, std::uint32_t id,
                                                        std::size_t slot) {
  const auto& shots = bundle.animations.one_shots;
  if (id >= shots.size()) return;
  // Without a burst track there is no pair, and the tail is 0 frames long anyway.
  const std::uint32_t pair = tails.pairs[id];
  if (pair == kNoOneShotTail || pair / 2 >= tails.frames.size()) return;
  if (row.time_slots.size() < 2 || pair > row.time_slots.size() - 2) return;
  const float start = row.one_shot_times[slot];
  const std::int64_t first = trigger_start_frame(clock, row.relative_time, start);
  const std::int64_t elapsed = saturating_sub(clock.frames, first);
  if (elapsed < 0 || elapsed >= std::int64_t{tails.frames[pair / 2]}) return;
  const std::int64_t stop =
      std::min(saturating_add(first, shots[id].animation.length), clock.frames);
  row.time_slots[pair] = start;
  row.time_slots[pair + 1] = trigger_start_value(clock, row.relative_time, stop);
}

}  // namespace

OneShotTails one_shot_tails(const NameplateBundle& bundle) {
  OneShotTails tails;
  for (const NameplateOneShot& shot : bundle.animations.one_shots) {
    if (!one_shot_has_burst(shot)) {
      tails.pairs.push_back(kNoOneShotTail);
      continue;
    }
    tails.pairs.push_back(saturate_cast<std::uint32_t>(2 * tails.frames.size()));
    tails.frames.push_back(burst_tail_frames(bundle.layers, shot.animation.tracks));
  }
  return tails;
}

std::uint32_t burst_tail_frames(std::span<const NameplateLayer> layers,
                                std::span<const TargetTrack> tracks) {
  std::uint32_t longest = 0;
  for (const TargetTrack& track : tracks) {
    if (track.target_kind != TrackTargetKind::layer || track.target_index >= layers.size() ||
        track.burst.empty()) {
      continue;
    }
    const auto* emitter = std::get_if<EmitterLayer>(&layers[track.target_index].content);
    if (emitter == nullptr) continue;
    // Keys may repeat or step back: the latest release is the largest frame, not the last key.
    const std::uint16_t last_burst =
        std::max_element(track.burst.begin(), track.burst.end(),
                         [](const BurstKey& a, const BurstKey& b) { return a.frame < b.frame; })
            ->frame;
    longest = std::max(longest, std::uint32_t{last_burst} + emitter->lifetime_max + 1);
  }
  return longest;
}

void end_one_shot(const NameplateBundle& bundle, const OneShotTails& tails, WearerRowView& row,
                  const TriggerClock& clock, std::size_t slot) {
  check_one_shot_row(bundle, tails, row);
  end_checked_one_shot(bundle, tails, row, clock, checked_at(row.one_shot_ids, slot), slot);
}

void expire_one_shots(const NameplateBundle& bundle, const OneShotTails& tails, WearerRowView& row,
                      const TriggerClock& clock) {
  check_one_shot_row(bundle, tails, row);
  // Locals, so that the stores into the row do not make the compiler reload them every slot.
  const std::span<const NameplateOneShot> shots = bundle.animations.one_shots;
  const std::span<std::uint32_t> ids = row.one_shot_ids;
  const std::span<const float> starts = row.one_shot_times;
  const float row_clock = row.relative_time;
  const TriggerClock now = clock;
  for (std::size_t slot = 0; slot < ids.size(); ++slot) {
    const std::uint32_t id = ids[slot];
    if (id == kNoOneShot) continue;
    // A negative age, compared as unsigned, is past every length: a start after now ends too.
    const bool done =
        id >= shots.size() || static_cast<std::uint64_t>(trigger_elapsed_frames(
                                  now, row_clock, starts[slot])) >= shots[id].animation.length;
    if (!done) continue;
    end_checked_one_shot(bundle, tails, row, clock, id, slot);
    ids[slot] = kNoOneShot;
  }
  const std::span<float> slots = row.time_slots;
  const std::size_t pairs = std::min(tails.frames.size(), slots.size() / 2);
  for (std::size_t k = 0; k < pairs; ++k) {
    const float start = slots[2 * k];
    const bool open = std::isfinite(start) && [&] {
      const std::int64_t elapsed = trigger_elapsed_frames(now, row_clock, start);
      return elapsed >= 0 && elapsed < std::int64_t{tails.frames[k]};
    }();
    if (!open) {
      slots[2 * k] = kOneShotNoTail;
      slots[2 * k + 1] = kOneShotNoTail;
    }
  }
}

bool start_one_shot(const NameplateBundle& bundle, const OneShotTails& tails, WearerRowView& row,
                    const TriggerClock& clock, std::uint16_t one_shot) {
  check_one_shot_row(bundle, tails, row);
  const auto& shots = bundle.animations.one_shots;
  if (one_shot >= shots.size() || row.one_shot_ids.empty()) return false;
  const NameplateOneShot& shot = shots[one_shot];
  const auto& ids = row.one_shot_ids;
  const OneShotSlotScan scan = scan_one_shot_slots(row, one_shot);
  const std::size_t playing = scan.playing;
  std::size_t slot = scan.first_free;
  if (playing < ids.size()) {
    const std::int64_t elapsed =
        trigger_elapsed_frames(clock, row.relative_time, row.one_shot_times[playing]);
    if (elapsed < std::int64_t{shot.animation.length} && !shot.restart) return false;
    slot = playing;
  }
  if (slot == ids.size()) slot = one_shot_victim(row, clock, scan);
  if (ids[slot] != kNoOneShot) end_checked_one_shot(bundle, tails, row, clock, ids[slot], slot);
  row.one_shot_ids[slot] = one_shot;
  row.one_shot_times[slot] = trigger_start_value(clock, row.relative_time, clock.frames);
  return true;
}

}  // namespace brisklume
