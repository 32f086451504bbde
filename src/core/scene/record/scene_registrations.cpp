/*
 * Turns a name into an index by searching one of three scene lists from the front and appending an
 * entry when none matches. The three id functions share find_name and hand it an accessor that
 * reads the name out of an entry. What a query name means is worked out once, when its slot is
 * created; a later lookup just returns the index of the stored slot. Cost grows with the list
 * length, so an id is worth keeping.
 */
#include "scene/record/scene_registrations.hpp"

#include <limits>
#include <optional>

#include "util/owner_query.hpp"

namespace brisklume {
namespace {

constexpr std::string_view kLongVariablePrefix = "variable.";
constexpr std::string_view kShortVariablePrefix = "v.";

// The position of the first entry whose name is exactly `name`, else none.
template <class Entries, class Name>
std::optional<std::size_t> find_name(const Entries& entries, std::string_view name, Name of) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (of(entries[i]) == name) return i;
  }
  return std::nullopt;
}

std::string_view without_prefix(std::string_view name, std::string_view prefix) {
  // One removal at most: "v.v.x" with the prefix "v." gives "v.x".
  return name.starts_with(prefix) ? name.substr(prefix.size()) : name;
}

// Whether `name` is a timer: an on/off owner query or the jump followed by "_time".
bool names_timer(std::string_view name) {
  if (!name.ends_with(kOwnerTimerSuffix)) return false;
  const std::string_view query = name.substr(0, name.size() - kOwnerTimerSuffix.size());
  if (query == kJumpingQueryName) return true;
  // The part before the suffix must itself be a known owner query that has a timer, so a suffix
  // behind an unknown name is not enough.
  const std::optional<std::uint8_t> index = owner_query_index(query);
  return index && owner_query_has_timer(*index);
}

HostQuerySlot classify_query(std::string_view name) {
  constexpr float kNotProvided = std::numeric_limits<float>::quiet_NaN();
  HostQuerySlot slot;
  // The slot keeps the full name, prefix included, so "owner.is_sneaking" and "is_sneaking" take
  // two slots that classify alike.
  slot.name = std::string(name);
  const std::string_view base = without_prefix(name, kOwnerQueryPrefix);
  if (const std::optional<std::uint8_t> index = owner_query_index(base)) {
    slot.kind = HostQueryKind::owner;
    slot.owner_index = *index;
    // NaN marks a value not provided yet. It compares unequal even to itself, so a reader has to
    // test for it with isnan.
    slot.value = kNotProvided;
  } else if (base == kJumpingQueryName || names_timer(base)) {
    slot.kind = HostQueryKind::owner_timer;
    slot.value = kNotProvided;
  }
  return slot;
}

}  // namespace

std::size_t host_variable_id(Scene& scene, std::string_view name) {
  // The long prefix is tried first and rules out the short one: "variable.v.x" is stored as "v.x",
  // not "x".
  const std::string_view bare = name.starts_with(kLongVariablePrefix)
                                    ? name.substr(kLongVariablePrefix.size())
                                    : without_prefix(name, kShortVariablePrefix);
  const auto same = [](const std::string& stored) -> std::string_view { return stored; };
  if (const auto found = find_name(scene.host_variables, bare, same)) return *found;
  scene.host_variables.emplace_back(bare);
  return scene.host_variables.size() - 1;
}

std::size_t host_query_id(Scene& scene, std::string_view name) {
  const auto slot_name = [](const HostQuerySlot& slot) -> std::string_view { return slot.name; };
  if (const auto found = find_name(scene.host_queries, name, slot_name)) return *found;
  scene.host_queries.push_back(classify_query(name));
  return scene.host_queries.size() - 1;
}

std::size_t game_part_id(Scene& scene, std::string_view name) {
  const auto part_name = [](const GamePart& part) -> std::string_view { return part.name; };
  if (const auto found = find_name(scene.game_parts, name, part_name)) return *found;
  scene.game_parts.push_back(GamePart{.name = std::string(name)});
  // Appended together with the part, so that the returned index fits both lists.
  scene.game_part_inputs.emplace_back();
  ++scene.rig_stamp;
  return scene.game_parts.size() - 1;
}

}  // namespace brisklume
