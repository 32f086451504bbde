// The controller tick of 1,000 wearers of one asset: 3 controllers of 6 states each, every state
// playing two keyframed animations of six bones (one moved by Molang) at Molang weights and handing
// over to the next state on Molang conditions with a blend of 0.2 s, so that states change and
// blends run all the time. One benchmark iteration is one frame of every wearer;
// "per_controller_ns" is the time of one controller of one wearer. Beside it, in turns, runs a
// reference, "reference_ns" per controller: the bare Molang evaluations of the same frame (each
// controller's transition conditions and the weights of its current state's animations), and in the
// second variant also the bare sampling of the current states' animations. "allocations" counts the
// allocations of all timed frames after the buffers have grown; it must be 0.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "allocation_count.hpp"
#include "animation/animation_reader.hpp"
#include "animation/animation_sampling.hpp"
#include "controller/controller_reader.hpp"
#include "controller/controller_set.hpp"
#include "controller/controller_tick.hpp"
#include "in_turns.hpp"
#include "issues/issue_report.hpp"
#include "molang/eval.hpp"
#include "molang/names.hpp"

namespace {

using namespace brisklume;
using bench::g_allocations;

constexpr std::size_t kWearers = 1000;
constexpr std::size_t kControllers = 3;
constexpr std::size_t kStates = 6;
constexpr std::size_t kAnimations = 6;
constexpr float kFrameSeconds = 1.0f / 60.0f;
const std::vector<std::string> kBones = {"body",      "head",     "left_arm",
                                         "right_arm", "left_leg", "right_leg"};

std::string animations_json() {
  std::string json = R"({"format_version":"1.8.0","animations":{)";
  for (std::size_t a = 0; a < kAnimations; ++a) {
    if (a > 0) json += ",";
    json += R"("animation.bench.a)" + std::to_string(a) + R"(":{"loop":true,"animation_length":)" +
            std::to_string(1 + a % 3) + R"(,"bones":{)";
    for (std::size_t b = 0; b < kBones.size(); ++b) {
      if (b > 0) json += ",";
      const std::string angle = std::to_string(10 + 5 * ((a + b) % 4));
      json += "\"" + kBones[b] + R"(":{"rotation":{"0":[0,0,0],"0.5":[)" + angle + ",0," +
              std::to_string(b) + R"(],"1":[0,0,0]})";
      // The body bobs by Molang; the limbs swing by keyframes alone.
      if (b == 0) json += R"j(,"position":[0,"math.sin(q.anim_time * 90)",0])j";
      json += "}";
    }
    json += "}}";
  }
  return json + "}}";
}

std::string controllers_json() {
  std::string json = R"({"format_version":"1.10.0","animation_controllers":{)";
  for (std::size_t c = 0; c < kControllers; ++c) {
    if (c > 0) json += ",";
    const std::string k = std::to_string(c);
    json += R"("controller.animation.bench)" + k + R"(":{"initial_state":"s0","states":{)";
    for (std::size_t s = 0; s < kStates; ++s) {
      if (s > 0) json += ",";
      const std::string next = std::to_string((s + 1) % kStates);
      const std::string skip = std::to_string((s + 3) % kStates);
      json += "\"s" + std::to_string(s) + R"(":{"animations":[{"animation.bench.a)" +
              std::to_string((s + c) % kAnimations) + R"(":"0.5 + 0.5 * v.lean)" + k +
              R"("},"animation.bench.a)" + std::to_string((s + c + 2) % kAnimations) +
              R"("],"transitions":[{"s)" + skip + R"(":"v.lean)" + k +
              R"( > 0.9 && q.anim_time > 1.5"},{"s)" + next + R"(":"q.anim_time > )" +
              std::to_string(0.4 + 0.1 * static_cast<double>(s)) +
              R"("}],"blend_transition":0.2,"on_entry":["v.lean)" + k + " = math.mod(v.lean" + k +
              R"( + 0.37, 1);"]})";
    }
    json += "}}";
  }
  return json + "}}";
}

// The asset: its names, animations, controller set and what the tick is told of them.
struct Asset {
  Asset() {
    IssueReport report(false);
    AnimationReadResult<std::vector<Animation>> read =
        read_animations_document(animations_json(), names, false);
    if (!read.ok()) {
      std::fprintf(stderr, "the benchmark's animations do not read\n");
      std::abort();
    }
    animations = read.take_value();
    const std::string controllers = controllers_json();
    const ControllerText file{"bench.json", controllers};
    set =
        select_controllers(read_controllers_document({&file, 1}, names, false, report), {}, report);
    bind_controller_queries(set, animations, names, report);
    if (!report.issues().empty() || set.controllers.size() != kControllers) {
      std::fprintf(stderr, "the benchmark's controllers do not read\n");
      std::abort();
    }
    for (const Animation& animation : animations) {
      std::vector<std::optional<std::uint32_t>>& map = map_storage.emplace_back();
      for (const BoneChannels& bone : animation.bones) {
        std::optional<std::uint32_t> index;
        for (std::size_t b = 0; b < kBones.size(); ++b) {
          if (kBones[b] == bone.name) index = static_cast<std::uint32_t>(b);
        }
        map.push_back(index);
      }
      failed_bases.push_back(0);
    }
    for (std::size_t a = 0; a < animations.size(); ++a) {
      bone_maps.emplace_back(map_storage[a]);
      sampling_plans.push_back(plan_sampling(animations[a].bones, map_storage[a]));
    }
    target.animations = animations;
    target.bone_maps = bone_maps;
    target.sampling_plans = sampling_plans;
    target.failed_bases = failed_bases;
  }

  MolangNames names;
  std::vector<Animation> animations;
  ControllerSet set;
  std::vector<std::vector<std::optional<std::uint32_t>>> map_storage;
  std::vector<BoneMap> bone_maps;
  std::vector<SamplingPlan> sampling_plans;
  std::vector<std::uint64_t> failed_bases;
  AnimationTarget target;
};

// One wearer's record: what the scene keeps per wearer for the controllers.
struct WearerRecord {
  WearerRecord(const Asset& asset, std::size_t g)
      : words(2 * kControllers, 0),
        times(2 * kControllers, 0.0f),
        delay_cache(kDelayCacheFloatsPerSlot * g * kControllers, 0.0f),
        variables(asset.names.count(MolangNameTable::kVariables), 0.0f) {}

  std::vector<std::uint32_t> words;
  std::vector<float> times;
  std::vector<float> delay_cache;
  std::vector<float> variables;
  float last_tick_time = -std::numeric_limits<float>::infinity();
};

struct Crowd {
  explicit Crowd(const Asset& asset)
      : scope(asset.names.count(MolangNameTable::kTemps),
              asset.names.count(MolangNameTable::kQueries)),
        poses(kBones.size()) {
    const std::size_t g = most_state_animations(asset.set);
    records.reserve(kWearers);
    for (std::size_t w = 0; w < kWearers; ++w) records.emplace_back(asset, g);
  }

  MolangEvalState eval_state(WearerRecord& record, double time_base) {
    return MolangEvalState{.scope = scope,
                           .variables = MolangVariableView(std::span<float>(record.variables)),
                           .seed_word1 = 0x5eed,
                           .seed_word2 = static_cast<std::uint64_t>(time_base * 20.0),
                           .shared_steps_left = kMolangStepsPerCall};
  }

  // Wearers came at different moments: their clocks are apart by a fraction of a second.
  static float phase(std::size_t wearer) { return 0.013f * static_cast<float>(wearer % 97); }

  void frame(const Asset& asset, float now) {
    for (std::size_t w = 0; w < kWearers; ++w) {
      WearerRecord& record = records[w];
      MolangEvalState eval = eval_state(record, 0.0);
      std::fill(poses.begin(), poses.end(), PoseAccumulator{});
      requests.clear();
      const ControllerTickJob job{.set = &asset.set,
                                  .target = asset.target,
                                  .frame = {.time_base = 0.0, .now = now + phase(w)},
                                  .record = {.controller_words = record.words,
                                             .controller_times = record.times,
                                             .delay_cache = record.delay_cache,
                                             .last_tick_time = &record.last_tick_time},
                                  .eval = &eval,
                                  .poses = poses,
                                  .requests = &requests,
                                  .output = &output};
      if (!tick_controllers(job, scratch)) {
        std::fprintf(stderr, "the benchmark's tick is refused\n");
        std::abort();
      }
      benchmark::DoNotOptimize(poses.data());
    }
  }

  // The work a frame of the tick cannot do without, bare: each controller's transition
  // conditions and the weights of its current state's animations, and with `sample` also the
  // sampling of those animations into a pose at the state's time.
  void bare_work(const Asset& asset, float now, bool sample) {
    const std::uint16_t anim_time = *asset.set.anim_time_query;
    for (std::size_t w = 0; w < kWearers; ++w) {
      WearerRecord& record = records[w];
      MolangEvalState eval = eval_state(record, 0.0);
      for (std::size_t c = 0; c < kControllers; ++c) {
        const ControllerState& state = asset.set.controllers[c].states[record.words[2 * c] & 0xFF];
        const float time_in_state = now + phase(w) - record.times[2 * c];
        scope.query_values[anim_time] = time_in_state;
        double sum = 0.0;
        for (const StateTransition& transition : state.transitions) {
          sum += run_program(eval, kEmptyMolangHost, transition.condition).value;
        }
        for (const StateAnimation& played : state.animations) {
          const std::uint32_t index = *played.animation_index;
          const double weight =
              run_program(eval, kEmptyMolangHost, played.weight).value *
              run_program(eval, kEmptyMolangHost, asset.animations[index].blend_weight).value;
          sum += weight;
          if (!sample) continue;
          const Animation& animation = asset.animations[index];
          sample_bone_channels(
              {animation.bones, asset.bone_maps[index],
               std::fmod(time_in_state, animation.animation_length), static_cast<float>(weight)},
              eval, FailedChannelBits{}, poses);
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(poses.data());
      }
    }
  }

  // The share of controllers in a blend.
  double blending_share() const {
    std::size_t blending = 0;
    for (const WearerRecord& record : records) {
      for (std::size_t c = 0; c < kControllers; ++c) blending += (record.words[2 * c] >> 8) != 0;
    }
    return static_cast<double>(blending) / static_cast<double>(kWearers * kControllers);
  }

  MolangScope scope;
  std::vector<WearerRecord> records;
  ControllerTickScratch scratch;
  ControllerTickOutput output;
  std::vector<PoseAccumulator> poses;
  std::vector<EffectRequest> requests;
};

// `sampling`: the reference samples the current states' animations besides their Molang.
void BM_ControllerTickBesideBareWork(benchmark::State& state, bool sampling) {
  const Asset asset;
  Crowd crowd(asset);
  float now = 0.0f;
  // Warm-up: every buffer grows to what the frames need, every state is visited.
  for (int frame = 0; frame < 600; ++frame, now += kFrameSeconds) crowd.frame(asset, now);
  const double blending_share = crowd.blending_share();
  const std::uint64_t allocations_before = g_allocations;
  const bench::TurnTimes times = bench::time_in_turns(
      state, 1,
      [&] {
        crowd.frame(asset, now);
        now += kFrameSeconds;
      },
      [&] { crowd.bare_work(asset, now, sampling); });
  const std::uint64_t steady_allocations = g_allocations - allocations_before;
  const auto per_controller = static_cast<double>(kWearers * kControllers);
  state.counters["per_controller_ns"] = times.ours_ns / per_controller;
  state.counters["reference_ns"] = times.reference_ns / per_controller;
  state.counters["ratio"] = times.ours_ns / times.reference_ns;
  state.counters["allocations"] = static_cast<double>(steady_allocations);
  state.counters["blending_share"] = blending_share;
}
BENCHMARK_CAPTURE(BM_ControllerTickBesideBareWork, molang, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ControllerTickBesideBareWork, molang_and_sampling, true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
