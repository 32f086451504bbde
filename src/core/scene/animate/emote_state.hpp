#pragma once
// What an emote shows on one slot for the wearer being animated: its weight and fade, the flags
// the host reads to stop it, where a role puts the wearer, and the bones it takes over. The
// animation step decides an EmoteStateInput for the slot (emote_machine.hpp) and, once the slot
// is animated, writes the state:
//
//   EmoteStateInput input = emote_state_input(...);                  // before animating
//   ... sample the clip or tick the controllers ...
//   write_emote_state(input, sampled, start_delay, slot_animations, entry, slot.emote,
//                     EmotePlayDescription::played_clip(clip));
//
// The emote entry is a wearer's row area of kEmoteEntryFloats floats; shorter entries are read
// and written only as far as they reach. Nothing here allocates once the active list has grown.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "animation/animation.hpp"
#include "animation/animation_events.hpp"
#include "asset/cosmetic_bundle.hpp"
#include "scene/record/row_areas.hpp"

namespace brisklume {

// Emotes fade in after their start delay, and out after their end or their release, over this.
inline constexpr float kEmoteFadeSeconds = 0.14f;

// The floats of a row's emote entry.
inline constexpr std::size_t kEmoteEntryClip = 0;  // the clip + 1, 0 for none
inline constexpr std::size_t kEmoteEntryAge = 1;   // the age seen in the last frame
inline constexpr std::size_t kEmoteEntryWeight = 2;
inline constexpr std::size_t kEmoteEntryStartDelay = 3;  // stored when the clip was sampled
inline constexpr std::size_t kEmoteEntryPlacement = 4;   // valid (1.0), then x, y, z, yaw
inline constexpr std::size_t kEmoteEntryMissingVariable = 9;
inline constexpr std::size_t kEmoteEntryHoldLevel = 10;  // at least 0.5 held, 2 once frozen
inline constexpr std::size_t kEmoteEntryFrozenTime = 11;
static_assert(kEmoteEntryFrozenTime < kEmoteEntryFloats);

// Hold levels of the entry.
inline constexpr float kEmoteHeldLevel = 1.0f;
inline constexpr float kEmoteFrozenLevel = 2.0f;

// Flags of an EmoteState. The interruption bits (emote_machine.hpp) come in with the input.
inline constexpr std::uint32_t kEmoteVisible = 1u << 0;    // weight above 0
inline constexpr std::uint32_t kEmoteFinished = 1u << 1;   // a faded play reached its end
inline constexpr std::uint32_t kEmoteFadingOut = 1u << 3;  // after the play ended
inline constexpr std::uint32_t kEmoteNotFaded = 1u << 12;  // held, shown at full weight

// Where a role puts the wearer, in game blocks and degrees.
struct EmotePlacement {
  std::uint32_t valid = 0;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float yaw = 0.0f;

  friend bool operator==(const EmotePlacement&, const EmotePlacement&) = default;
};

struct EmoteState {
  // The part-model bone that received the role placement in this frame.
  std::optional<std::uint32_t> placed_bone;
  std::vector<std::uint64_t> active_animations;
  std::vector<std::uint8_t> animated_bones;  // per part-model bone: 1 when the emote moves it
  // Copied from the bundle for an emote with an emote entry; the defaults everywhere else.
  EmoteRules rules;
  EmotePlacement placement;
  float weight = 0.0f;
  float fade = 0.0f;
  std::uint32_t flags = 0;
  std::uint8_t present = 0;
};

enum class EmoteInputKind : std::uint32_t { playing = 0, fading_out = 1, nothing = 2 };

// How an emote is shown: faded in and out with its clip, or (held) at full weight.
inline constexpr std::uint8_t kEmoteModeHeldFirst = 1;  // the first held frame
inline constexpr std::uint8_t kEmoteModeFaded = 2;
inline constexpr std::uint8_t kEmoteModeFrozen = 4;  // held and frozen: restored, not animated

struct EmoteStateInput {
  EmoteInputKind kind = EmoteInputKind::nothing;
  float fade_factor = 0.0f;  // fading out: what is left of the last weight
  std::uint64_t animation = 0;
  EmotePlacement placement;
  float age = 0.0f;  // seconds
  std::uint32_t flags = 0;
  std::uint8_t mode = kEmoteModeFaded;  // any other value is shown unfaded
};

// What the slot played in this frame.
enum class EmotePlayKind : std::uint32_t {
  controllers = 0,         // the controllers' animations
  controllers_ending = 1,  // ...which end after `remaining` seconds
  clip = 2,                // one played clip
  fixed = 4,               // a fixed weight; the active list is the caller's
};

struct EmotePlayDescription {
  EmotePlayKind kind = EmotePlayKind::fixed;
  std::uint64_t clip = 0;  // for EmotePlayKind::clip
  // The controllers' animations: those of the windows, then the indices.
  std::span<const AnimationEventWindow> windows{};
  std::span<const std::uint64_t> animations{};
  float remaining = std::numeric_limits<float>::quiet_NaN();

  static EmotePlayDescription played_clip(std::uint64_t index) {
    return {.kind = EmotePlayKind::clip, .clip = index};
  }
};

// Writes the slot's state from the input: nothing for EmoteInputKind::nothing, nor for a played
// clip whose index lies beyond `animations`. `start_delay` is stored in the entry when
// `set_start_delay` is given, else the entry's is used (0 for an entry without one); the fade in
// runs from it. A fading-out input scales the entry's last weight; a playing one stores its weight
// there.
void write_emote_state(const EmoteStateInput& input, bool set_start_delay, float start_delay,
                       std::span<const Animation> animations, std::span<float> entry,
                       EmoteState& state, const EmotePlayDescription& play);

}  // namespace brisklume
