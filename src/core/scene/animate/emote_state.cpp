/*
 * Turns the input decided for a slot into the weight, fade, flags and active animations of its
 * EmoteState. write_emote_state settles the start delay first, since the fade in counts from it,
 * then lets emote_play_weight fill the active list and say how much weight the play still allows.
 * The row's entry carries the delay and the last playing weight from frame to frame, and a fade
 * out scales that weight.
 */
#include "scene/animate/emote_state.hpp"

#include <algorithm>
#include <cmath>

#include "util/float_math.hpp"

namespace brisklume {
namespace {

void add_distinct(std::vector<std::uint64_t>& list, std::uint64_t animation) {
  if (std::find(list.begin(), list.end(), animation) == list.end()) list.push_back(animation);
}

float fade_ramp(float seconds) {
  return clamp_nan(seconds / kEmoteFadeSeconds, 0.0f, 1.0f);
}

// The weight the play allows before holding and fading out are applied, and whether a faded
// play has reached its end.
struct PlayWeight {
  float weight = 1.0f;
  bool finished = false;
};

PlayWeight emote_play_weight(const EmotePlayDescription& play, const Animation* clip, float elapsed,
                             float fade_in, EmoteState& state) {
  switch (play.kind) {
    case EmotePlayKind::clip: {
      state.active_animations.clear();
      state.active_animations.push_back(play.clip);
      // write_emote_state returns early for a clip play without a clip, so the pointer is not null
      // here.
      if (clip->loop == LoopMode::kLoop) return {fade_in, false};
      const float length = clip->animation_length;
      // The fade out begins at the clip's end, and finished is set right there while weight
      // remains. A 2 s clip at elapsed 2.07 gives (2 + 0.14 - 2.07) / 0.14 = 0.5 with finished
      // true.
      return {nan_min(fade_in, fade_ramp(length + kEmoteFadeSeconds - elapsed)), elapsed >= length};
    }
    case EmotePlayKind::controllers:
    case EmotePlayKind::controllers_ending: {
      state.active_animations.clear();
      for (const AnimationEventWindow& window : play.windows) {
        add_distinct(state.active_animations, window.animation);
      }
      for (const std::uint64_t animation : play.animations) {
        add_distinct(state.active_animations, animation);
      }
      const float remaining = play.remaining;
      // A NaN remaining means no known end, and the play keeps its weight. The ramp spends its
      // 0.14 s after the end, so a remaining of -0.07 gives half weight.
      if (play.kind == EmotePlayKind::controllers_ending && !std::isnan(remaining)) {
        return {nan_min(fade_in, fade_ramp(remaining + kEmoteFadeSeconds)), remaining <= 0.0f};
      }
      return {fade_in, false};
    }
    case EmotePlayKind::fixed:
      break;
  }
  return {1.0f, false};
}

}  // namespace

void write_emote_state(const EmoteStateInput& input, bool set_start_delay, float start_delay,
                       std::span<const Animation> animations, std::span<float> entry,
                       EmoteState& state, const EmotePlayDescription& play) {
  if (input.kind == EmoteInputKind::nothing) return;
  const Animation* clip =
      input.animation < animations.size() ? &animations[input.animation] : nullptr;
  if (clip == nullptr && play.kind == EmotePlayKind::clip) return;

  float delay = 0.0f;
  if (entry.size() > kEmoteEntryStartDelay) {
    if (set_start_delay) {
      entry[kEmoteEntryStartDelay] = start_delay;
      delay = start_delay;
    } else {
      delay = entry[kEmoteEntryStartDelay];
    }
  }
  const float elapsed = input.age - delay;
  const float fade_in = fade_ramp(elapsed);
  const PlayWeight allowed = emote_play_weight(play, clip, elapsed, fade_in, state);

  const bool faded = input.mode == kEmoteModeFaded;
  float fade = faded ? fade_in : 1.0f;
  float weight = 0.0f;
  std::uint32_t flags = input.flags;
  if (input.kind == EmoteInputKind::fading_out) {
    const float last = entry.size() > kEmoteEntryWeight ? entry[kEmoteEntryWeight] : 0.0f;
    // The entry is read but not written on this path, or the factor would compound from frame to
    // frame. With 0.8 stored, a factor of 0.5 gives 0.4, and a later 0.25 gives 0.2.
    weight = input.fade_factor * last;
    flags |= (weight > 0.0f ? kEmoteVisible : 0u) | kEmoteFadingOut;
    fade = 1.0f;
  } else {
    weight = faded ? allowed.weight : 1.0f;
    if (entry.size() > kEmoteEntryWeight) entry[kEmoteEntryWeight] = weight;
    if (weight > 0.0f) flags |= kEmoteVisible;
    if (allowed.finished && faded) flags |= kEmoteFinished;
    if (!faded) flags |= kEmoteNotFaded;
  }

  state.present = 1;
  state.weight = weight;
  state.fade = fade;
  state.flags = flags;
  state.placement = input.placement;
}

}  // namespace brisklume
