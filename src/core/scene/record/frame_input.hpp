#pragma once
// What the frame update takes for one wearer. The single frame builds it for the host's own
// wearer, the batched frame for every wearer it lists; the spans borrow the caller's input.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "scene/record/scene_settings.hpp"
#include "scene/rig/affine.hpp"

namespace brisklume {

// A clip the host asks the wearer to play.
struct FramePlay {
  std::uint64_t clip_id = 0;
  double age = 0.0;  // seconds since the clip started, before this frame
};

// The role the wearer takes in an emote played with others.
struct FrameRole {
  std::array<float, 4> place{};  // x, y, z, then yaw in degrees
  std::uint16_t index = 0;
};

struct FrameInput {
  std::optional<FramePlay> play;
  std::optional<FrameRole> role;
  // The 23 owner-query values; a batched wearer's block carries two more floats after them.
  std::span<const float> fixed_block;
  std::span<const float> variables;  // one per host variable
  std::uint64_t wearer_ordinal = 0;  // the wearer's position in the call
  std::uint64_t wearer_id = 0;
  Affine root = kIdentityAffine;
  std::uint32_t signal_bits = 0;
  bool hold = false;
  MotionLevel motion = MotionLevel::full;
};

}  // namespace brisklume
