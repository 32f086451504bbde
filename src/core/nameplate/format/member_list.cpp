#include "nameplate/format/member_list.hpp"

#include "nameplate/format/field_readers.hpp"

namespace brisklume {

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
  MemberList list = collect_members(override_object, override_location);
  if (!base) return list;
  std::vector<MemberEntry> kept;
  for (const JsonMember member : base->members()) {
    if (!override_object.find(member.key)) kept.push_back({member.key, member.value});
  }
  list.entries.insert(list.entries.begin(), kept.begin(), kept.end());
  return list;
}

void push_at_member(IssueReport& report, const std::optional<IssueLocation>& location,
                    IssueCode code) {
  if (location) push_issue(report, new_error_issue(*location, code));
}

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
