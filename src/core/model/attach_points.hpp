#pragma once
// The ten named points that cosmetics attach to, each following one rig bone at a fixed offset.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "model/geometry_model.hpp"

namespace brisklume {

enum class AttachSlot : std::uint8_t {
  feet = 0,
  body = 1,
  head = 2,
  right_hand = 3,
  left_hand = 4,
  back = 5,
  above_head = 6,
  left_wing_tip = 7,
  right_wing_tip = 8,
  tail = 9,
};
inline constexpr std::size_t kAttachSlotCount = 10;

struct AttachPoint {
  std::string_view name;       // the point's name, as bundles write it
  std::string_view bone_name;  // the rig bone whose posed transform the point follows
  // The elytra bone the wing tips follow once the scene holds the built-in elytra; on the bone
  // column otherwise. None for the other points.
  std::optional<std::string_view> wing_bone_name;
  ModelVec3 offset;  // model pixels, in the bone's space
};

// Indexed by AttachSlot.
inline constexpr std::array<AttachPoint, kAttachSlotCount> kAttachPoints = {{
    {"feet", "root", std::nullopt, {0.0f, 0.0f, 0.0f}},
    {"body", "body", std::nullopt, {0.0f, 18.0f, 0.0f}},
    {"head", "head", std::nullopt, {0.0f, 28.0f, 0.0f}},
    {"right_hand", "rightArm", std::nullopt, {-6.0f, 12.0f, 0.0f}},
    {"left_hand", "leftArm", std::nullopt, {6.0f, 12.0f, 0.0f}},
    {"back", "body", std::nullopt, {0.0f, 18.0f, -2.0f}},
    {"above_head", "head", std::nullopt, {0.0f, 34.0f, 0.0f}},
    {"left_wing_tip", "root", "leftWing", {5.0f, 4.0f, 4.0f}},
    {"right_wing_tip", "root", "rightWing", {-5.0f, 4.0f, 4.0f}},
    {"tail", "body", std::nullopt, {0.0f, 13.0f, -2.0f}},
}};

inline const AttachPoint& attach_point(AttachSlot slot) {
  return kAttachPoints.at(static_cast<std::size_t>(slot));
}

// The slot whose name is exactly `name` (case-sensitive); none for anything else.
std::optional<AttachSlot> parse_attach_slot(std::string_view name);

}  // namespace brisklume
