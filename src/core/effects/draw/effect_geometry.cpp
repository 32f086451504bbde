/*
 * Records where a wearer's anchors have been and draws trails along those paths.
 * sample_wearer_rings adds evenly spaced samples to one ring per anchor slot and marks a break
 * where the anchor jumped. draw_trail reads a ring back: find_trail_runs splits it into visible
 * stretches, trail_run_points collects the points of each, and put_run_quads joins neighbours into
 * quads for the sink. Both sides rely on the same ring header, where kRingSampledUntil is the time
 * of the newest sample and older ones lie kRingSeconds apart.
 */
#include "effects/draw/effect_geometry.hpp"

#include <algorithm>
#include <cmath>

#include "effects/draw/effect_colors.hpp"
#include "effects/draw/trail_sides.hpp"
#include "model/geometry_model.hpp"
#include "util/float_math.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

// How far an anchor may move per second of a ring's gap before the path counts as broken, and
// the most it may move at all, in blocks at scale 1.
constexpr float kBreakSpeed = 100.0f;
constexpr float kBreakDistanceCap = 24.0f;
// Shorter gaps count as this long, so at scale 1 a move of up to 0.05 * 100 = 5 blocks is never a
// break. The cap takes over from a gap of 0.24 seconds.
constexpr float kShortestBreakGap = 0.05f;
// Slack against float noise when counting the samples a gap holds.
constexpr float kSampleCountSlack = 0.001f;
// A live head closer than this in time to the newest sample adds no point.
constexpr float kLiveHeadGap = 0.0001f;

void set_position(std::span<float> floats, std::size_t at, Vec3 p) {
  std::copy(p.begin(), p.end(), floats.begin() + static_cast<std::ptrdiff_t>(at));
}

// The scale of a wearer in blocks: its root's first column, at least 1, or 1 when unknown.
float record_scale(const EffectMatrix& root) {
  const float scale = anchor_scale(root);
  return std::isfinite(scale) ? nan_max(scale, 1.0f) : 1.0f;
}

// Fills the time from the newest sample to now with samples on a line between the two poses. If a
// break is recorded at or after the newest sample, the line leads to the break's pose instead, and
// samples later than the break sit at the present pose. The ring must hold at least one sample, as
// its newest point is read unchecked.
void append_catch_up_samples(EffectSlotView view, const RingCounts& counts, float now, Vec3 p,
                             const Quat& q, const SignalBlock& signals) {
  std::span<float> header = view.header;
  const float g = header[kRingSampledUntil];
  // Read before the loop, because each push puts another sample at index 0.
  const Vec3 newest = *ring_point(view, 0);
  // A ring without room for rotations starts from q, so its blend stays at q.
  const Quat newest_rotation =
      view.rotations.size() >= counts.capacity ? *ring_rotation(view, 0) : q;
  // Only whole sample periods count. The slack keeps a gap of three periods that comes out as
  // 2.9995 from being cut to 2.
  const auto n = saturate_cast<std::uint32_t>(
      std::floor((now - g) * static_cast<float>(effect_ring_hz) + kSampleCountSlack));
  const float latest_break = header[kRingBreak];
  const bool break_ahead = std::isfinite(latest_break) && latest_break >= g;
  const Vec3 break_position = {header[kRingBreak + 1], header[kRingBreak + 2],
                               header[kRingBreak + 3]};
  const Quat break_rotation = decode_smallest_three(header[kRingBreak + 4]);
  bool past_break = false;
  for (std::uint32_t j = 1; j <= n; ++j) {
    const float step = kRingSeconds * static_cast<float>(j);
    // The slack can place the last step slightly after now, hence the limit.
    const float t = nan_min(g + step, now);
    Vec3 position = p;
    Quat rotation = q;
    bool after_break = false;
    if (break_ahead && t <= latest_break) {
      // With the newest sample at 10.0 and the break at 10.4, a sample at 10.1 lies a quarter of
      // the way to the break position. A break at the newest sample's own time goes straight
      // there, which avoids dividing by 0.
      const float f = latest_break > g ? clamp_nan((t - g) / (latest_break - g), 0.0f, 1.0f) : 1.0f;
      position = lerp(newest, break_position, f);
      rotation = nlerp(newest_rotation, break_rotation, f);
    } else if (break_ahead) {
      // Only the first sample after the break carries the mark, so one jump splits the path once.
      after_break = !past_break;
      past_break = true;
    } else {
      const float f = now - g > 0.0f ? nan_min(step / (now - g), 1.0f) : 1.0f;
      position = lerp(newest, p, f);
      rotation = nlerp(newest_rotation, q, f);
    }
    // The mask is taken at the sample's own time, so a signal that changed during the gap differs
    // only in the samples on the far side of the change.
    push_ring_sample(view, position, rotation, effect_signal_mask(signals, t), after_break);
  }
  // Advances by whole periods and not to now: the remainder counts towards the next call, and the
  // samples stay evenly spaced as age_of assumes.
  header[kRingSampledUntil] = nan_min(g + kRingSeconds * static_cast<float>(n), now);
}

// Whether the sample whose mask `mask` gives shows the trail, G being the trail's gate bits; the
// mask is only read for a gated trail.
template <class Mask>
bool gate_open(bool always, const Mask& mask, std::uint32_t gate) {
  return always || (mask() & gate) != 0;
}

// No default values, as for TrailPoint: the buffer of a trail's runs is written before read.
struct TrailRun {
  // Both are ages in seconds, so start, the newer end, is the smaller number.
  float start;
  float end;
};

// The recorded path a trail is drawn along: the anchor's ring, sampled up to `sampled_until`,
// and the anchor where it is now.
struct TrailPath {
  // Held by reference: with a copy of the view in this struct, GCC rebuilt the view piece by
  // piece before every ring call, and the ring reads stalled on those stores.
  const EffectSlotReadView& ring;
  RingCounts counts;
  float sampled_until = 0.0f;
  float now = 0.0f;
  Vec3 head{};

  // How long ago sample k (0 the newest) was taken.
  float age_of(std::size_t k) const {
    // Ages come from the even spacing alone, as no time is read per sample. A result below 0
    // becomes 0.
    return nan_max(now - (sampled_until - kRingSeconds * static_cast<float>(k)), 0.0f);
  }
};

// What every quad of one trail drawn for one wearer shares.
struct TrailDraw {
  const EffectTrail& trail;
  std::uint32_t texture = 0;
  float scale = 0.0f;  // of the anchor
  Vec3 camera{};
  std::span<const std::uint32_t> tones;
  EffectQuadSink& sink;
  // The colour of every quad, unless the tint is a gradient along the trail.
  bool gradient = false;
  std::array<float, 4> steady_rgba{};
};

// The tint at m along the trail, 0 at its newest end and 1 where it has faded.
std::uint32_t trail_color(const EffectTrail& trail, std::span<const std::uint32_t> tones, float m) {
  if (const auto* fixed = std::get_if<TintColor>(&trail.tint)) return fixed->color;
  if (const auto* palette = std::get_if<TintPalette>(&trail.tint)) {
    return palette_tint_color(tones, *palette);
  }
  if (const auto* gradient = std::get_if<TintGradient>(&trail.tint)) {
    return gradient_color(gradient->stops, m);
  }
  return kWhiteColor;
}

// A point of the trail and its half-width vector.
struct TrailEdge {
  TrailPoint point;
  Vec3 side{};
};

void put_trail_quad(const TrailDraw& draw, const TrailEdge& e0, const TrailEdge& e1) {
  const EffectTrail& trail = draw.trail;
  const float a0 = e0.point.age;
  const float a1 = e1.point.age;
  const float m = clamp_nan((a0 + a1) / 2.0f / trail.fade, 0.0f, 1.0f);
  const std::array<float, 4> rgba =
      draw.gradient ? color_channels(trail_color(trail, draw.tones, m)) : draw.steady_rgba;
  float u_left = a0 / trail.fade;
  float u_right = a1 / trail.fade;
  // A tiled trail shows the whole texture on each segment of a full sample period, and a shorter
  // one shows only its end: half a period runs from 0.5 to 1. Without tiling the texture stretches
  // once over the fade time.
  if (trail.tile != 0) {
    u_left = clamp_nan(1.0f - static_cast<float>(effect_ring_hz) * (a1 - a0), 0.0f, 1.0f);
    u_right = 1.0f;
  }
  const std::array<float, 4> faded = {rgba[0], rgba[1], rgba[2], rgba[3] * (1.0f - m)};
  const Vec3 camera = draw.camera;
  const Vec3 p0 = e0.point.position;
  const Vec3 p1 = e1.point.position;
  // The corners go round the outline, out along one side and back along the other; listing them
  // side by side would cross the quad. Positions become relative to the camera here.
  const std::array<QuadCorner, 4> corners = {{{p0 - e0.side - camera, u_left, 1.0f},
                                              {p1 - e1.side - camera, u_right, 1.0f},
                                              {p1 + e1.side - camera, u_right, 0.0f},
                                              {p0 + e0.side - camera, u_left, 0.0f}}};
  draw.sink.put(draw.texture, trail.blend == TrailBlend::additive, faded, corners, false);
}

// Runs of consecutive samples that show the trail, newest first; how many were found.
std::size_t find_trail_runs(const EffectTrail& trail, const TrailPath& path,
                            const SignalBlock& signals, std::span<TrailRun, kMostTrailRuns> runs) {
  // A trail without signals always shows; otherwise one of its signals being on is enough.
  const bool always = trail.while_signals.empty();
  std::uint32_t gate = 0;
  for (std::uint8_t signal : trail.while_signals) {
    // Signals from 32 on have no bit in the mask and add nothing to the gate.
    if (signal < 32) gate |= 1u << signal;
  }
  const float latest_break = path.ring.header[kRingBreak];
  // A break no older than the newest sample lies between that sample and the live head, so the two
  // must not be joined.
  const bool break_ahead = std::isfinite(latest_break) && latest_break >= path.sampled_until;

  std::size_t run_count = 0;
  std::optional<TrailRun> open;
  const auto live_mask = [&] { return effect_signal_mask(signals, path.now); };
  if (!break_ahead && gate_open(always, live_mask, gate)) {
    open = TrailRun{0.0f, 0.0f};
  }
  const auto close = [&] {
    // Runs are found newest first, so when the buffer is full it is the oldest stretches that go
    // undrawn.
    if (open && run_count < runs.size()) runs[run_count++] = *open;
    open.reset();
  };
  for (std::size_t k = 0; k < path.counts.available && run_count < runs.size(); ++k) {
    const auto sample_mask = [&] { return ring_signal_mask(path.ring, path.counts, k); };
    if (!gate_open(always, sample_mask, gate)) {
      close();
      continue;
    }
    const float age = path.age_of(k);
    if (!open) open = TrailRun{age, age};
    open->end = age;
    // The marked sample is the first one after a jump, so it still belongs to this newer run; the
    // next older sample opens another.
    if (ring_break_mark(path.ring, path.counts, k)) close();
  }
  // Stores the run that was still open at the oldest sample.
  close();
  return run_count;
}

// The points of one run, newest first, the live head leading a run that reaches now; how many
// were written.
std::size_t trail_run_points(const TrailPath& path, float fade, TrailRun run,
                             std::span<TrailPoint, kMostTrailRunPoints> points) {
  std::size_t n = 0;
  // The head is added only when it is clearly newer than sample 0; otherwise the two would form a
  // segment of almost no duration.
  if (run.start <= 0.0f && path.now - path.sampled_until > kLiveHeadGap) {
    points[n++] = {path.head, 0.0f};
  }
  for (std::size_t k = 0; k < path.counts.available && n < points.size(); ++k) {
    const float age = path.age_of(k);
    // Ages grow with k, so the first sample past the fade or the run's end finishes the walk. The
    // negated test stops on a NaN age too.
    if (!(age < fade) || age > run.end) break;
    // Comparing floats exactly works here because the run's ends came from the same age_of.
    if (age >= run.start) points[n++] = {*ring_point(path.ring, path.counts, k), age};
  }
  return n;
}

// A quad between every two neighbouring points that lie apart, and move fast enough when the
// trail asks for a speed.
void put_run_quads(const TrailDraw& draw, std::span<const TrailPoint> points) {
  const EffectTrail& trail = draw.trail;
  // Every point's offset and every segment's length at once: most offsets are shared by the quads
  // on both sides of their point.
  TrailRunSides sides;
  trail_run_sides(points, draw.camera, trail, draw.scale, sides);
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const TrailPoint& p0 = points[i];
    const TrailPoint& p1 = points[i + 1];
    const float distance = sides.segment[i];
    // The negated test also skips a NaN length.
    if (!(distance > kDegenerateLength)) continue;
    if (trail.min_speed > 0.0f) {
      const float dt = p1.age - p0.age;
      // The speed is measured at scale 1: 0.5 blocks in 0.05 seconds at scale 2 count as 5 blocks
      // per second. Points of equal age have no speed and are skipped.
      if (!(dt > 0.0f) || !(distance / draw.scale / dt >= trail.min_speed)) continue;
    }
    // A point can lack an offset, and a quad needs one at both of its ends.
    if (!sides.has(i) || !sides.has(i + 1)) continue;
    put_trail_quad(draw, {p0, sides.side(i)}, {p1, sides.side(i + 1)});
  }
}

// Writes every float of a quad record from `quad` on.
void write_effect_quad(float* quad, std::uint32_t texture, bool additive,
                       const std::array<float, 4>& rgba, const std::array<QuadCorner, 4>& corners,
                       bool unlit) {
  // Plain stores: std::copy of these few floats became memmove calls.
  quad[0] = static_cast<float>(texture);
  quad[1] = additive ? 1.0f : 0.0f;
  for (std::size_t c = 0; c < rgba.size(); ++c) quad[2 + c] = rgba[c];
  for (std::size_t v = 0; v < corners.size(); ++v) {
    // Each vertex takes five floats, x, y, z, u and v, after the six of the header: vertex 2
    // starts at 16 and the last one ends at 25.
    float* vertex = quad + 6 + 5 * v;
    for (std::size_t axis = 0; axis < 3; ++axis) vertex[axis] = corners[v].position[axis];
    vertex[3] = corners[v].u;
    vertex[4] = corners[v].v;
  }
  quad[kEffectQuadFloats - 1] = unlit ? 1.0f : 0.0f;
}

}  // namespace

// The braces fill the members in their declared order, so reordering EffectView changes which
// floats each one receives.
EffectView EffectView::from_floats(std::span<const float, kEffectViewFloats> f) {
  return {{f[0], f[1], f[2]}, {f[3], f[4], f[5]}, {f[6], f[7], f[8]}, {f[9], f[10], f[11]}};
}

// The count goes up even when there is no room, so it ends as the number of quads put and not of
// those written.
void EffectQuadSink::put(const EffectQuad& quad) {
  const std::uint64_t at = count_++;
  if (at >= room_) return;
  std::copy(quad.begin(), quad.end(), out_.begin() + static_cast<std::ptrdiff_t>(at * quad.size()));
}

void EffectQuadSink::put(std::uint32_t texture, bool additive, const std::array<float, 4>& rgba,
                         const std::array<QuadCorner, 4>& corners, bool unlit) {
  const std::uint64_t at = count_++;
  if (at >= room_) return;
  write_effect_quad(out_.data() + at * kEffectQuadFloats, texture, additive, rgba, corners, unlit);
}

// An index beyond the wearer's matrices falls back to the root, as do the other anchor kinds. The
// reference points into the wearer's data and must not outlive it.
const EffectMatrix& anchor_matrix(const EffectWearer& wearer, AnchorKey key) {
  if (key.kind() == AnchorKind::attach_point &&
      key.attach_index() < wearer.attach_matrices.size()) {
    return wearer.attach_matrices[key.attach_index()];
  }
  if (key.kind() == AnchorKind::model_locator &&
      key.locator_index() < wearer.locator_matrices.size()) {
    return wearer.locator_matrices[key.locator_index()];
  }
  return wearer.root;
}

// The matrix is stored row by row, four floats each, with the translation last in each row.
Vec3 matrix_position(const EffectMatrix& m) {
  return {m[3], m[7], m[11]};
}

// Scale is removed by normalising each column, with the plain axis standing in for one that has no
// direction. The largest of the trace and the three diagonal entries then decides which component
// is worked out first, which keeps the divisor s well away from 0. For the identity the trace is
// 3, s is 4 and w is 1.
Quat matrix_rotation(const EffectMatrix& m) {
  float r[3][3];
  for (int column = 0; column < 3; ++column) {
    const Vec3 axis = {m[column], m[4 + column], m[8 + column]};
    Vec3 unit{};
    unit[column] = 1.0f;
    const Vec3 scaled = normalised(axis).value_or(unit);
    for (int row = 0; row < 3; ++row) r[row][column] = scaled[row];
  }
  const float trace = r[0][0] + r[1][1] + r[2][2];
  Quat q;
  if (trace >= r[0][0] && trace >= r[1][1] && trace >= r[2][2]) {
    // Rounding can take the sum slightly below 0, where the root would be NaN.
    const float s = std::sqrt(nan_max(trace + 1.0f, 0.0f)) * 2.0f;
    q = {(r[2][1] - r[1][2]) / s, (r[0][2] - r[2][0]) / s, (r[1][0] - r[0][1]) / s, 0.25f * s};
  } else if (r[0][0] >= r[1][1] && r[0][0] >= r[2][2]) {
    const float s = std::sqrt(nan_max(1.0f + r[0][0] - r[1][1] - r[2][2], 0.0f)) * 2.0f;
    q = {0.25f * s, (r[0][1] + r[1][0]) / s, (r[0][2] + r[2][0]) / s, (r[2][1] - r[1][2]) / s};
  } else if (r[1][1] >= r[2][2]) {
    const float s = std::sqrt(nan_max(1.0f + r[1][1] - r[0][0] - r[2][2], 0.0f)) * 2.0f;
    q = {(r[0][1] + r[1][0]) / s, 0.25f * s, (r[1][2] + r[2][1]) / s, (r[0][2] - r[2][0]) / s};
  } else {
    const float s = std::sqrt(nan_max(1.0f + r[2][2] - r[0][0] - r[1][1], 0.0f)) * 2.0f;
    q = {(r[0][2] + r[2][0]) / s, (r[1][2] + r[2][1]) / s, 0.25f * s, (r[1][0] - r[0][1]) / s};
  }
  // Columns that are not at right angles give a quaternion that is not of unit length.
  return normalised_or_identity(q);
}

// Measures the first column only, so it stands for the whole matrix just when the scale is
// uniform. An unscaled matrix from pixels to blocks gives 1.
float anchor_scale(const EffectMatrix& m) {
  return length(Vec3{m[0], m[4], m[8]}) * kPixelsPerBlock;
}

// Works out the signals at an earlier time from their present values and the time of their last
// change. Nothing older than that change is known, so all times before it get the opposite of the
// present value.
std::uint32_t effect_signal_mask(const SignalBlock& signals, float time) {
  std::uint32_t mask = 0;
  for (std::size_t channel = 0; channel < kOwnerQueryCount; ++channel) {
    if (!signal_has_edge(channel)) continue;
    const bool on = signals[kSignalValuesStart + channel] >= 0.5f;
    const bool changed_since = signals[signal_edge_slot(channel)] > time;
    // A signal that is on now and changed at 12.0 reads as off for 11.5 and as on for 12.5. A NaN
    // change time counts as no change.
    if (on != changed_since) mask |= 1u << channel;
  }
  // Jumping is told by its start time, NaN meaning no jump, and then follows the same rule.
  const bool jumping = !std::isnan(signals[kSignalJumpStart]);
  if (jumping != (signals[kSignalJumpChange] > time)) mask |= kJumpMaskBit;
  return mask;
}

// Subtracts the shift from every stored position. The header's records have to move with the
// points, or the next sampling would measure a jump that never happened; rotations are unaffected
// by a shift.
void shift_wearer_rings(const EffectSet& set, std::span<float> slot_area, Vec3 shift) {
  for (std::size_t slot = 0; slot < set.anchor_keys.size(); ++slot) {
    const std::optional<EffectSlotView> view = effect_output_view(set, slot_area, slot);
    if (!view) continue;
    const RingCounts counts = ring_counts(*view);
    // Before the ring has filled up, only the points written so far are moved.
    const std::size_t stored = static_cast<std::size_t>(
        std::min<std::uint64_t>(effect_slot_points(set, slot), counts.written));
    for (std::size_t point = 0; point < stored && 3 * point + 2 < view->ring.size(); ++point) {
      for (std::size_t axis = 0; axis < 3; ++axis) view->ring[3 * point + axis] -= shift[axis];
    }
    // Each record starts with its time, so its position begins one float later.
    for (std::size_t record : {kRingLive, kRingBreak, kRingPreviousBreak}) {
      for (std::size_t axis = 0; axis < 3; ++axis) view->header[record + 1 + axis] -= shift[axis];
    }
  }
}

void sample_wearer_rings(const EffectSet& set, const EffectWearer& wearer) {
  if (wearer.signals == nullptr) return;
  const float now = wearer.now;
  const float scale = record_scale(wearer.root);
  bool restarted = false;
  for (std::size_t slot = 0; slot < set.anchor_keys.size(); ++slot) {
    const std::optional<EffectSlotView> found = effect_output_view(set, wearer.slot_area, slot);
    if (!found) continue;
    const EffectSlotView view = *found;
    const EffectMatrix& anchor = anchor_matrix(wearer, set.anchor_keys[slot]);
    const Vec3 p = matrix_position(anchor);
    const Quat q = matrix_rotation(anchor);

    const float g = view.header[kRingSampledUntil];
    RingCounts counts = ring_counts(view);
    // A ring sampled later than now also passes, since the difference is negative; it is then left
    // untouched below.
    const bool fresh =
        counts.usable && counts.available > 0 && std::isfinite(g) && now - g <= kRingStaleSeconds;
    if (fresh && now >= g) {
      const float gap = now - g;
      // At scale 1 a gap of 0.1 seconds allows 10 blocks, while 0.5 seconds would allow 50 and is
      // held to 24.
      const float allowed =
          nan_min(nan_max(gap, kShortestBreakGap) * kBreakSpeed, kBreakDistanceCap) * scale;
      // The break has to be recorded before the catch-up, which reads it from the header, and
      // before the live record is overwritten with the present pose.
      if (length(p - *ring_point(view, 0)) > allowed) break_ring(view);
    }
    if (fresh) {
      if (now < g) continue;
      append_catch_up_samples(view, counts, now, p, q, *wearer.signals);
    } else {
      // An empty or stale ring starts again from a single sample, so no trail is drawn across the
      // time that was missed.
      clear_ring_header(view.header);
      push_ring_sample(view, p, q, effect_signal_mask(*wearer.signals, now), false);
      view.header[kRingSampledUntil] = now;
      restarted = true;
    }
    // Written after the samples and on every call, even when the gap was too short for a new one.
    // The layout is time, position and packed rotation, as in the break record.
    view.header[kRingLive] = now;
    set_position(view.header, kRingLive + 1, p);
    view.header[kRingLive + 4] = encode_smallest_three(q);
  }
  // Written once after the loop, however many slots were restarted.
  if (restarted && wearer.restart_mark != nullptr) *wearer.restart_mark = now - kRingRestartLead;
}

// The offset is at right angles to both the path and the line to the camera, so the ribbon turns
// its flat side to the viewer. There is none when the neighbours coincide, the camera is at the
// point, or the path runs straight towards it.
std::optional<Vec3> trail_side_offset(std::span<const TrailPoint> points, std::size_t index,
                                      Vec3 camera, const EffectTrail& trail, float anchor_scale) {
  const std::size_t n = points.size();
  if (index >= n) return std::nullopt;
  // The direction is taken across both neighbours, which smooths the bends; an end point uses
  // itself and its single neighbour.
  const Vec3 newer = points[index == 0 ? 0 : index - 1].position;
  const Vec3 older = points[std::min(index + 1, n - 1)].position;
  const std::optional<Vec3> tangent = normalised(newer - older);
  const std::optional<Vec3> toward_camera = normalised(camera - points[index].position);
  if (!tangent || !toward_camera) return std::nullopt;
  const std::optional<Vec3> side = normalised(cross(*tangent, *toward_camera));
  if (!side) return std::nullopt;
  const float along = clamp_nan(points[index].age / trail.fade, 0.0f, 1.0f);
  // With a width going from 1 to 0, a point halfway through the fade is 0.5 wide at scale 1, so
  // its offset is 0.25 long.
  const float width =
      (trail.width_start + (trail.width_end - trail.width_start) * along) * anchor_scale;
  return *side * (width / 2.0f);
}

void draw_trail(const EffectDrawInput& input, EffectQuadSink& sink) {
  const EffectSet& set = input.set;
  const EffectWearer& wearer = input.wearer;
  if (input.effect >= set.trails.size()) return;
  const EffectTrail& trail = set.trails[input.effect];
  // The fade is a divisor for every quad, so it must be above 0; the negated test turns NaN away
  // too.
  if (!(trail.fade > 0.0f) || wearer.signals == nullptr) return;
  const EffectSlotReadView ring = effect_slot_view(set, wearer.slot_area, trail.anchor);
  const RingCounts counts = ring_counts(ring);
  // The header is read only once the counts say that the ring is usable.
  const float g = counts.usable ? ring.header[kRingSampledUntil] : 0.0f;
  if (!counts.usable || counts.available == 0 || !std::isfinite(g)) return;
  const EffectMatrix& anchor = anchor_matrix(wearer, trail.locator);
  // The path keeps a reference to the local ring view, so it must not leave this function.
  const TrailPath path{.ring = ring,
                       .counts = counts,
                       .sampled_until = g,
                       .now = wearer.now,
                       .head = matrix_position(anchor)};
  const TrailDraw draw{.trail = trail,
                       .texture = input.texture,
                       .scale = anchor_scale(anchor),
                       .camera = input.view.camera,
                       .tones = wearer.tones,
                       .sink = sink,
                       .gradient = std::holds_alternative<TintGradient>(trail.tint),
                       .steady_rgba = color_channels(trail_color(trail, wearer.tones, 0.0f))};

  // Left uninitialised: only the first run_count runs, and the first n points of each run, hold
  // values.
  std::array<TrailRun, kMostTrailRuns> runs;
  const std::size_t run_count = find_trail_runs(trail, path, *wearer.signals, runs);
  std::array<TrailPoint, kMostTrailRunPoints> points;
  for (std::size_t r = 0; r < run_count; ++r) {
    const std::size_t n = trail_run_points(path, trail.fade, runs[r], points);
    put_run_quads(draw, std::span<const TrailPoint>(points.data(), n));
  }
}

}  // namespace brisklume
