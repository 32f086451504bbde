/*
 * Reads the anchor, offset and edge members of a JSON object. The anchor and offset readers share
 * one pattern: a missing member quietly gives the default, while a present but unusable one also
 * puts an issue with the caller's code into the context's report. Loading goes on either way,
 * since the caller gets a usable value in each case.
 */
#include "nameplate/format/anchor_fields.hpp"

#include "nameplate/format/load_context.hpp"

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "nameplate/format/anchor.hpp"
#include "nameplate/format/field_readers.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

// The name anchors follow the eight edge and corner ones.
constexpr std::uint8_t kEdgeAnchorCount = static_cast<std::uint8_t>(Anchor::name_left);

// read_edge_field casts a position in this list to PlateEdge, so the order must follow that enum.
constexpr std::array<std::string_view, 4> kEdgeNames = {"top", "bottom", "left", "right"};

}  // namespace

std::uint8_t read_anchor_field(NameplateLoadContext& context, JsonValue object,
                               std::string_view key, const LazyLocation& location, IssueCode code,
                               std::uint8_t fallback) {
  const std::optional<JsonValue> member = object.find(key);
  if (!member) return fallback;
  const std::optional<std::string_view> text = member->string_value();
  if (text) {
    const std::uint8_t anchor = compare_anchor_name(*text);
    // One comparison rejects both the name anchors, 8 and 9, and unknown text, which comes back as
    // 255.
    if (anchor < kEdgeAnchorCount) return anchor;
  }
  Issue issue = new_error_issue(location.member(key), code);
  // The offending text is added only if the member was a string; other JSON types are reported
  // without it.
  if (text) issue = with_name_detail(std::move(issue), "value", *text);
  push_issue(context.report(), std::move(issue));
  return fallback;
}

// Accepts exactly two integers within the limit, both ends included: with a limit of 50, [50, -50]
// passes and [51, 0] gives nothing.
std::optional<AnchorOffset> offset_pair(JsonValue value, std::int64_t limit) {
  if (!value.is_array() || value.size() != 2) return std::nullopt;
  const std::optional<std::vector<std::int64_t>> xy = integer_list(value.elements());
  // Tested on the 64-bit values, before narrowing. The limit should stay within 127, or the cast
  // below would clamp accepted values.
  const auto fits = [limit](std::int64_t v) { return v >= -limit && v <= limit; };
  if (!xy || !fits((*xy)[0]) || !fits((*xy)[1])) return std::nullopt;
  return AnchorOffset{saturate_cast<std::int8_t>((*xy)[0]), saturate_cast<std::int8_t>((*xy)[1])};
}

AnchorOffset read_offset_field(NameplateLoadContext& context, JsonValue object,
                               const LazyLocation& location, IssueCode code) {
  const std::optional<JsonValue> member = object.find("offset");
  if (!member) return {};
  if (const std::optional<AnchorOffset> offset = offset_pair(*member, kMaxAnchorOffset)) {
    return *offset;
  }
  push_issue(context.report(), with_value_detail(new_error_issue(location.member("offset"), code),
                                                 "limit", static_cast<double>(kMaxAnchorOffset)));
  return {};
}

PlateEdge read_edge_field(NameplateLoadContext& context, JsonValue object,
                          const LazyLocation& location, IssueCode code) {
  const std::optional<std::uint8_t> edge =
      read_choice_member(context, object, "edge", location, code, kEdgeNames);
  // Without a usable choice the edge is top.
  return edge ? static_cast<PlateEdge>(*edge) : PlateEdge::top;
}

}  // namespace brisklume
