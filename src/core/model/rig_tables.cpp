/*
 * Keeps the rest pose of each rig in constant tables and answers lookups by rig or by name. A
 * RigKind value indexes the name list directly and picks a bone table through a switch, and bone
 * searches scan the table that rig_bones returns. Parent links and search results are row numbers,
 * so the order of rows is part of the data.
 */
#include "model/rig_tables.hpp"

#include <array>

#include "util/fault.hpp"

namespace brisklume {
namespace {

// Parents are rows of this same table, and each stands above its children: "hat" has parent 2,
// which is "head". Inserting or moving a row means renumbering the parents that point past it.
constexpr RigBone kPlayerRig[] = {
    {"root", {0.0f, 0.0f, 0.0f}, std::nullopt}, {"body", {0.0f, 24.0f, 0.0f}, 0},
    {"head", {0.0f, 24.0f, 0.0f}, 0},           {"hat", {0.0f, 24.0f, 0.0f}, 2},
    {"rightArm", {-5.0f, 22.0f, 0.0f}, 0},      {"leftArm", {5.0f, 22.0f, 0.0f}, 0},
    {"rightLeg", {-1.9f, 12.0f, 0.0f}, 0},      {"leftLeg", {1.9f, 12.0f, 0.0f}, 0},
};

constexpr RigBone kActorRig[] = {
    {"root", {0.0f, 0.0f, 0.0f}, std::nullopt},
};

constexpr RigBone kBoatRig[] = {
    {"root", {0.0f, 24.0f, 0.0f}, std::nullopt}, {"bottom", {0.0f, 21.0f, -1.0f}, 0},
    {"back", {-15.0f, 20.0f, -4.0f}, 0},         {"front", {15.0f, 20.0f, 0.0f}, 0},
    {"right", {0.0f, 20.0f, 9.0f}, 0},           {"left", {0.0f, 20.0f, -9.0f}, 0},
    {"left_paddle", {3.0f, 29.0f, -9.0f}, 0},    {"right_paddle", {3.0f, 29.0f, 9.0f}, 0},
    {"chest_bottom", {-2.0f, 29.0f, 6.0f}, 0},   {"chest_lid", {-2.0f, 33.0f, 6.0f}, 0},
    {"chest_lock", {-1.0f, 30.0f, 1.0f}, 0},
};

constexpr RigBone kMinecartRig[] = {
    {"root", {0.0f, 24.0f, 0.0f}, std::nullopt},
    {"bottom", {0.0f, 20.0f, 0.0f}, 0},
    {"front", {-9.0f, 20.0f, 0.0f}, 0},
    {"back", {9.0f, 20.0f, 0.0f}, 0},
    {"left", {0.0f, 20.0f, 7.0f}, 0},
    {"right", {0.0f, 20.0f, -7.0f}, 0},
};

// Two levels hang below "root" here: "left_ear" has parent 5 ("head"), whose own parent is 4
// ("head_parts"), while the mane and tack pieces hang on row 4 directly.
constexpr RigBone kHorseRig[] = {
    {"root", {0.0f, 24.0f, 0.0f}, std::nullopt},
    {"body", {0.0f, 13.0f, -5.0f}, 0},
    {"tail", {0.0f, 18.0f, -7.0f}, 1},
    {"saddle", {0.0f, 13.0f, -5.0f}, 1},
    {"head_parts", {0.0f, 20.0f, 12.0f}, 0},
    {"head", {0.0f, 20.0f, 12.0f}, 4},
    {"left_ear", {0.0f, 20.0f, 12.0f}, 5},
    {"right_ear", {0.0f, 20.0f, 12.0f}, 5},
    {"mane", {0.0f, 20.0f, 12.0f}, 4},
    {"upper_mouth", {0.0f, 20.0f, 12.0f}, 4},
    {"left_saddle_mouth", {0.0f, 20.0f, 12.0f}, 4},
    {"right_saddle_mouth", {0.0f, 20.0f, 12.0f}, 4},
    {"left_saddle_line", {0.0f, 20.0f, 12.0f}, 4},
    {"right_saddle_line", {0.0f, 20.0f, 12.0f}, 4},
    {"head_saddle", {0.0f, 20.0f, 12.0f}, 4},
    {"mouth_saddle_wrap", {0.0f, 20.0f, 12.0f}, 4},
    {"left_hind_leg", {4.0f, 10.0f, -7.0f}, 0},
    {"right_hind_leg", {-4.0f, 10.0f, -7.0f}, 0},
    {"left_front_leg", {4.0f, 10.0f, 10.0f}, 0},
    {"right_front_leg", {-4.0f, 10.0f, 10.0f}, 0},
};

// Entry order must follow the RigKind numbers, since both name functions cast between index and
// enum.
constexpr std::array<std::string_view, 6> kRigNames = {"player", "",         "actor",
                                                       "boat",   "minecart", "horse"};

}  // namespace

std::string_view rig_name(RigKind rig) {
  // A value past the last name makes at() throw std::out_of_range instead of reading beyond the
  // array.
  return kRigNames.at(static_cast<std::size_t>(rig));
}

std::optional<RigKind> parse_rig_name(std::string_view name) {
  // Without this check an empty name would match entry 1 and return RigKind::unnamed.
  if (name.empty()) return std::nullopt;
  for (std::size_t i = 0; i < kRigNames.size(); ++i) {
    if (kRigNames[i] == name) return static_cast<RigKind>(i);
  }
  return std::nullopt;
}

std::span<const RigBone> rig_bones(RigKind rig) {
  switch (rig) {
    case RigKind::player:
      return kPlayerRig;
    case RigKind::unnamed:
      return {};
    case RigKind::actor:
      return kActorRig;
    case RigKind::boat:
      return kBoatRig;
    case RigKind::minecart:
      return kMinecartRig;
    case RigKind::horse:
      return kHorseRig;
  }
  // Reached only when the value is none of the enumerators, such as a cast from 6.
  raise_fault("unknown rig");
}

std::optional<std::size_t> find_rig_bone(RigKind rig, std::string_view name) {
  const std::span<const RigBone> bones = rig_bones(rig);
  for (std::size_t row = 0; row < bones.size(); ++row) {
    if (bones[row].name == name) return row;
  }
  return std::nullopt;
}

}  // namespace brisklume
