/*
 * Steps a slot's emote through playing, held, frozen and fading by comparing the frame's play with
 * what the entry kept from the last one. emote_state_input classes the play as restarted, changed
 * or continuing, rewrites the entry, and turns to fade_out_input when the play is gone or a hold
 * was let go. The entry and the fade-out start carry the state between calls; a fade-out start
 * that is not finite means no fade is running. freeze_held_emote changes the hold level that the
 * next step reads.
 */
#include "scene/animate/emote_machine.hpp"

#include <array>
#include <cmath>
#include <limits>

#include "util/float_math.hpp"
#include "util/saturate.hpp"
#include "wearer/signal_state.hpp"

namespace brisklume {
namespace {

// Owner signal channels the rules look at.
constexpr std::size_t kChannelIsSneaking = 0;
constexpr std::size_t kChannelIsSprinting = 1;
constexpr std::size_t kChannelIsSwimming = 2;
constexpr std::size_t kChannelIsFalling = 10;
constexpr std::size_t kChannelIsSleeping = 13;
constexpr std::size_t kChannelIsMoving = 16;

// Channels count from kSignalValuesStart within the block. A NaN value fails the comparison and
// reads as off.
bool signal_on(std::span<const float> signals, std::size_t channel) {
  const std::size_t at = kSignalValuesStart + channel;
  return at < signals.size() && signals[at] >= 0.5f;
}

bool entry_held(std::span<const float> entry) {
  return entry[kEmoteEntryHoldLevel] >= 0.5f;
}

// An invalid placement is stored as five zeros, so no coordinates of an earlier one stay behind.
void store_placement(std::span<float> entry, const EmotePlacement& placement) {
  const bool valid = placement.valid != 0;
  const std::array<float, 5> values{valid ? 1.0f : 0.0f, valid ? placement.x : 0.0f,
                                    valid ? placement.y : 0.0f, valid ? placement.z : 0.0f,
                                    valid ? placement.yaw : 0.0f};
  for (std::size_t i = 0; i < values.size(); ++i) entry[kEmoteEntryPlacement + i] = values[i];
}

EmotePlacement stored_placement(std::span<const float> entry) {
  const float* at = &entry[kEmoteEntryPlacement];
  return {at[0] >= 0.5f ? 1u : 0u, at[1], at[2], at[3], at[4]};
}

// The mode of a held emote: frozen once its pose was stored, else first held frame or not.
std::uint8_t held_mode(std::span<float> entry, bool first) {
  // Exact float equality works because freeze_held_emote stores this very constant. Testing it
  // first keeps a frozen entry from being set back to the plain held level.
  if (entry[kEmoteEntryHoldLevel] == kEmoteFrozenLevel) return kEmoteModeFrozen;
  entry[kEmoteEntryHoldLevel] = kEmoteHeldLevel;
  return first ? kEmoteModeHeldFirst : 0;
}

// Fades the entry's clip out from the first frame without its play; nothing once faded.
EmoteStateInput fade_out_input(const EmoteFrame& frame, std::span<float> entry, float& fade_out,
                               bool has_play) {
  // The entry keeps the clip number plus one, so 0 means no clip: clip 3 is stored as 4 and read
  // back below as 4 - 1 = 3.
  if (entry[kEmoteEntryClip] >= 1.0f && entry[kEmoteEntryWeight] > 0.0f) {
    if (!std::isfinite(fade_out)) fade_out = frame.now;
    // A quarter of the way through kEmoteFadeSeconds this is 0.75. It exceeds 1 when now lies
    // before the start, hence the cap at 1 below.
    const float left = 1.0f - (frame.now - fade_out) / kEmoteFadeSeconds;
    if (left > 0.0f) {
      std::uint8_t mode = kEmoteModeFaded;
      if (entry_held(entry)) {
        mode = entry[kEmoteEntryHoldLevel] == kEmoteFrozenLevel ? kEmoteModeFrozen : 0;
      }
      return {.kind = EmoteInputKind::fading_out,
              .fade_factor = left < 1.0f ? left : 1.0f,
              .animation = saturate_cast<std::uint64_t>(entry[kEmoteEntryClip] - 1.0f),
              .placement = stored_placement(entry),
              .age = entry[kEmoteEntryAge],
              .flags = 0,
              .mode = mode};
    }
  }
  // A weight of 0 keeps later calls from entering the fade branch again.
  entry[kEmoteEntryWeight] = 0.0f;
  // With a play still present, the clip and hold level must stay: the next frame then still sees a
  // continuing, once-held play and comes back here. Clearing them would make it start the same
  // play afresh.
  if (!has_play) {
    entry[kEmoteEntryClip] = 0.0f;
    entry[kEmoteEntryHoldLevel] = 0.0f;
  }
  return {};
}

}  // namespace

EmoteRules slot_emote_rules(const AssetSlot& slot) {
  if (!slot.asset || !slot.asset->shared_bundle || !slot.asset->record_sections.emote) return {};
  const CosmeticBundle& bundle = *slot.asset->shared_bundle;
  if (bundle.kind != BundleKind::emote || !bundle.rules) return {};
  return *bundle.rules;
}

// Sprinting counts only while the wearer also moves; sleeping and a hit stop the emote whatever
// the rules say. Moving and sprinting with neither allowed gives bits 4, 5 and 2: 16 + 32 + 4 =
// 52.
std::uint32_t emote_interruption_flags(std::span<const float> signals, const EmoteRules& rules,
                                       std::uint32_t signal_bits) {
  const bool moving = signal_on(signals, kChannelIsMoving);
  std::uint32_t flags = 0;
  if (moving && !rules.allow_walking) flags |= kEmoteStopMoving;
  if (moving && signal_on(signals, kChannelIsSprinting) && !rules.allow_sprinting) {
    flags |= kEmoteStopSprinting;
  }
  if (signal_on(signals, kChannelIsSneaking) && !rules.allow_crouching) {
    flags |= kEmoteStopCrouching;
  }
  if (signal_on(signals, kChannelIsFalling) && !rules.allow_falling) flags |= kEmoteStopFalling;
  if (signal_on(signals, kChannelIsGliding) && !rules.allow_elytra_flying) {
    flags |= kEmoteStopGliding;
  }
  if (signal_on(signals, kChannelIsSwimming) && !rules.allow_swimming) {
    flags |= kEmoteStopSwimming;
  }
  if (signal_on(signals, kChannelIsSleeping)) flags |= kEmoteStopSleeping;
  if ((signal_bits & kEmoteStopHitEvent) != 0) flags |= kEmoteStopHit;
  if (flags != 0) flags |= kEmoteInterrupted;
  return flags;
}

EmoteStateInput emote_state_input(const EmoteFrame& frame, std::span<float> entry,
                                  float* fade_out) {
  if (entry.size() < kEmoteEntryFloats || fade_out == nullptr) return {};
  float& fade_out_start = *fade_out;
  if (!frame.play) return fade_out_input(frame, entry, fade_out_start, false);

  const EmotePlay& play = *frame.play;
  // These comparisons need last frame's age and clip, so they come before the entry is
  // overwritten. A stored age of 2.0 against a play age of 0.1 is a restart; an age that grows is
  // not.
  const bool restarted = entry[kEmoteEntryAge] - play.age > kEmoteRestartSeconds;
  const bool changed = entry[kEmoteEntryClip] != static_cast<float>(play.clip) + 1.0f;
  const bool held = play.requested && frame.hold;
  const bool was_held = entry_held(entry);
  // A held entry survives a restart of the same clip as long as the hold goes on. An entry that
  // was not held continues only without a restart and with no fade started.
  const bool continues = was_held ? !changed && !(restarted && !held)
                                  : !changed && !restarted && !std::isfinite(fade_out_start);
  if (!continues) entry[kEmoteEntryHoldLevel] = 0.0f;

  // The entry is updated before the release branch below, so a released hold fades with this
  // frame's age and placement.
  entry[kEmoteEntryClip] = static_cast<float>(play.clip) + 1.0f;
  entry[kEmoteEntryAge] = play.age;
  store_placement(entry, frame.placement);
  entry[kEmoteEntryMissingVariable] = frame.missing_variable ? 1.0f : 0.0f;

  std::uint8_t mode = kEmoteModeFaded;
  if (held) {
    // Minus infinity is not finite, which marks that no fade runs; the next fade then takes its
    // own start time.
    fade_out_start = kMinusInfinity;
    mode = held_mode(entry, !was_held && !restarted);
  } else if (continues && was_held) {
    // A released hold fades out from where it stood.
    return fade_out_input(frame, entry, fade_out_start, true);
  } else {
    fade_out_start = kMinusInfinity;
  }
  return {.kind = EmoteInputKind::playing,
          .fade_factor = 0.0f,
          .animation = play.clip,
          .placement = frame.placement,
          .age = play.age,
          .flags = frame.interruptions,
          .mode = mode};
}

// The level is set without looking at the old one, so call this only for an entry that is held.
// While the hold continues, held_mode answers kEmoteModeFrozen from the next frame on.
void freeze_held_emote(std::span<float> entry, float now) {
  if (entry.size() <= kEmoteEntryFrozenTime) return;
  entry[kEmoteEntryHoldLevel] = kEmoteFrozenLevel;
  entry[kEmoteEntryFrozenTime] = now;
}

}  // namespace brisklume
