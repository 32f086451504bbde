// Any bytes read as an animation document, strict and lenient. A read either fails with one of
// the four errors or gives animations whose keyframes are sorted and whose listing names only
// compiled programs; every animation read is then sampled at ordinary and odd times, with its
// delays drawn through a small cache, and must not fault whatever its keys and Molang hold;
// its events are cut into windows over several loops and walked with a script cursor, whose
// runs must stay inside the event list and whose progress must stay within [0, 1].
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "animation/animation_expressions.hpp"
#include "animation/animation_reader.hpp"
#include "animation/animation_sampling.hpp"
#include "animation/animation_timeline.hpp"
#include "util/float_math.hpp"

namespace {

using namespace brisklume;

void require(bool condition) {
  if (!condition) std::abort();
}

void check_animation(const Animation& animation) {
  for (const BoneChannels& bone : animation.bones) {
    for (const std::vector<Keyframe>* keyframes : {&bone.rotation, &bone.position, &bone.scale}) {
      for (std::size_t i = 1; i < keyframes->size(); ++i) {
        require(!total_order_less((*keyframes)[i].time, (*keyframes)[i - 1].time));
      }
    }
  }
  for (std::size_t i = 1; i < animation.events.size(); ++i) {
    require(!total_order_less(animation.events[i].time, animation.events[i - 1].time));
  }
  for (const ExpressionEntry& entry : list_animation_expressions(animation)) {
    require(entry.program->node_count() > 0);
  }
}

void sample_animation(const Animation& animation, std::size_t index) {
  MolangScope scope;
  std::vector<double> variables;
  MolangEvalState state{.scope = scope, .variables = MolangVariableView(variables)};
  std::vector<std::optional<std::uint32_t>> bone_map;
  for (std::size_t i = 0; i < animation.bones.size(); ++i) {
    bone_map.push_back(static_cast<std::uint32_t>(i % 4));
  }
  std::vector<PoseAccumulator> poses(4);
  std::vector<std::uint32_t> failed_words(2);
  float delay_cache[2 * kDelayCacheEntryFloats] = {};
  constexpr float kInf = std::numeric_limits<float>::infinity();
  for (const float running :
       {-1.0f, 0.0f, 0.37f, 1.0f, 2.5f, 1e9f, kInf, std::numeric_limits<float>::quiet_NaN()}) {
    state.shared_steps_left = kMolangStepsPerCall;
    const AnimationDelays delays =
        animation_delays(animation, index, state, static_cast<double>(running), delay_cache);
    const std::optional<float> time = animation_sample_time(animation, running, delays);
    const std::uint64_t failures =
        sample_bone_channels({animation.bones, bone_map, time.value_or(running), 0.5f}, state,
                             FailedChannelBits{failed_words, index}, poses);
    require(failures <= 3 * animation.bones.size());
  }
}

void walk_events(const Animation& animation) {
  const std::size_t count = animation.events.size();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float windows[][2] = {{-1.0f, 0.0f}, {0.0f, 0.4f}, {0.3f, 2.9f},
                              {2.9f, 1.0f},  {0.5f, 1e7f}, {kNaN, 1.0f}};
  for (const auto& window : windows) {
    const EventWindow events = timeline_window(animation, window[0], window[1], 0.25f, 0.5f);
    require(events.run1.end <= count && events.run2.end <= count);
  }
  const ScriptEventLoops loops{.first_loop = 0,
                               .last_loop = 3,
                               .first_start = count / 2,
                               .last_end = count,
                               .loop_end = count,
                               .offset = 0.1f,
                               .period = animation.animation_length,
                               .skip = 1};
  ScriptEventCursor cursor(animation.events, loops,
                           ScriptEventWindow{.start = 0.0f, .duration = 2.0f});
  while (const std::optional<TimelineScriptStep> step = events_between(cursor)) {
    require(std::isnan(step->progress) || (step->progress >= 0.0f && step->progress <= 1.0f));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const bool strict : {true, false}) {
    MolangNames names;
    const AnimationReadResult<std::vector<Animation>> read =
        read_animations_document(text, names, strict);
    if (!read) {
      require(!animation_read_error_text(read.error()).empty());
      continue;
    }
    for (std::size_t i = 0; i < read.value().size(); ++i) {
      check_animation(read.value()[i]);
      sample_animation(read.value()[i], i);
      walk_events(read.value()[i]);
    }
  }
  return 0;
}
