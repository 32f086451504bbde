#pragma once
// A body layer: the plate's body with its padding, minimum width, corner radii, outline rings,
// fill and an optional single-frame art sprite cut into caps, a middle segment, a center piece
// and top and bottom rows.
//
//   const BodyLayerRead read = read_body_layer(context, object, IssueLocation{path, ""});
//
// A body never fails as a whole: every bad member is one error issue and takes its default.
//
// Two members keep a fixed order that the plate layout and the routes read them in:
// "padding" is written [left, top, right, bottom] (not the CSS order), and "corners" is written
// [top-left, top-right, bottom-right, bottom-left]. CornerRadii::packed gives the corners as one
// word in the byte order route keys use: top-left in bits 0-7, top-right 8-15, bottom-right
// 16-23, bottom-left 24-31.
#include <cstdint>
#include <optional>
#include <vector>

#include "issues/issue_location.hpp"
#include "issues/lazy_location.hpp"
#include "json/json_value.hpp"
#include "nameplate/format/art_span.hpp"
#include "nameplate/format/fill_ref.hpp"
#include "nameplate/format/layer_target.hpp"
#include "nameplate/format/load_context_fwd.hpp"

namespace brisklume {

inline constexpr std::int64_t kMaxBodyPadding = 32;  // each side
inline constexpr std::int64_t kMaxCornerRadius = 16;
inline constexpr std::int64_t kMaxBodyMinWidth = 256;
inline constexpr std::size_t kMaxBodyRings = 4;

struct BodyPadding {
  std::uint8_t left = 0;
  std::uint8_t top = 0;
  std::uint8_t right = 0;
  std::uint8_t bottom = 0;
  bool operator==(const BodyPadding&) const = default;
};

struct CornerRadii {
  std::uint8_t top_left = 0;
  std::uint8_t top_right = 0;
  std::uint8_t bottom_right = 0;
  std::uint8_t bottom_left = 0;

  constexpr std::uint32_t packed() const {
    return std::uint32_t{top_left} | std::uint32_t{top_right} << 8 |
           std::uint32_t{bottom_right} << 16 | std::uint32_t{bottom_left} << 24;
  }
  bool operator==(const CornerRadii&) const = default;
};

enum class BodyArtMode : std::uint8_t {
  plain = 0,
  mirrored = 1,  // the left cap drawn again, flipped, on the right; right is 0
  none = 2,      // no art: the other fields mean nothing
};

struct BodyArt {
  std::uint16_t sprite = 0;          // index into the bundle's sprite sheets
  std::uint8_t left = 0;             // columns of the left cap
  std::uint8_t right = 0;            // columns of the right cap
  std::uint8_t top = 0;              // rows of the top part
  std::uint8_t bottom = 0;           // rows of the bottom part
  std::optional<ArtSpan> segment{};  // the middle segment's columns
  std::optional<ArtSpan> center{};   // the center piece's columns
  BodyArtMode mode = BodyArtMode::none;
  bool operator==(const BodyArt&) const = default;
};

struct BodyLayer {
  std::vector<FillRef> rings{};  // in the order written; its length is the ring count
  FillRef fill = kNoFill;
  BodyPadding padding{};
  CornerRadii corners{};  // "corners", else "radius" in all four
  BodyArt art{};
  std::uint16_t min_width = 0;
  bool operator==(const BodyLayer&) const = default;
};

struct BodyLayerRead {
  BodyLayer body{};
  LayerTarget target{};  // kind none or name: a body is bound to no other layer
};

// `location` is the layer file's (its name, an empty pointer).
BodyLayerRead read_body_layer(NameplateLoadContext& context, JsonValue object,
                              const LazyLocation& location);

}  // namespace brisklume
