#pragma once
// The animations of a nameplate bundle, as the manifest's "animations" object declares them and
// the runtime plays them: the loop, which plays all the time; schedules, each a weighted set of
// events that the runtime picks from at random moments; reactions, which play while an owner
// signal holds; and one-shots, which play once when their trigger fires.
#include <cstdint>
#include <string>
#include <vector>

#include "nameplate/format/animation_tracks.hpp"
#include "nameplate/format/animation_trigger.hpp"

namespace brisklume {

// Whether a reaction keeps playing when the player asks for reduced motion.
enum class ReducedMode : std::uint8_t { hold = 0, drop = 1 };

// A schedule's chance in fixed point: this is a chance of 1.
inline constexpr std::uint32_t kScheduleChanceOne = 1u << 24;

struct ScheduleEvent {
  NameplateAnimation animation{};
  std::uint16_t weight = 1;  // 1..1000
  bool operator==(const ScheduleEvent&) const = default;
};

struct NameplateSchedule {
  std::string id{};                     // 1 to 64 of a-z, 0-9 and "_"; unique among the schedules
  std::vector<ScheduleEvent> events{};  // in document order
  std::uint64_t seed = 0;               // FNV-1a of the id, then the SplitMix64 finaliser
  std::uint32_t chance = kScheduleChanceOne;
  std::uint16_t window = 1;  // frames, 1..65535
  std::uint16_t jitter = 0;  // frames, 0..window
  bool operator==(const NameplateSchedule&) const = default;
};

struct NameplateReaction {
  NameplateAnimation animation{};  // as long as the bundle's loop
  ReducedMode reduced = ReducedMode::hold;
  std::uint8_t signal = 0;  // an on/off owner query
  bool operator==(const NameplateReaction&) const = default;
};

struct NameplateOneShot {
  NameplateAnimation animation{};  // as long as its "length"
  OneShotTrigger trigger = OneShotTrigger::start;
  // The owner query of a start or stop, the seconds of an appear, 0 for an equip.
  std::uint8_t signal = 0;
  bool restart = false;  // a firing while it plays starts it over
  bool operator==(const NameplateOneShot&) const = default;
};

struct NameplateAnimations {
  NameplateAnimation loop{};                   // named "loop", as long as the bundle's loop
  std::vector<NameplateSchedule> schedules{};  // in order of their ids' first appearance
  std::vector<NameplateReaction> reactions{};  // in document order
  std::vector<NameplateOneShot> one_shots{};   // in document order
  bool operator==(const NameplateAnimations&) const = default;
};

// Whether `question` holds for some animation of the bundle: the loop, an event of a schedule, a
// reaction or a one-shot.
template <class Question>
bool any_animation(const NameplateAnimations& animations, Question question) {
  if (question(animations.loop)) return true;
  for (const NameplateSchedule& schedule : animations.schedules) {
    for (const ScheduleEvent& event : schedule.events) {
      if (question(event.animation)) return true;
    }
  }
  for (const NameplateReaction& reaction : animations.reactions) {
    if (question(reaction.animation)) return true;
  }
  for (const NameplateOneShot& one_shot : animations.one_shots) {
    if (question(one_shot.animation)) return true;
  }
  return false;
}

}  // namespace brisklume
