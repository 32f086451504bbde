// Sampling a 20-bone animation whose channels hold Molang, 1,000 sample times per iteration,
// against its reference in the same run: per channel, one binary search over keyframe times plus
// one Molang evaluation, the least a sampled Molang channel can cost. Both report the time per
// channel ("per_channel").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "anim/animation_reader.hpp"
#include "anim/animation_sampling.hpp"
#include "molang/eval.hpp"

namespace {

using namespace brisklume;

constexpr std::size_t kBones = 20;
constexpr std::size_t kSamples = 1000;
constexpr float kSampleSpan = 2.0f;  // seconds covered by the sample times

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

struct Fixture {
  Fixture() {
    AnimationReadResult<std::vector<Animation>> read =
        read_animations_document(animation_text(), names, true);
    if (!read) {
      std::fprintf(stderr, "%s\n", animation_read_error_text(read.error()).c_str());
      std::abort();
    }
    animation = read.take_value().front();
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
      failures += sample_bone_channels(fixture.animation.bones, fixture.bone_map, time, 0.75f,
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

}  // namespace
