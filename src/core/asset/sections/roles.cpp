/*
 * Reads the "roles" list of a pet or an emote into entries that each tie an id to an animation, an
 * offset and a yaw. read_roles picks the rules by bundle kind, cuts the list to the limit for that
 * kind and sends each object to the pet or the emote reader. Both check identity and duplicates
 * first and then share read_role_entry for the placement and the clip. Roles already accepted are
 * passed back in for the duplicate check, so the outcome depends on list order. Pet roles also
 * need the pet's settings, which must be loaded beforehand.
 */
#include "asset/sections/roles.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "asset/bundle_load.hpp"
#include "asset/clip_lookup.hpp"
#include "asset/sections/pet_settings.hpp"
#include "container/bundle_names.hpp"
#include "container/manifest_container.hpp"
#include "issues/issue_location.hpp"
#include "json/json_members.hpp"

namespace brisklume {
namespace {

// The two lists differ only in "interaction", which is thus not among the known keys of an emote
// role.
constexpr std::array<std::string_view, 5> kPetRoleKeys = {"interaction", "id", "animation",
                                                          "offset", "yaw"};
constexpr std::array<std::string_view, 4> kEmoteRoleKeys = {"id", "animation", "offset", "yaw"};

// Built once on first use and then shared. The reference stays valid for the rest of the program,
// so callers need no copy.
const IssueLocation& roles_location() {
  static const IssueLocation kRoles{std::string(kManifestFileName), "roles"};
  return kRoles;
}

Issue role_issue(IssueCode code, const IssueLocation& location) {
  return new_issue(code, Severity::error, path_text(location));
}

// The first `limit` elements of "roles"; none when it is absent or no list.
std::vector<JsonValue> read_roles_list(JsonValue manifest, std::size_t limit, IssueReport& report) {
  std::vector<JsonValue> entries;
  const std::optional<JsonValue> roles =
      manifest.is_object() ? manifest.find("roles") : std::nullopt;
  if (!roles) return entries;
  if (!roles->is_array()) {
    push_issue(report, role_issue(IssueCode::role_invalid, roles_location()));
    return entries;
  }
  // Exceeding the limit is recorded whether or not the report keeps everything, yet the first
  // entries are still read. Refused entries count towards the limit too, because the cut is made
  // before any entry is judged.
  if (roles->size() > limit) {
    Issue issue = role_issue(IssueCode::roles_too_many, roles_location());
    issue = with_value_detail(std::move(issue), "count", static_cast<double>(roles->size()));
    push_issue(report, with_value_detail(std::move(issue), "limit", static_cast<double>(limit)));
  }
  const std::size_t count = std::min(limit, roles->size());
  for (std::size_t i = 0; i < count; ++i) entries.push_back(roles->at(i));
  return entries;
}

// "offset": three finite numbers, or 0, 0, 0 when absent.
std::optional<std::array<float, 3>> read_offset(JsonValue entry) {
  // An empty result means a malformed offset, not an absent one; an absent member gives three
  // zeros. The caller can therefore treat empty as a reason to refuse the role.
  const std::optional<JsonValue> value = entry.find("offset");
  if (!value) return std::array<float, 3>{};
  if (!value->is_array() || value->size() != 3) return std::nullopt;
  std::array<float, 3> offset{};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    const std::optional<float> component = finite_float_value(value->at(axis));
    // One bad component refuses the whole offset: 1, 2 and a string do not become 1, 2, 0.
    if (!component) return std::nullopt;
    offset[axis] = *component;
  }
  return offset;
}

// The clip, offset and yaw that pet and emote roles share.
std::optional<RoleEntry> read_role_entry(JsonValue entry, const IssueLocation& at,
                                         std::string_view id,
                                         std::optional<std::string_view> interaction,
                                         std::span<const std::string> clip_names,
                                         IssueReport& report) {
  // The animation is checked before offset and yaw, so a role with both a missing clip and a bad
  // offset reports only the clip.
  const std::optional<JsonValue> animation = entry.find("animation");
  const std::optional<std::string_view> clip_name =
      animation ? animation->string_value() : std::nullopt;
  // An absent or non-string animation takes the same path as an unknown name, which relies on a
  // default ClipMatch not being storable.
  const ClipMatch clip = clip_name ? find_animation_by_name(clip_names, *clip_name) : ClipMatch{};
  if (!clip.storable()) {
    Issue issue = role_issue(IssueCode::role_animation_missing, child_location(at, "animation"));
    // The name is added only when the manifest gave one as a string.
    if (clip_name) issue = with_name_detail(std::move(issue), "animation", *clip_name);
    push_issue(report, std::move(issue));
    return std::nullopt;
  }
  const std::optional<std::array<float, 3>> offset = read_offset(entry);
  const std::optional<JsonValue> yaw_value = entry.find("yaw");
  // An absent yaw is 0, while one that is present but no finite number is empty and refuses the
  // role below.
  const std::optional<float> yaw = yaw_value ? finite_float_value(*yaw_value) : 0.0f;
  if (!offset || !yaw) {
    // Offset and yaw share one issue, placed on the role itself with its id, so it does not say
    // which of the two was wrong.
    push_issue(report, with_name_detail(role_issue(IssueCode::role_invalid, at), "id", id));
    return std::nullopt;
  }
  return RoleEntry{
      .id = std::string(id),
      .interaction = interaction ? std::optional<std::string>(*interaction) : std::nullopt,
      .offset = *offset,
      .yaw = *yaw,
      .animation = static_cast<std::uint16_t>(clip.index),
  };
}

// Issues about a pet role's id name the interaction as well, since the same id can occur under
// several interactions.
Issue pet_role_issue(IssueCode code, const IssueLocation& at, std::string_view id,
                     std::string_view interaction) {
  Issue issue = with_name_detail(role_issue(code, child_location(at, "id")), "id", id);
  return with_name_detail(std::move(issue), "interaction", interaction);
}

// A role is allowed only if the pet's settings kept the interaction and raised the flag for that
// id. An interaction that was refused there is not found here, so its roles are refused as well.
bool interaction_allows(const PetSettings& pet, std::string_view interaction, std::string_view id) {
  const auto found =
      std::find_if(pet.interactions.begin(), pet.interactions.end(),
                   [&](const PetInteraction& entry) { return entry.name == interaction; });
  if (found == pet.interactions.end()) return false;
  // Only the exact ids "a" and "b" can pass. If the settings list just "a" for "nap", a role "b"
  // for "nap" is refused.
  return (id == "a" && found->a) || (id == "b" && found->b);
}

// The checks build on each other: the interaction must be known before the id can be judged
// against it, and both before duplicates are looked for. The first failure ends the role with at
// most one issue from these checks.
std::optional<RoleEntry> read_pet_role(JsonValue entry, const IssueLocation& at,
                                       const PetSettings& pet, std::span<const RoleEntry> accepted,
                                       std::span<const std::string> clip_names,
                                       IssueReport& report) {
  check_unknown_keys(report, kManifestFileName, at.pointer, entry, kPetRoleKeys);
  const std::optional<JsonValue> interaction_value = entry.find("interaction");
  const std::optional<std::string_view> interaction =
      interaction_value ? interaction_value->string_value() : std::nullopt;
  const IssueLocation interaction_at = child_location(at, "interaction");
  if (!interaction) {
    push_issue(report, with_name_detail(role_issue(IssueCode::role_invalid, interaction_at),
                                        "interaction", ""));
    return std::nullopt;
  }
  if (!is_pet_interaction_name(*interaction)) {
    // The unknown name is recorded only when everything is kept, as the pet settings do for an
    // unknown interaction. The role is dropped either way.
    if (report.keep_all()) {
      push_issue(report, with_name_detail(role_issue(IssueCode::role_invalid, interaction_at),
                                          "interaction", *interaction));
    }
    return std::nullopt;
  }
  const std::optional<JsonValue> id_value = entry.find("id");
  const std::string_view id = id_value ? id_value->string_value().value_or("") : "";
  if (!interaction_allows(pet, *interaction, id)) {
    push_issue(report, pet_role_issue(IssueCode::role_invalid, at, id, *interaction));
    return std::nullopt;
  }
  // The pair of interaction and id must be unique, not the id alone: "a" for "nap" and "a" for
  // "play" can coexist. Only accepted roles are compared, so one dropped for a missing clip does
  // not block a later role with the same pair.
  const bool duplicate = std::any_of(accepted.begin(), accepted.end(), [&](const RoleEntry& role) {
    return role.id == id && role.interaction == *interaction;
  });
  if (duplicate) {
    push_issue(report, pet_role_issue(IssueCode::role_duplicate, at, id, *interaction));
    return std::nullopt;
  }
  return read_role_entry(entry, at, id, *interaction, clip_names, report);
}

std::optional<RoleEntry> read_emote_role(JsonValue entry, const IssueLocation& at,
                                         std::span<const RoleEntry> accepted,
                                         std::span<const std::string> clip_names,
                                         IssueReport& report) {
  check_unknown_keys(report, kManifestFileName, at.pointer, entry, kEmoteRoleKeys);
  const std::optional<JsonValue> id_value = entry.find("id");
  const std::optional<std::string_view> id = id_value ? id_value->string_value() : std::nullopt;
  const IssueLocation id_at = child_location(at, "id");
  // Unlike pet roles, whose ids are fixed, an emote role may use any id that is_valid_bundle_id
  // accepts. The error is recorded in either reporting mode.
  if (!id || !is_valid_bundle_id(*id)) {
    push_issue(report,
               with_name_detail(role_issue(IssueCode::role_invalid, id_at), "id", id.value_or("")));
    return std::nullopt;
  }
  // The id alone is the key here because emote roles have no interaction. The first accepted role
  // keeps the id and later ones are refused.
  const bool duplicate = std::any_of(accepted.begin(), accepted.end(),
                                     [&](const RoleEntry& role) { return role.id == *id; });
  if (duplicate) {
    push_issue(report, with_name_detail(role_issue(IssueCode::role_duplicate, id_at), "id", *id));
    return std::nullopt;
  }
  return read_role_entry(entry, at, *id, std::nullopt, clip_names, report);
}

}  // namespace

// Returns an empty list without an issue for kinds other than pet and emote, and for a pet without
// settings. The settings may be null and are used only when is_pet holds, which has checked the
// pointer.
std::vector<RoleEntry> read_roles(JsonValue manifest, BundleKind kind, const PetSettings* pet,
                                  std::span<const std::string> clip_names, IssueReport& report) {
  std::vector<RoleEntry> roles;
  const bool is_pet = kind == BundleKind::pet && pet != nullptr;
  if (!is_pet && kind != BundleKind::emote) return roles;
  const std::vector<JsonValue> entries =
      read_roles_list(manifest, is_pet ? roles_per_pet : roles_per_emote, report);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Uses the position in the manifest's list, which runs ahead of the position in the result
    // once an entry has been refused.
    const IssueLocation at = child_location(roles_location(), i);
    if (!entries[i].is_object()) {
      push_issue(report, role_issue(IssueCode::role_invalid, at));
      continue;
    }
    // The span over roles is made for this call alone, and the push below happens after it has
    // ended. Holding such a span across iterations would leave it dangling when the vector grows.
    std::optional<RoleEntry> role =
        is_pet ? read_pet_role(entries[i], at, *pet, roles, clip_names, report)
               : read_emote_role(entries[i], at, roles, clip_names, report);
    if (role) roles.push_back(std::move(*role));
  }
  return roles;
}

void load_roles_section(BundleLoad& load) {
  const std::vector<std::string> names = load.animation_names();
  // Points into the bundle instead of copying, and is null until load_pet_settings has run; a pet
  // bundle would then end up with no roles and no issue.
  const PetSettings* pet = load.bundle.pet ? &*load.bundle.pet : nullptr;
  load.bundle.roles = read_roles(load.manifest(), load.bundle.kind, pet, names, load.sections);
}

}  // namespace brisklume
