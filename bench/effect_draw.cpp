// The effect geometry of a crowd: wearers of one asset with 2 trails and 2 world-space steady
// particle emitters each (10 particles a second living 1 s, with drag), walking in circles. One
// run is one frame: the clock advance and row refresh a scene frame does, then the ring sampling
// and every quad drawn into the host's buffer. The arguments are the number of wearers and of
// distinct tone keys among them: 1 when nobody picked colours, else one key less of wearers with
// custom colours of their own and one key shared by the rest, some more than the tone cache keeps
// from frame to frame.
// The counters give quads per millisecond and nanoseconds per quad in the steady state, the
// allocations of a steady frame (which must be 0) and, timed in turns in the same run, the
// reference: the same number of quads of constant data written into the same buffer, with the
// ratio of the two.
//
// "Colors" draws a crowd whose wearers all picked colours of their own in turns with the same
// crowd without colours (the reference), each frame counted first and then filled as a host
// draws it, and gives the ratio and the time per wearer of both: picking colours must not make a
// wearer dearer as the crowd grows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "allocation_count.hpp"
#include "effects/draw/particle_quads.hpp"
#include "in_turns.hpp"
#include "molang/eval.hpp"
#include "palette/tone_table.hpp"
#include "scene/effects/scene_effects.hpp"
#include "scene/record/row_areas.hpp"

namespace {

using namespace brisklume;
using bench::g_allocations;

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr float kBlock = 1.0f / 16.0f;

// A customizable main colour and a trim of 8 steps between two colours.
PaletteSet crowd_palette() {
  PaletteSet palette;
  const std::vector<std::uint32_t> main = {0xFF202830u, 0xFF405060u, 0xFF6080A0u, 0xFF90B0D0u,
                                           0xFFC0E0F0u};
  palette.slots.push_back({.id = "main", .tones = main, .ramp = main, .customizable = true});
  const std::vector<std::uint32_t> trim = {0xFF101010u, 0xFFF0D080u};
  palette.slots.push_back({.id = "trim",
                           .tones = resample_gradient(trim, 8),
                           .ramp = trim,
                           .interpolate = true,
                           .steps = 8});
  palette.tone_counts = {5, 8};
  return palette;
}

std::shared_ptr<CosmeticBundle> crowd_bundle() {
  auto bundle = std::make_shared<CosmeticBundle>();
  bundle->palette = crowd_palette();
  EffectSet* set = &bundle->effects;
  for (int p = 0; p < 2; ++p) {
    ParticleEffect effect;
    effect.size = {constant_program(0.1f), constant_program(0.1f)};
    effect.lifetime_value = constant_program(1.0f);
    effect.lifetime_bound = 1.0f;
    DynamicMotion motion;
    motion.speed = constant_program(1.0f);
    motion.drag = constant_program(0.5f);
    motion.acceleration = {constant_program(0), constant_program(-1), constant_program(0)};
    effect.motion = motion;
    effect.facing = p == 0 ? ParticleFacing::rotate_xyz : ParticleFacing::lookat_xyz;
    set->particles.push_back(std::move(effect));

    EffectEntry entry;
    entry.has_particle = 1;
    entry.particle = static_cast<std::uint16_t>(p);
    entry.lifetime = EmitterLifetimeLooping{10.0f, 0.0f};
    entry.spawn_mode = SpawnMode::steady;
    entry.count_or_rate = CountOrRate::of_rate(10.0f);
    entry.max_particles = 50;
    entry.shape = {EmitterShapeKind::sphere, 0, 0.3f, 0, 0, 0, {0, 0, 0}};
    entry.world_space = 1;
    entry.locator = AnchorKey::attach_point(p == 0 ? AttachSlot::feet : AttachSlot::head);
    entry.has_anchor = 1;
    entry.anchor = intern_anchor_slot(*set, entry.locator, particle_anchor_points(1.0f),
                                      kAnchorServesParticles);
    set->emitters.push_back(entry);
  }
  for (AttachSlot place : {AttachSlot::back, AttachSlot::left_wing_tip}) {
    EffectTrail trail;
    trail.locator = AnchorKey::attach_point(place);
    trail.tint = TintPalette{0, std::nullopt};  // the wearer's main colour
    trail.anchor = intern_anchor_slot(*set, trail.locator, trail_anchor_points(trail.fade), 0);
    set->trails.push_back(std::move(trail));
  }
  return bundle;
}

class Crowd {
 public:
  Crowd(std::size_t wearers, std::size_t tone_keys) : wearers_(wearers), tone_keys_(tone_keys) {
    std::shared_ptr<CosmeticBundle> bundle = crowd_bundle();
    const EffectSet* set = &bundle->effects;
    std::uint64_t points = 0;
    std::uint64_t rotations = 0;
    for (std::size_t s = 0; s < set->anchor_keys.size(); ++s) {
      points += effect_slot_points(*set, s);
      if (set->anchor_flags[s] == kAnchorServesParticles) rotations += effect_slot_points(*set, s);
    }
    // Two instances of three floats for each emitter, in the effect time slots.
    const std::uint64_t instance_floats = kWearerFloatsPerEffectTimer * set->emitters.size();
    const WearerRecordCounts counts{.time_slots = instance_floats,
                                    .effect_slots = set->anchor_keys.size(),
                                    .ring_points = points,
                                    .effect_block_a = rotations};
    table_ = std::get<WearerTableId>(register_wearer_table(scene_.wearers, counts));
    scene_.slots.resize(1);
    scene_.slots[0].asset = InstalledAsset{std::move(bundle)};
    scene_.slots[0].asset->record_sections.effect_time_slots = instance_floats;
    scene_.slots[0].wearer_table = {1, table_.index, table_.generation};
    scene_.effect_records.resize(wearers_);
    scene_.effect_record_times.assign(wearers_, -std::numeric_limits<float>::infinity());
    scene_.effect_matrices.resize(wearers_ * kAttachSlotCount);
    // The first tone_keys - 1 wearers pick colours of their own; the rest share the key of
    // no colours.
    for (std::size_t k = 0; k + 1 < tone_keys_; ++k) {
      const auto rgb = static_cast<std::uint32_t>(0x103050u + 0x010203u * k);
      scene_.effect_colors.set({.pairs = {{0, rgb}}, .wearer_id = k + 1});
    }
    out_.resize(kEffectQuadFloats * 200 * wearers_);
  }

  // What the scene frame leaves for the effect geometry: rows, records and anchor matrices.
  void scene_frame(std::uint64_t frame) {
    const double t = 100.0 + kFrameSeconds * static_cast<double>(frame);
    scene_.clock = t;
    scene_.rings_sampled = false;
    advance_wearer_tables(scene_.wearers, t);
    for (std::size_t w = 0; w < wearers_; ++w) {
      const std::optional<WearerRowView> row = refresh_wearer_row(scene_.wearers, table_, w + 1);
      if (row->created) {
        const std::span<float> instances =
            row_areas(*row, scene_.slots[0].asset->record_sections).effect_times;
        for (std::size_t e = 0; e < 2; ++e) {
          instances[6 * e] = 0.0f;
          instances[6 * e + 1] = std::numeric_limits<float>::infinity();
          instances[6 * e + 2] = -std::numeric_limits<float>::infinity();
          instances[6 * e + 3] = std::numeric_limits<float>::quiet_NaN();
        }
      }
      const float angle = static_cast<float>(t) * 0.8f + static_cast<float>(w);
      const float x = static_cast<float>(w % 10) * 4.0f + 2.0f * std::cos(angle);
      const float z = static_cast<float>(w / 10) * 4.0f + 2.0f * std::sin(angle);
      EffectWearerRecord& record = scene_.effect_records[w];
      record.wearer_id = w + 1;
      record.table_index = table_.index;
      record.table_generation = table_.generation;
      record.seed = w * 7919;
      record.first_matrix = static_cast<std::uint32_t>(w * kAttachSlotCount);
      record.locator_count = kAttachSlotCount;
      for (std::size_t a = 0; a < kAttachSlotCount; ++a) {
        const float y = 0.2f * static_cast<float>(a);
        scene_.effect_matrices[w * kAttachSlotCount + a] = {kBlock, 0, 0, x, 0,      kBlock,
                                                            0,      y, 0, 0, kBlock, z};
      }
      record.root = scene_.effect_matrices[w * kAttachSlotCount];
    }
  }

  void frame_ours(std::uint64_t frame) {
    scene_frame(frame);
    const std::uint64_t before = g_allocations;
    const EffectDrawResult drawn = draw_effect_geometry(scene_, view_, out_, false);
    allocations_ += g_allocations - before;
    quads_ += drawn.quads;
    last_quads_ = drawn.quads;
    benchmark::DoNotOptimize(out_.data());
  }

  // A host's draw: the count first, then the quads into a buffer of that size.
  void frame_counted_then_filled(std::uint64_t frame) {
    scene_frame(frame);
    const std::uint64_t before = g_allocations;
    const EffectDrawResult counted = draw_effect_geometry(scene_, view_, {}, true);
    const std::span<float> out = std::span(out_).first(
        std::min<std::size_t>(out_.size(), counted.quads * kEffectQuadFloats));
    const EffectDrawResult drawn = draw_effect_geometry(scene_, view_, out, false);
    allocations_ += g_allocations - before;
    quads_ += drawn.quads;
    benchmark::DoNotOptimize(out_.data());
  }

  void frame_reference() {
    EffectQuadSink sink(out_, false);
    EffectQuad quad{};
    for (std::uint64_t q = 0; q < last_quads_; ++q) {
      quad[0] = static_cast<float>(q & 3);
      sink.put(quad);
    }
    benchmark::DoNotOptimize(out_.data());
  }

  std::uint64_t quads_ = 0;
  std::uint64_t allocations_ = 0;

 private:
  std::size_t wearers_ = 0;
  std::size_t tone_keys_ = 0;
  Scene scene_;
  WearerTableId table_;
  EffectView view_{.camera = {20, 5, 20}};
  std::vector<float> out_;
  std::uint64_t last_quads_ = 0;
};

void BM_EffectDrawFrame(benchmark::State& state) {
  Crowd crowd(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  std::uint64_t frame = 0;
  // Warm up until the rings are full and every emitter runs steadily.
  for (int i = 0; i < 240; ++i) crowd.frame_ours(frame++);
  crowd.quads_ = 0;
  crowd.allocations_ = 0;
  const std::uint64_t first_frame = frame;
  const bench::TurnTimes times = bench::time_in_turns(
      state, 1, [&] { crowd.frame_ours(frame++); }, [&] { crowd.frame_reference(); });
  const double frames = static_cast<double>(frame - first_frame);
  const double quads_per_frame = static_cast<double>(crowd.quads_) / frames;
  state.counters["quads_per_frame"] = quads_per_frame;
  state.counters["quads_per_ms"] = quads_per_frame / (times.ours_ns / 1e6);
  state.counters["ns_per_quad"] = times.ours_ns / quads_per_frame;
  state.counters["reference_ns_per_quad"] = times.reference_ns / quads_per_frame;
  state.counters["ratio"] = times.ours_ns / times.reference_ns;
  state.counters["allocs_per_frame"] = static_cast<double>(crowd.allocations_) / frames;
}
BENCHMARK(BM_EffectDrawFrame)
    ->ArgNames({"wearers", "tone_keys"})
    ->Args({100, 1})
    ->Args({100, 64})
    ->Args({100, 65})
    ->Args({200, 200})
    ->Unit(benchmark::kMillisecond);

void BM_EffectDrawColors(benchmark::State& state) {
  const auto wearers = static_cast<std::size_t>(state.range(0));
  Crowd colored(wearers, wearers);
  Crowd plain(wearers, 1);
  std::uint64_t frame = 0;
  for (int i = 0; i < 240; ++i) {
    colored.frame_counted_then_filled(frame);
    plain.frame_counted_then_filled(frame++);
  }
  colored.quads_ = plain.quads_ = 0;
  colored.allocations_ = 0;
  const std::uint64_t first_frame = frame;
  const bench::TurnTimes times = bench::time_in_turns(
      state, 1, [&] { colored.frame_counted_then_filled(frame); },
      [&] { plain.frame_counted_then_filled(frame++); });
  const double frames = static_cast<double>(frame - first_frame);
  const double count = static_cast<double>(wearers);
  state.counters["us_per_wearer"] = times.ours_ns / 1e3 / count;
  state.counters["reference_us_per_wearer"] = times.reference_ns / 1e3 / count;
  state.counters["ratio"] = times.ours_ns / times.reference_ns;
  state.counters["quads_per_frame"] = static_cast<double>(colored.quads_) / frames;
  state.counters["same_quads"] = colored.quads_ == plain.quads_ ? 1 : 0;
  state.counters["allocs_per_frame"] = static_cast<double>(colored.allocations_) / frames;
}
BENCHMARK(BM_EffectDrawColors)
    ->ArgName("wearers")
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
