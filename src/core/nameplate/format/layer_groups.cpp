#include "nameplate/format/layer_groups.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "container/bundle_names.hpp"
#include "json/json_members.hpp"
#include "nameplate/format/field_readers.hpp"
#include "nameplate/format/layer_entries.hpp"
#include "nameplate/format/width_breakpoints.hpp"

namespace brisklume {

namespace {

// A layer some group has taken, and that group's id.
struct Claim {
  std::uint8_t layer = 0;
  std::string group{};
};

// The "parent" text of an accepted group and where it was written.
struct ParentName {
  std::string name{};
  IssueLocation location{};
};

// What the groups hold while they are read; the names are resolved once every group is known.
struct GroupsRead {
  std::vector<Claim> claims{};
  std::vector<std::optional<ParentName>> parents{};          // one per accepted group
  std::unordered_map<std::string, std::size_t> positions{};  // id to group position
};

void read_members(NameplateLoadContext& context, JsonValue element, const LazyLocation& at,
                  const std::string& id, GroupsRead& read, NameplateGroup& group) {
  const std::optional<JsonValue> layers = element.find("layers");
  if (!layers) return;
  const LazyLocation layers_at = at.member("layers");
  if (!layers->is_array()) {
    push_error(context, new_error_issue(layers_at, IssueCode::group));
    return;
  }
  std::size_t j = 0;
  for (const JsonValue member : layers->elements()) {
    const LazyLocation member_at = layers_at.element(j++);
    const std::optional<std::string_view> name = member.string_value();
    const std::optional<std::size_t> layer =
        name ? find_layer_entry(context.layer_entries, *name) : std::nullopt;
    if (!layer) {
      push_error(context, new_error_issue(member_at, IssueCode::group));
      continue;
    }
    const auto taken = std::find_if(read.claims.begin(), read.claims.end(),
                                    [&](const Claim& claim) { return claim.layer == *layer; });
    if (taken != read.claims.end()) {
      push_error(context, with_name_detail(new_error_issue(member_at, IssueCode::group), "group",
                                           taken->group));
      continue;
    }
    // Entries are at most kMaxLayers, so a position fits a byte.
    const auto position = static_cast<std::uint8_t>(*layer);
    read.claims.push_back({position, id});
    group.layers.push_back(position);
  }
}

std::optional<ParentName> read_parent_name(NameplateLoadContext& context, JsonValue element,
                                           const LazyLocation& at) {
  const std::optional<JsonValue> parent = element.find("parent");
  if (!parent) return std::nullopt;
  const LazyLocation parent_at = at.member("parent");
  const std::optional<std::string_view> name = parent->string_value();
  if (!name) {
    push_error(context, new_error_issue(parent_at, IssueCode::group));
    return std::nullopt;
  }
  return ParentName{std::string(*name), parent_at.spelled()};
}

void read_group(NameplateLoadContext& context, JsonValue element, const LazyLocation& at,
                GroupsRead& read) {
  if (!element.is_object()) {
    push_error(context, new_error_issue(at, IssueCode::group));
    return;
  }
  check_unknown_keys(context.report(), at, element, {"id", "parent", "layers", "breakpoints"});
  const LazyLocation id_at = at.member("id");
  const std::optional<JsonValue> id_member = element.find("id");
  const std::optional<std::string_view> id =
      id_member ? id_member->string_value() : std::optional<std::string_view>{};
  if (!id || !is_valid_bundle_id(*id)) {
    push_error(context, with_name_detail(new_error_issue(id_at, IssueCode::id_invalid), "id",
                                         id.value_or("")));
    return;
  }
  std::string name(*id);
  if (find_layer_entry(context.layer_entries, name) || read.positions.contains(name)) {
    push_error(context, with_name_detail(new_error_issue(id_at, IssueCode::group), "id", name));
    return;
  }
  NameplateGroup group{.id = name};
  read_members(context, element, at, name, read, group);
  if (const std::optional<JsonValue> breakpoints = element.find("breakpoints")) {
    group.breakpoints =
        read_sprite_widths(context, *breakpoints, at.member("breakpoints"), false, 0);
  }
  read.parents.push_back(read_parent_name(context, element, at));
  read.positions.emplace(name, context.groups.size());
  context.groups.push_back(std::move(group));
  context.group_ids.push_back(std::move(name));
}

void resolve_parents(NameplateLoadContext& context, const GroupsRead& read) {
  for (std::size_t g = 0; g < read.parents.size(); ++g) {
    if (!read.parents[g]) continue;
    const ParentName& parent = *read.parents[g];
    const auto unresolved_issue = [&] {
      return with_name_detail(new_error_issue(parent.location, IssueCode::group), "group",
                              parent.name);
    };
    const auto found = read.positions.find(parent.name);
    if (found == read.positions.end()) {
      push_error(context, unresolved_issue());
      continue;
    }
    // The group exists, but a parent is kept in a byte: an over-limit finding, with the group's
    // position and the limit, so that it does not read as a name nobody gave.
    if (found->second > kMaxParentGroup) {
      Issue unresolved =
          with_value_detail(unresolved_issue(), "position", static_cast<double>(found->second));
      push_error(context, with_value_detail(std::move(unresolved), "limit",
                                            static_cast<double>(kMaxParentGroup)));
      continue;
    }
    context.groups[g].parent = static_cast<std::uint8_t>(found->second);
  }
}

// Walking the parents from each group in turn and cutting the link of a group the walk comes
// back to cuts each cycle once, at its first group: once that link is gone, no other group of
// the cycle walks back to itself. So the cycles are found in one pass over the groups and that
// group of each loses its parent, which keeps the work linear in the number of groups.
void break_parent_cycles(NameplateLoadContext& context, const GroupsRead& read) {
  std::vector<NameplateGroup>& groups = context.groups;
  enum class Mark : std::uint8_t { unseen, walking, done };
  std::vector<Mark> marks(groups.size(), Mark::unseen);
  std::vector<std::size_t> path;
  std::vector<std::size_t> cut;
  for (std::size_t start = 0; start < groups.size(); ++start) {
    path.clear();
    std::optional<std::size_t> at = start;
    while (at && marks[*at] == Mark::unseen) {
      marks[*at] = Mark::walking;
      path.push_back(*at);
      at = groups[*at].parent;
    }
    if (at && marks[*at] == Mark::walking) {
      const auto first = std::find(path.begin(), path.end(), *at);
      cut.push_back(*std::min_element(first, path.end()));
    }
    for (const std::size_t g : path) marks[g] = Mark::done;
  }
  std::sort(cut.begin(), cut.end());
  for (const std::size_t g : cut) {
    groups[g].parent.reset();
    // Only a group with a parent name can be on a cycle.
    push_error(context, new_error_issue(read.parents[g]->location, IssueCode::group));
  }
}

}  // namespace

void read_layer_groups(NameplateLoadContext& context, JsonValue manifest) {
  const std::optional<JsonValue> groups = manifest.find("groups");
  if (!groups) return;
  const IssueLocation at{std::string(kManifestFileName), "groups"};
  if (!groups->is_array()) {
    push_error(context, new_error_issue(at, IssueCode::group));
    return;
  }
  GroupsRead read;
  std::size_t i = 0;
  for (const JsonValue element : groups->elements()) {
    read_group(context, element, LazyLocation(at).element(i++), read);
  }
  resolve_parents(context, read);
  break_parent_cycles(context, read);
}

}  // namespace brisklume
