// Sampling a 20-bone animation whose channels hold Molang, 1,000 sample times per iteration,
// against its reference in the same run: per channel, one binary search over keyframe times plus
// one Molang evaluation, the least a sampled Molang channel can cost. Both report the time per
// channel ("per_channel").
//
// Sampling a 20-bone animation keyed with constants alone, in turns with its floor: the same keys
// in flat lists, a hand-written binary search over the times and a linear interpolation per
// channel. "per_channel_ns" is ours, "floor_ns" the floor's, "ratio" the one over the other.
//
// Stepping the timeline scripts of a frame in which 4 animations each cover a whole loop (a frame
// after a long pause), with 4 or 8 scripts a loop: 16 scripts fit the fixed area, 32 do not. One
// run is one frame; "per_script_ns" is the time per script run, beside the reference run in turns
// in the same run: the same scripts' programs run bare from a list made beforehand, the least a
// frame's scripts cost. "allocs_per_frame" counts the allocations of the timed frames, which
// must be 0.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "allocation_count.hpp"
#include "animation/animation_events.hpp"
#include "animation/animation_reader.hpp"
#include "animation/animation_sampling.hpp"
#include "in_turns.hpp"
#include "molang/eval.hpp"

namespace {

using namespace brisklume;

constexpr std::size_t kBones = 20;
constexpr std::size_t kSamples = 1000;
constexpr float kSampleSpan = 2.0f;  // seconds covered by the sample times
constexpr std::size_t kScriptedAnimations = 4;
constexpr float kFrameSeconds = 1.0f / 60.0f;

// Per bone: a rotation driven by one Molang component (a single keyframe), a position keyed at
// four times with constants, and a scale between two keys of which one is Molang, interpolated
// with catmull-rom on odd bones.
std::string animation_text() {
  std::string text = R"({"format_version": "1.10.0", "animations": {"animation.bench": {
      "loop": true, "animation_length": 2.0, "bones": {)";
  for (std::size_t i = 0; i < kBones; ++i) {
    const std::string n = std::to_string(i);
    if (i > 0) text += ",";
    text += "\"bone" + n + "\": {";
    text += "\"rotation\": [\"math.sin(q.anim_time * 90 + " + n + ") * 30\", 0, 0],";
    text += "\"position\": {\"0\": [0, 0, 0], \"0.5\": [0, " + n +
            ", 1], \"1.0\": [1, 1, 1], \"2.0\": [0, 0, 0]},";
    text += std::string("\"scale\": {\"0\": {\"post\": 1, \"lerp_mode\": \"") +
            (i % 2 == 1 ? "catmullrom" : "linear") +
            "\"}, \"2\": \"1 + math.cos(q.life_time * 120) * 0.1\"}";
    text += "}";
  }
  text += "}}}}";
  return text;
}

std::vector<Animation> read_or_abort(const std::string& text, MolangNames& names) {
  AnimationReadResult<std::vector<Animation>> read = read_animations_document(text, names, true);
  if (!read) {
    std::fprintf(stderr, "%s\n", animation_read_error_text(read.error()).c_str());
    std::abort();
  }
  return read.take_value();
}

struct Fixture {
  Fixture() {
    animation = read_or_abort(animation_text(), names).front();
    scope =
        MolangScope(names.count(MolangNameTable::kTemps), names.count(MolangNameTable::kQueries));
    for (std::size_t id = 0; id < scope.query_values.size(); ++id) {
      scope.query_values[id] = 0.37 * static_cast<double>(id + 1);
    }
    for (std::size_t i = 0; i < kBones; ++i) bone_map.push_back(static_cast<std::uint32_t>(i));
    for (std::size_t s = 0; s < kSamples; ++s) {
      times.push_back(kSampleSpan * static_cast<float>(s) / static_cast<float>(kSamples));
    }
  }

  MolangNames names;
  Animation animation;
  MolangScope scope;
  std::vector<std::optional<std::uint32_t>> bone_map;
  std::vector<float> times;
};

void set_per_channel(benchmark::State& state, std::uint64_t channels) {
  state.counters["per_channel"] = benchmark::Counter(
      static_cast<double>(channels), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SampleBoneChannels(benchmark::State& state) {
  Fixture fixture;
  MolangEvalState eval_state{.scope = fixture.scope};
  std::array<PoseAccumulator, kBones> poses;
  std::array<std::uint32_t, 2> failed_words{};
  std::uint64_t channels = 0;
  std::uint64_t failures = 0;
  for (auto _ : state) {
    for (const float time : fixture.times) {
      eval_state.shared_steps_left = kMolangStepsPerCall;
      failures += sample_bone_channels({fixture.animation.bones, fixture.bone_map, time, 0.75f},
                                       eval_state, FailedChannelBits{failed_words, 0}, poses);
      benchmark::DoNotOptimize(poses.data());
    }
    channels += kSamples * kBones * kBoneChannelCount;
  }
  set_per_channel(state, channels);
  state.counters["failures"] = static_cast<double>(failures);
}
BENCHMARK(BM_SampleBoneChannels);

// The reference: per channel one search of the four position key times and one run of the
// bone's rotation program.
void BM_KeySearchPlusMolang(benchmark::State& state) {
  Fixture fixture;
  MolangEvalState eval_state{.scope = fixture.scope};
  const std::array<float, 4> key_times{0.0f, 0.5f, 1.0f, 2.0f};
  std::uint64_t channels = 0;
  for (auto _ : state) {
    for (const float time : fixture.times) {
      eval_state.shared_steps_left = kMolangStepsPerCall;
      for (const BoneChannels& bone : fixture.animation.bones) {
        for (std::size_t c = 0; c < kBoneChannelCount; ++c) {
          const auto key = std::upper_bound(key_times.begin(), key_times.end(), time);
          benchmark::DoNotOptimize(key);
          MolangEvalContext context(eval_state, kEmptyMolangHost,
                                    bone.rotation.front().post.components[0]);
          benchmark::DoNotOptimize(run_program(context));
        }
      }
    }
    channels += kSamples * kBones * kBoneChannelCount;
  }
  set_per_channel(state, channels);
}
BENCHMARK(BM_KeySearchPlusMolang);

// Per bone three channels keyed with constants at 5, 4 and 3 times over the 2 s, linear, with
// values that differ per bone: sampling that runs no Molang.
std::string keyed_text() {
  std::string text = R"({"format_version": "1.10.0", "animations": {"animation.keyed": {
      "loop": true, "animation_length": 2.0, "bones": {)";
  for (std::size_t i = 0; i < kBones; ++i) {
    const std::string n = std::to_string(i);
    if (i > 0) text += ",";
    text += "\"bone" + n + "\": {";
    text += "\"rotation\": {\"0\": [0, 0, 0], \"0.4\": [" + n + ", 10, 0], \"0.9\": [30, -" + n +
            ", 5], \"1.5\": [-20, 0, " + n + "], \"2.0\": [0, 0, 0]},";
    text += "\"position\": {\"0\": [0, 0, 0], \"0.5\": [0, " + n +
            ", 1], \"1.0\": [1, 1, 1], \"2.0\": [0, 0, 0]},";
    text += "\"scale\": {\"0\": [1, 1, 1], \"1.2\": [1.5, 1, 0.5], \"2.0\": [1, 1, 1]}";
    text += "}";
  }
  text += "}}}}";
  return text;
}

// The floor of sampling constant keys: per channel the key times and values in flat lists, a
// binary search written out over the times and a linear interpolation of the two values.
struct FlatChannel {
  std::vector<float> times;
  std::vector<std::array<float, 3>> values;

  std::array<float, 3> at(float t) const {
    std::size_t lo = 0;
    std::size_t hi = times.size();
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (t < times[mid]) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    if (lo == 0) return values.front();
    if (lo == times.size()) return values.back();
    const std::array<float, 3>& a = values[lo - 1];
    const std::array<float, 3>& b = values[lo];
    const float s = (t - times[lo - 1]) / (times[lo] - times[lo - 1]);
    return {a[0] + (b[0] - a[0]) * s, a[1] + (b[1] - a[1]) * s, a[2] + (b[2] - a[2]) * s};
  }
};

void BM_SampleKeyedChannelsBesideFlatSearch(benchmark::State& state) {
  MolangNames names;
  const Animation animation = read_or_abort(keyed_text(), names).front();
  MolangScope scope;
  MolangEvalState eval_state{.scope = scope};
  std::vector<std::optional<std::uint32_t>> bone_map;
  std::vector<FlatChannel> flat;
  for (std::size_t i = 0; i < kBones; ++i) {
    bone_map.push_back(static_cast<std::uint32_t>(i));
    for (std::size_t c = 0; c < kBoneChannelCount; ++c) {
      FlatChannel& channel = flat.emplace_back();
      for (const Keyframe& key : animation.bones[i].channel(static_cast<BoneChannel>(c))) {
        channel.times.push_back(key.time);
        channel.values.push_back(*key.post.constants);
      }
    }
  }
  std::vector<float> times;
  for (std::size_t s = 0; s < kSamples; ++s) {
    times.push_back(kSampleSpan * static_cast<float>(s) / static_cast<float>(kSamples));
  }
  std::array<PoseAccumulator, kBones> poses;
  std::vector<std::array<float, 3>> flat_out(flat.size());
  const bench::TurnTimes turns = bench::time_in_turns(
      state, 1,
      [&] {
        for (const float time : times) {
          sample_bone_channels({animation.bones, bone_map, time, 1.0f}, eval_state,
                               FailedChannelBits{}, poses);
          benchmark::DoNotOptimize(poses.data());
        }
      },
      [&] {
        for (const float time : times) {
          for (std::size_t c = 0; c < flat.size(); ++c) flat_out[c] = flat[c].at(time);
          benchmark::DoNotOptimize(flat_out.data());
        }
      });
  const auto channels = static_cast<double>(kSamples * kBones * kBoneChannelCount);
  state.counters["per_channel_ns"] = turns.ours_ns / channels;
  state.counters["floor_ns"] = turns.reference_ns / channels;
  state.counters["ratio"] = turns.ours_ns / turns.reference_ns;
}
BENCHMARK(BM_SampleKeyedChannelsBesideFlatSearch);

// kScriptedAnimations looping animations of 1 s, each with `scripts` timeline scripts a loop
// that move one variable of their own.
std::string scripted_text(std::size_t scripts) {
  std::string text = R"({"format_version": "1.10.0", "animations": {)";
  for (std::size_t a = 0; a < kScriptedAnimations; ++a) {
    const std::string v = "v.moved" + std::to_string(a);
    if (a > 0) text += ",";
    text.append("\"animation.scripted").append(std::to_string(a));
    text += R"(": {"loop": true, "animation_length": 1.0, "timeline": {)";
    for (std::size_t k = 0; k < scripts; ++k) {
      if (k > 0) text += ",";
      const double time = (static_cast<double>(k) + 0.25 * static_cast<double>(a) + 0.5) /
                          static_cast<double>(scripts);
      const std::string script = v + " = " + v + " * 0.5 + " + std::to_string(k) + ";";
      text.append("\"").append(std::to_string(time)).append("\": \"").append(script) += '"';
    }
    text += "}}";
  }
  return text + "}}";
}

struct ScriptedFrame {
  explicit ScriptedFrame(std::size_t scripts)
      : animations(read_or_abort(scripted_text(scripts), names)),
        scope(names.count(MolangNameTable::kTemps), names.count(MolangNameTable::kQueries)),
        variables(names.count(MolangNameTable::kVariables), 0.0f),
        eval{.scope = scope, .variables = MolangVariableView(std::span<float>(variables))} {
    for (std::size_t a = 0; a < kScriptedAnimations; ++a) {
      AnimationEventWindow window;
      window.mode = 1;
      window.animation = a;
      windows.push_back(window);
    }
    for (const Animation& animation : animations) {
      for (const AnimationEvent& event : animation.events) {
        if (event.script() != nullptr) programs.push_back(&event.script()->program);
      }
    }
  }

  // Every window covers the loop that ends at `now`.
  void frame(float now) {
    for (AnimationEventWindow& window : windows) {
      window.start = now - 1.0f;
      window.time = now;
    }
    eval.shared_steps_left = kMolangStepsPerCall;
    step_animation_events({.animations = animations,
                           .windows = windows,
                           .previous_frame = now - kFrameSeconds,
                           .frame = now},
                          eval, scratch);
  }

  void reference() {
    eval.shared_steps_left = kMolangStepsPerCall;
    for (const MolangProgram* program : programs) run_program(eval, kEmptyMolangHost, *program);
  }

  MolangNames names;
  std::vector<Animation> animations;
  MolangScope scope;
  std::vector<float> variables;
  MolangEvalState eval;
  std::vector<AnimationEventWindow> windows;
  std::vector<const MolangProgram*> programs;
  std::vector<CollectedScript> scratch;
};

void BM_StepAnimationEvents(benchmark::State& state) {
  const auto scripts = static_cast<std::size_t>(state.range(0));
  ScriptedFrame frame(scripts);
  float now = 10.0f;
  for (int i = 0; i < 10; ++i, now += kFrameSeconds) frame.frame(now);
  const std::uint64_t allocations_before = bench::g_allocations;
  std::uint64_t frames = 0;
  const bench::TurnTimes times = bench::time_in_turns(
      state, 1,
      [&] {
        frame.frame(now);
        now += kFrameSeconds;
        ++frames;
      },
      [&] { frame.reference(); });
  const std::uint64_t allocations = bench::g_allocations - allocations_before;
  const auto per_frame = static_cast<double>(scripts * kScriptedAnimations);
  state.counters["per_script_ns"] = times.ours_ns / per_frame;
  state.counters["reference_ns"] = times.reference_ns / per_frame;
  state.counters["ratio"] = times.ours_ns / times.reference_ns;
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_StepAnimationEvents)->ArgName("scripts_per_window")->Arg(4)->Arg(8);

}  // namespace
