#pragma once
// A hand-built animation with its effect timeline for the engine tests. Its events name effects
// by text and are resolved against the effect set when it is built, as the bundle loader resolves
// an animation's events, so the set must hold its names by then. An event of kind other stands
// for a timeline script. The timeline views the animation it holds: a TestTimeline is neither
// copied nor moved.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "animation/animation.hpp"
#include "effects/engine/effect_timeline.hpp"
#include "effects/read/effect_name_index.hpp"

namespace brisklume::testing {

struct TestEvent {
  TestEvent(float time, TimelineEventKind kind, std::string effect,
            std::optional<std::string> locator = std::nullopt)
      : time(time), kind(kind), effect(std::move(effect)), locator(std::move(locator)) {}

  float time = 0.0f;
  TimelineEventKind kind = TimelineEventKind::particle;
  std::string effect;
  std::optional<std::string> locator;
};

// An animation of the given length whose loop mode is a loop or once, with a loop delay of 0.
inline Animation test_animation(const EffectSet& set, float length, bool loops,
                                const std::vector<TestEvent>& events) {
  const EffectNameIndex index(set);
  Animation animation;
  animation.animation_length = length;
  animation.loop = loops ? LoopMode::kLoop : LoopMode::kOnce;
  for (const TestEvent& event : events) {
    AnimationEvent& added = animation.events.emplace_back();
    added.time = event.time;
    if (event.kind == TimelineEventKind::particle) {
      std::optional<std::string_view> locator;
      if (event.locator) locator = *event.locator;
      added.payload = ParticleEffectEvent{event.effect, event.locator.value_or(""), "",
                                          index.target(event.effect, locator)};
    } else if (event.kind == TimelineEventKind::sound) {
      added.payload = SoundEffectEvent{event.effect, index.target(event.effect, std::nullopt)};
    } else {
      added.payload = TimelineScriptEvent{MolangProgram::constant(0.0)};
    }
  }
  return animation;
}

struct TestTimeline : EffectTimeline {
  TestTimeline(const EffectSet& set, float length, bool loops, const std::vector<TestEvent>& events)
      : animation_(test_animation(set, length, loops, events)) {
    static_cast<EffectTimeline&>(*this) = effect_timeline(animation_);
  }
  TestTimeline(const TestTimeline&) = delete;
  TestTimeline& operator=(const TestTimeline&) = delete;

 private:
  Animation animation_;
};

}  // namespace brisklume::testing
