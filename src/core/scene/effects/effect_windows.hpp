#pragma once
// The animations a slot ran for a wearer in this frame, as the effect engine takes them: every
// play window (the played clip, the reactions' plays) and every window of the controller tick
// becomes one EffectClipRun over the animation's timeline. The timelines are made once when the
// bundle is installed and kept in the slot beside it, so that a frame only fills a fixed array:
//
//   asset.effect_timelines = slot_effect_timelines(bundle);     // at install
//   thread_local EffectWindows windows;                           // a fixed array, made once
//   collect_effect_windows(slot.animation, asset.effect_timelines, windows);  // every frame
//   triggers.clip_runs = windows.runs();
//
// Only animations with a particle or sound event are handed over, at most kMostPlayWindows play
// windows and kMostControllerWindows controller windows, each list in its own order.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "effects/engine/effect_engine.hpp"
#include "scene/animate/slot_animation_state.hpp"
#include "scene/load/slot_effect_timelines.hpp"

namespace brisklume {

inline constexpr std::size_t kMostPlayWindows = 32;
inline constexpr std::size_t kMostControllerWindows = 32;

struct EffectWindows {
  std::array<EffectClipRun, kMostPlayWindows + kMostControllerWindows> all{};
  std::size_t count = 0;

  std::span<const EffectClipRun> runs() const { return std::span(all).first(count); }
};

// The play windows first, then the controller's windows when the controllers ticked this frame.
// Windows of animations past the timelines are passed over.
void collect_effect_windows(const SlotAnimationState& animation,
                            const SlotEffectTimelines& timelines, EffectWindows& windows);

}  // namespace brisklume
