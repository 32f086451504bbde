#pragma once
// The manifest's "roles": the parts that two parties take when they play one cosmetic together,
// a pet pair interaction ("nap", "play", ...) or a shared emote. Each role names the clip its
// party plays and where that party stands beside the other:
//
//   "roles": [{"interaction": "nap", "id": "a", "animation": "nap_left",
//              "offset": [0, 0, -12], "yaw": 180}]
//
// A pet role's id is "a" or "b" and must be allowed by the pet's interaction of that name; an
// emote role's id is a name of 1 to 64 characters a-z, 0-9 and "_". A refused role is left out
// with its issue at manifest.json#roles.N.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "asset/cosmetic_bundle.hpp"
#include "issues/issue_report.hpp"
#include "json/json_value.hpp"

namespace brisklume {

struct BundleLoad;

inline constexpr std::size_t roles_per_pet = 10;
inline constexpr std::size_t roles_per_emote = 2;

// The roles of a pet (with its settings) or an emote; nothing for other kinds. `clip_names` are
// the bundle's animation names in list order.
std::vector<RoleEntry> read_roles(JsonValue manifest, BundleKind kind, const PetSettings* pet,
                                  std::span<const std::string> clip_names, IssueReport& report);

void load_roles_section(BundleLoad& load);

}  // namespace brisklume
