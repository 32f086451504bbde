// One frame of effect events for a crowd: 1,000 wearers of one asset with 4 emitters (once,
// looping, steady and expression-driven), 2 looping animation timelines with particle and sound
// events that run on every wearer, and 2 controller states with effects that the wearers are in.
// The counters give the time per wearer and frame in the steady state, the allocations per frame
// (which must be 0) and, timed in turns in the same run, the reference: the bare timeline
// windows and Molang evaluations that the same frame asks for, with the ratio of the two.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../tests/core/effects/engine/test_timeline.hpp"
#include "allocation_count.hpp"
#include "effects/engine/effect_engine.hpp"
#include "effects/engine/trigger_guard_table.hpp"
#include "effects/read/effect_molang.hpp"
#include "effects/read/effect_name_index.hpp"
#include "in_turns.hpp"
#include "issues/issue_report.hpp"
#include "molang/eval.hpp"
#include "util/hash.hpp"

namespace {

using namespace brisklume;
using bench::g_allocations;
using testing::TestTimeline;

constexpr std::size_t kWearers = 1000;
constexpr float kFrameSeconds = 1.0f / 60.0f;

MolangProgram compile(EffectReadContext& context, std::string_view text) {
  MolangCompileResult result = compile_effect_molang(context, text);
  if (!result) std::abort();
  return result.program();
}

EffectEntry particle(EmitterLifetime lifetime, SpawnMode mode = SpawnMode::instant) {
  EffectEntry entry;
  entry.lifetime = std::move(lifetime);
  entry.spawn_mode = mode;
  entry.count_or_rate = CountOrRate::of_count(4);
  entry.has_particle = 1;
  return entry;
}

void add_named(EffectSet& set, std::string name, std::vector<EffectEntry> entries) {
  const auto first = static_cast<std::uint16_t>(set.emitters.size());
  for (EffectEntry& entry : entries) set.emitters.push_back(std::move(entry));
  set.named.push_back({std::move(name), first, static_cast<std::uint16_t>(set.emitters.size())});
}

// The asset's effects, with the names its timelines and states fire.
EffectSet crowd_effects() {
  EffectSet set;
  IssueReport report(false);
  EffectReadContext context(report);
  ParticleEffect spark;
  spark.lifetime_bound = 1.0f;
  set.particles.push_back(spark);
  SoundEntry whoosh;
  whoosh.id = "whoosh";
  whoosh.vanilla = "minecraft:entity.player.attack.sweep";
  set.sounds.push_back(whoosh);

  EffectEntry steady = particle(EmitterLifetimeLooping{2.0f, 0.0f}, SpawnMode::steady);
  steady.count_or_rate = CountOrRate::of_rate(10.0f);
  steady.max_particles = 20;
  set.emitters = {particle(EmitterLifetimeOnce{0.5f}), particle(EmitterLifetimeLooping{1.0f, 1.0f}),
                  steady,
                  particle(EmitterLifetimeExpression{compile(context, "v.emitter_random_1 > 0.5"),
                                                     compile(context, "v.emitter_age > 2")})};
  set.emitter_end = 4;
  add_named(set, "step", {particle(EmitterLifetimeOnce{0.3f})});
  EffectEntry vanilla;
  vanilla.vanilla = "minecraft:crit";
  vanilla.count_or_rate = CountOrRate::of_count(3);
  add_named(set, "swing", {particle(EmitterLifetimeOnce{0.3f}), vanilla});
  add_named(set, "glow", {particle(EmitterLifetimeLooping{1.0f, 0.0f})});
  add_named(set, "hum", {particle(EmitterLifetimeOnce{0.2f})});
  set.clip_count = 2;
  set.trigger_guards = {
      {kEmitterGuardKey, 3, 0}, {kStateGuardKeyFirst, 7, 2}, {kStateGuardKeyFirst + 1, 8, 2}};
  return set;
}

// A particle effect of a controller state, resolved as the bundle loader leaves it.
StateEffect state_effect(const EffectSet& set, std::string name) {
  StateEffect effect{std::move(name), std::nullopt, StateEffectKind::kParticle, true};
  effect.target = EffectNameIndex(set).target(effect.effect, std::nullopt);
  return effect;
}

struct Crowd {
  Crowd()
      : set(crowd_effects()),
        walk(set, 2.0f, true,
             {{0.25f, TimelineEventKind::particle, "step"},
              {1.0f, TimelineEventKind::sound, "whoosh"},
              {1.25f, TimelineEventKind::particle, "step"}}),
        swing(set, 3.0f, true, {{0.5f, TimelineEventKind::particle, "swing", "right_hand"}}),
        glow(state_effect(set, "glow")),
        hum(state_effect(set, "hum")) {
    const std::size_t size = effect_state_layout(set).size();
    for (std::size_t w = 0; w < kWearers; ++w) {
      Wearer& wearer = wearers.emplace_back();
      wearer.state.assign(size, std::numeric_limits<float>::quiet_NaN());
      wearer.origin = 1000.0 + static_cast<double>(w % 17);
      wearer.offset = 0.37f * static_cast<float>(w % 11);
      wearer.input.seed = splitmix64_mix(w);
      wearer.input.molang_budget = 4000;
    }
  }

  struct Wearer {
    std::vector<float> state;
    double origin = 0.0;
    float offset = 0.0f;
    EffectFrameInput input;
    std::array<EffectClipRun, 2> runs{};
    std::array<StateEffectRequest, 2> requests{};
  };

  // Brings a wearer's triggers to frame `frame`: both animations run on, both states last.
  void prepare(Wearer& wearer, std::uint64_t frame) {
    const float time = static_cast<float>(frame) * kFrameSeconds + wearer.offset;
    const TestTimeline* timelines[] = {&walk, &swing};
    for (std::size_t r = 0; r < 2; ++r) {
      EffectClipRun& run = wearer.runs[r];
      run.explicit_previous = 1;
      run.previous_time = time - kFrameSeconds;
      run.current_time = time;
      run.elapsed = time;
      run.animation = timelines[r];
      run.key = r + 1;
      run.track = 1;
      run.clip = static_cast<std::uint32_t>(r);
    }
    const StateEffect* effects[] = {&glow, &hum};
    for (std::size_t s = 0; s < 2; ++s) {
      wearer.requests[s] = {.reference = effects[s],
                            .controller = static_cast<std::uint32_t>(s),
                            .state = 1,
                            .age = time};
    }
  }

  float now(const Wearer& wearer, std::uint64_t frame) const {
    return static_cast<float>(frame) * kFrameSeconds + wearer.offset;
  }

  void frame_ours(std::uint64_t frame) {
    const std::uint64_t allocations_before = g_allocations;
    for (Wearer& wearer : wearers) {
      prepare(wearer, frame);
      EffectTriggers triggers;
      triggers.clip_runs = wearer.runs;
      triggers.state_requests = wearer.requests;
      staged.clear();
      const std::int32_t left =
          emit_effect_events(set, {wearer.state, wearer.origin, now(wearer, frame)}, wearer.input,
                             triggers, staged, scratch);
      staged_total += staged.size();
      benchmark::DoNotOptimize(left);
    }
    our_allocations += g_allocations - allocations_before;
  }

  // The bare work the frame asks of other modules: the two timeline windows of each wearer and
  // one evaluation of the expression emitter.
  void frame_reference(std::uint64_t frame) {
    const auto& expression = std::get<EmitterLifetimeExpression>(set.emitters[3].lifetime);
    for (Wearer& wearer : wearers) {
      prepare(wearer, frame);
      for (const EffectClipRun& run : wearer.runs) {
        EventWindow window = timeline_window(run.animation->animation, run.previous_time,
                                             run.current_time, run.start_offset, run.loop_delay);
        benchmark::DoNotOptimize(window);
      }
      MolangStepBudget budget{4000, 0};
      const std::array<float, kMolangEffectVariableCount> variables{};
      float value = evaluate_program(variables, expression.expiration, wearer.input.seed, budget,
                                     scratch.molang);
      benchmark::DoNotOptimize(value);
    }
  }

  EffectSet set;
  TestTimeline walk;
  TestTimeline swing;
  StateEffect glow;
  StateEffect hum;
  std::vector<Wearer> wearers;
  std::vector<StagedEffectEvent> staged;
  EffectEngineScratch scratch;
  std::uint64_t staged_total = 0;
  std::uint64_t our_allocations = 0;  // inside our frames only
};

void BM_EffectEventsFrame(benchmark::State& state) {
  Crowd crowd;
  std::uint64_t frame = 0;
  // Warm up until every list has grown to its size and every emitter has started.
  for (int i = 0; i < 400; ++i) crowd.frame_ours(frame++);
  crowd.staged_total = 0;
  crowd.our_allocations = 0;
  std::uint64_t reference_frame = frame;
  const std::uint64_t first_frame = frame;
  const bench::TurnTimes times = bench::time_in_turns(
      state, 1, [&] { crowd.frame_ours(frame++); },
      [&] { crowd.frame_reference(reference_frame++); });
  const std::uint64_t frames = frame - first_frame;
  const double wearers = static_cast<double>(kWearers);
  state.counters["ns_per_wearer"] = times.ours_ns / wearers;
  state.counters["reference_ns_per_wearer"] = times.reference_ns / wearers;
  state.counters["ratio"] = times.ours_ns / times.reference_ns;
  state.counters["allocs_per_frame"] =
      static_cast<double>(crowd.our_allocations) / static_cast<double>(frames);
  state.counters["staged_per_wearer_frame"] =
      static_cast<double>(crowd.staged_total) / (static_cast<double>(frames) * wearers);
}
BENCHMARK(BM_EffectEventsFrame)->Unit(benchmark::kMillisecond);

}  // namespace
