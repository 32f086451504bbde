#pragma once
// Rings: the short recorded path of each anchor that world-space effects are drawn from. Every
// wearer record of an asset holds one float area for them: the 20-float header of every anchor
// slot first, then slot after slot its ring (x, y, z per point) and, when the slot keeps them,
// one packed rotation and one signal mask per point. Samples come 20 times a second; drawing
// asks where the anchor was at a past moment.
//
//   if (auto view = effect_output_view(set, area, slot)) {
//     push_ring_sample(*view, position, rotation, mask, false);       // the frame's sampling
//     RingLocation where = locate_in_ring(*view, now, spawn_time);    // drawing
//   }
//
// Header values are never trusted as indices: a write count that is negative, huge or not finite
// makes the ring unusable (readers give nothing) or is clamped.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "effects/draw/effect_vectors.hpp"
#include "effects/read/effect_set.hpp"
#include "util/saturate.hpp"

namespace brisklume {

inline constexpr std::size_t kRingHeaderFloats = 20;
inline constexpr float kRingSeconds = 1.0f / static_cast<float>(effect_ring_hz);

// Header floats.
inline constexpr std::size_t kRingWriteCount = 0;
inline constexpr std::size_t kRingSampledUntil = 1;
inline constexpr std::size_t kRingLive = 2;            // time, x, y, z, packed rotation
inline constexpr std::size_t kRingBreak = 7;           // the latest break, same form
inline constexpr std::size_t kRingPreviousBreak = 12;  // the one before, same form
inline constexpr std::size_t kRingBreakMarks = 17;     // three floats of 24 bits
inline constexpr std::size_t kRingMarkBits = 24;

// Offsets of one slot in the float area.
struct EffectSlotLayout {
  std::uint64_t header_start = 0;
  std::uint64_t ring_start = 0;
  std::uint64_t ring_end = 0;      // the rotation block starts here
  std::uint64_t rotation_end = 0;  // the signal block starts here
  std::uint64_t signal_end = 0;

  friend bool operator==(const EffectSlotLayout&, const EffectSlotLayout&) = default;
};

template <class Float>
struct BasicEffectSlotView {
  std::span<Float> header;
  std::span<Float> ring;
  std::span<Float> rotations;  // empty when the slot keeps none
  std::span<Float> signals;    // empty when the slot keeps none

  operator BasicEffectSlotView<const Float>() const {  // NOLINT: writable views read too
    return {header, ring, rotations, signals};
  }
  std::size_t capacity() const {
    return std::min<std::size_t>(ring.size() / 3, effect_ring_points);
  }
};

using EffectSlotView = BasicEffectSlotView<float>;
using EffectSlotReadView = BasicEffectSlotView<const float>;

// The points of a slot's ring: its requested count clamped to 1..effect_ring_points, 64 for a
// slot past the list.
std::uint64_t effect_slot_points(const EffectSet& set, std::size_t slot);

// Floats of the whole area of the set's slots.
std::uint64_t effect_area_floats(const EffectSet& set);

// None when the slot index is not below the slot count.
std::optional<EffectSlotLayout> effect_slot_layout(const EffectSet& set, std::size_t slot);

// None when the slot does not exist or the area ends before the slot's signal block does.
std::optional<EffectSlotView> effect_output_view(const EffectSet& set, std::span<float> area,
                                                 std::size_t slot);
// The same over a read-only area; four empty slices instead of none.
EffectSlotReadView effect_slot_view(const EffectSet& set, std::span<const float> area,
                                    std::size_t slot);

// The header of a ring that holds nothing: zeros, and minus infinity for every time.
void clear_ring_header(std::span<float> header);

// What a ring holds right now; all zeros when it is not usable.
struct RingCounts {
  std::size_t capacity = 0;
  std::uint64_t written = 0;  // the write count, clamped below twice the capacity
  std::size_t available = 0;  // samples that can be read
  bool usable = false;
};
RingCounts ring_counts(EffectSlotReadView view);

// Where the sample `age` steps back is stored; the age must be below the available count. The
// write count stays below twice the capacity, so one subtraction stands in for the modulo.
inline std::size_t ring_storage_index(const RingCounts& counts, std::size_t age) {
  const std::uint64_t back = counts.written - 1 - age;
  return static_cast<std::size_t>(back < counts.capacity ? back : back - counts.capacity);
}

// The sample `age` steps back from the newest (age 0).
std::optional<Vec3> ring_point(EffectSlotReadView view, std::size_t age);
// Its rotation, when the rotation block holds one per point; else none.
std::optional<Quat> ring_rotation(EffectSlotReadView view, std::size_t age);
// Whether that sample was the first after a break.
bool ring_break_mark(EffectSlotReadView view, std::size_t age);
// Its signal mask, or 0 when the slot keeps none.
std::uint32_t ring_signal_mask(EffectSlotReadView view, std::size_t age);
// The same four with the counts the caller took once with ring_counts of this view, for readers
// that walk many samples of one ring; the point and break readers inline, as trails and particles
// read them for every quad.
inline std::optional<Vec3> ring_point(EffectSlotReadView view, const RingCounts& counts,
                                      std::size_t age) {
  if (age >= counts.available) return std::nullopt;
  const std::size_t at = 3 * ring_storage_index(counts, age);
  return Vec3{view.ring[at], view.ring[at + 1], view.ring[at + 2]};
}
std::optional<Quat> ring_rotation(EffectSlotReadView view, const RingCounts& counts,
                                  std::size_t age);
inline bool ring_break_mark(EffectSlotReadView view, const RingCounts& counts, std::size_t age) {
  if (age >= counts.available) return false;
  const std::size_t index = ring_storage_index(counts, age);
  const auto word =
      saturate_cast<std::uint32_t>(view.header[kRingBreakMarks + index / kRingMarkBits]);
  return ((word >> (index % kRingMarkBits)) & 1u) != 0;
}
std::uint32_t ring_signal_mask(EffectSlotReadView view, const RingCounts& counts, std::size_t age);

void push_ring_sample(EffectSlotView view, Vec3 position, const Quat& rotation,
                      std::uint32_t signal_mask, bool after_break);

enum class RingLocationKind : std::uint8_t {
  none = 0,
  toward_live = 1,     // from the newest sample toward the caller's live transform
  between_points = 2,  // from the sample of `age` toward the older one
  at_point = 3,
  toward_break = 4,  // from the sample of `age` toward the break record
};

struct RingLocation {
  RingLocationKind kind = RingLocationKind::none;
  std::size_t age = 0;
  float fraction = 0.0f;
  // toward_break only.
  float break_time = 0.0f;
  Vec3 break_position{};
  float break_rotation = 0.0f;  // packed
};

// Where on the recorded path the anchor was at `time`, `now` being the wearer's current time.
RingLocation locate_in_ring(EffectSlotReadView view, float now, float time);
RingLocation locate_in_ring(EffectSlotReadView view, const RingCounts& counts, float now,
                            float time);

// Records a break at the end of the path; whether the ring now ends at a break.
bool break_ring(EffectSlotView view);

// Rotations packed into one float: the smallest three components at 161 levels each.
float encode_smallest_three(const Quat& rotation);
Quat decode_smallest_three(float packed);

}  // namespace brisklume
