#pragma once
// The members that place something on the plate, shared by sprite layers, path points and
// emitters: an anchor named by text, a small pixel offset from it, and an edge of the plate.
//
//   const std::uint8_t anchor = read_anchor_field(context, point, "anchor", at, IssueCode::path,
//                                                 static_cast<std::uint8_t>(Anchor::top_left));
//   const AnchorOffset offset = read_offset_field(context, point, at, IssueCode::path);
//
// `location` is the object's; issues point at the member below it, with the caller's code.
#include <cstdint>
#include <optional>
#include <string_view>

#include "issues/issue_code.hpp"
#include "issues/lazy_location.hpp"
#include "json/json_value.hpp"
#include "nameplate/format/load_context_fwd.hpp"

namespace brisklume {

enum class PlateEdge : std::uint8_t { top = 0, bottom = 1, left = 2, right = 3 };

// Offsets reach this many pixels either way.
inline constexpr std::int64_t kMaxAnchorOffset = 64;

struct AnchorOffset {
  std::int8_t x = 0;
  std::int8_t y = 0;
  bool operator==(const AnchorOffset&) const = default;
};

// One of the eight edge and corner anchors (top .. bottom_right) by its exact name; the default
// when absent, or after an error with "value" (the text, when it is text) for anything else, the
// name anchors included.
std::uint8_t read_anchor_field(NameplateLoadContext& context, JsonValue object,
                               std::string_view key, const LazyLocation& location, IssueCode code,
                               std::uint8_t fallback);

// "offset": exactly two integers (a whole number written with a fraction is refused) in
// -64..64 each, as (x, y); (0, 0) when absent, or after an error with "limit" 64.
// Exactly two integers (none written with a fraction) in -limit..limit each, as (x, y); none for
// any other value. `limit` is at most 127.
std::optional<AnchorOffset> offset_pair(JsonValue value, std::int64_t limit);

AnchorOffset read_offset_field(NameplateLoadContext& context, JsonValue object,
                               const LazyLocation& location, IssueCode code);

// "edge" by its exact name; top when absent, or after an error with "value" (the text, when it
// is text) for anything else.
PlateEdge read_edge_field(NameplateLoadContext& context, JsonValue object,
                          const LazyLocation& location, IssueCode code);

}  // namespace brisklume
