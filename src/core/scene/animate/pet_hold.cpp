/*
 * Works out where a pet's role holds the wearer's root and how strongly. While a usable placement
 * is given, pet_placement_hold writes transform and weight to the play record; once it is gone,
 * that record feeds a fade out until its weight is set to 0. store_pet_play supplies the start
 * delay that a later hold reads when its frame brings none, and the play start for pet_play_start.
 */
#include "scene/animate/pet_hold.hpp"

#include <cmath>
#include <limits>

#include "scene/rig/pose_math.hpp"
#include "util/float_math.hpp"

namespace brisklume {
namespace {

constexpr std::size_t kTranslationColumn = 3;

// The placement scaled by s and turned by -yaw about the vertical axis.
Affine placement_transform(const EmotePlacement& placement, float s) {
  // At yaw 90 the x axis turns to +z. The scale reaches the three axes but not the position.
  const float a = -placement.yaw * kDegreesToRadiansF;
  const float c = std::cos(a);
  const float n = std::sin(a);
  return {s * c, 0, s * n, placement.x, 0, s, 0, placement.y, -s * n, 0, s * c, placement.z};
}

// Adds `sign` times the root's translation to the transform's.
void move_by_root(Affine& transform, const Affine& root, float sign) {
  for (std::size_t r = 0; r < 3; ++r) {
    const std::size_t at = 4 * r + kTranslationColumn;
    transform[at] = transform[at] + sign * root[at];
  }
}

}  // namespace

HoldRecord pet_placement_hold(const PetHoldFrame& frame, std::span<float> record, float* fade_out) {
  if (record.size() < kPlayRecordFloats || fade_out == nullptr) return {};
  float& fade_out_start = *fade_out;
  const std::optional<Affine> inverse_root = invert_affine(frame.root);
  const UniformScale scale = uniform_scale_of(frame.root);

  // A given placement also takes the fade-out path below when the root has no valid uniform scale
  // or no inverse.
  if (frame.placement && scale.valid && inverse_root) {
    const Affine placed = placement_transform(*frame.placement, scale.scale);
    Affine kept = placed;
    move_by_root(kept, frame.root, -1.0f);
    for (std::size_t i = 0; i < kept.size(); ++i) record[kPetRecordTransform + i] = kept[i];
    const float delay = frame.start_delay ? *frame.start_delay : record[kPetRecordStartDelay];
    const float weight = clamp_nan((frame.age - delay) / kEmoteFadeSeconds, 0.0f, 1.0f);
    record[kPetRecordWeight] = weight;
    fade_out_start = kMinusInfinity;
    return {1, compose_affine(*inverse_root, placed), weight};
  }

  if (!(record[kPetRecordWeight] > 0.0f)) return {};
  // Minus infinity marks that no fade out has begun, so the first frame on this path stamps its
  // time and later ones count from it.
  if (!std::isfinite(fade_out_start)) fade_out_start = frame.now;
  const float left = 1.0f - (frame.now - fade_out_start) / kEmoteFadeSeconds;
  if (!(left > 0.0f)) {
    record[kPetRecordWeight] = 0.0f;
    return {};
  }
  if (!inverse_root) return {};
  Affine placed;
  for (std::size_t i = 0; i < placed.size(); ++i) placed[i] = record[kPetRecordTransform + i];
  // A root at x 10 with a placement at x 12 left 2 in the record, so a root now at x 15 is held at
  // 17.
  move_by_root(placed, frame.root, 1.0f);
  // Time running backwards would push left above 1, hence the cap. A stored weight of 0.6 gives
  // 0.3 after 0.07 s.
  return {1, compose_affine(*inverse_root, placed),
          record[kPetRecordWeight] * (left < 1.0f ? left : 1.0f)};
}

void store_pet_play(std::span<float> record, float start_delay, std::uint64_t clip,
                    double play_start) {
  if (record.size() < kPlayRecordFloats) return;
  record[kPetRecordStartDelay] = start_delay;
  record[kPetRecordClip] = static_cast<float>(clip) + 1.0f;
  // The second float keeps what the first one rounds away: the float nearest to 100000.1 is
  // 100000.1015625, which leaves about -0.0015625.
  const float high = narrow_to_float(play_start);
  record[kPetRecordStart] = high;
  record[kPetRecordStart + 1] = narrow_to_float(play_start - static_cast<double>(high));
}

std::optional<double> pet_play_start(std::span<const float> record) {
  if (record.size() < kPlayRecordFloats) return std::nullopt;
  return static_cast<double>(record[kPetRecordStart]) +
         static_cast<double>(record[kPetRecordStart + 1]);
}

}  // namespace brisklume
