#pragma once
// A sprite layer: a frame of a sprite sheet placed on the plate, pinned to an anchor of the
// plate, of the name or of a body layer, riding a body's outline, repeated along an edge, or
// travelling a path.
//
//   std::optional<SpriteLayerRead> read =
//       read_sprite_layer(context, layer_index, object, IssueLocation{entry.path, ""});
//
// Every bad member is one error issue and keeps its default; the layer is none only when its
// sprite does not load, after the issues of all its other members. The reader records the
// layer's sheet in its entry, where the emitters and the frame check look it up.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "issues/issue_location.hpp"
#include "issues/lazy_location.hpp"
#include "json/json_value.hpp"
#include "nameplate/format/anchor_fields.hpp"
#include "nameplate/format/layer_mirror.hpp"
#include "nameplate/format/layer_target.hpp"
#include "nameplate/format/load_context_fwd.hpp"
#include "nameplate/format/path_layer.hpp"
#include "nameplate/format/width_breakpoints.hpp"

namespace brisklume {

// Published as repeat_copies.
inline constexpr std::int64_t kMaxRepeatCopies = 64;
inline constexpr std::int64_t kMaxRepeatSpacing = 256;

inline constexpr std::uint8_t kNoRepeatEdge = 255;
inline constexpr std::uint8_t kNoFollow = 255;

// Copies of the sprite along an edge; all 0 without a repeat.
struct RepeatSpec {
  std::uint16_t spacing = 0;  // pixels, 1..256
  std::uint8_t min = 0;       // copies, 1..64
  std::uint8_t max = 0;       // copies, min..64
  bool operator==(const RepeatSpec&) const = default;
};

// One step of a timeline: this frame, shown for `hold` layer steps.
struct TimelineStep {
  std::uint16_t frame = 0;
  std::uint16_t hold = 1;
  bool operator==(const TimelineStep&) const = default;
};

enum class SpriteFollow : std::uint8_t { outside = 0, line = 1 };

struct SpriteLayer {
  std::optional<double> at{};  // 0..1 along an edge anchor
  std::vector<TimelineStep> timeline{};
  std::optional<PathSpec> path{};
  RepeatSpec repeat{};
  std::uint8_t repeat_edge = kNoRepeatEdge;  // a PlateEdge, or none
  std::uint16_t sprite = 0;                  // index into the bundle's sprite sheets
  AnchorOffset offset{};
  std::uint8_t follow = kNoFollow;  // a SpriteFollow, or none
  std::uint8_t anchor = 4;          // an Anchor
  std::uint8_t pivot = 4;           // the sprite's own point put on the anchor, 0..7
  bool operator==(const SpriteLayer&) const = default;
};

// What the sprite reader gives the layer record besides its content.
struct SpriteLayerRead {
  SpriteLayer sprite{};
  LayerTarget target{};
  std::optional<LayerMirror> mirror{};
  std::vector<WidthBreakpoint> breakpoints{};
};

// The layer at `layer_index` of the context's entries, from its file's object at `location`.
std::optional<SpriteLayerRead> read_sprite_layer(NameplateLoadContext& context,
                                                 std::size_t layer_index, JsonValue object,
                                                 const LazyLocation& location);

}  // namespace brisklume
