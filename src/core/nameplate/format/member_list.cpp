/*
 * Builds flat lists of JSON members for lookup by key and lays an override's members over those of
 * a base object. Whether an entry has a location decides later reporting: collect_members sets
 * one, members taken from a base have none, and push_at_member stays silent for those.
 */
#include "nameplate/format/member_list.hpp"

#include <algorithm>
#include <iterator>

#include "nameplate/format/field_readers.hpp"

namespace brisklume {

// A linear search, so the first of several equal keys wins. The pointer leads into entries and
// dangles once that vector reallocates.
const MemberEntry* MemberList::find(std::string_view key) const {
  for (const MemberEntry& entry : entries) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

MemberList collect_members(std::optional<JsonValue> object, const IssueLocation& location) {
  MemberList list{.entries = {}, .location = location};
  if (!object) return list;
  list.entries.reserve(object->size());
  for (const JsonMember member : object->members()) {
    list.entries.push_back({member.key, member.value, child_location(location, member.key)});
  }
  return list;
}

MemberList merge_members(std::optional<JsonValue> base, JsonValue override_object,
                         const IssueLocation& override_location) {
  MemberList base_list;
  if (base && base->is_object()) {
    for (const JsonMember member : base->members()) {
      base_list.entries.push_back({member.key, member.value});
    }
  }
  return merge_members(base_list, override_object, override_location);
}

// An override replaces whole members and does not merge nested objects. Base keys font and color
// under an override with color and size give font without a location, then the override's color
// and size with theirs.
MemberList merge_members(const MemberList& base, JsonValue override_object,
                         const IssueLocation& override_location) {
  MemberList own = collect_members(override_object, override_location);
  MemberList list{.entries = {}, .location = override_location};
  list.entries.reserve(base.entries.size() + own.entries.size());
  for (const MemberEntry& entry : base.entries) {
    if (!override_object.find(entry.key)) list.entries.push_back({entry.key, entry.value});
  }
  list.entries.insert(list.entries.end(), std::make_move_iterator(own.entries.begin()),
                      std::make_move_iterator(own.entries.end()));
  return list;
}

MemberList taken_over_members(std::optional<JsonValue> object,
                              std::span<const std::string_view> keys) {
  MemberList list;
  if (!object || !object->is_object()) return list;
  for (const JsonMember member : object->members()) {
    if (std::find(keys.begin(), keys.end(), member.key) == keys.end()) continue;
    // Searching the list built so far drops repeated keys, and it stays short because it holds at
    // most one entry per wanted key.
    if (list.find(member.key) == nullptr) list.entries.push_back({member.key, member.value});
  }
  return list;
}

void push_at_member(IssueReport& report, const std::optional<IssueLocation>& location,
                    IssueCode code) {
  if (location) push_issue(report, new_error_issue(*location, code));
}

// Text that matches no name and a value that is not text take the same path: an issue if the
// member has a location, then none.
std::optional<std::uint8_t> read_member_choice(IssueReport& report, const MemberEntry& member,
                                               std::span<const std::string_view> names,
                                               IssueCode code) {
  if (const std::optional<std::string_view> text = member.value.string_value()) {
    if (const std::optional<std::uint8_t> index = name_index(names, *text)) return index;
  }
  push_at_member(report, member.location, code);
  return std::nullopt;
}

}  // namespace brisklume
