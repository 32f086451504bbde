#pragma once
// Roles of a shared emote or a pet pair: where the wearer's role puts it, and the two Molang
// variables through which an emote's scripts learn its role ("emote_role") and whether it plays
// its stand-in clip ("emote_fallback").
//
//   const EmotePlacement place = role_placement(frame.role, bundle.roles);
//   const RoleVariableIds ids = find_role_variables(bundle.molang);    // once per installation
//   const bool missing = write_role_variables(ids, role_values(frame.role, bundle, clip),
//                                             row.variables);
#include <cstdint>
#include <optional>
#include <span>

#include "asset/cosmetic_bundle.hpp"
#include "molang/names.hpp"
#include "scene/animate/emote_state.hpp"
#include "scene/record/frame_input.hpp"

namespace brisklume {

inline constexpr std::string_view kEmoteRoleVariable = "emote_role";
inline constexpr std::string_view kEmoteFallbackVariable = "emote_fallback";

// The role's place moved by the bundle's entry for it (its offset turned by the role's yaw, and
// its yaw added); the role's own place when the bundle lists no roles; none without a role or
// with an index the list does not reach.
EmotePlacement role_placement(const std::optional<FrameRole>& role,
                              std::span<const RoleEntry> roles);

// The role's index in `roles`, when there is a role and the list reaches it.
std::optional<std::uint16_t> valid_role(const std::optional<FrameRole>& role,
                                        std::span<const RoleEntry> roles);

// The ids of the role variables among the environment's variables; none where it declares none.
struct RoleVariableIds {
  std::optional<std::uint16_t> role;
  std::optional<std::uint16_t> fallback;
};

RoleVariableIds find_role_variables(const MolangNames& names);

struct RoleValues {
  float role = -1.0f;     // the valid role's index, else -1
  float fallback = 0.0f;  // 1 when the emote plays its fallback clip for want of a role
};

RoleValues role_values(const std::optional<FrameRole>& role, const CosmeticBundle& emote,
                       std::uint64_t played_clip);

// Writes the declared role variables into the wearer's variables. True (the missing-variable
// flag) when a declared one has no place among them.
bool write_role_variables(const RoleVariableIds& ids, const RoleValues& values,
                          std::span<float> variables);

}  // namespace brisklume
