// Frames of the effect event engine over an effect set that a hostile bundle could have left
// behind (entries of every kind with any times, named effects and instance layouts reaching past
// their lists, unsorted-looking guards, clip counts) and over any frame inputs and triggers: any
// floats for clocks, ages and times (NaN and infinities too), any reaction bits and fire
// requests, state effects resolved to positions past the lists. Every call must end, leave the
// state's length alone, and stage only records whose index names a sound or an entry.
//
// Input: a set description, then up to eight frames; missing bytes read as 0.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "../tests/core/effects/engine/test_timeline.hpp"
#include "effects/engine/effect_engine.hpp"
#include "effects/read/effect_molang.hpp"
#include "effects/read/effect_name_index.hpp"
#include "fuzz_bytes.hpp"
#include "issues/issue_report.hpp"

namespace {

using namespace brisklume;
using testing::TestEvent;
using testing::TestTimeline;

// A pool this small makes sounds, named effects, events and references often share a name, so
// lookups hit as well as miss. Of the two locators the set declares, "base" and "tip", only "tip"
// can be drawn here.
constexpr const char* kNames[] = {"a", "b", "c", "ding", "head", "tip", "right_hand", "zzz"};
std::string name(fuzzing::FuzzBytes& bytes) {
  return kNames[bytes.byte() % std::size(kNames)];
}

// Compiled on the first call and kept for the whole process, so each later input pays only for an
// index into the list. The texts are fixed, so one that fails to compile is a fault of the build
// and not of the input, hence the abort.
const std::vector<MolangProgram>& programs() {
  static const std::vector<MolangProgram> compiled = [] {
    IssueReport report(false);
    EffectReadContext context(report);
    std::vector<MolangProgram> result;
    for (const char* text : {"0", "1", "v.emitter_age > 1", "v.emitter_random_1 > 0.5",
                             "math.random(0, 1) > 0.9", "v.emitter_age * v.emitter_random_2"}) {
      MolangCompileResult compiled = compile_effect_molang(context, text);
      if (!compiled) std::abort();
      result.push_back(compiled.program());
    }
    return result;
  }();
  return compiled;
}

// Values inside braces are evaluated left to right, so lifetimes with two values take their bytes
// in a fixed order and a saved input rebuilds the same entry. Function arguments in parentheses
// would not promise that.
EffectEntry entry(fuzzing::FuzzBytes& bytes) {
  EffectEntry entry;
  switch (bytes.byte() % 3) {
    case 0:
      entry.lifetime = EmitterLifetimeOnce{bytes.small_float()};
      break;
    case 1:
      entry.lifetime = EmitterLifetimeLooping{bytes.small_float(), bytes.small_float()};
      break;
    default:
      entry.lifetime = EmitterLifetimeExpression{programs()[bytes.byte() % programs().size()],
                                                 programs()[bytes.byte() % programs().size()]};
  }
  entry.spawn_mode = static_cast<SpawnMode>(bytes.byte() % 3);
  entry.count_or_rate.bits = bytes.word();
  entry.max_particles = bytes.byte();
  // Indices run from 0 to 2, but the set holds at most two particles and two sounds, so index 2 is
  // past the list every time, and with an empty list so is every index. The last case sets neither
  // flag.
  switch (bytes.byte() % 3) {
    case 0:
      entry.has_particle = 1;
      entry.particle = bytes.byte() % 3;
      break;
    case 1:
      entry.has_sound = 1;
      entry.sound = bytes.byte() % 3;
      break;
    default:
      entry.vanilla = "minecraft:flame";
  }
  entry.locator.word = bytes.word();
  return entry;
}

// Each count is drawn in the loop's initializer, so it takes one byte however often the loop runs.
// The emitters have to come before the instance layout, whose length is taken from them.
EffectSet effect_set(fuzzing::FuzzBytes& bytes) {
  EffectSet set;
  for (int i = 0, n = bytes.byte() % 3; i < n; ++i) {
    ParticleEffect effect;
    effect.lifetime_bound = bytes.small_float();
    set.particles.push_back(effect);
  }
  for (int i = 0, n = bytes.byte() % 3; i < n; ++i) {
    SoundEntry sound;
    sound.id = name(bytes);
    set.sounds.push_back(sound);
  }
  for (int i = 0, n = bytes.byte() % 9; i < n; ++i) set.emitters.push_back(entry(bytes));
  for (int i = 0, n = bytes.byte() % 5; i < n; ++i) {
    // Both numbers go up to 11 while there are at most eight emitters.
    set.named.push_back({name(bytes), static_cast<std::uint16_t>(bytes.byte() % 12),
                         static_cast<std::uint16_t>(bytes.byte() % 12)});
  }
  set.locators = {"base", "tip"};
  // Half of the byte values leave the layout empty. The others give one item per emitter, so the
  // list's length fits even where the numbers in it do not.
  if (bytes.byte() % 2 == 0) {
    for (std::size_t i = 0; i < set.emitters.size(); ++i) {
      set.instance_layout.push_back({bytes.byte() % 64u, bytes.byte() % 10u});
    }
  }
  for (int i = 0, n = bytes.byte() % 6; i < n; ++i) {
    set.trigger_guards.push_back(
        {bytes.word() % 70, static_cast<std::uint16_t>(bytes.byte() % 10), bytes.byte() % 12u});
  }
  // Orders the guards by entry, then key, then sub, which also brings equal guards together for
  // the removal below. As entry, key, sub: (2,5,0), (1,9,3), (2,5,0) sorts to (1,9,3), (2,5,0),
  // (2,5,0) and is then cut to (1,9,3), (2,5,0).
  std::sort(set.trigger_guards.begin(), set.trigger_guards.end(),
            [](const TriggerGuard& x, const TriggerGuard& y) {
              if (x.entry != y.entry) return x.entry < y.entry;
              if (x.key != y.key) return x.key < y.key;
              return x.sub < y.sub;
            });
  set.trigger_guards.erase(std::unique(set.trigger_guards.begin(), set.trigger_guards.end()),
                           set.trigger_guards.end());
  // The two ends are drawn apart, so the range may be reversed, as with 3 and 1, or end at 9 when
  // there are at most eight emitters.
  set.emitter_first = bytes.byte() % 4;
  set.emitter_end = bytes.byte() % 10;
  set.clip_count = bytes.byte() % 40;
  return set;
}

// What a reference names, as the loader resolves it; now and then positions past the lists, as
// a stale or hostile resolution could leave.
EffectTarget target(fuzzing::FuzzBytes& bytes, EffectTarget resolved) {
  // True for multiples of 8, and so also for the 0 that missing bytes read as: once the input runs
  // out, every target is overwritten. Sound positions reach 4 with at most two sounds, named ones
  // 6 with at most four named effects.
  if (bytes.byte() % 8 == 0) {
    resolved.sound = bytes.byte() % 5;
    resolved.named = bytes.byte() % 7;
    resolved.place = bytes.word();
  }
  return resolved;
}

// Steps are never negative, so event times are finite and in order, and a zero byte puts two
// events at one time: bytes 32 and 0 give 0.5 and 0.5. The timeline's length is drawn separately,
// so events may lie past its end.
std::vector<TestEvent> timeline_events(fuzzing::FuzzBytes& bytes) {
  std::vector<TestEvent> events;
  float time = 0.0f;
  for (int i = 0, n = bytes.byte() % 6; i < n; ++i) {
    time += static_cast<float>(bytes.byte()) / 64.0f;
    const auto kind = static_cast<TimelineEventKind>(bytes.byte() % 3);
    std::optional<std::string> locator;
    if (bytes.byte() % 2 == 0) locator = name(bytes);
    events.emplace_back(time, kind, name(bytes), locator);
  }
  return events;
}

void require_at(bool condition, int line) {
  if (condition) return;
  std::fprintf(stderr, "effect events check failed at line %d\n", line);
  std::abort();
}
// A macro, so that __LINE__ is the line of the failed check and not a line inside require_at.
#define require(condition) require_at((condition), __LINE__)

}  // namespace

// The set, timelines, references and matrices are built once and stay fixed. The frames then run
// over one state buffer, so what one frame writes there is what the next one starts from.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::FuzzBytes bytes({data, size});
  const EffectSet set = effect_set(bytes);
  std::array<std::vector<TestEvent>, 2> events;
  std::array<float, 2> lengths{};
  std::array<bool, 2> loops{};
  for (std::size_t t = 0; t < 2; ++t) {
    events[t] = timeline_events(bytes);
    lengths[t] = bytes.small_float();
    loops[t] = bytes.byte() % 2 == 0;
  }
  const std::array<TestTimeline, 2> timelines = {
      TestTimeline(set, lengths[0], loops[0], events[0]),
      TestTimeline(set, lengths[1], loops[1], events[1])};
  const EffectNameIndex index(set);
  // Filled completely before the frames start, because requests keep pointers to its elements and
  // a later push_back could move them.
  std::vector<StateEffect> references;
  for (int i = 0; i < 4; ++i) {
    StateEffect reference{
        name(bytes), std::nullopt,
        bytes.byte() % 2 == 0 ? StateEffectKind::kParticle : StateEffectKind::kSound, true};
    if (bytes.byte() % 2 == 0) reference.locator = name(bytes);
    // Has to follow the locator's assignment, since the lookup uses both the name and the locator.
    reference.target = target(bytes, index.target(reference.effect, reference.locator));
    references.push_back(reference);
  }

  const std::uint64_t layout_size = effect_state_layout(set).size();
  // One float short of the layout, exact, or one over: a layout of 20 gives 19, 20 or 21. All
  // floats start as NaN, and the loop below overwrites up to seven of them.
  std::vector<float> state(static_cast<std::size_t>(layout_size) + bytes.byte() % 3 - 1,
                           std::numeric_limits<float>::quiet_NaN());
  // The check for an empty state also keeps the modulo below from dividing by zero.
  for (int i = 0, n = bytes.byte() % 8; i < n && !state.empty(); ++i) {
    state[bytes.byte() % state.size()] = bytes.small_float();
  }
  const std::size_t state_size = state.size();
  std::array<EffectMatrix, 3> matrices{};
  for (EffectMatrix& matrix : matrices) {
    for (float& value : matrix) value = bytes.small_float();
  }
  // The scratch is kept across frames, so anything an earlier frame leaves in it meets the next
  // one.
  EffectEngineScratch scratch;
  std::vector<StagedEffectEvent> staged;
  const double origin = bytes.small_float();

  for (int frame = 0, frames = bytes.byte() % 9; frame < frames; ++frame) {
    EffectFrameInput input;
    // Taking 0 to 3 of the three matrices stays within what first() allows, which is no more than
    // the span's size. The modulus must follow the array's size if that changes, here and for the
    // trigger spans below.
    input.attach_matrices = std::span(matrices).first(bytes.byte() % 4);
    input.locator_matrices = std::span(matrices).first(bytes.byte() % 4);
    input.seed = bytes.word();
    input.seed_time = bytes.small_float();
    input.root = matrices[bytes.byte() % 3];
    input.reaction_bits = {bytes.word(), bytes.word()};
    // Ranges from -100 to 4899, so spent and negative budgets occur too: a word of 40 gives -60.
    input.molang_budget = static_cast<std::int32_t>(bytes.word() % 5000) - 100;
    input.events = bytes.byte() % 2;
    input.particles = bytes.byte() % 2;

    // All triggers are filled even if the spans below leave some out. Their counts are drawn
    // afterwards, so a changed count does not shift the bytes that feed this frame's triggers.
    std::array<EffectClipRun, 3> runs{};
    for (EffectClipRun& run : runs) {
      run = {.explicit_previous = static_cast<std::int32_t>(bytes.byte() % 3),
             .previous_time = bytes.small_float(),
             .clock_relative = static_cast<std::uint8_t>(bytes.byte() % 2),
             .clock_base = bytes.small_float(),
             .clock_start_current = bytes.small_float(),
             .clock_start_previous = bytes.small_float(),
             .guarded = static_cast<std::uint8_t>(bytes.byte() % 2),
             .clip = bytes.word(),
             .animation = &timelines[bytes.byte() % 2],
             .key = bytes.byte() % 4u,
             .start_offset = bytes.small_float(),
             .loop_delay = bytes.small_float(),
             .current_time = bytes.small_float(),
             .elapsed = bytes.small_float(),
             .track = static_cast<std::uint8_t>(bytes.byte() % 2),
             .replay_all = static_cast<std::uint8_t>(bytes.byte() % 2),
             .restart = static_cast<std::uint8_t>(bytes.byte() % 2)};
    }
    std::array<EffectClipPlay, 2> plays{};
    for (EffectClipPlay& play : plays) {
      play = {.animation = &timelines[bytes.byte() % 2],
              .key = bytes.byte() % 4u,
              .start = bytes.small_float(),
              .loop_delay = bytes.small_float(),
              .age_previous = bytes.small_float(),
              .age_current = bytes.small_float(),
              .run_elapsed = bytes.small_float(),
              .previous_clock = bytes.small_float(),
              .current_clock = bytes.small_float(),
              .linked = static_cast<std::uint8_t>(bytes.byte() % 2)};
    }
    std::array<StateEffectRequest, 3> requests{};
    for (StateEffectRequest& request : requests) {
      // The entry number goes up to 9 and is drawn whether or not has_entry is set, so it can lie
      // past the at most eight emitters.
      request = {.reference = &references[bytes.byte() % references.size()],
                 .has_entry = static_cast<std::uint16_t>(bytes.byte() % 2),
                 .entry = static_cast<std::uint16_t>(bytes.byte() % 10),
                 .controller = bytes.word(),
                 .state = static_cast<std::int32_t>(bytes.byte()),
                 .age = bytes.small_float(),
                 .immediate = static_cast<std::uint8_t>(bytes.byte() % 2)};
    }
    std::array<ReactionEffect, 3> reactions{};
    for (ReactionEffect& reaction : reactions) {
      reaction = {bytes.byte() % 6u, static_cast<ReactionEffectMode>(bytes.byte() % 3)};
    }
    std::array<std::uint16_t, 3> fires{};
    for (std::uint16_t& fire : fires) fire = bytes.byte() % 6;

    EffectTriggers triggers;
    triggers.clip_runs = std::span(runs).first(bytes.byte() % 4);
    triggers.clip_plays = std::span(plays).first(bytes.byte() % 3);
    triggers.state_requests = std::span(requests).first(bytes.byte() % 4);
    triggers.reactions = std::span(reactions).first(bytes.byte() % 4);
    triggers.fire_requests = std::span(fires).first(bytes.byte() % 4);

    // Cleared so that the checks below see only this frame's records.
    staged.clear();
    const std::int32_t left = emit_effect_events(set, {state, origin, bytes.small_float()}, input,
                                                 triggers, staged, scratch);
    require(state.size() == state_size);
    // A budget of zero or less must come back unchanged, and a positive one may only shrink, down
    // to zero at the lowest: -60 must return -60, while 300 may return anything from 0 to 300.
    require(input.molang_budget <= 0 ? left == input.molang_budget
                                     : left >= 0 && left <= input.molang_budget);
    for (const StagedEffectEvent& event : staged) {
      // The kind decides which list the index belongs to. Every kind other than sound must name an
      // emitter and may appear only in a frame with particles on, so with particles off only
      // sounds may be staged.
      if (event.kind == StagedEffectKind::sound) {
        require(event.index < set.sounds.size());
      } else {
        require(event.index < set.emitters.size());
        require(input.particles != 0);
      }
    }
  }
  return 0;
}
