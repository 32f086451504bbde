#pragma once
// The members of a JSON object, prepared for readers that look them up by key (the text style
// and badge readers), and the same list merged from a variant's override over the bundle's base
// object. The list borrows keys and values from the documents and lives no longer than they do.
//
//   MemberList text = merge_members(manifest_text, variant_text, variant_text_location);
//   if (const MemberEntry* color = text.find("color")) ...
//
// A member taken over from the base object carries no location: readers report nothing about it,
// since it was checked where the bundle's own settings were read.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "issues/issue_code.hpp"
#include "issues/issue_location.hpp"
#include "issues/issue_report.hpp"
#include "json/json_value.hpp"

namespace brisklume {

struct MemberEntry {
  std::string_view key;
  JsonValue value;
  std::optional<IssueLocation> location{};  // the member's location, none from a base object
};

struct MemberList {
  std::vector<MemberEntry> entries{};  // document order
  IssueLocation location{};            // the object's (the override's, after a merge)

  // The first entry with exactly this key, or null.
  const MemberEntry* find(std::string_view key) const;
};

// Every member of the object with its location, in document order; no entries when the object is
// absent (or not an object). The list carries the location either way.
MemberList collect_members(std::optional<JsonValue> object, const IssueLocation& location);

// The base's members whose keys the override lacks (no location), then every member of the
// override with its location below `override_location`. Also called overlay_members.
MemberList merge_members(std::optional<JsonValue> base, JsonValue override_object,
                         const IssueLocation& override_location);

// The same over base members taken once for many overrides (taken_over_members): each override
// then costs its own size, however large the base object.
MemberList merge_members(const MemberList& base, JsonValue override_object,
                         const IssueLocation& override_location);

// The first member of each of `keys` that the object holds, in document order, without
// locations; no entries when the object is absent (or not an object).
MemberList taken_over_members(std::optional<JsonValue> object,
                              std::span<const std::string_view> keys);

// An error with `code` and no details at a member's location; nothing for a member without one.
void push_at_member(IssueReport& report, const std::optional<IssueLocation>& location,
                    IssueCode code);

// The position of the member's text among `names` (exact bytes); none after push_at_member for
// any other value.
std::optional<std::uint8_t> read_member_choice(IssueReport& report, const MemberEntry& member,
                                               std::span<const std::string_view> names,
                                               IssueCode code);

}  // namespace brisklume
