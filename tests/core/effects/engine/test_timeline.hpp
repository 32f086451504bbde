#pragma once
// A hand-built animation timeline for the engine tests. Its events name effects by text and are
// resolved against the effect set when it is built, as the bundle loader resolves an animation's
// events, so the set must hold its names by then. Its window unrolls loops the plain way (the
// events after `previous` in the loop it falls in, then those up to `current` in the loop that
// one falls in) and records every window it was asked for (unless `record` is cleared, as the
// effect benchmark does to allocate nothing).
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

class TestTimeline final : public EffectTimeline {
 public:
  TestTimeline(const EffectSet& set, float length, bool loops, std::vector<TestEvent> events)
      : length_(length), loops_(loops), events_(std::move(events)) {
    const EffectNameIndex index(set);
    for (const TestEvent& event : events_) {
      std::optional<std::string_view> locator;
      if (event.kind == TimelineEventKind::particle && event.locator) locator = *event.locator;
      targets_.push_back(index.target(event.effect, locator));
    }
  }

  float length() const override { return length_; }
  bool loops() const override { return loops_; }
  float loop_delay_floor() const override { return 0.0f; }
  std::size_t event_count() const override { return events_.size(); }
  TimelineEffectEvent event(std::size_t position) const override {
    const TestEvent& event = events_[position];
    return {event.time, event.kind, targets_[position]};
  }

  TimelineEventWindow window(float previous, float current, float start_offset,
                             float loop_delay) const override {
    if (record) windows.emplace_back(previous, current);
    TimelineEventWindow window;
    if (!(current > previous)) return window;
    const float period = loops_ ? length_ + std::fmax(loop_delay, 0.0f) : 0.0f;
    if (period <= 0.0f) {
      add_run(window, previous - start_offset, current - start_offset, start_offset);
      return window;
    }
    const double from_loop =
        previous < start_offset ? -1.0 : std::floor((previous - start_offset) / period);
    const double to_loop = std::floor((current - start_offset) / period);
    if (to_loop < 0.0) return window;
    const float to_base = start_offset + static_cast<float>(to_loop) * period;
    if (from_loop == to_loop) {
      add_run(window, previous - to_base, current - to_base, to_base);
      return window;
    }
    if (from_loop >= 0.0) {
      const float from_base = start_offset + static_cast<float>(from_loop) * period;
      add_run(window, previous - from_base, length_, from_base);
    }
    add_run(window, -std::numeric_limits<float>::infinity(), current - to_base, to_base);
    return window;
  }

  bool record = true;
  mutable std::vector<std::pair<float, float>> windows;

 private:
  // The events with from < time <= to (and time <= length), at loop base `base`.
  void add_run(TimelineEventWindow& window, float from, float to, float base) const {
    std::size_t begin = 0;
    while (begin < events_.size() && !(events_[begin].time > from)) ++begin;
    std::size_t end = begin;
    while (end < events_.size() && events_[end].time <= to && events_[end].time <= length_) ++end;
    if (end > begin) window.runs[window.run_count++] = {begin, end, base};
  }

  float length_;
  bool loops_;
  std::vector<TestEvent> events_;
  std::vector<EffectTarget> targets_;  // one per event
};

}  // namespace brisklume::testing
