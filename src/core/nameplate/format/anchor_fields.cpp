#include "nameplate/format/anchor_fields.hpp"

#include "nameplate/format/load_context.hpp"

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "nameplate/format/anchor.hpp"
#include "nameplate/format/field_readers.hpp"

namespace brisklume {

namespace {

// The name anchors follow the eight edge and corner ones.
constexpr std::uint8_t kEdgeAnchorCount = static_cast<std::uint8_t>(Anchor::name_left);

constexpr std::array<std::string_view, 4> kEdgeNames = {"top", "bottom", "left", "right"};

}  // namespace

std::uint8_t read_anchor_field(NameplateLoadContext& context, JsonValue object,
                               std::string_view key, const IssueLocation& location, IssueCode code,
                               std::uint8_t fallback) {
  const std::optional<JsonValue> member = object.find(key);
  if (!member) return fallback;
  const std::optional<std::string_view> text = member->string_value();
  if (text) {
    const std::uint8_t anchor = compare_anchor_name(*text);
    if (anchor < kEdgeAnchorCount) return anchor;
  }
  Issue issue = new_error_issue(child_location(location, key), code);
  if (text) issue = with_name_detail(std::move(issue), "value", *text);
  push_issue(context.report(), std::move(issue));
  return fallback;
}

AnchorOffset read_offset_field(NameplateLoadContext& context, JsonValue object,
                               const IssueLocation& location, IssueCode code) {
  const std::optional<JsonValue> member = object.find("offset");
  if (!member) return {};
  if (member->is_array() && member->size() == 2) {
    const std::optional<std::vector<std::int64_t>> xy = integer_list(member->elements());
    const auto fits = [](std::int64_t v) {
      return v >= -kMaxAnchorOffset && v <= kMaxAnchorOffset;
    };
    if (xy && fits((*xy)[0]) && fits((*xy)[1])) {
      return {static_cast<std::int8_t>((*xy)[0]), static_cast<std::int8_t>((*xy)[1])};
    }
  }
  push_issue(context.report(),
             with_value_detail(new_error_issue(child_location(location, "offset"), code), "limit",
                               static_cast<double>(kMaxAnchorOffset)));
  return {};
}

PlateEdge read_edge_field(NameplateLoadContext& context, JsonValue object,
                          const IssueLocation& location, IssueCode code) {
  const std::optional<std::uint8_t> edge =
      read_choice_member(context, object, "edge", location, code, kEdgeNames);
  return edge ? static_cast<PlateEdge>(*edge) : PlateEdge::top;
}

}  // namespace brisklume
