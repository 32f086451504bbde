#pragma once
// A column span of a body's art sprite, the art members "segment" and "center": [start, end]
// with 0 <= start <= end <= the sprite's frame width.
//
//   std::optional<ArtSpan> segment = read_art_span(context, art, width, art_location, "segment");
#include <cstdint>
#include <optional>
#include <string_view>

#include "issues/issue_location.hpp"
#include "issues/lazy_location.hpp"
#include "json/json_value.hpp"
#include "nameplate/format/load_context_fwd.hpp"

namespace brisklume {

struct ArtSpan {
  std::uint8_t start = 0;
  std::uint8_t end = 0;
  bool operator==(const ArtSpan&) const = default;
};

// None for an absent member, silently; anything but two integers in order within the width is
// none after an error body_art at the member with "width".
std::optional<ArtSpan> read_art_span(NameplateLoadContext& context, JsonValue art,
                                     std::uint8_t width, const LazyLocation& art_location,
                                     std::string_view key);

}  // namespace brisklume
