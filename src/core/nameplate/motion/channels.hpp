#pragma once
// Track sampling: the animations running for a wearer this frame (the active instances, made by
// the trigger and schedule step) become the drawable state of the plate. Per target (a layer, a
// group, the badge, the plate) and per channel (position, opacity, visible, sprite frame) one
// instance drives: the one whose source outranks the others among those with a track for it.
// Layers then take their groups' values along the parent chain, and layers bound to another
// layer move with it.
//
//   sample_layer_channels(bundle, scratch.active, programs, gates, row_layer_words, state);
//
// Every index the bundle holds is checked before use; one out of range counts as absent.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "nameplate/format/nameplate_bundle.hpp"
#include "nameplate/motion/animation_source.hpp"
#include "nameplate/motion/motion_gates.hpp"
#include "nameplate/motion/plate_state.hpp"
#include "nameplate/motion/programs.hpp"

namespace brisklume {

// One running animation of the wearer in this frame.
struct ActiveInstance {
  std::int64_t start = 0;   // the frame it started at; orders one-shots
  std::uint32_t frame = 0;  // the frame its keys are read at
  AnimationSource source{};
  bool operator==(const ActiveInstance&) const = default;
};

struct ChannelValues {
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  std::int32_t opacity = 255;  // 0..255
  bool visible = true;
  bool operator==(const ChannelValues&) const = default;
};

struct ChannelOffset {
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  bool operator==(const ChannelOffset&) const = default;
};

enum class TrackChannel : std::uint8_t { position = 0, opacity = 1, visible = 2, frame = 3 };
inline constexpr std::size_t kTrackChannelCount = 4;

// The instance driving one channel of a target and the track it drives it with; null members
// when no instance does.
struct DrivingTrack {
  const ActiveInstance* instance = nullptr;
  const TargetTrack* track = nullptr;
};

// Per channel of one target, the driving instance: among the instances whose source has a track
// aimed at the target with that channel (its first such track), the one that outranks the rest.
// For the badge and the plate the target index is not compared. One pass over the instances
// serves all four channels.
struct DrivingTracks {
  std::array<DrivingTrack, kTrackChannelCount> by_channel{};
  const DrivingTrack& operator[](TrackChannel channel) const {
    return by_channel[static_cast<std::size_t>(channel)];
  }
};
DrivingTracks driving_tracks(const NameplateBundle& bundle,
                             std::span<const ActiveInstance> instances, TrackTargetKind kind,
                             std::size_t index);

// Whether `later`, met after `current` in the list, drives instead: a greater source kind, or in
// the same kind a smaller schedule (index, event), a smaller reaction, or a later started
// one-shot (on equal starts the smaller index); the loop never replaces the loop.
bool outranks(const ActiveInstance& later, const ActiveInstance& current);

// Channel values of a target; position, opacity and visible of a reaction are read at its first
// frame while `any_motion` (reduced motion) holds.
ChannelValues target_channel_values(const NameplateBundle& bundle,
                                    std::span<const ActiveInstance> instances, TrackTargetKind kind,
                                    std::size_t index, bool any_motion, ProgramValues& programs);
ChannelOffset target_position(const NameplateBundle& bundle,
                              std::span<const ActiveInstance> instances, TrackTargetKind kind,
                              std::size_t index, bool any_motion, ProgramValues& programs);

// Writes the channel words of layer slots 0..31 (the rest reset), the plate offset and the badge
// of `state`. `disabled_layers` holds bit L of layer L in word L / 32 (a missing word: none).
void sample_layer_channels(const NameplateBundle& bundle, std::span<const ActiveInstance> instances,
                           ProgramValues& programs, const MotionGates& gates,
                           std::span<const std::uint32_t> disabled_layers,
                           WearerNameplateState& state);

}  // namespace brisklume
