#pragma once
// A pet that takes a role in its wearer's emote holds the wearer at the role's place: for the
// slot, pet_placement_hold gives the transform the wearer's root must take (relative to the root)
// and how strongly, fading in after the clip's start delay and out once the play stops. The pet's
// play record in the wearer's row remembers the placement between frames (relative to the
// root's translation, so that a wearer who moves on keeps it) and the clip that was sampled:
//
//   store_pet_play(areas.play_record, start_delay, clip, play_start);  // the clip was sampled
//   slot.hold = pet_placement_hold(pet_frame, areas.play_record, areas.fade_out);
//
// A record shorter than kPlayRecordFloats, or no fade-out float (null), holds nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "scene/animate/emote_state.hpp"
#include "scene/record/row_areas.hpp"
#include "scene/rig/affine.hpp"

namespace brisklume {

// The floats of a pet's play record.
inline constexpr std::size_t kPetRecordTransform = 0;  // 12 floats, row by row
inline constexpr std::size_t kPetRecordWeight = 12;
inline constexpr std::size_t kPetRecordStartDelay = 13;
inline constexpr std::size_t kPetRecordClip = 14;   // the clip + 1
inline constexpr std::size_t kPetRecordStart = 15;  // the play start, then what a float lost of it
static_assert(kPetRecordStart + 2 == kPlayRecordFloats);

// What a slot asks of its wearer's root in this frame.
struct HoldRecord {
  std::uint32_t valid = 0;
  Affine transform = kIdentityAffine;  // relative to the wearer's root
  float weight = 0.0f;
};

struct PetHoldFrame {
  // The role placement while the pet takes a role in a play; none otherwise.
  std::optional<EmotePlacement> placement;
  Affine root = kIdentityAffine;  // the wearer's root from the frame
  float age = 0.0f;               // of the play, in seconds
  // The start delay of the clip when it was sampled in this frame; else the record's.
  std::optional<float> start_delay;
  float now = 0.0f;  // the row's relative time
};

// Updates the record and the fade-out start and returns the slot's hold.
HoldRecord pet_placement_hold(const PetHoldFrame& frame, std::span<float> record, float* fade_out);

// Remembers the sampled clip and its start (row time) in the record.
void store_pet_play(std::span<float> record, float start_delay, std::uint64_t clip,
                    double play_start);

// The play start the record holds, as precisely as it was stored; none without a record.
std::optional<double> pet_play_start(std::span<const float> record);

}  // namespace brisklume
