#pragma once
// A play window: one animation that ran on a slot for the wearer in this frame, as the
// animation step and the reactions record it so that the events the animation passed over can
// be stepped and handed to the effect engine. The slot keeps a list of them, emptied at the start
// of every wearer's step.
//
//   windows.push_back(PlayWindow{.from_rule = 1, .rule = r, .animation = a, .delays = delays,
//                                .play_time = t, .elapsed = t,
//                                .just_started = t <= kJustStartedSeconds});
#include <cstdint>

#include "animation/animation_sampling.hpp"

namespace brisklume {

// A play this young counts as just started.
inline constexpr float kJustStartedSeconds = 0.25f;

struct PlayWindow {
  std::uint32_t kind = 0;  // 1: the speed warp advanced incrementally in this frame
  float warp_start = 0.0f;
  // The moment the play is keyed by, relative to the row's base time; only with stamp_valid.
  std::uint32_t stamp_valid = 0;
  float stamp_offset = 0.0f;
  float stamp = 0.0f;
  float stamp_copy = 0.0f;
  std::uint32_t from_rule = 0;  // 1: started or held by reaction `rule`
  std::uint32_t rule = 0;
  std::uint64_t animation = 0;  // index into the slot's animations
  AnimationDelays delays;
  float play_time = 0.0f;  // seconds the animation has played, warped
  float elapsed = 0.0f;    // seconds since it started
  std::uint8_t just_started = 0;
  std::uint8_t jumped = 0;  // the play's start moved by more than kJustStartedSeconds
};

}  // namespace brisklume
