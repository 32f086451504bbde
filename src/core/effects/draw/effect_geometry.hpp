#pragma once
// World-space effect geometry of one wearer: the per-frame sampling of the wearer's rings and
// the textured quads of its trails (particles: particle_quads.hpp). The scene walks its wearers
// and hands each one over as an EffectWearer; quads go straight into the caller's buffer.
//
//   EffectQuadSink sink(out, count_only);
//   sample_wearer_rings(set, wearer);                       // once per frame, before drawing
//   draw_trail({set, trail, texture, wearer, view}, sink);  // then every effect in turn
//   if (sink.count() * kEffectQuadFloats > out.size()) ...  // the quads that fit were written
//
// Nothing here allocates or reports an error: missing rings, anchors and degenerate directions
// just give fewer quads.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "effects/draw/effect_rings.hpp"
#include "effects/draw/effect_vectors.hpp"
#include "effects/engine/effect_engine.hpp"
#include "effects/read/effect_set.hpp"
#include "wearer/signal_state.hpp"

namespace brisklume {

inline constexpr std::size_t kEffectQuadFloats = 27;
inline constexpr std::size_t kEffectViewFloats = 12;
// A ring older than this is started again instead of being caught up.
inline constexpr float kRingStaleSeconds = 3.2f;
// The restart mark lies this far before the moment a ring started again.
inline constexpr float kRingRestartLead = 0.25f;
// Most runs of one trail, and points of one run.
inline constexpr std::size_t kMostTrailRuns = 65;
inline constexpr std::size_t kMostTrailRunPoints = 64;
// Bit of the wearer's jump in a signal mask.
inline constexpr std::uint32_t kJumpMaskBit = 1u << kJumpSignal;

using EffectQuad = std::array<float, kEffectQuadFloats>;

// The camera the host draws with, and how far it moved its world origin since the last frame.
struct EffectView {
  Vec3 camera{};
  Vec3 right{1, 0, 0};
  Vec3 up{0, 1, 0};
  Vec3 origin_shift{};

  static EffectView from_floats(std::span<const float, kEffectViewFloats> floats);
};

// One corner of a quad: camera-relative position and texture coordinates.
struct QuadCorner {
  Vec3 position{};
  float u = 0.0f;
  float v = 0.0f;
};

// Counts every quad and writes those that fit; a count-only sink writes nothing.
class EffectQuadSink {
 public:
  EffectQuadSink(std::span<float> out, bool count_only)
      : out_(out), room_(count_only ? 0 : out.size() / kEffectQuadFloats) {}

  void put(const EffectQuad& quad);
  // Writes the record of a quad whose corners go round it from A to D in place.
  void put(std::uint32_t texture, bool additive, const std::array<float, 4>& rgba,
           const std::array<QuadCorner, 4>& corners, bool unlit);
  std::uint64_t count() const { return count_; }

 private:
  std::span<float> out_;
  std::uint64_t room_ = 0;  // quads that fit, 0 when only counting
  std::uint64_t count_ = 0;
};

// One wearer of one asset in this frame, as the scene hands it over.
struct EffectWearer {
  std::span<float> slot_area;           // the rings
  std::span<const float> effect_state;  // the effect engine's instances
  const SignalBlock* signals = nullptr;
  float* restart_mark = nullptr;
  double origin = 0.0;      // scene clock at which the record's times start
  float now = 0.0f;         // scene clock - origin
  float time_floor = 0.0f;  // ring particles spawned before this are not drawn
  EffectMatrix root{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  std::span<const EffectMatrix> attach_matrices;   // AttachSlot order
  std::span<const EffectMatrix> locator_matrices;  // EffectSet::locators order
  std::uint64_t seed = 0;
  double time_offset = 0.0;
  // 16 tones per palette slot, then one base colour per slot.
  std::span<const std::uint32_t> tones;
};

// One effect of a set drawn for one wearer. `effect` indexes the set's trails for draw_trail and
// its particle effects for draw_particle_effect; an index past the list draws nothing.
struct EffectDrawInput {
  const EffectSet& set;
  std::size_t effect = 0;
  std::uint32_t texture = 0;  // written into every quad of the effect
  const EffectWearer& wearer;
  const EffectView& view;
};

// The matrix of the anchor the key names; the root for a key outside the wearer's lists.
const EffectMatrix& anchor_matrix(const EffectWearer& wearer, AnchorKey key);

// The translation column.
Vec3 matrix_position(const EffectMatrix& m);
// The rotation of the 3x3 part with each column divided by its length.
Quat matrix_rotation(const EffectMatrix& m);
// The length of the first column in model pixels (16 to a block).
float anchor_scale(const EffectMatrix& m);

// Bit k: switch signal k was on at `time`; bit 23: the wearer was jumping.
std::uint32_t effect_signal_mask(const SignalBlock& signals, float time);

// Moves every stored position of the wearer's rings back by `shift`.
void shift_wearer_rings(const EffectSet& set, std::span<float> slot_area, Vec3 shift);

// Brings every ring of the wearer up to the wearer's now; sets its restart mark when a ring had
// to start again.
void sample_wearer_rings(const EffectSet& set, const EffectWearer& wearer);

// No default values: the buffer of a trail's points is written before it is read, so drawing a
// trail does not clear all of it first.
struct TrailPoint {
  Vec3 position;
  float age;
};

// The half-width vector of the trail at point `index`, or none for degenerate directions.
std::optional<Vec3> trail_side_offset(std::span<const TrailPoint> points, std::size_t index,
                                      Vec3 camera, const EffectTrail& trail, float anchor_scale);

// Writes the quads of the input's trail.
void draw_trail(const EffectDrawInput& input, EffectQuadSink& sink);

}  // namespace brisklume
