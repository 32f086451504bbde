/*
 * Draws the live particles of one effect as camera-relative quads, keeping no particle list
 * between frames. For each instance the wearer's state holds, the spawn schedule is worked out
 * again from the clock, seeds are derived from spawn and cycle numbers, and motion is computed
 * directly for the particle's age, so a particle comes out the same on each frame.
 * draw_particle_effect reads the instances and gives them to InstanceDraw, whose run places the
 * anchor, lists the spawns that may still be alive and passes each to emit. There spawn_variables
 * must come first, since the random state and spawn time it stores are read by the pose, motion
 * and quad steps after it.
 */
#include "effects/draw/particle_quads.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "effects/draw/effect_colors.hpp"
#include "effects/read/effect_molang.hpp"
#include "model/geometry_model.hpp"
#include "molang/eval.hpp"
#include "util/float_math.hpp"
#include "util/hash.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

// These three salts split the wearer's one seed into separate bases for cycles, instances and
// particles. Changing a value gives the affected particles other random draws.
constexpr std::uint64_t kSeedSaltCycle = 0x3C6EF372FE94F82AULL;
constexpr std::uint64_t kSeedSaltInstance = 0x9E3779B97F4A7C15ULL;
constexpr std::uint64_t kSeedSaltParticle = 0xDAA66D2C7DDF743FULL;
constexpr std::uint64_t kDerivedSeedOffset = 0xDAA66D2C7DDF743FULL;
constexpr std::uint64_t kStateSeedOffset = 0x9E3779B97F4A7C15ULL;
constexpr std::uint64_t kStateSpawnOffset = 0x3C6EF372FE94F82AULL;
// Takes the place of a spawn number when the emitter's own random state is made. It fills all 32
// bits particle_state keeps, so it meets a particle's number only at the very top of that range.
constexpr std::uint64_t kEmitterSpawn = 0xFFFFFFFFULL;

// Salt i serves both particle_random and emitter_random i; the two differ because they are drawn
// from different states.
constexpr std::array<std::uint64_t, 4> kRandomSalts = {
    0x9E3779B97F4A7C15ULL, 0x3C6EF372FE94F82AULL, 0xDAA66D2C7DDF743FULL, 0x78DDE6E5FD29F054ULL};
constexpr std::uint64_t kSaltAxisPick = 0xF1BBCDCBFA53E0A8ULL;
constexpr std::array<std::uint64_t, 3> kShapeSalts = {0x1715609F7C746C69ULL, 0xB54CDA58FBBEE87EULL,
                                                      0x538454127B096493ULL};
constexpr std::uint64_t kSaltFallbackAngle = 0x2E2AC13EF8E8D8D2ULL;
constexpr std::uint64_t kSaltFallbackHeight = 0x8FF34785799E5CBDULL;

// Slack of spawn times against the frame's clock, in seconds.
constexpr double kSpawnSlack = 0.0005;
// A ring particle may start this much before the time its ring covers.
constexpr double kRingFloorSlack = 0.001;
// Slack of cycle numbers against float noise.
constexpr double kCycleSlack = 1e-6;
// Looping phases are kept in whole milliseconds.
constexpr double kPhaseStep = 0.001;
// Below this k t the drag factors come from their series.
constexpr float kDragSeriesLimit = 0.001f;
// How far ahead the lookat_direction facing samples the path to find the direction of travel.
constexpr float kLookAheadSeconds = 1.0f / 60.0f;
// An instance is a start time, a stop time and an anchor tag, in that order.
constexpr std::size_t kInstanceFloats = 3;
constexpr std::uint64_t kDefaultInstances = 2;
// Must stay kDefaultInstances times kInstanceFloats (2 * 3 = 6), or neighbouring emitters would
// read each other's floats.
constexpr std::uint64_t kDefaultInstanceStride = 6;
// With the half extents below, the box spans y 0 to 1.8 and is 0.6 wide, so it stands on the
// origin instead of being centred on it.
constexpr Vec3 kEntityBoxCentre = {0.0f, 0.9f, 0.0f};
constexpr Vec3 kEntityBoxHalf = {0.3f, 0.9f, 0.3f};

using EffectVariables = std::array<float, kMolangEffectVariableCount>;

// spawn_variables adds 0 to 3 to the index of the first random variable, so the four particle and
// the four emitter randoms must each be consecutive enumerators.
constexpr std::size_t var(EffectVariable v) {
  return static_cast<std::size_t>(v);
}

// One spawned particle as the schedule gives it.
struct Spawn {
  double time = 0.0;  // wearer time
  // The grid step for steady emission, the index within the burst for bursts, and 0 for a manual
  // spawn.
  std::uint64_t number = 0;
  // The instance's seed, or the cycle's seed for a looping emitter, so particles of one cycle
  // share their emitter randoms.
  std::uint64_t emitter_seed = 0;
  // Bursts use the emitter seed here too and rely on the number to tell their particles apart;
  // steady emission derives it from the grid step.
  std::uint64_t particle_seed = 0;
  // Age of the emitter at the spawn, counted from the start of the cycle when looping.
  double emitter_age = 0.0;
};

struct Lifetime {
  double active = 0.0;
  double period = 0.0;  // looping with a positive period only
  bool once = false;
  bool expression = false;
};

// Reduces the lifetime variants to plain numbers. An expression lifetime sets neither a period nor
// an active time, so only the instance's stop ends its steady emission.
Lifetime lifetime_of(const EmitterLifetime& lifetime) {
  Lifetime l;
  if (const auto* once = std::get_if<EmitterLifetimeOnce>(&lifetime)) {
    l.active = once->active_time;
    l.once = true;
  } else if (const auto* looping = std::get_if<EmitterLifetimeLooping>(&lifetime)) {
    l.active = looping->active_time;
    const double period =
        static_cast<double>(looping->active_time) + static_cast<double>(looping->sleep_time);
    // A zero, negative or NaN sum becomes 0, which the schedules read as not looping; this also
    // keeps them from dividing by a bad period. Active 2 and sleep 1 give a period of 3.
    l.period = period > 0.0 ? period : 0.0;
  } else {
    l.expression = true;
  }
  return l;
}

// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3.
double round_away(double v) {
  return std::round(v);
}

// The steps past `first` up to `last`, at most kMostSpawnSteps; -1 for none (an empty or
// unbounded range).
std::int64_t spawn_steps(double first, double last) {
  // The result is one less than the number of spawns: first 10 and last 12 give 2, and the
  // callers' loops from 0 through 2 run three times. The negated comparison also turns away NaN.
  if (!std::isfinite(first) || !std::isfinite(last) || !(last >= first)) return -1;
  return static_cast<std::int64_t>(nan_min(last - first, static_cast<double>(kMostSpawnSteps)));
}

// Picks the particle's start point in or on the shape from its random state alone, so the point
// stays put from frame to frame. Each draw has its own salt, which keeps the coordinates
// independent of each other.
Vec3 shape_position(const EmitterShape& shape, std::uint64_t state) {
  const float u1 = uniform_random(state, kShapeSalts[0]);
  const float u2 = uniform_random(state, kShapeSalts[1]);
  const float u3 = uniform_random(state, kShapeSalts[2]);
  const float w = uniform_random(state, kSaltAxisPick);
  const float two_pi = 2.0f * std::numbers::pi_v<float>;
  const auto box = [&](Vec3 half) {
    const float u[3] = {u1, u2, u3};
    Vec3 p = {(2 * u1 - 1) * half[0], (2 * u2 - 1) * half[1], (2 * u3 - 1) * half[2]};
    // One axis is pushed out to a face, the side chosen by which half that axis's own draw fell
    // in. The other two coordinates stay spread over the face. The axis is picked without regard
    // to the faces' areas.
    if (shape.surface_only != 0) {
      const std::size_t axis = std::min<std::size_t>(saturate_cast<std::size_t>(3 * w), 2);
      p[axis] = u[axis] < 0.5f ? -half[axis] : half[axis];
    }
    return p;
  };
  Vec3 p{};
  switch (shape.kind) {
    case EmitterShapeKind::point:
      break;
    case EmitterShapeKind::sphere: {
      // A height spread evenly over -1 to 1 with an even angle covers the sphere's surface evenly;
      // drawing two even angles would crowd the poles.
      const float y = 2 * u1 - 1;
      const float s = std::sqrt(nan_max(1 - y * y, 0.0f));
      const float f = two_pi * u2;
      // The cube root spreads points evenly through the volume: a draw of 0.125 lands at half the
      // radius, which encloses an eighth of the ball.
      const float distance = shape.surface_only != 0 ? shape.a : shape.a * std::cbrt(u3);
      p = Vec3{std::cos(f) * s, y, std::sin(f) * s} * distance;
      break;
    }
    case EmitterShapeKind::box:
      p = box({shape.a, shape.b, shape.c});
      break;
    case EmitterShapeKind::disc: {
      const Vec3 n =
          normalised({shape.b, shape.c, shape.d}).value_or(Vec3{shape.b, shape.c, shape.d});
      // Crossing with an axis nearly parallel to the normal would give a vector close to zero, so
      // a normal near vertical is crossed with x instead of y.
      const Vec3 h = std::fabs(n[1]) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
      const Vec3 raw = cross(h, n);
      // A zero normal makes the cross product zero. Skipping the division then leaves both axes
      // zero, and the particle starts at the shape's offset instead of at NaN.
      const Vec3 e1 = length(raw) > 0.0f ? raw * (1.0f / length(raw)) : raw;
      const Vec3 e2 = cross(n, e1);
      const float f = two_pi * u1;
      // The square root keeps the density even over the disc's area: a draw of 0.25 lands at half
      // the radius.
      const float r = shape.surface_only != 0 ? shape.a : shape.a * std::sqrt(u2);
      p = (e1 * std::cos(f) + e2 * std::sin(f)) * r;
      break;
    }
    case EmitterShapeKind::entity_aabb:
      p = box(kEntityBoxHalf) + kEntityBoxCentre;
      break;
  }
  return p + Vec3{shape.offset[0], shape.offset[1], shape.offset[2]};
}

bool is_constant(const MolangProgram& program) {
  return program.constant_value().has_value();
}

template <std::size_t N>
bool all_constant(const std::array<MolangProgram, N>& programs) {
  return std::all_of(programs.begin(), programs.end(), is_constant);
}

// Whether every program a particle of the effect evaluates is a lone constant, so that its
// variables are never read. Every program InstanceDraw evaluates must be looked at here.
bool particle_programs_constant(const ParticleEffect& effect) {
  if (!all_constant(effect.size) || !is_constant(effect.lifetime_value)) return false;
  if (const auto* dynamic = std::get_if<DynamicMotion>(&effect.motion)) {
    // Absent direction values need no check, because start_motion then uses a zero vector and
    // evaluates nothing.
    if (!is_constant(dynamic->speed) || !is_constant(dynamic->drag) ||
        !all_constant(dynamic->acceleration) ||
        (dynamic->direction_values && !all_constant(*dynamic->direction_values))) {
      return false;
    }
  } else if (!all_constant(std::get<ParametricMotion>(effect.motion).relative_position)) {
    return false;
  }
  if (const auto* gradient = std::get_if<TintGradient>(&effect.tint)) {
    return is_constant(gradient->interpolant);
  }
  if (const auto* expression = std::get_if<TintExpression>(&effect.tint)) {
    return all_constant(expression->channels);
  }
  // The remaining tints, a fixed colour and a palette, evaluate no program.
  return true;
}

// All three or nothing: a single component that is not constant sends the whole vector back to
// per-particle evaluation.
std::optional<std::array<float, 3>> known3(const std::array<MolangProgram, 3>& programs) {
  std::array<float, 3> values;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::optional<float> value = evaluated_constant(programs[i]);
    if (!value) return std::nullopt;
    values[i] = *value;
  }
  return values;
}

// What the programs of every particle of an instance give when they are constants, and the
// colour when the tint does not depend on the particle: read once for the instance rather than
// once per particle, each program from its own block.
struct KnownValues {
  std::optional<float> lifetime;
  std::optional<float> speed;
  std::optional<float> drag;
  std::optional<Vec3> acceleration;
  std::optional<float> width;
  std::optional<float> height;
  std::optional<std::array<float, 4>> rgba;

  // A value left empty means it has to be worked out for each particle. Parametric motion leaves
  // speed, drag and acceleration empty, as start_motion returns before it would read them.
  static KnownValues of(const ParticleEffect& effect, std::span<const std::uint32_t> tones) {
    KnownValues known;
    known.lifetime = evaluated_constant(effect.lifetime_value);
    if (const auto* dynamic = std::get_if<DynamicMotion>(&effect.motion)) {
      known.speed = evaluated_constant(dynamic->speed);
      known.drag = evaluated_constant(dynamic->drag);
      known.acceleration = known3(dynamic->acceleration);
    }
    known.width = evaluated_constant(effect.size[0]);
    known.height = evaluated_constant(effect.size[1]);
    // Gradient and expression tints leave the colour empty, so put_quad asks particle_color for
    // each particle.
    if (const auto* fixed = std::get_if<TintColor>(&effect.tint)) {
      known.rgba = color_channels(fixed->color);
    } else if (const auto* palette = std::get_if<TintPalette>(&effect.tint)) {
      known.rgba = color_channels(palette_tint_color(tones, *palette));
    }
    return known;
  }
};

// The texture coordinates of a particle's quad.
struct UvRect {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
};

// The effect's texture rectangle, moved along the flipbook to the frame of the particle's age.
UvRect particle_uv(const ParticleUv& uv, double age, float lifetime) {
  std::array<float, 2> offset = uv.offset;
  if (uv.mode == ParticleUvMode::flipbook) {
    // A frame count of 0 is taken as 1, so the wrap and the last-frame limit below stay defined.
    const double frames = std::max<std::uint32_t>(uv.max_frame, 1);
    double t = age * static_cast<double>(uv.frames_per_second);
    // Stretching ignores the frame rate and spreads the frames over the life: age 1 of lifetime 2
    // with 8 frames gives frame 4.
    if (uv.stretch_to_lifetime != 0) t = lifetime > 0.0f ? age / lifetime * frames : 0.0;
    double frame = std::floor(nan_max(t, 0.0));
    // With 4 frames, frame 5 wraps to 1 when looping and otherwise holds the last frame, 3.
    frame = uv.loop != 0 ? std::fmod(frame, frames) : nan_min(frame, frames - 1);
    // The remainder of an infinite frame number is NaN, which would otherwise reach the texture
    // coordinates.
    if (std::isnan(frame)) frame = 0.0;
    for (std::size_t i = 0; i < 2; ++i) {
      offset[i] += narrow_to_float(frame * static_cast<double>(uv.step[i]));
    }
  }
  return {offset[0], offset[1], offset[0] + uv.extent[0], offset[1] + uv.extent[1]};
}

// Draws the particles of one instance of one effect entry.
class InstanceDraw {
 public:
  // The input's effect must be a particle effect of the set and `entry_index` an emitter of it.
  InstanceDraw(const EffectDrawInput& input, std::size_t entry_index, EffectQuadSink& sink,
               MolangScope& scratch)
      : set_(input.set),
        effect_(input.set.particles[input.effect]),
        entry_(input.set.emitters[entry_index]),
        entry_index_(entry_index),
        texture_(input.texture),
        wearer_(input.wearer),
        view_(input.view),
        sink_(sink),
        scratch_(scratch),
        lifetime_(lifetime_of(entry_.lifetime)),
        bases_(ParticleSeedBases::of(input.wearer.seed)),
        constant_programs_(particle_programs_constant(effect_)),
        known_(KnownValues::of(effect_, input.wearer.tones)) {}

  // Can be called again for the entry's next instance: the anchor, its cached rotation and the
  // ring are set afresh on each call, while the seed bases and known values are shared.
  void run(float start, float stop, float tag);

 private:
  void place_instance(float start, float tag);
  void steady(double start, double stop, std::uint64_t instance_seed);
  void burst(double start, double stop, std::uint64_t instance_seed);
  void emit(const Spawn& spawn);
  // The particle's random state and the variables it spawns with; with constant programs only
  // the state, the variables staying 0.
  EffectVariables spawn_variables(const Spawn& spawn);
  // The emitter's age as the variables give it: within the cycle for a looping emitter.
  float emitter_age_variable(double emitter_age) const;
  // The particle's shape position, and for dynamic motion its velocity, acceleration and drag.
  void start_motion(const EffectVariables& variables);
  void put_quad(float age, const EffectVariables& variables, const UvRect& uv);

  // Most of a particle's programs are constants, read here without a call; the scratch is
  // emptied by every run that uses it.
  float eval(const MolangProgram& program, const EffectVariables& variables) {
    // Needs state_ to belong to the current particle. A program that is not constant gets its own
    // fresh step budget, so a long one takes nothing from the next.
    if (const std::optional<float> constant = evaluated_constant(program)) return *constant;
    MolangStepBudget budget{kParticleEvalSteps, 0};
    return evaluate_program(variables, program, state_, budget, scratch_);
  }
  Vec3 eval3(const std::array<MolangProgram, 3>& programs, const EffectVariables& variables) {
    return {eval(programs[0], variables), eval(programs[1], variables),
            eval(programs[2], variables)};
  }
  // The known value when the program is a constant, else the program's value.
  float value(const std::optional<float>& known, const MolangProgram& program,
              const EffectVariables& variables) {
    return known ? *known : eval(program, variables);
  }
  // The anchor's rotation, worked out when a particle first needs it: most particles of a ring
  // take theirs from the ring.
  const Quat& anchor_rotation() {
    // place_instance clears this cache whenever the anchor changes; otherwise a later instance
    // would take the previous one's rotation.
    if (!anchor_rotation_) anchor_rotation_ = matrix_rotation(*anchor_);
    return *anchor_rotation_;
  }
  // World position at `age` of the particle being emitted.
  Vec3 position_at(float age, const EffectVariables& variables);
  // Where the anchor was when the particle being emitted left it; the instance has a ring.
  struct Pose {
    Vec3 position;
    Quat rotation;
  };
  Pose spawn_pose();
  std::array<Vec3, 2> facing(Vec3 world, float age, const EffectVariables& variables);
  std::uint32_t particle_color(const EffectVariables& variables);

  // The references point into the caller's input, so an InstanceDraw must not outlive the call
  // that made it.
  const EffectSet& set_;
  const ParticleEffect& effect_;
  const EffectEntry& entry_;
  std::size_t entry_index_;
  std::uint32_t texture_;
  const EffectWearer& wearer_;
  const EffectView& view_;
  EffectQuadSink& sink_;
  MolangScope& scratch_;
  Lifetime lifetime_;
  ParticleSeedBases bases_;
  bool constant_programs_ = false;  // no program reads the variables
  KnownValues known_;
  // Cycle c of a looping emitter begins at c * period + phase_ on the clock that includes the
  // wearer's origin. Set by run and used only when looping.
  double phase_ = 0.0;
  // The number of the cycle the instance starts with; earlier cycles spawn nothing.
  double start_cycle = 0.0;

  // The instance's anchor.
  const EffectMatrix* anchor_ = nullptr;
  float scale_ = 1.0f;
  std::optional<Quat> anchor_rotation_;
  std::optional<EffectSlotReadView> ring_;
  RingCounts ring_counts_;  // of ring_, taken once for all its particles
  // The particle being emitted.
  std::uint64_t state_ = 0;
  double spawn_time_ = 0.0;
  ParticleMotionValues motion_;
  Pose spawn_pose_{};  // with a ring only
};

// Finds the matrix the instance hangs on and, for world-space entries, the ring of its past poses.
// The tag names the place by its distance from start: start 12 with tag 15 is model locator 3, and
// tag 10 is attach slot 1. Any other distance, or a NaN tag, keeps the entry's own locator.
void InstanceDraw::place_instance(float start, float tag) {
  AnchorKey place = entry_.locator;
  bool tagged = false;
  // Rounding removes the float error picked up when a small whole number is stored as a sum with
  // the start time.
  const double offset = round_away(static_cast<double>(tag) - static_cast<double>(start));
  if (offset >= 0.0 && offset <= UINT16_MAX) {
    place = AnchorKey::model_locator(static_cast<std::uint16_t>(offset));
    tagged = true;
  } else if (offset <= -1.0 && offset >= -static_cast<double>(kAttachSlotCount)) {
    place = AnchorKey::attach_point(static_cast<AttachSlot>(-1.0 - offset));
    tagged = true;
  }
  anchor_ = &anchor_matrix(wearer_, place);
  scale_ = anchor_scale(*anchor_);
  anchor_rotation_.reset();
  ring_.reset();
  // Without a ring, position_at uses the anchor's present matrix, so the particles move along with
  // it.
  if (entry_.world_space != 1) return;
  std::optional<std::size_t> slot;
  if (!tagged) {
    if (entry_.has_anchor != 0) slot = entry_.anchor;
  } else {
    // A tagged place has no slot number of its own, so the first slot recorded for the same place
    // is taken. If none matches, the instance stays without a ring and follows the live anchor.
    for (std::size_t s = 0; s < set_.anchor_keys.size() && s <= UINT16_MAX; ++s) {
      if (set_.anchor_keys[s] == place) {
        slot = s;
        break;
      }
    }
  }
  if (slot) {
    ring_ = effect_slot_view(set_, wearer_.slot_area, *slot);
    ring_counts_ = ring_counts(*ring_);
  }
}

void InstanceDraw::run(float start, float stop, float tag) {
  place_instance(start, tag);
  const double start_d = start;
  const double stop_d =
      std::isfinite(stop) ? static_cast<double>(stop) : std::numeric_limits<double>::infinity();
  // The start is rounded to a whole ring tick before seeding, so slightly different floats for the
  // same start mostly give the same seed and the same particles.
  const std::uint64_t instance_seed =
      derived_seed(round_away((wearer_.time_offset + start_d) * effect_ring_hz), bases_.instance);
  if (lifetime_.period > 0.0) {
    const double absolute = start_d + wearer_.origin;
    // Splits the start into a whole cycle number and a remainder of at most half a period either
    // way. With period 3, a start at 10 gives cycle 3 and phase 1, and a start at 11 gives cycle 4
    // and phase -1.
    phase_ = absolute - lifetime_.period * round_away(absolute / lifetime_.period);
    phase_ = round_away(phase_ / kPhaseStep) * kPhaseStep;
    start_cycle = round_away(absolute / lifetime_.period);
  }
  switch (entry_.spawn_mode) {
    case SpawnMode::steady:
      steady(start_d, stop_d, instance_seed);
      break;
    case SpawnMode::instant:
      burst(start_d, stop_d, instance_seed);
      break;
    case SpawnMode::manual:
      // A manual emitter has a single particle, spawned at the start; the stop time plays no part.
      emit({start_d, 0, instance_seed, instance_seed, 0.0});
      break;
  }
}

// Spawns lie on a fixed grid of n / rate on the clock that includes the origin, not at steps from
// the start. A particle therefore keeps its number n, and with it its seed, whichever frame draws
// it.
void InstanceDraw::steady(double start, double stop, std::uint64_t instance_seed) {
  double rate = entry_.count_or_rate.rate();
  if (!(rate > 0.0) || !std::isfinite(rate)) return;
  const double bound = effect_.lifetime_bound;
  // Holds the number alive at once to about max_particles: rate 100 with at most 50 particles and
  // a bound of 2 seconds becomes 25 per second. A maximum of 0 gives rate 0 and ends here.
  if (bound > 0.0) rate = nan_min(rate, static_cast<double>(entry_.max_particles) / bound);
  if (!(rate > 0.0)) return;
  const double now = wearer_.now;
  const double origin = wearer_.origin;
  // Only spawns younger than the lifetime bound can be alive. With rate 10, origin 0, start 0,
  // bound 1 and now 5.02, the steps run from 41 to 50.
  const double first = std::ceil((nan_max(now - bound, start) + origin) * rate);
  const double last = std::floor((nan_min(now + kSpawnSlack, stop) + origin) * rate);
  for (std::int64_t step = 0; step <= spawn_steps(first, last); ++step) {
    const double n = first + static_cast<double>(step);
    const double t = n / rate - origin;
    // Checked again on the time itself, since multiplying and dividing by the rate can round
    // differently. It also drops a spawn exactly at the stop, which the floor above lets in.
    if (t < start - kSpawnSlack || t > now + kSpawnSlack || t >= stop) continue;
    Spawn spawn{t, saturate_cast<std::uint64_t>(n), instance_seed, derived_seed(n, bases_.particle),
                0.0};
    if (lifetime_.period > 0.0) {
      const double period = lifetime_.period;
      // With period 3 and phase 1, a spawn at 11.5 is in cycle 3 at emitter age 1.5. The slack
      // keeps a spawn right on a boundary from falling into the cycle before.
      const double c = std::floor((n / rate - phase_) / period + kCycleSlack);
      if (c < start_cycle) continue;
      // The slack above can put a spawn just ahead of its cycle's start, so the small negative age
      // is raised to 0.
      const double emitter_age = nan_max(n / rate - phase_ - c * period, 0.0);
      // The rest of the period is the sleep time, in which nothing spawns.
      if (!(emitter_age < lifetime_.active)) continue;
      // The emitter's randoms change with each cycle, while the particle seed still comes from the
      // grid step alone.
      spawn.emitter_seed = derived_seed(c, bases_.cycle);
      spawn.emitter_age = emitter_age;
    } else {
      spawn.emitter_age = nan_max(t - start, 0.0);
      if (lifetime_.once && !(spawn.emitter_age < lifetime_.active)) continue;
    }
    emit(spawn);
  }
}

// Spawns the whole count at one moment: once at the start, or at the beginning of each cycle when
// looping. Particles already dead are left for emit to drop.
void InstanceDraw::burst(double start, double stop, std::uint64_t instance_seed) {
  const std::uint32_t count = std::min(entry_.count_or_rate.count(), kMostBurstParticles);
  const auto emit_burst = [&](double t, std::uint64_t seed) {
    for (std::uint32_t n = 0; n < count; ++n) emit({t, n, seed, seed, 0.0});
  };
  if (lifetime_.period <= 0.0) {
    emit_burst(start, instance_seed);
    return;
  }
  const double period = lifetime_.period;
  const double now = wearer_.now;
  const double origin = wearer_.origin;
  const double bound = effect_.lifetime_bound;
  // The earliest cycle whose burst can still be alive. With period 3, phase 1, origin 0, start
  // cycle 3, bound 4 and now 17, cycles 4 and 5 are visited, with bursts at 13 and 16.
  const double first =
      nan_max(std::ceil((now - bound + origin - phase_) / period - kCycleSlack), start_cycle);
  const double last =
      std::floor((nan_min(now + kSpawnSlack, stop) + origin - phase_) / period + kCycleSlack);
  for (std::int64_t step = 0; step <= spawn_steps(first, last); ++step) {
    const double c = first + static_cast<double>(step);
    const double t = period * c + phase_ - origin;
    // The first cycle is let through even at or past the stop, because an instance whose stop
    // equals its start should still fire once, and rounding the phase can move its burst slightly.
    if (t > now + kSpawnSlack || !(c == start_cycle || t < stop)) continue;
    emit_burst(t, derived_seed(c, bases_.cycle));
  }
}

// Needs motion_ from start_motion and, with a ring, spawn_pose_. The age is a parameter because
// facing also asks for a point slightly ahead of the present one.
Vec3 InstanceDraw::position_at(float age, const EffectVariables& variables) {
  Vec3 local;
  Vec3 acceleration{};
  if (std::holds_alternative<DynamicMotion>(effect_.motion)) {
    const std::array<float, 2> c = drag_factors(motion_.drag, age);
    local = motion_.shape_position + motion_.velocity * c[0];
    acceleration = motion_.acceleration * c[1];
  } else {
    // Works on a copy, so that a look-ahead does not change the age the caller's size and tint
    // programs read.
    EffectVariables at_age = variables;
    at_age[var(EffectVariable::particle_age)] = age;
    local = motion_.shape_position +
            eval3(std::get<ParametricMotion>(effect_.motion).relative_position, at_age);
  }
  // The live matrix turns everything, acceleration included, so gravity tilts with the anchor. It
  // takes pixels, hence the conversion from blocks; its rows hold the translation in the fourth
  // column.
  if (!ring_) {
    const EffectMatrix& m = *anchor_;
    const Vec3 p = (local + acceleration) * kPixelsPerBlock;
    return {m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3],
            m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7],
            m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11]};
  }
  // Here only the shape position and velocity are turned by the spawn rotation. The acceleration
  // is scaled but stays along the world's axes, so gravity keeps pointing the same way however the
  // anchor was turned.
  return spawn_pose_.position + (rotate(spawn_pose_.rotation, local) + acceleration) * scale_;
}

// Rebuilds the anchor's pose at spawn_time_ by blending the ring's samples around that time. If
// the ring has nothing for it, the live pose stands in.
InstanceDraw::Pose InstanceDraw::spawn_pose() {
  const RingLocation where =
      locate_in_ring(*ring_, ring_counts_, wearer_.now, static_cast<float>(spawn_time_));
  Vec3 position = matrix_position(*anchor_);
  Quat rotation;
  const auto sample_rotation = [&](std::size_t age) {
    // A sample without a rotation borrows the anchor's present one, so only its position is
    // historical.
    if (std::optional<Quat> sampled = ring_rotation(*ring_, ring_counts_, age)) return *sampled;
    return anchor_rotation();
  };
  switch (where.kind) {
    case RingLocationKind::none:
      rotation = anchor_rotation();
      break;
    case RingLocationKind::toward_live:
      // The spawn is newer than the latest sample, so the pose lies between ring point 0 and the
      // live anchor.
      position = lerp(*ring_point(*ring_, ring_counts_, 0), position, where.fraction);
      rotation = nlerp(sample_rotation(0), anchor_rotation(), where.fraction);
      break;
    case RingLocationKind::between_points:
      position = lerp(*ring_point(*ring_, ring_counts_, where.age),
                      *ring_point(*ring_, ring_counts_, where.age + 1), where.fraction);
      rotation = nlerp(sample_rotation(where.age), sample_rotation(where.age + 1), where.fraction);
      break;
    case RingLocationKind::at_point:
      position = *ring_point(*ring_, ring_counts_, where.age);
      rotation = sample_rotation(where.age);
      break;
    case RingLocationKind::toward_break:
      position =
          lerp(*ring_point(*ring_, ring_counts_, where.age), where.break_position, where.fraction);
      // The sampled path ends at a break here, so the blend goes to the pose stored for the break
      // and not to the next ring point.
      rotation = nlerp(sample_rotation(where.age), decode_smallest_three(where.break_rotation),
                       where.fraction);
      break;
  }
  return {position, rotation};
}

// Gives the quad's right and up axes, in that order. Where the wanted direction vanishes, most
// modes fall back to the camera's axes, so the quad never collapses for lack of an axis.
std::array<Vec3, 2> InstanceDraw::facing(Vec3 world, float age, const EffectVariables& variables) {
  const std::array<Vec3, 2> view_axes = {view_.right, view_.up};
  const std::optional<Vec3> d = normalised(view_.camera - world);
  const auto rotate_y = [&]() -> std::array<Vec3, 2> {
    // The camera's right vector laid flat keeps the quad upright; if nothing is left of it, x is
    // used.
    return {normalised({view_.right[0], 0.0f, view_.right[2]}).value_or(Vec3{1, 0, 0}),
            Vec3{0, 1, 0}};
  };
  const auto axis = [&](int column) {
    const EffectMatrix& m = *anchor_;
    // A column of the matrix is one local axis in world space. It is read from the live anchor
    // even when the particle's position comes from the ring.
    return normalised({m[column], m[4 + column], m[8 + column]});
  };
  const auto pair = [&](std::optional<Vec3> r, std::optional<Vec3> u) {
    if (!r || !u) return view_axes;
    return std::array<Vec3, 2>{*r, *u};
  };
  switch (effect_.facing) {
    case ParticleFacing::rotate_xyz:
      return view_axes;
    case ParticleFacing::rotate_y:
      return rotate_y();
    case ParticleFacing::lookat_xyz: {
      if (!d) return view_axes;
      // Vanishes when the camera is straight above or below the particle, where no sideways
      // direction can be told.
      const std::optional<Vec3> r = normalised(cross({0, 1, 0}, *d));
      if (!r) return view_axes;
      // Both inputs are unit vectors at right angles, so this needs no normalising.
      return {*r, cross(*d, *r)};
    }
    case ParticleFacing::lookat_y: {
      if (!d) return view_axes;
      // The cross product of the up axis with the direction to the camera, written out; its y is
      // always 0.
      const std::optional<Vec3> r = normalised({(*d)[2], 0.0f, -(*d)[0]});
      if (!r) return rotate_y();
      return {*r, Vec3{0, 1, 0}};
    }
    case ParticleFacing::lookat_direction: {
      if (!d) return view_axes;
      // The direction is measured from two points on the path, which works for parametric motion
      // too, where there is no velocity. A particle that stands still gets the camera's axes.
      const std::optional<Vec3> v =
          normalised(position_at(age + kLookAheadSeconds, variables) - world);
      if (!v) return view_axes;
      // The quad's up runs along the travel. If that points straight at the camera the cross
      // product vanishes and pair returns the camera's axes.
      return pair(normalised(cross(*v, *d)), v);
    }
    case ParticleFacing::emitter_transform_xy:
      return pair(axis(0), axis(1));
    case ParticleFacing::emitter_transform_xz:
      return pair(axis(0), axis(2));
    case ParticleFacing::emitter_transform_yz:
      return pair(axis(2), axis(1));
  }
  return view_axes;
}

std::uint32_t InstanceDraw::particle_color(const EffectVariables& variables) {
  if (const auto* fixed = std::get_if<TintColor>(&effect_.tint)) return fixed->color;
  if (const auto* palette = std::get_if<TintPalette>(&effect_.tint)) {
    return palette_tint_color(wearer_.tones, *palette);
  }
  if (const auto* gradient = std::get_if<TintGradient>(&effect_.tint)) {
    return gradient_color(gradient->stops, eval(gradient->interpolant, variables));
  }
  const auto& channels = std::get<TintExpression>(effect_.tint).channels;
  // The first three channels go to bits 16, 8 and 0 and the fourth to the top byte.
  const int shifts[4] = {16, 8, 0, 24};
  std::uint32_t color = 0;
  for (std::size_t c = 0; c < 4; ++c) {
    const float value = clamp_nan(eval(channels[c], variables), 0.0f, 1.0f);
    // Adding a half rounds to the nearest step: 0.5 becomes 128, and 1 gives 255.5, which is cut
    // to 255 and still fits its byte.
    color |= static_cast<std::uint32_t>(value * 255.0f + 0.5f) << shifts[c];
  }
  return color;
}

EffectVariables InstanceDraw::spawn_variables(const Spawn& spawn) {
  state_ = particle_state(spawn.particle_seed, entry_index_, spawn.number);
  spawn_time_ = spawn.time;
  EffectVariables variables{};
  // The random state and spawn time above are stored even on this early return, because the shape
  // position and the pose depend on them.
  if (constant_programs_) return variables;
  // Particles with the same emitter seed get the same state here, so they see equal emitter
  // randoms.
  const std::uint64_t emitter_state =
      particle_state(spawn.emitter_seed, entry_index_, kEmitterSpawn);
  for (std::size_t i = 0; i < 4; ++i) {
    variables[var(EffectVariable::particle_random_1) + i] = uniform_random(state_, kRandomSalts[i]);
    variables[var(EffectVariable::emitter_random_1) + i] =
        uniform_random(emitter_state, kRandomSalts[i]);
  }
  variables[var(EffectVariable::emitter_age)] = emitter_age_variable(spawn.emitter_age);
  variables[var(EffectVariable::emitter_lifetime)] =
      lifetime_.expression ? 0.0f : narrow_to_float(lifetime_.active);
  return variables;
}

float InstanceDraw::emitter_age_variable(double emitter_age) const {
  const bool looping = lifetime_.period > 0.0;
  // A particle can outlive its cycle: spawned at emitter age 1.5 with period 3, at particle age 2
  // it reads 0.5 and not 3.5.
  return narrow_to_float(looping ? std::fmod(emitter_age, lifetime_.period) : emitter_age);
}

// Programs run here see the variables as they were at the spawn, so velocity and drag do not drift
// as the particle ages.
void InstanceDraw::start_motion(const EffectVariables& variables) {
  motion_ = {};
  motion_.shape_position = shape_position(entry_.shape, state_);
  const auto* dynamic = std::get_if<DynamicMotion>(&effect_.motion);
  // Parametric motion needs the shape position only; velocity, acceleration and drag stay as the
  // reset left them.
  if (dynamic == nullptr) return;
  const float speed = value(known_.speed, dynamic->speed, variables);
  switch (dynamic->direction) {
    case ParticleDirection::outwards:
    case ParticleDirection::inwards: {
      const Vec3 out = emission_direction(motion_.shape_position, entry_.shape.kind, state_);
      const float sign = dynamic->direction == ParticleDirection::inwards ? -speed : speed;
      motion_.velocity = out * sign;
      break;
    }
    case ParticleDirection::custom:
    case ParticleDirection::velocity: {
      const Vec3 values =
          dynamic->direction_values ? eval3(*dynamic->direction_values, variables) : Vec3{};
      // The velocity direction takes the values as they are and ignores speed; custom uses them
      // for direction only and multiplies by speed.
      motion_.velocity = dynamic->direction == ParticleDirection::velocity
                             ? values
                             : normalised(values).value_or(values) * speed;
      break;
    }
  }
  motion_.acceleration =
      known_.acceleration ? *known_.acceleration : eval3(dynamic->acceleration, variables);
  // Negative drag would make the speed grow without limit, so it counts as 0.
  motion_.drag = nan_max(value(known_.drag, dynamic->drag, variables), 0.0f);
}

void InstanceDraw::put_quad(float age, const EffectVariables& variables, const UvRect& uv) {
  const Vec3 world = position_at(age, variables);
  const std::array<Vec3, 2> axes = facing(world, age, variables);
  // The size values are half extents: a width of 0.5 at scale 1 draws a quad one block wide.
  const float half_width = value(known_.width, effect_.size[0], variables) * scale_;
  const float half_height = value(known_.height, effect_.size[1], variables) * scale_;
  const std::array<float, 4> rgba =
      known_.rgba ? *known_.rgba : color_channels(particle_color(variables));
  const Vec3 centre = world - view_.camera;
  const Vec3 r = axes[0] * half_width;
  const Vec3 u = axes[1] * half_height;
  // Starts at the lower left and goes round by way of the lower right. The upper edge takes
  // uv.top, so texture rows run downwards.
  const std::array<QuadCorner, 4> corners = {{{centre - r - u, uv.left, uv.bottom},
                                              {centre + r - u, uv.right, uv.bottom},
                                              {centre + r + u, uv.right, uv.top},
                                              {centre - r + u, uv.left, uv.top}}};
  sink_.put(texture_, effect_.additive != 0, rgba, corners, effect_.unlit != 0);
}

// Rebuilds one particle from its spawn and draws it if it is alive. The order matters: lifetime
// and motion read the variables at spawn, while size, tint and texture read them at the present
// age.
void InstanceDraw::emit(const Spawn& spawn) {
  EffectVariables variables = spawn_variables(spawn);
  // The bound must hold here, because the schedules look no further back than that for live
  // spawns.
  const float lifetime = clamp_nan(value(known_.lifetime, effect_.lifetime_value, variables), 0.0f,
                                   effect_.lifetime_bound);
  // A spawn let in by the slack can lie slightly in the future; it is drawn at age 0.
  const double age = nan_max(static_cast<double>(wearer_.now) - spawn.time, 0.0);
  // Written as a negation so that a NaN lifetime drops the particle too.
  if (!(lifetime > age + kSpawnSlack)) return;
  if (ring_ && spawn.time < static_cast<double>(wearer_.time_floor) - kRingFloorSlack) return;
  // Set only after the lifetime program has run, which therefore reads 0 for it.
  variables[var(EffectVariable::particle_lifetime)] = lifetime;
  // The pose depends on the spawn time alone. Taken first, its chain of square roots and
  // divisions runs while the processor works out the motion.
  if (ring_) spawn_pose_ = spawn_pose();
  start_motion(variables);

  // From here on the variables describe the particle at its age now.
  const auto age_f = narrow_to_float(age);
  if (!constant_programs_) {
    variables[var(EffectVariable::particle_age)] = age_f;
    // The emitter has aged along with the particle since the spawn, so both ages move on by the
    // same amount.
    variables[var(EffectVariable::emitter_age)] = emitter_age_variable(spawn.emitter_age + age);
  }
  put_quad(age_f, variables, particle_uv(effect_.uv, age, lifetime));
}

}  // namespace

ParticleSeedBases ParticleSeedBases::of(std::uint64_t seed) {
  return {splitmix64_mix(seed ^ kSeedSaltCycle), splitmix64_mix(seed ^ kSeedSaltInstance),
          splitmix64_mix(seed ^ kSeedSaltParticle)};
}

std::uint64_t derived_seed(double k, std::uint64_t base) {
  // Negative numbers are valid, since cycles before the clock's zero have them; they wrap to large
  // unsigned values, which is well defined.
  const auto whole = static_cast<std::uint64_t>(saturate_cast<std::int64_t>(k));
  return splitmix64_mix((whole + kDerivedSeedOffset) ^ base);
}

float uniform_random(std::uint64_t state, std::uint64_t salt) {
  // Keeps the top 24 bits, as many as a float's significand holds. The result is exact, at least 0
  // and always below 1.
  return static_cast<float>(splitmix64_mix(state ^ salt) >> 40) * 0x1p-24f;
}

std::uint64_t particle_state(std::uint64_t seed, std::size_t entry, std::uint64_t spawn) {
  // The entry sits in the high half and the spawn number in the low half, so entry 2 with spawn 5
  // gives 0x200000005. Emitters sharing a seed thus still differ, and spawn numbers repeat after
  // 2^32.
  const std::uint64_t word = (static_cast<std::uint64_t>(entry) << 32) | (spawn & 0xFFFFFFFFULL);
  return splitmix64_mix(splitmix64_mix(seed + kStateSeedOffset) ^ (word + kStateSpawnOffset));
}

Vec3 emission_direction(Vec3 shape_position, EmitterShapeKind kind, std::uint64_t state) {
  // The entity box is centred 0.9 above the origin; measured from the origin, its particles would
  // fly mostly upwards.
  const Vec3 from_centre =
      kind == EmitterShapeKind::entity_aabb ? shape_position - kEntityBoxCentre : shape_position;
  if (const std::optional<Vec3> out = normalised(from_centre)) return *out;
  // A particle exactly at the centre has no outward direction, as with a point shape without
  // offset. It gets one drawn evenly over the sphere, fixed by its state.
  const float y = 2.0f * uniform_random(state, kSaltFallbackHeight) - 1.0f;
  const float s = std::sqrt(nan_max(1.0f - y * y, 0.0f));
  const float f = 2.0f * std::numbers::pi_v<float> * uniform_random(state, kSaltFallbackAngle);
  return {std::cos(f) * s, y, std::sin(f) * s};
}

// Gives the factors for velocity and acceleration when drag slows a particle at a rate
// proportional to its speed. With drag 2 and age 1 they are about 0.432 and 0.284, against 1 and
// 0.5 without drag.
std::array<float, 2> drag_factors(float drag, float age) {
  const float k = nan_max(drag, 0.0f);
  const float t = nan_max(age, 0.0f);
  const float kt = k * t;
  // The exact form divides by the drag and subtracts nearly equal numbers when it is small. The
  // series avoids both and at drag 0 gives exactly t and t * t / 2.
  if (kt < kDragSeriesLimit) {
    return {t * (1.0f - kt / 2.0f + kt * kt / 6.0f), t * t * (0.5f - kt / 6.0f + kt * kt / 24.0f)};
  }
  const float c0 = (1.0f - std::exp(-kt)) / k;
  return {c0, (t - c0) / k};
}

// The displacement since the spawn in the emitter's own axes, without the shape position, anchor
// or scale.
Vec3 particle_motion_offset(const ParticleMotionValues& motion, float age) {
  const std::array<float, 2> c = drag_factors(motion.drag, age);
  return motion.velocity * c[0] + motion.acceleration * c[1];
}

void draw_particle_effect(const EffectDrawInput& input, EffectQuadSink& sink,
                          MolangScope& scratch) {
  const EffectSet& set = input.set;
  const EffectWearer& wearer = input.wearer;
  const std::size_t effect = input.effect;
  if (effect >= set.particles.size()) return;
  const std::span<const float> state = wearer.effect_state;
  // The set's layout counts only when it has one item per emitter. Otherwise each emitter gets two
  // instances at a fixed stride, so emitter 2 starts at float 12.
  const bool own_layout = set.instance_layout.size() == set.emitters.size();
  for (std::size_t e = 0; e < set.emitters.size(); ++e) {
    const EffectEntry& entry = set.emitters[e];
    if (entry.has_particle != 1 || entry.particle != effect) continue;
    const std::uint64_t first =
        own_layout ? set.instance_layout[e].first_float : kDefaultInstanceStride * e;
    const std::uint64_t count = own_layout ? set.instance_layout[e].count : kDefaultInstances;
    InstanceDraw draw(input, e, sink, scratch);
    for (std::uint64_t i = 0; i < count; ++i) {
      // Bounding i by the floats left keeps the sum below from overflowing on a huge count or
      // offset. With 12 floats and first 6, i may reach 2, and the next check ends the loop there.
      if (first >= state.size() || i >= (state.size() - first) / kInstanceFloats + 1) break;
      const std::uint64_t at = first + kInstanceFloats * i;
      // Start and stop must both be present; a missing tag is allowed and leaves the entry's own
      // locator in force.
      if (at + 1 >= state.size()) break;
      const float start = state[at];
      // A stop that is not finite means the instance has not been stopped.
      const float stop =
          std::isfinite(state[at + 1]) ? state[at + 1] : std::numeric_limits<float>::infinity();
      // Skips slots without a start, starts still ahead of the clock, and stops before their
      // start. The loop goes on, as later slots may be in use.
      if (!std::isfinite(start) || start > wearer.now || start > stop) continue;
      const float tag =
          at + 2 < state.size() ? state[at + 2] : std::numeric_limits<float>::quiet_NaN();
      draw.run(start, stop, tag);
    }
  }
}

}  // namespace brisklume
