// An animation document and a controller document from the bundle, then the controller tick of
// one wearer over a fixed run of frames: first frames, steady frames, a clock that goes back,
// resync, restart, and restarts whose controllers should have started up to 200 s ago (the
// catch-up), each followed by the scripts of its event windows. The input is the animation
// document, a NUL byte and the controller document. No crash, no unbounded time; after every
// call each controller is in one of its states and every effect request and event window names
// what the asset has. The seeds pair the animation and controller seeds of the readers' targets
// (cat a NUL b) and add small documents of each feature.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "animation/animation_events.hpp"
#include "animation/animation_reader.hpp"
#include "controller/controller_reader.hpp"
#include "controller/controller_set.hpp"
#include "controller/controller_tick.hpp"
#include "issues/issue_report.hpp"
#include "molang/eval.hpp"
#include "molang/names.hpp"

namespace {

using namespace brisklume;

void require(bool condition) {
  if (!condition) std::abort();
}

// Bones of the first target: every distinct bone name of the animations, at most this many.
constexpr std::size_t kMaxBones = 16;
constexpr std::size_t kSecondTargetBones = 3;

struct Frame {
  float now;
  bool restart = false;
  bool resync = false;
  bool events = true;
  std::optional<float> start_time = std::nullopt;
};

const std::vector<Frame>& frames() {
  static const std::vector<Frame> kFrames = {
      {0.0f},
      {0.05f},
      {0.3f, false, false, false},
      {1.0f},
      {0.9f},  // the clock went back
      {2.5f, false, true},
      {4.0f, true, false, true, 3.8f},
      {4.5f},
      {8.0f, false, true, false, -30.0f},
      {8.02f},
      {210.0f, true, false, true, 10.0f},
      {210.1f},
      {std::numeric_limits<float>::infinity()},
      {211.0f, true, false, true, std::numeric_limits<float>::quiet_NaN()},
  };
  return kFrames;
}

void check_call(const ControllerSet& set, std::span<const std::uint32_t> words,
                const ControllerTickOutput& output, std::span<const EffectRequest> requests,
                std::size_t animations) {
  for (std::size_t c = 0; c < set.controllers.size(); ++c) {
    require((words[2 * c] & 0xFFu) < set.controllers[c].states.size());
  }
  for (const EffectRequest& request : requests) {
    require(request.controller < set.controllers.size());
    const std::vector<ControllerState>& states = set.controllers[request.controller].states;
    require(request.state < states.size());
    require(request.effect < states[request.state].effects.size());
  }
  for (const AnimationEventWindow& window : output.event_windows) {
    require(window.animation < animations);
  }
  for (const AnimationEventWindow& window : output.sampled_animations) {
    require(window.animation < animations);
  }
  require(output.tracked_effect_instances.size() <= kMaxTrackedEffectInstances);
}

void tick_asset(std::string_view animation_text, std::string_view controller_text) {
  MolangNames names;
  AnimationReadResult<std::vector<Animation>> read =
      read_animations_document(animation_text, names, false);
  std::vector<Animation> animations;
  if (read.ok()) animations = read.take_value();
  IssueReport report(false);
  const ControllerText file{"fuzz.json", controller_text};
  ControllerSet set =
      select_controllers(read_controllers_document({&file, 1}, names, false, report), {}, report);
  bind_controller_queries(set, animations, names, report);
  if (set.controllers.empty()) return;

  std::vector<std::string> bones;
  std::vector<std::vector<std::optional<std::uint32_t>>> maps;
  for (const Animation& animation : animations) {
    std::vector<std::optional<std::uint32_t>>& map = maps.emplace_back();
    for (const BoneChannels& bone : animation.bones) {
      std::optional<std::uint32_t> index;
      for (std::size_t b = 0; b < bones.size(); ++b) {
        if (bones[b] == bone.name) index = static_cast<std::uint32_t>(b);
      }
      if (!index && bones.size() < kMaxBones) {
        index = static_cast<std::uint32_t>(bones.size());
        bones.push_back(bone.name);
      }
      map.push_back(index);
    }
  }
  std::vector<BoneMap> bone_maps(maps.begin(), maps.end());
  // The first target samples through plans, the second from its bone maps alone.
  std::vector<SamplingPlan> plans;
  for (std::size_t a = 0; a < animations.size(); ++a) {
    plans.push_back(plan_sampling(animations[a].bones, maps[a]));
  }
  std::vector<std::uint64_t> failed_bases;
  for (std::size_t a = 0; a < animations.size(); ++a) failed_bases.push_back(3 * a);
  std::vector<std::uint32_t> failed_words(8, 0);
  std::vector<PoseAccumulator> second_poses(kSecondTargetBones);
  const AnimationTarget target{.animations = animations,
                               .bone_maps = bone_maps,
                               .failed_bases = failed_bases,
                               .second_bone_maps = bone_maps,
                               .sampling_plans = plans};

  // The wearer's record, sized the way the scene sizes it.
  const std::size_t count = set.controllers.size();
  const std::size_t g = most_state_animations(set);
  std::vector<std::uint32_t> words(2 * count, 0);
  std::vector<float> times(2 * count, 0.0f);
  std::vector<float> delay_cache(kDelayCacheFloatsPerSlot * g * count, 0.0f);
  std::vector<float> animation_times(
      set.own_clocks || set.uses_anim_time_update ? 2 * g * count : 0, 0.0f);
  std::vector<float> variables(names.count(MolangNameTable::kVariables), 0.0f);
  float last_tick_time = -std::numeric_limits<float>::infinity();
  ReactionEnvelopes envelopes;
  envelopes.count = 1;
  envelopes.envelopes[0] = {
      .weight = -0.5f, .fade_seconds = 0.5f, .seconds_since_switch = 0.2f, .on = 1};
  MolangScope scope(names.count(MolangNameTable::kTemps), names.count(MolangNameTable::kQueries));
  ControllerTickScratch scratch;
  ControllerTickOutput output;
  std::vector<PoseAccumulator> poses(bones.size());
  std::vector<EffectRequest> requests;

  float previous = -std::numeric_limits<float>::infinity();
  for (const Frame& frame : frames()) {
    MolangEvalState eval{.scope = scope,
                         .variables = MolangVariableView(std::span<float>(variables)),
                         .seed_word1 = 11,
                         .seed_word2 = 0,
                         .shared_steps_left = kMolangStepsPerCall};
    requests.clear();
    const ControllerTickJob job{.set = &set,
                                .target = target,
                                .frame = {.time_base = 1000.0,
                                          .now = frame.now,
                                          .start_time = frame.start_time,
                                          .envelopes = &envelopes,
                                          .restart = frame.restart,
                                          .resync = frame.resync,
                                          .events_enabled = frame.events},
                                .record = {.controller_words = words,
                                           .controller_times = times,
                                           .delay_cache = delay_cache,
                                           .animation_times = animation_times,
                                           .failed_words = failed_words,
                                           .last_tick_time = &last_tick_time},
                                .eval = &eval,
                                .poses = poses,
                                .second_poses = second_poses,
                                .requests = &requests,
                                .output = &output};
    // A set the reader made always makes a valid job.
    require(tick_controllers(job, scratch));
    check_call(set, words, output, requests, animations.size());
    eval.shared_steps_left = kMolangStepsPerCall;
    step_animation_events({.animations = animations,
                           .windows = output.event_windows,
                           .envelopes = &envelopes,
                           .warped_windows = 1,
                           .previous_frame = previous,
                           .frame = frame.now},
                          eval, scratch.collected_scripts);
    previous = frame.now;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  if (split == std::string_view::npos) return 0;
  tick_asset(input.substr(0, split), input.substr(split + 1));
  return 0;
}
