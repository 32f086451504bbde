/*
 * Drives the controller tick for one wearer across many frames. Construction loads the asset, maps
 * animation bones to the target's bones and sizes the buffers. Each tick makes a new evaluation
 * state, resets the poses and passes a job over the members to tick_controllers, so the record and
 * variables left by one frame are where the next begins. The accessors decode the packed words and
 * look up values by name.
 */
#pragma once
// A controller asset with one wearer, for the tests of the controller tick: the wearer's record
// (words, times, delay cache, clocks, failed words, variables) lives here, and each call of
// tick() runs tick_controllers on it the way the scene does.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "controller/controller_runtime.hpp"
#include "controller/controller_tick.hpp"
#include "molang/eval.hpp"

#include "core/controller/controller_test_support.hpp"

namespace brisklume::testing {

// {"animations": {...}} with the given members.
inline std::string animations_json(std::string_view members) {
  // Several members must arrive already joined by commas; empty text gives an empty object.
  return R"({"animations":{)" + std::string(members) + "}}";
}

// {"animation_controllers": {...}} with the given members.
inline std::string controllers_json(std::string_view members) {
  return R"({"format_version":"1.10.0","animation_controllers":{)" + std::string(members) + "}}";
}

// The defaults describe an ordinary frame: no restart, no resync, events off and no start time.
struct TickCall {
  bool restart = false;
  bool resync = false;
  bool events = false;
  std::optional<float> start_time = std::nullopt;
  ControllerTickScratch* scratch = nullptr;  // lent instead of the harness's own
};

class TickHarness {
 public:
  // `bones` names the first target's bones; every animation bone of that name drives it.
  TickHarness(std::string_view animations, std::string_view controllers,
              std::vector<std::string> bones = {"body"})
      : asset(load_controller_asset(animations, controllers)), bones_(std::move(bones)) {
    // Tests are meant to start from documents that load cleanly, so any kept issue fails the test
    // at construction.
    for (const Issue& issue : asset.issues) {
      ADD_FAILURE() << "issue " << static_cast<int>(issue.code) << " at " << issue.path;
    }
    // Builds one map per animation with one entry per animation bone. With the target bones
    // {"body"}, an animation of "body" and "head" gets {0, empty}.
    for (const Animation& animation : asset.animations) {
      std::vector<std::optional<std::uint32_t>>& map = map_storage_.emplace_back();
      for (const BoneChannels& bone : animation.bones) {
        std::optional<std::uint32_t> index;
        for (std::size_t b = 0; b < bones_.size(); ++b) {
          // The loop doesn't stop at a match, so if a name occurs twice in bones_ the last index
          // wins.
          if (bones_[b] == bone.name) index = static_cast<std::uint32_t>(b);
        }
        map.push_back(index);
      }
      failed_bases.push_back(0);
    }
    // Runs only after the storage is complete, because growing a vector can move its elements and
    // invalidate references to them.
    for (const auto& map : map_storage_) bone_maps.emplace_back(map);
    target.animations = asset.animations;
    target.bone_maps = bone_maps;
    target.failed_bases = failed_bases;
    resize(asset.set.controllers.size());
  }
  // Also rules out implicit moves, so a harness stays at the address where it was built.
  TickHarness(const TickHarness&) = delete;
  TickHarness& operator=(const TickHarness&) = delete;

  // Room in the record for `controllers` controllers.
  void resize(std::size_t controllers) {
    // Words and times take two entries per controller; the other two buffers also scale with g.
    // For 2 controllers and g = 3 there are 4 words, 4 times and 12 animation times. assign also
    // zeroes earlier contents, but last_tick_time keeps its value.
    const std::size_t g = most_state_animations(asset.set);
    words.assign(2 * controllers, 0);
    times.assign(2 * controllers, 0.0f);
    delay_cache.assign(kDelayCacheFloatsPerSlot * g * controllers, 0.0f);
    animation_times.assign(2 * g * controllers, 0.0f);
  }

  // Built anew for each job, since resize may reallocate the vectors.
  ControllerRecord record() {
    return ControllerRecord{.controller_words = words,
                            .controller_times = times,
                            .delay_cache = delay_cache,
                            .animation_times = animation_times,
                            .failed_words = failed_words,
                            .last_tick_time = &last_tick_time};
  }

  ControllerFrameInput frame(float now, const TickCall& call = {}) const {
    return ControllerFrameInput{.now = now,
                                .start_time = call.start_time,
                                .envelopes = envelopes ? &*envelopes : nullptr,
                                .restart = call.restart,
                                .resync = call.resync,
                                .events_enabled = call.events};
  }

  // The variables are a span over the member, so writes last into later frames. The seed words are
  // fixed and the step budget starts full each time.
  MolangEvalState eval_state() {
    return MolangEvalState{.scope = scope,
                           .variables = MolangVariableView(std::span<float>(variables)),
                           .seed_word1 = 7,
                           .seed_word2 = 0,
                           .shared_steps_left = kMolangStepsPerCall};
  }

  // The job of a frame at `now` over the harness's record, poses and outputs.
  ControllerTickJob job(float now, MolangEvalState& eval, const TickCall& call = {}) {
    // The job keeps the address of eval, so eval must outlive it.
    return ControllerTickJob{.set = &asset.set,
                             .target = target,
                             .frame = frame(now, call),
                             .record = record(),
                             .eval = &eval,
                             .poses = poses,
                             .requests = &requests,
                             .output = &output};
  }

  // One frame at `now` with the poses reset to the identity first.
  void tick(float now, const TickCall& call = {}) {
    MolangEvalState eval = eval_state();
    // Done before job() is built, because assign may reallocate the poses.
    poses.assign(bones_.size(), PoseAccumulator{});
    EXPECT_TRUE(tick_controllers(job(now, eval, call), call.scratch ? *call.scratch : scratch))
        << "at " << now;
  }

  // Ticks from `from` to `to` in steps of `step` seconds (times computed as from + k x step).
  void tick_every(float from, float to, float step, const TickCall& first = {}) {
    // `first` applies to the first tick alone; the rest use the defaults. From 0 to 1 in steps of
    // 0.25 gives five ticks, the end included. The step must be positive, or the loop never passes
    // `to`.
    tick(from, first);
    for (int k = 1;; ++k) {
      const float now = from + step * static_cast<float>(k);
      if (now > to) break;
      tick(now);
    }
  }

  // Each controller has two words. In the first, the low byte is the current state and the next
  // byte the previous state plus one: 0x0102 means state 2, entered from state 0.
  std::uint64_t current(std::size_t c = 0) const { return words[2 * c] & 0xFFu; }
  std::string current_name(std::size_t c = 0) const {
    // Checked before current(c), which would otherwise read past the end of words.
    if (c >= asset.set.controllers.size()) return "no controller";
    const auto& states = asset.set.controllers[c].states;
    const std::uint64_t s = current(c);
    return s < states.size() ? states[s].name : "?";
  }
  // The previous state plus one; 0 for none.
  std::uint32_t previous_plus_one(std::size_t c = 0) const { return (words[2 * c] >> 8) & 0xFFu; }
  std::uint32_t held_states(std::size_t c = 0) const { return words[2 * c + 1]; }
  float entry_time(std::size_t c = 0) const { return times[2 * c]; }

  double variable(std::string_view name) const {
    const std::optional<std::uint16_t> id = asset.names.find(MolangNameTable::kVariables, name);
    EXPECT_TRUE(id) << "no variable " << name;
    // NaN compares unequal to everything, so a missing variable also fails an equality check in
    // the test.
    return id && *id < variables.size() ? variables[*id] : std::nan("");
  }
  void set_variable(std::string_view name, float value) {
    const std::optional<std::uint16_t> id = asset.names.find(MolangNameTable::kVariables, name);
    // ASSERT can be used here because the function returns void; the accessors that return a value
    // use EXPECT and a fallback.
    ASSERT_TRUE(id && *id < variables.size()) << "no variable " << name;
    variables[*id] = value;
  }
  double query(std::string_view name) const {
    const std::optional<std::uint16_t> id = asset.names.find(MolangNameTable::kQueries, name);
    EXPECT_TRUE(id) << "no query " << name;
    return id && *id < scope.query_values.size() ? scope.query_values[*id] : std::nan("");
  }

  ControllerAsset asset;
  std::vector<BoneMap> bone_maps;
  std::vector<std::uint64_t> failed_bases;
  std::vector<std::uint32_t> failed_words = std::vector<std::uint32_t>(8, 0);
  AnimationTarget target;

  std::vector<std::uint32_t> words;
  std::vector<float> times;
  std::vector<float> delay_cache;
  std::vector<float> animation_times;
  // Earlier than any finite time, so a new record can't be mistaken for one last ticked at 0.
  float last_tick_time = -std::numeric_limits<float>::infinity();
  std::optional<ReactionEnvelopes> envelopes;
  // Room for ids 0 to 63; the accessors check the id against this size.
  std::vector<float> variables = std::vector<float>(64, 0.0f);
  MolangScope scope;
  ControllerTickScratch scratch;
  ControllerTickOutput output;
  std::vector<PoseAccumulator> poses;
  std::vector<EffectRequest> requests;

 private:
  std::vector<std::string> bones_;
  // One inner list per animation, in the order of asset.animations; bone_maps is built from it.
  std::vector<std::vector<std::optional<std::uint32_t>>> map_storage_;
};

}  // namespace brisklume::testing
