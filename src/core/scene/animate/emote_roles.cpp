/*
 * Turns a wearer's role into a world placement and into the two values an emote's scripts read.
 * valid_role decides for both whether the role's index is usable; role_values yields the numbers,
 * and write_role_variables stores them at the ids that find_role_variables looked up earlier.
 */
#include "scene/animate/emote_roles.hpp"

#include <cmath>

#include "scene/rig/pose_math.hpp"

namespace brisklume {
namespace {

// False when the variable is declared but the wearer's variables do not reach it.
bool write_role_variable(std::optional<std::uint16_t> id, float value, std::span<float> variables) {
  // An emote that does not declare the variable misses nothing, so this counts as success.
  if (!id) return true;
  if (*id >= variables.size()) return false;
  variables[*id] = value;
  return true;
}

}  // namespace

std::optional<std::uint16_t> valid_role(const std::optional<FrameRole>& role,
                                        std::span<const RoleEntry> roles) {
  if (!role || role->index >= roles.size()) return std::nullopt;
  return role->index;
}

EmotePlacement role_placement(const std::optional<FrameRole>& role,
                              std::span<const RoleEntry> roles) {
  if (!role) return {};
  const float x = role->place[0], y = role->place[1], z = role->place[2], yaw = role->place[3];
  // An empty list is handled before the index check, which would reject every index against it.
  if (roles.empty()) return {1, x, y, z, yaw};
  if (!valid_role(role, roles)) return {};
  const RoleEntry& entry = roles[role->index];
  const float r = yaw * kDegreesToRadiansF;
  const float c = std::cos(r);
  const float s = std::sin(r);
  const float ex = entry.offset[0], ey = entry.offset[1], ez = entry.offset[2];
  // The offset turns about the vertical axis. With a yaw of 90, c is about 0 and s is 1, so an
  // offset of (1, 0, 0) adds about 1 to z and nothing to x.
  return {1, x + ex * c - ez * s, y + ey, z + ez * c + ex * s, yaw + entry.yaw};
}

RoleVariableIds find_role_variables(const MolangNames& names) {
  return {names.find(MolangNameTable::kVariables, kEmoteRoleVariable),
          names.find(MolangNameTable::kVariables, kEmoteFallbackVariable)};
}

RoleValues role_values(const std::optional<FrameRole>& role, const CosmeticBundle& emote,
                       std::uint64_t played_clip) {
  // A valid role settles it: index 0 gives {0, 0}, distinct from the -1 for no role. The fallback
  // value can be 1 only without a valid role.
  const std::optional<std::uint16_t> index = valid_role(role, emote.roles);
  if (index) return {static_cast<float>(*index), 0.0f};
  const bool fallback =
      emote.animations.size() >= 2 && emote.fallback && *emote.fallback == played_clip;
  return {-1.0f, fallback ? 1.0f : 0.0f};
}

bool write_role_variables(const RoleVariableIds& ids, const RoleValues& values,
                          std::span<float> variables) {
  // Both writes run before the results are combined; joined in a single && expression, a failed
  // first write would skip the second.
  const bool role_kept = write_role_variable(ids.role, values.role, variables);
  const bool fallback_kept = write_role_variable(ids.fallback, values.fallback, variables);
  return !(role_kept && fallback_kept);
}

}  // namespace brisklume
