// Track sampling and letter programs of one wearer-frame. A plate of 32 sprite layers in 4 groups
// with 6 active instances (the loop, two schedule events, two reactions, a one-shot) that drive
// the position, opacity and frame of every layer and the opacity of every group:
// - sample_layer_channels with constant keys, against a plain loop making the same key_value_at
//   reads, one per driven channel (goal: at most 2x);
// - the same with program keys, against the same run_program calls on a bare evaluation state
//   (goal: at most 1.3x);
// - eval_letter_outputs for 24 glyphs of a 40-node letter program, against 24 run_program calls
//   of it on a bare state (goal: at most 1.3x).
// Counters: the times per wearer-frame in microseconds, their ratio, and the allocations of a
// steady frame, which must be 0.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "allocation_count.hpp"
#include "in_turns.hpp"
#include "molang/compile.hpp"
#include "molang/flat_run.hpp"
#include "nameplate/motion/channels.hpp"
#include "nameplate/motion/key_value.hpp"
#include "nameplate/motion/letters.hpp"
#include "nameplate/motion/programs.hpp"
#include "scene/record/owner_query_binding.hpp"

namespace brisklume {
namespace {

// Builds synthetic nameplate bundles in memory and times the real sampling and letter code against
// hand-written loops over the same work. channel_bundle lays the key tracks out over the
// animations that bench_instances activates, and WearerFrame owns the bundle together with the
// evaluation state its programs run in. A benchmark first prepares the inputs of its floor, then
// counts the allocations of its own pass, and last times the two in turns. Program indices and
// query slots tie the parts together, so programs must be compiled before the tracks that name
// them and before the WearerFrame that sizes the query values.
constexpr std::size_t kLayers = 32;
constexpr std::size_t kGroups = 4;
// Must agree with the rows of bench_instances and the cases of bench_instance_animation. With a
// larger value the extra layers would fall into the switch's default and pile onto the one-shot.
constexpr std::size_t kInstances = 6;
constexpr std::uint16_t kLoopFrames = 120;
constexpr int kFramesPerTurn = 8;

// Compiles the text against the bundle's own name table, so that all programs of one bundle share
// query and variable indices. The result is the program's position in expression_programs, which
// is what a program key stores as its value; the first program added to an empty bundle gets 0. A
// text that does not compile ends the process.
std::uint32_t add_bench_program(NameplateBundle& bundle, const std::string& text) {
  std::vector<MolangWarning> warnings;
  MolangCompileResult compiled =
      compile_molang_keeping_serial(text, bundle.expression_names, MolangOptions{}, warnings);
  if (!compiled.ok()) std::abort();
  bundle.expression_programs.push_back({compiled.take_program(), text, 0});
  bundle.expression_names.take_serial();
  return static_cast<std::uint32_t>(bundle.expression_programs.size() - 1);
}

// Two keys 0 and 60 of a channel, linear; each key a program when `programs` holds some.
TrackKeys bench_keys(std::int32_t from, std::int32_t to, const std::vector<std::uint32_t>& programs,
                     std::size_t salt) {
  std::vector<TrackKey> keys = {{TrackKeyValue::constant, from, 0, KeyEase::step},
                                {TrackKeyValue::constant, to, 60, KeyEase::linear}};
  if (!programs.empty()) {
    // Only the kind and value change; the key frames 0 and 60 and the eases stay, so both variants
    // sample the same track shape. The salt spreads the programs over the channels: with four
    // programs, salt 3 gives the first key programs[3] and the second programs[(3 + 1) % 4], which
    // is programs[0].
    for (std::size_t k = 0; k < keys.size(); ++k) {
      keys[k].kind = TrackKeyValue::program;
      keys[k].value = static_cast<std::int32_t>(programs[(salt + k) % programs.size()]);
    }
  }
  return keys;
}

// Case i must return the animation that row i of bench_instances names, or layers would be driven
// by another instance than intended. It indexes without checks, so the schedules, their events,
// the reactions and the one-shots must already be sized. The pointer goes into the bundle and is
// good only until those vectors are resized.
NameplateAnimation* bench_instance_animation(NameplateBundle& bundle, std::size_t i) {
  NameplateAnimations& animations = bundle.animations;
  switch (i) {
    case 0:
      return &animations.loop;
    case 1:
      return &animations.schedules[0].events[0].animation;
    case 2:
      return &animations.schedules[1].events[0].animation;
    case 3:
      return &animations.reactions[0].animation;
    case 4:
      return &animations.reactions[1].animation;
    default:
      return &animations.one_shots[0].animation;
  }
}

std::vector<ActiveInstance> bench_instances() {
  // The frames 37, 12, 20, 44, 51 and 9 all lie strictly between the two keys at 0 and 60, so no
  // read lands exactly on a key.
  return {{0, 37, {AnimationSourceKind::loop, 0, 0}},
          {100, 12, {AnimationSourceKind::schedule_event, 0, 0}},
          {110, 20, {AnimationSourceKind::schedule_event, 1, 0}},
          {0, 44, {AnimationSourceKind::reaction, 0, 0}},
          {0, 51, {AnimationSourceKind::reaction, 1, 0}},
          {130, 9, {AnimationSourceKind::one_shot, 0, 0}}};
}

// Layer L is driven by instance L mod 6; the loop fades the groups.
NameplateBundle channel_bundle(const std::vector<std::uint32_t>& programs) {
  NameplateBundle bundle;
  bundle.loop_frames = kLoopFrames;
  bundle.sprites.resize(1);
  // Eight frames, because the frame channel's constant keys run from 0 to 7.
  bundle.sprites[0].frames.resize(8);
  bundle.layers.resize(kLayers);
  bundle.groups.resize(kGroups);
  // These sizes come before the layer loop, which takes pointers into the schedules, reactions and
  // one-shots.
  bundle.animations.schedules.resize(2);
  for (NameplateSchedule& schedule : bundle.animations.schedules) schedule.events.resize(1);
  bundle.animations.reactions.resize(2);
  bundle.animations.one_shots.resize(1);
  for (std::size_t layer = 0; layer < kLayers; ++layer) {
    bundle.layers[layer].content = SpriteLayer{};
    bundle.layers[layer].step = 2;
    // Round robin: group 1 receives layers 1, 5, 9 and so on up to 29, eight layers in each group.
    bundle.groups[layer % kGroups].layers.push_back(static_cast<std::uint8_t>(layer));
    TargetTrack track;
    track.target_index = static_cast<std::uint8_t>(layer);
    track.x = bench_keys(-4, 4, programs, layer);
    track.y = bench_keys(3, -3, programs, layer + 1);
    track.opacity = bench_keys(60, 255, programs, layer + 2);
    track.frame = bench_keys(0, 7, programs, layer + 3);
    // Six instances do not divide 32 layers evenly: the loop and the first schedule event get six
    // tracks each, the other four instances five.
    bench_instance_animation(bundle, layer % kInstances)->tracks.push_back(track);
  }
  for (std::size_t group = 0; group < kGroups; ++group) {
    TargetTrack track;
    track.target_kind = TrackTargetKind::group;
    track.target_index = static_cast<std::uint8_t>(group);
    // Only opacity is set on a group track, so floor_key_reads finds one channel here instead of
    // four.
    track.opacity = bench_keys(128, 255, programs, group);
    bundle.animations.loop.tracks.push_back(track);
  }
  return bundle;
}

// Remembers the (program, frame) pairs asked, to replay them on a bare state.
class RecordingProgramValues final : public ProgramValues {
 public:
  // Always answers 0.0, since only the order and arguments of the calls matter. Nothing is
  // evaluated during the recording pass.
  double program_value(std::uint32_t program, std::int32_t frame) override {
    calls.emplace_back(program, frame);
    return 0.0;
  }
  std::vector<std::pair<std::uint32_t, std::int32_t>> calls;
};

// Every key read of one sampling pass, as a plain list: one per driven channel of a target.
struct KeyRead {
  // Points into the bundle's tracks, so the bundle must stay in place and unchanged while the
  // reads are in use.
  const std::vector<TrackKey>* keys;
  std::int32_t frame;
};

std::vector<KeyRead> floor_key_reads(const NameplateBundle& bundle,
                                     const std::vector<ActiveInstance>& instances) {
  std::vector<KeyRead> reads;
  for (const ActiveInstance& instance : instances) {
    const auto frame = static_cast<std::int32_t>(instance.frame);
    // The result of source_animation is dereferenced unchecked, which relies on instances whose
    // sources channel_bundle has created.
    for (const TargetTrack& track : source_animation(bundle.animations, instance.source)->tracks) {
      for (const TrackKeys* keys : {&track.x, &track.y, &track.opacity, &track.frame}) {
        // The test skips channels without keys, and the double dereference takes the address of
        // the key vector inside the handle. For channel_bundle this gives 32 * 4 layer reads and 4
        // group reads, 132 in all.
        if (*keys) reads.push_back({&**keys, frame});
      }
    }
  }
  return reads;
}

struct WearerFrame {
  NameplateBundle bundle;
  std::vector<ActiveInstance> instances = bench_instances();
  QueryBindings binding;
  std::vector<double> params;
  MolangScope scope;
  std::vector<double> variables;
  // Built from scope and variables, so it has to be declared after them: members are initialised
  // in declaration order.
  MolangEvalState state{scope, MolangVariableView(variables)};
  std::vector<std::uint32_t> over_budget;
  WearerNameplateState plate;
  MotionGates gates = build_motion_gates(0, 0);

  explicit WearerFrame(NameplateBundle made) : bundle(std::move(made)) {
    binding = bind_owner_queries(bundle.expression_names, {});
    // One zeroed slot for each query name in the table. The count is taken here once, so every
    // program must have been compiled into these names before the WearerFrame is made.
    scope.query_values.assign(bundle.expression_names.count(MolangNameTable::kQueries), 0.0);
  }
};

void BM_SampleLayerChannelsConstantKeys(benchmark::State& state) {
  WearerFrame frame(channel_bundle({}));
  NoProgramValues no_programs;
  const auto ours = [&] {
    sample_layer_channels(frame.bundle, frame.instances, no_programs, frame.gates, {}, frame.plate);
    benchmark::DoNotOptimize(frame.plate);
  };
  // Collected once outside the timed code, so the floor pays for the key reads alone and not for
  // walking the tracks.
  const std::vector<KeyRead> reads = floor_key_reads(frame.bundle, frame.instances);
  std::int64_t sum = 0;
  const std::uint64_t allocations = bench::steady_allocations(ours);
  const bench::TurnTimes times = bench::time_in_turns(state, kFramesPerTurn, ours, [&] {
    for (const KeyRead& read : reads) {
      sum += key_value_at(*read.keys, read.frame, no_programs, ChannelType::count);
    }
    benchmark::DoNotOptimize(sum);
  });
  bench::set_turn_counters(state, times, "ours_us", "floor_us");
  state.counters["allocs_per_frame"] = static_cast<double>(allocations);
  state.counters["key_reads"] = static_cast<double>(reads.size());
}

void BM_SampleLayerChannelsProgramKeys(benchmark::State& state) {
  // The programs are compiled into a bundle of their own first, because channel_bundle needs their
  // indices. Names and programs then move over together, which keeps the indices 0 to 3 and the
  // query slots valid.
  NameplateBundle made;
  std::vector<std::uint32_t> programs;
  for (const char* text : {"q.frame * 0.5 + 3", "math.sin(q.frame * 6) * 4", "q.frame / 2 - 1",
                           "(q.frame > 30) ? 200 : 90"}) {
    programs.push_back(add_bench_program(made, text));
  }
  NameplateBundle bundle = channel_bundle(programs);
  bundle.expression_names = std::move(made.expression_names);
  bundle.expression_programs = std::move(made.expression_programs);
  WearerFrame frame(std::move(bundle));
  WearerPrograms wearer(frame.bundle, frame.binding, frame.params, frame.state, frame.over_budget);
  const auto ours = [&] {
    // Each pass starts with the full step allowance. Without the reset, a pass would have only
    // what earlier passes left, and the floor resets its own state for the same reason.
    frame.state.shared_steps_left = kMolangStepsPerCall;
    sample_layer_channels(frame.bundle, frame.instances, wearer, frame.gates, {}, frame.plate);
    benchmark::DoNotOptimize(frame.plate);
  };
  RecordingProgramValues recording;
  // One untimed pass with the same instances and gates lists the program calls that the floor
  // replays.
  sample_layer_channels(frame.bundle, frame.instances, recording, frame.gates, {}, frame.plate);

  MolangScope bare_scope(0, frame.scope.query_values.size());
  MolangEvalState bare{bare_scope};
  // A slot number from the frame's binding also fits bare_scope, as both scopes have the same
  // number of query values and the programs share one name table.
  const std::uint16_t frame_query = *frame.binding.layout[3];
  double sum = 0.0;
  const std::uint64_t allocations = bench::steady_allocations(ours);
  const bench::TurnTimes times = bench::time_in_turns(state, kFramesPerTurn, ours, [&] {
    bare.shared_steps_left = kMolangStepsPerCall;
    for (const auto& [program, at] : recording.calls) {
      // The programs read q.frame, so it is set before every run. With 37 in the slot, the first
      // program yields 37 * 0.5 + 3 = 21.5 and the last one 200, as 37 is above 30.
      bare_scope.query_values[frame_query] = at;
      sum += run_program(bare, kEmptyMolangHost, frame.bundle.expression_programs[program].program)
                 .value;
    }
    benchmark::DoNotOptimize(sum);
  });
  bench::set_turn_counters(state, times, "ours_us", "floor_us");
  state.counters["allocs_per_frame"] = static_cast<double>(allocations);
  state.counters["program_runs"] = static_cast<double>(recording.calls.size());
  state.counters["over_budget"] = static_cast<double>(frame.over_budget.size());
}

void BM_EvalLetterOutputs(benchmark::State& state) {
  NameplateBundle bundle;
  // The outputs vary by glyph, so the runs are not all alike: v.color is 16777215 for glyph 0 and
  // 16754215 for glyph 23, while v.opacity stays between 0 and 1.
  const std::uint32_t program =
      add_bench_program(bundle,
                        "v.x = math.sin(q.glyph_index * 30 + q.frame * 8) * 3;"
                        "v.opacity = 0.5 + 0.5 * math.cos(q.glyph_x * 10);"
                        "v.color = 16777215 - q.glyph_index * 1000;"
                        "return math.sin(q.glyph_x + q.frame) * 2 + q.glyph_width;");
  WearerFrame frame(std::move(bundle));
  std::vector<float> glyphs;
  // A flat list of x and width pairs: glyph 5 has x 30 at index 10 and width 6 at index 11. The
  // floor's loop below relies on this layout.
  for (int i = 0; i < 24; ++i) glyphs.insert(glyphs.end(), {6.0f * i, 6.0f});
  const NameplateQueryHost host(frame.binding, frame.params);
  std::array<LetterStyle, kMaxLetters> out;
  const MolangProgram& code = frame.bundle.expression_programs[program].program;
  // Looked up before timing, so finding the output names is not part of the measured pass.
  const LetterOutputIds output_ids = find_letter_output_ids(frame.bundle.expression_names);
  const auto ours = [&] {
    frame.state.shared_steps_left = kMolangStepsPerCall;
    benchmark::DoNotOptimize(eval_letter_outputs(frame.bundle, output_ids, program, TextMode::owned,
                                                 glyphs, frame.state, host, out));
  };
  MolangScope bare_scope(0, frame.scope.query_values.size());
  std::vector<double> bare_variables;
  // This bare state needs storage for variables because the letter program assigns v.x, v.opacity
  // and v.color; the programs of the key benchmark assign none.
  MolangEvalState bare{bare_scope, MolangVariableView(bare_variables)};
  // The floor sets the glyph queries too, so that both evaluate the same numbers.
  const std::uint16_t glyph_index = *frame.binding.layout[kGlyphIndexQuery];
  const std::uint16_t glyph_x = *frame.binding.layout[kGlyphXQuery];
  const std::uint16_t glyph_width = *frame.binding.layout[kGlyphWidthQuery];
  double sum = 0.0;
  const std::uint64_t allocations = bench::steady_allocations(ours);
  const bench::TurnTimes times = bench::time_in_turns(state, kFramesPerTurn, ours, [&] {
    bare.shared_steps_left = kMolangStepsPerCall;
    for (int i = 0; i < 24; ++i) {
      bare_scope.query_values[glyph_index] = i;
      bare_scope.query_values[glyph_x] = glyphs[2 * i];
      bare_scope.query_values[glyph_width] = glyphs[2 * i + 1];
      sum += run_program(bare, kEmptyMolangHost, code).value;
    }
    benchmark::DoNotOptimize(sum);
  });
  bench::set_turn_counters(state, times, "ours_us", "floor_us");
  state.counters["allocs_per_frame"] = static_cast<double>(allocations);
  // Reports the compiled size, so a change to the program text or the compiler shows up beside the
  // times.
  state.counters["nodes"] = static_cast<double>(code.node_count());
}

BENCHMARK(BM_SampleLayerChannelsConstantKeys);
BENCHMARK(BM_SampleLayerChannelsProgramKeys);
BENCHMARK(BM_EvalLetterOutputs);

}  // namespace
}  // namespace brisklume
