// Ring sampling and effect drawing for one wearer over what a hostile bundle and a long-running
// record could leave behind: anchor slots of any point counts and flags, trails and particle
// entries naming slots and effects past their lists, instance layouts reaching past the state,
// and ring headers, ring floats and instance floats holding any bit patterns (NaN, infinities,
// huge write counts and marks). Every call must end, the count-only draw must count what the
// writing draw writes, and nothing may read or write outside the areas.
//
// Input: a set description, the areas' floats, then up to six frames; missing bytes read as 0.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>
#include <vector>

#include "asset/sections/budgets.hpp"
#include "effects/draw/effect_geometry.hpp"
#include "effects/draw/particle_quads.hpp"
#include "fuzz_bytes.hpp"
#include "molang/eval.hpp"

namespace {

using namespace brisklume;

AnchorKey anchor_key(fuzzing::FuzzBytes& bytes) {
  const std::uint8_t kind = bytes.byte();
  if (kind % 3 == 0) return AnchorKey::model_locator(bytes.byte() % 4);
  return AnchorKey{1u | static_cast<std::uint32_t>(bytes.byte() % 12) << 8};
}

EffectSet effect_set(fuzzing::FuzzBytes& bytes) {
  EffectSet set;
  for (int s = 0, n = bytes.byte() % 5; s < n; ++s) set.anchor_keys.push_back(anchor_key(bytes));
  for (int s = 0, n = bytes.byte() % 6; s < n; ++s) set.anchor_points.push_back(bytes.byte());
  for (int s = 0, n = bytes.byte() % 6; s < n; ++s) set.anchor_flags.push_back(bytes.byte() % 3);
  for (int s = 0, n = bytes.byte() % 6; s < n; ++s) set.anchor_gated.push_back(bytes.byte() % 3);
  for (int t = 0, n = bytes.byte() % 3; t < n; ++t) {
    EffectTrail trail;
    trail.fade = bytes.small_float();
    trail.width_start = bytes.small_float();
    trail.width_end = bytes.small_float();
    trail.min_speed = bytes.small_float();
    trail.anchor = bytes.byte() % 6;
    trail.locator = anchor_key(bytes);
    trail.tile = bytes.byte() % 2;
    for (int w = 0, m = bytes.byte() % 3; w < m; ++w) trail.while_signals.push_back(bytes.byte());
    if (bytes.byte() % 2 == 0) trail.tint = TintPalette{bytes.byte(), bytes.byte()};
    set.trails.push_back(std::move(trail));
  }
  for (int p = 0, n = bytes.byte() % 3; p < n; ++p) {
    ParticleEffect effect;
    effect.size = {constant_program(bytes.small_float()), constant_program(bytes.small_float())};
    effect.lifetime_value = constant_program(bytes.small_float());
    // A loaded effect's lifetime bound is finite and not negative.
    const float bound = bytes.small_float();
    effect.lifetime_bound = std::isfinite(bound) ? std::fabs(bound) : 0.0f;
    DynamicMotion motion;
    motion.speed = constant_program(bytes.small_float());
    motion.drag = constant_program(bytes.small_float());
    motion.acceleration = {constant_program(bytes.small_float()), constant_program(0),
                           constant_program(0)};
    effect.motion = motion;
    effect.facing = static_cast<ParticleFacing>(bytes.byte() % 8);
    effect.uv.mode = static_cast<ParticleUvMode>(bytes.byte() % 2);
    effect.uv.max_frame = bytes.byte();
    effect.uv.frames_per_second = bytes.small_float();
    effect.uv.stretch_to_lifetime = bytes.byte() % 2;
    effect.uv.loop = bytes.byte() % 2;
    set.particles.push_back(std::move(effect));
  }
  for (int e = 0, n = bytes.byte() % 4; e < n; ++e) {
    EffectEntry entry;
    entry.has_particle = bytes.byte() % 3;
    entry.particle = bytes.byte() % 3;
    entry.spawn_mode = static_cast<SpawnMode>(bytes.byte() % 3);
    entry.count_or_rate =
        bytes.byte() % 2 == 0 ? CountOrRate::of_count(bytes.byte()) : CountOrRate{bytes.word()};
    entry.max_particles = bytes.byte();
    const std::uint8_t lifetime = bytes.byte() % 3;
    if (lifetime == 0) entry.lifetime = EmitterLifetimeOnce{bytes.small_float()};
    if (lifetime == 1)
      entry.lifetime = EmitterLifetimeLooping{bytes.small_float(), bytes.small_float()};
    if (lifetime == 2) {
      entry.lifetime = EmitterLifetimeExpression{constant_program(1), constant_program(0)};
    }
    entry.shape.kind = static_cast<EmitterShapeKind>(bytes.byte() % 5);
    entry.shape.surface_only = bytes.byte() % 2;
    entry.shape.a = bytes.small_float();
    entry.shape.b = bytes.small_float();
    entry.world_space = bytes.byte() % 2;
    entry.has_anchor = bytes.byte() % 2;
    entry.anchor = bytes.byte() % 6;
    entry.locator = anchor_key(bytes);
    set.emitters.push_back(entry);
  }
  if (bytes.byte() % 2 == 0) {
    for (std::size_t e = 0; e < set.emitters.size(); ++e) {
      set.instance_layout.push_back({bytes.byte(), bytes.byte() % 5u});
    }
  }
  return set;
}

void draw_all(const EffectSet& set, const EffectWearer& wearer, const EffectView& view,
              EffectQuadSink& sink, MolangScope& scratch) {
  const std::size_t effects = set.particles.size() + set.trails.size() + 1;
  for (std::size_t e = 0; e < effects; ++e) {
    if (e < set.particles.size()) {
      draw_particle_effect({set, e, 0, wearer, view}, sink, scratch);
    } else {
      draw_trail({set, e - set.particles.size(), 0, wearer, view}, sink);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::FuzzBytes bytes({data, size});
  const EffectSet set = effect_set(bytes);
  // A load refuses a set with an emitter over the particle budget; drawing one would only be slow:
  // a looping burst of thousands of particles a cycle, with thousands of cycles alive.
  for (const EmitterParticleLoad& load : collect_emitter_particle_loads(set)) {
    if (!(emitter_particle_load(load) <= particles_per_emitter)) return 0;
  }
  std::vector<float> area(static_cast<std::size_t>(effect_area_floats(set)) + bytes.byte() % 5);
  if (area.size() > 2) area.resize(area.size() - 2 + bytes.byte() % 3);
  for (float& f : area) f = bytes.small_float();
  std::vector<float> state(bytes.byte() % 40);
  for (float& f : state) f = bytes.small_float();
  std::vector<std::uint32_t> tones(bytes.byte() % 40, 0xFF00FF00u);
  SignalBlock signals{};
  for (float& f : signals) f = bytes.small_float();
  float restart_mark = 0.0f;
  std::vector<EffectMatrix> matrices(bytes.byte() % 12);
  for (EffectMatrix& m : matrices) {
    for (float& f : m) f = bytes.small_float();
  }

  EffectWearer wearer;
  wearer.slot_area = area;
  wearer.effect_state = state;
  wearer.signals = &signals;
  wearer.restart_mark = &restart_mark;
  wearer.origin = bytes.small_float();
  wearer.time_floor = bytes.small_float();
  wearer.attach_matrices = std::span(matrices).first(std::min<std::size_t>(matrices.size(), 10));
  wearer.locator_matrices = std::span(matrices).subspan(wearer.attach_matrices.size());
  wearer.seed = bytes.word();
  wearer.tones = tones;
  MolangScope scratch;
  std::vector<float> out(kEffectQuadFloats * (bytes.byte() % 64));

  for (int frame = 0, frames = bytes.byte() % 7; frame < frames; ++frame) {
    wearer.now = bytes.small_float();
    EffectView view;
    view.camera = {bytes.small_float(), bytes.small_float(), bytes.small_float()};
    view.origin_shift = {bytes.small_float(), 0, 0};
    shift_wearer_rings(set, area, view.origin_shift);
    sample_wearer_rings(set, wearer);
    EffectQuadSink counter({}, true);
    draw_all(set, wearer, view, counter, scratch);
    EffectQuadSink writer(out, false);
    draw_all(set, wearer, view, writer, scratch);
    if (counter.count() != writer.count()) std::abort();
  }
  return 0;
}
