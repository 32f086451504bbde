#include "nameplate/motion/one_shots.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "util/fault.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

constexpr float kOneShotNoTail = -std::numeric_limits<float>::infinity();

void check_one_shot_row(const WearerRowView& row) {
  check(row.one_shot_ids.size() == row.one_shot_times.size(),
        "one-shot slots and start times differ in length");
}

bool one_shot_has_burst(const NameplateOneShot& shot) {
  return std::any_of(shot.animation.tracks.begin(), shot.animation.tracks.end(),
                     [](const TargetTrack& track) { return !track.burst.empty(); });
}

// The first of the time slots of the one-shot's tail pair, when it has one inside them.
std::optional<std::size_t> one_shot_tail_slot(const NameplateBundle& bundle,
                                              const WearerRowView& row, std::size_t one_shot) {
  const auto& shots = bundle.animations.one_shots;
  if (!one_shot_has_burst(shots[one_shot])) return std::nullopt;
  const auto earlier = static_cast<std::size_t>(std::count_if(
      shots.begin(), shots.begin() + static_cast<std::ptrdiff_t>(one_shot), one_shot_has_burst));
  if (row.time_slots.size() < 2 || earlier > (row.time_slots.size() - 2) / 2) return std::nullopt;
  return 2 * earlier;
}

// The slot of the oldest run: the smallest start frame, then the smaller one-shot, then the lower
// slot. A stored start's frame never decreases as the start grows, so the earliest finite start
// has the smallest frame among the finite ones, and a slot whose (one-shot, slot) comes after
// the best so far cannot beat it: only the others need their frame worked out. Starts that are
// not finite count as now and are always worked out.
std::size_t one_shot_victim(const WearerRowView& row, const TriggerClock& clock) {
  const auto ids = row.one_shot_ids;
  const auto starts = row.one_shot_times;
  std::size_t best = 0;
  for (std::size_t i = 1; i < starts.size(); ++i) {
    if (!std::isfinite(starts[best]) || (std::isfinite(starts[i]) && starts[i] < starts[best])) {
      best = i;
    }
  }
  std::int64_t best_frame = trigger_start_frame(clock, row.relative_time, starts[best]);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const bool may_win = ids[i] < ids[best] || (ids[i] == ids[best] && i < best);
    if (i == best || (std::isfinite(starts[i]) && !may_win)) continue;
    const std::int64_t frame = trigger_start_frame(clock, row.relative_time, starts[i]);
    if (frame < best_frame || (frame == best_frame && may_win)) {
      best = i;
      best_frame = frame;
    }
  }
  return best;
}

}  // namespace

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

void end_one_shot(const NameplateBundle& bundle, WearerRowView& row, const TriggerClock& clock,
                  std::size_t slot) {
  check_one_shot_row(row);
  const std::uint32_t id = checked_at(row.one_shot_ids, slot);
  const auto& shots = bundle.animations.one_shots;
  if (id >= shots.size()) return;
  const NameplateOneShot& shot = shots[id];
  const float start = row.one_shot_times[slot];
  const std::int64_t first = trigger_start_frame(clock, row.relative_time, start);
  const std::int64_t elapsed = saturating_sub(clock.frames, first);
  const std::uint32_t tail = burst_tail_frames(bundle.layers, shot.animation.tracks);
  if (elapsed < 0 || elapsed >= std::int64_t{tail}) return;
  const std::optional<std::size_t> pair = one_shot_tail_slot(bundle, row, id);
  if (!pair) return;
  const std::int64_t stop = std::min(saturating_add(first, shot.animation.length), clock.frames);
  row.time_slots[*pair] = start;
  row.time_slots[*pair + 1] = trigger_start_value(clock, row.relative_time, stop);
}

void expire_one_shots(const NameplateBundle& bundle, WearerRowView& row,
                      const TriggerClock& clock) {
  check_one_shot_row(row);
  const auto& shots = bundle.animations.one_shots;
  for (std::size_t slot = 0; slot < row.one_shot_ids.size(); ++slot) {
    const std::uint32_t id = row.one_shot_ids[slot];
    if (id == kNoOneShot) continue;
    // A negative age, compared as unsigned, is past every length: a start after now ends too.
    const bool done =
        id >= shots.size() ||
        static_cast<std::uint64_t>(trigger_elapsed_frames(
            clock, row.relative_time, row.one_shot_times[slot])) >= shots[id].animation.length;
    if (!done) continue;
    end_one_shot(bundle, row, clock, slot);
    row.one_shot_ids[slot] = kNoOneShot;
  }
  std::size_t pair = 0;
  for (const NameplateOneShot& shot : shots) {
    if (!one_shot_has_burst(shot)) continue;
    if (pair + 1 >= row.time_slots.size()) break;
    const float start = row.time_slots[pair];
    const bool open = std::isfinite(start) && [&] {
      const std::int64_t elapsed = trigger_elapsed_frames(clock, row.relative_time, start);
      return elapsed >= 0 &&
             elapsed < std::int64_t{burst_tail_frames(bundle.layers, shot.animation.tracks)};
    }();
    if (!open) {
      row.time_slots[pair] = kOneShotNoTail;
      row.time_slots[pair + 1] = kOneShotNoTail;
    }
    pair += 2;
  }
}

bool start_one_shot(const NameplateBundle& bundle, WearerRowView& row, const TriggerClock& clock,
                    std::uint16_t one_shot) {
  check_one_shot_row(row);
  const auto& shots = bundle.animations.one_shots;
  if (one_shot >= shots.size() || row.one_shot_ids.empty()) return false;
  const NameplateOneShot& shot = shots[one_shot];
  const float start = trigger_start_value(clock, row.relative_time, clock.frames);
  const auto& ids = row.one_shot_ids;
  std::size_t slot =
      static_cast<std::size_t>(std::find(ids.begin(), ids.end(), one_shot) - ids.begin());
  if (slot < ids.size()) {
    const std::int64_t elapsed =
        trigger_elapsed_frames(clock, row.relative_time, row.one_shot_times[slot]);
    if (elapsed < std::int64_t{shot.animation.length} && !shot.restart) return false;
  } else {
    slot = static_cast<std::size_t>(std::find(ids.begin(), ids.end(), kNoOneShot) - ids.begin());
  }
  if (slot == ids.size()) slot = one_shot_victim(row, clock);
  if (ids[slot] != kNoOneShot) end_one_shot(bundle, row, clock, slot);
  row.one_shot_ids[slot] = one_shot;
  row.one_shot_times[slot] = start;
  return true;
}

}  // namespace brisklume
