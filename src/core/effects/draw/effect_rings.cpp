/*
 * Cuts one wearer's float area into the rings of its anchor slots, records samples and breaks in
 * them, and turns a past time into a place on the recorded path. All state lives in the caller's
 * floats, so counts, break marks and packed rotations are whole numbers kept below 2^24, where a
 * float is still exact. Writers take a writable slot view: push_ring_sample stores a point and
 * advances the write count, and break_ring closes the path. Readers first pass the header through
 * ring_counts, then reach samples by age. The sampled-until time and the live record are the
 * caller's to keep up to date, since apart from clearing them the functions here just read them.
 */
#include "effects/draw/effect_rings.hpp"

#include <array>
#include <cmath>
#include <limits>

#include "util/float_math.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

// The largest smallest-three component, 1 / sqrt(2).
constexpr float kSmallestThreeRange = 0.70710677f;
// 161 is the most levels that keep a packed rotation exact in a float: 4 * 161^3 = 16693124 is
// below 2^24 = 16777216, while 162 levels would go past it. Being odd, it also has a middle level,
// 80, that stands for exactly zero.
constexpr std::uint32_t kSmallestThreeLevels = 161;
constexpr std::uint32_t kSmallestThreeTop = kSmallestThreeLevels - 1;
constexpr std::uint32_t kLevelsSquared = kSmallestThreeLevels * kSmallestThreeLevels;
constexpr std::uint32_t kLevelsCubed = kLevelsSquared * kSmallestThreeLevels;
// The component of every level, worked out ahead in the same float steps the decoder would take.
constexpr std::array<float, kSmallestThreeLevels> kLevelComponents = [] {
  std::array<float, kSmallestThreeLevels> components{};
  for (std::uint32_t level = 0; level < kSmallestThreeLevels; ++level) {
    components[level] =
        (static_cast<float>(level) / static_cast<float>(kSmallestThreeTop) * 2.0f - 1.0f) *
        kSmallestThreeRange;
  }
  return components;
}();

// A flag list shorter than the slot list is allowed; the slots past its end keep nothing, and
// neither does a flag with a value other than 1.
bool slot_keeps(const std::vector<std::uint8_t>& flags, std::size_t slot) {
  return slot < flags.size() && flags[slot] == 1;
}

// Has to agree with the block sizes in effect_slot_layout, because the start of each slot is the
// sum of these. A slot of 64 points with both optional blocks takes 192 + 64 + 64 = 320 floats.
std::uint64_t slot_floats(const EffectSet& set, std::size_t slot) {
  const std::uint64_t points = effect_slot_points(set, slot);
  std::uint64_t floats = 3 * points;
  if (slot_keeps(set.anchor_flags, slot)) floats += points;
  if (slot_keeps(set.anchor_gated, slot)) floats += points;
  return floats;
}

Vec3 header_position(std::span<const float> header, std::size_t record) {
  return {header[record + 1], header[record + 2], header[record + 3]};
}

}  // namespace

std::uint64_t effect_slot_points(const EffectSet& set, std::size_t slot) {
  if (slot >= set.anchor_points.size()) return effect_ring_points;
  return std::clamp<std::uint64_t>(set.anchor_points[slot], 1, effect_ring_points);
}

std::uint64_t effect_area_floats(const EffectSet& set) {
  std::uint64_t floats = kRingHeaderFloats * set.anchor_keys.size();
  for (std::size_t slot = 0; slot < set.anchor_keys.size(); ++slot) {
    floats += slot_floats(set, slot);
  }
  return floats;
}

std::optional<EffectSlotLayout> effect_slot_layout(const EffectSet& set, std::size_t slot) {
  if (slot >= set.anchor_keys.size()) return std::nullopt;
  std::uint64_t start = kRingHeaderFloats * set.anchor_keys.size();
  // Slots differ in size, so the start is found by walking the ones before. With two slots, the
  // first having 64 points and rotations, slot 1 starts at 40 + 256 = 296.
  for (std::size_t before = 0; before < slot; ++before) start += slot_floats(set, before);
  const std::uint64_t points = effect_slot_points(set, slot);
  EffectSlotLayout layout;
  layout.header_start = kRingHeaderFloats * slot;
  layout.ring_start = start;
  layout.ring_end = start + 3 * points;
  // A block the slot does not keep gets zero length here, which later becomes an empty span in the
  // view.
  layout.rotation_end = layout.ring_end + (slot_keeps(set.anchor_flags, slot) ? points : 0);
  layout.signal_end = layout.rotation_end + (slot_keeps(set.anchor_gated, slot) ? points : 0);
  return layout;
}

template <class Float>
static std::optional<BasicEffectSlotView<Float>> slot_view(const EffectSet& set,
                                                           std::span<Float> area,
                                                           std::size_t slot) {
  // All headers come first, so an area shorter than them holds no slot; this also keeps the
  // layout walk short for a set with more slots than any record can hold.
  if (kRingHeaderFloats * set.anchor_keys.size() > area.size()) return std::nullopt;
  const std::optional<EffectSlotLayout> layout = effect_slot_layout(set, slot);
  // signal_end is the largest offset of the layout, so this one check bounds all four cuts below.
  if (!layout || layout->signal_end > area.size()) return std::nullopt;
  const auto cut = [&](std::uint64_t from, std::uint64_t to) {
    return area.subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
  };
  return BasicEffectSlotView<Float>{
      cut(layout->header_start, layout->header_start + kRingHeaderFloats),
      cut(layout->ring_start, layout->ring_end), cut(layout->ring_end, layout->rotation_end),
      cut(layout->rotation_end, layout->signal_end)};
}

std::optional<EffectSlotView> effect_output_view(const EffectSet& set, std::span<float> area,
                                                 std::size_t slot) {
  return slot_view(set, area, slot);
}

EffectSlotReadView effect_slot_view(const EffectSet& set, std::span<const float> area,
                                    std::size_t slot) {
  return slot_view(set, area, slot).value_or(EffectSlotReadView{});
}

// The infinities matter: a zero would pass for a real moment, whereas locate_in_ring and
// break_ring take a sampled-until time that is not finite as a ring without samples.
void clear_ring_header(std::span<float> header) {
  std::fill(header.begin(), header.end(), 0.0f);
  for (std::size_t time : {kRingSampledUntil, kRingLive, kRingBreak, kRingPreviousBreak}) {
    if (time < header.size()) header[time] = kMinusInfinity;
  }
}

RingCounts ring_counts(EffectSlotReadView view) {
  if (view.header.size() < kRingHeaderFloats || view.ring.size() < 3) return {};
  const float count = view.header[kRingWriteCount];
  // Written so that NaN fails as well. Past this point at least one sample is available, so age 0
  // can be read.
  if (!std::isfinite(count) || !(count >= 1.0f)) return {};
  RingCounts counts;
  counts.capacity = view.capacity();
  // The clamp upholds what ring_storage_index relies on. With a capacity of 64, a stored count of
  // 70 stays 70 with 64 samples available, and a huge one becomes 127.
  counts.written =
      std::min<std::uint64_t>(2 * counts.capacity - 1, saturate_cast<std::uint64_t>(count));
  counts.available = static_cast<std::size_t>(std::min<std::uint64_t>(
      {view.ring.size() / 3, counts.written, std::uint64_t{effect_ring_points}}));
  counts.usable = true;
  return counts;
}

std::optional<Vec3> ring_point(EffectSlotReadView view, std::size_t age) {
  return ring_point(view, ring_counts(view), age);
}

std::optional<Quat> ring_rotation(EffectSlotReadView view, std::size_t age) {
  return ring_rotation(view, ring_counts(view), age);
}

std::optional<Quat> ring_rotation(EffectSlotReadView view, const RingCounts& counts,
                                  std::size_t age) {
  if (age >= counts.available || view.rotations.size() < counts.capacity) return std::nullopt;
  return decode_smallest_three(view.rotations[ring_storage_index(counts, age)]);
}

bool ring_break_mark(EffectSlotReadView view, std::size_t age) {
  return ring_break_mark(view, ring_counts(view), age);
}

std::uint32_t ring_signal_mask(EffectSlotReadView view, std::size_t age) {
  return ring_signal_mask(view, ring_counts(view), age);
}

std::uint32_t ring_signal_mask(EffectSlotReadView view, const RingCounts& counts, std::size_t age) {
  if (age >= counts.available) return 0;
  const std::size_t index = ring_storage_index(counts, age);
  if (index >= view.signals.size()) return 0;
  return saturate_cast<std::uint32_t>(view.signals[index]);
}

// Overwrites the oldest sample once the ring is full. It does not advance the sampled-until time,
// yet locate_in_ring places age 0 at that time, so the caller must move it along with the samples.
void push_ring_sample(EffectSlotView view, Vec3 position, const Quat& rotation,
                      std::uint32_t signal_mask, bool after_break) {
  if (view.header.size() < kRingHeaderFloats || view.ring.size() < 3) return;
  const std::size_t capacity = view.capacity();
  const RingCounts counts = ring_counts(view);
  // An unusable count starts the ring over at storage place 0.
  const std::uint64_t written = counts.usable ? counts.written : 0;
  const auto e = static_cast<std::size_t>(written % capacity);
  std::copy(position.begin(), position.end(), view.ring.begin() + 3 * e);
  if (view.rotations.size() > e) view.rotations[e] = encode_smallest_three(rotation);
  if (view.signals.size() > e) view.signals[e] = static_cast<float>(signal_mask & 0xFFFFFFu);
  float& marks = view.header[kRingBreakMarks + e / kRingMarkBits];
  std::uint32_t word = saturate_cast<std::uint32_t>(marks) & 0xFFFFFFu;
  const std::uint32_t bit = 1u << (e % kRingMarkBits);
  // The bit must be cleared too, since the place may still carry the mark of the sample it held a
  // lap ago.
  word = after_break ? (word | bit) : (word & ~bit);
  marks = static_cast<float>(word);
  std::uint64_t count = written + 1;
  // Taking off one capacity leaves count % capacity unchanged and the ring still full. With 64
  // points, count 127 writes place 63 and becomes 64 instead of 128, so the next sample goes to
  // place 0.
  if (count == 2 * capacity) count -= capacity;
  view.header[kRingWriteCount] = static_cast<float>(count);
}

RingLocation locate_in_ring(EffectSlotReadView view, float now, float time) {
  return locate_in_ring(view, ring_counts(view), now, time);
}

// Times at or after the newest sample lead to the break or the live transform; earlier ones are
// turned into a number of sample steps back from it. An infinite time is accepted and ends up at
// one end of the path.
RingLocation locate_in_ring(EffectSlotReadView view, const RingCounts& counts, float now,
                            float time) {
  if (!counts.usable || counts.available == 0) return {};
  const float g = view.header[kRingSampledUntil];
  if (!std::isfinite(g) || std::isnan(time)) return {};
  const float latest_break = view.header[kRingBreak];
  // True while the path ends in a break, with no sample taken since.
  const bool break_after_newest = std::isfinite(latest_break) && latest_break >= g;

  const auto toward_break = [&](std::size_t age, std::size_t record, float from) {
    RingLocation location;
    location.kind = RingLocationKind::toward_break;
    location.age = age;
    location.break_time = view.header[record];
    location.break_position = header_position(view.header, record);
    location.break_rotation = view.header[record + 4];
    // A break no later than the sample it follows would divide by zero or a negative span, so it
    // counts as fully reached.
    location.fraction = location.break_time > from
                            ? clamp_nan((time - from) / (location.break_time - from), 0.0f, 1.0f)
                            : 1.0f;
    return location;
  };
  const auto at_point = [](std::size_t age) {
    return RingLocation{.kind = RingLocationKind::at_point, .age = age};
  };

  if (time >= g) {
    if (break_after_newest) {
      // After the break the anchor has no recorded place until sampling goes on.
      if (time > latest_break) return {};
      return toward_break(0, kRingBreak, g);
    }
    if (now <= g) return at_point(0);
    return {.kind = RingLocationKind::toward_live,
            .fraction = clamp_nan((time - g) / (now - g), 0.0f, 1.0f)};
  }

  // Samples are taken to lie evenly spaced back from g. At 20 per second, g = 10.0 and time = 9.87
  // give 2.6 steps: 0.6 of the way from age 2 to age 3.
  const float steps = (g - time) * static_cast<float>(effect_ring_hz);
  const float whole = std::floor(steps);
  const std::size_t last = std::min<std::size_t>(counts.available, effect_ring_points) - 1;
  const auto k = saturate_cast<std::size_t>(whole);
  // Times before the oldest sample are held at that sample.
  if (k >= last) return at_point(last);
  if (!ring_break_mark(view, counts, k)) {
    return {.kind = RingLocationKind::between_points, .age = k, .fraction = steps - whole};
  }
  // The segment from age k to age k + 1 crosses a break: find which break record it is.
  std::size_t breaks_after = break_after_newest ? 1 : 0;
  // Every mark on a newer sample accounts for one later break, and so does an open break at the
  // end. With marks at ages 1 and 4, a time between ages 4 and 5 finds one later break and uses
  // the previous record. With two or more later breaks, no record of this one is left.
  for (std::size_t age = 0; age < k; ++age)
    breaks_after += ring_break_mark(view, counts, age) ? 1 : 0;
  if (breaks_after <= 1) {
    const std::size_t record = breaks_after == 0 ? kRingBreak : kRingPreviousBreak;
    const float break_time = view.header[record];
    if (std::isfinite(break_time)) {
      // Between the break and sample k the anchor is already on the new path, so it is placed at
      // k; before the break it moves from the older sample k + 1 toward the break.
      if (time > break_time) return at_point(k);
      const float older = g - static_cast<float>(k + 1) * kRingSeconds;
      return toward_break(k + 1, record, older);
    }
  }
  // Without a usable record the nearer end of the segment is taken, as blending would draw a path
  // across the break.
  return at_point(steps - whole < 0.5f ? k : k + 1);
}

bool break_ring(EffectSlotView view) {
  const RingCounts counts = ring_counts(view);
  if (!counts.usable || counts.available == 0) return false;
  std::span<float> header = view.header;
  const float g = header[kRingSampledUntil];
  if (!std::isfinite(g)) return false;
  // Repeated calls change nothing. Recording the same break again would push the previous one out
  // of its record.
  if (std::isfinite(header[kRingBreak]) && header[kRingBreak] >= g) return true;
  std::array<float, 5> record;
  const float live_time = header[kRingLive];
  // The live transform is the better end of the path when it is at least as recent as the newest
  // sample; otherwise that sample itself becomes the break.
  if (std::isfinite(live_time) && live_time >= g) {
    std::copy_n(header.begin() + kRingLive, record.size(), record.begin());
  } else {
    const std::optional<Vec3> newest = ring_point(view, 0);
    if (!newest) return false;
    const Quat rotation = ring_rotation(view, 0).value_or(kIdentityQuat);
    record = {g, (*newest)[0], (*newest)[1], (*newest)[2], encode_smallest_three(rotation)};
  }
  // The latest record has to move down before it is overwritten.
  std::copy_n(header.begin() + kRingBreak, record.size(), header.begin() + kRingPreviousBreak);
  std::copy(record.begin(), record.end(), header.begin() + kRingBreak);
  return true;
}

float encode_smallest_three(const Quat& rotation) {
  const Quat q = normalised_or_identity(rotation);
  std::size_t largest = 0;
  for (std::size_t i = 1; i < 4; ++i) {
    if (std::fabs(q[i]) > std::fabs(q[largest])) largest = i;
  }
  // q and -q are the same rotation, so the sign is turned to make the largest component positive.
  // The decoder can then rebuild it as a positive root, and no sign is stored.
  const float sign = q[largest] < 0.0f ? -1.0f : 1.0f;
  std::uint32_t packed = static_cast<std::uint32_t>(largest);
  for (std::size_t i = 0; i < 4; ++i) {
    if (i == largest) continue;
    const float level = std::round((sign * q[i] / kSmallestThreeRange + 1.0f) * 0.5f *
                                   static_cast<float>(kSmallestThreeTop));
    // Builds a base-161 number with the index of the largest component as its leading digit. The
    // identity has index 3 and three levels of 80, which packs to 14606483. The cap keeps a digit
    // from carrying into the next.
    packed = packed * kSmallestThreeLevels +
             std::min(saturate_cast<std::uint32_t>(level), kSmallestThreeTop);
  }
  return static_cast<float>(packed);
}

Quat decode_smallest_three(float packed) {
  if (!(packed >= 0.0f) || !std::isfinite(packed)) return kIdentityQuat;
  const auto v = saturate_cast<std::uint32_t>(packed);
  // The three stored components in order, around the largest one, which they determine.
  const float a = kLevelComponents[(v / kLevelsSquared) % kSmallestThreeLevels];
  const float b = kLevelComponents[(v / kSmallestThreeLevels) % kSmallestThreeLevels];
  const float c = kLevelComponents[v % kSmallestThreeLevels];
  // Stored components can have squares that add up to more than 1, as much as 1.5 when all three
  // are at the end of their range; the root is then taken of 0 instead of a negative number.
  const float w = std::sqrt(nan_max(0.0f, 1.0f - (a * a + b * b + c * c)));
  // Built whole for each place of the largest, so that the quaternion stays in registers.
  switch (std::min<std::uint32_t>(v / kLevelsCubed, 3)) {
    // Packed values of 4 * 161^3 and above would give an index past 3, and the cap sends them to
    // the last case.
    case 0:
      return normalised_or_identity({w, a, b, c});
    case 1:
      return normalised_or_identity({a, w, b, c});
    case 2:
      return normalised_or_identity({a, b, w, c});
    default:
      return normalised_or_identity({a, b, c, w});
  }
}

}  // namespace brisklume
