#pragma once
// The "path" of a sprite layer: the sprite travels along a route around the plate instead of
// sitting at one anchor. The route is a preset edge or a polyline through anchored points; the
// timing is a number of laps per loop or a speed; stops, facing frames and several walkers
// refine it.
//
//   std::optional<PathSpec> path = read_path_layer(context, value, IssueLocation{file, "path"},
//                                                  layer_index, frame_count);
//
// Timing counts layer steps: a layer advances once every "step" frames of the loop, so it has
// steps_per_loop(loop, step) steps per loop. Every problem is one error issue; a path whose
// route cannot be read is none after all its issues, anything else keeps its default.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "issues/issue_location.hpp"
#include "issues/lazy_location.hpp"
#include "json/json_value.hpp"
#include "nameplate/format/keyframes.hpp"
#include "nameplate/format/load_context_fwd.hpp"

namespace brisklume {

// Published as path_points_min, path_points, walkers, laps, path_stops and pause_frames.
inline constexpr std::size_t kMinPathPoints = 2;
inline constexpr std::size_t kMaxPathPoints = 32;
inline constexpr std::int64_t kMaxWalkers = 32;
inline constexpr std::int64_t kMaxLaps = 64;
inline constexpr std::size_t kMaxPathStops = 32;
inline constexpr std::int64_t kMaxPauseSteps = 600;
// Walkers keep at most this many pixels apart.
inline constexpr std::int64_t kMaxWalkerSpacing = 256;
// A facing list holds at most as many frame indices as a sheet has frames.
inline constexpr std::size_t kMaxFacingFrames = 120;

enum class PathPreset : std::uint8_t { top = 0, bottom = 1, perimeter = 2 };

struct PathPoint {
  std::uint8_t anchor = 4;  // top .. bottom_right; top_left by default
  std::int8_t offset_x = 0;
  std::int8_t offset_y = 0;
  std::uint16_t pause = 0;  // steps the travellers rest here
  bool operator==(const PathPoint&) const = default;
};

// A preset route, or the points as read (an element that was no object is left out, so a path
// may keep fewer than two).
using PathRoute = std::variant<PathPreset, std::vector<PathPoint>>;

enum class PathFollow : std::uint8_t { outside = 0, line = 1, inside = 2, none = 255 };
enum class PathEnd : std::uint8_t { wrap = 0, bounce = 1, stop = 2 };

struct PathStop {
  double at = 0.0;          // fraction of the route, 0..1
  std::uint16_t pause = 1;  // steps of rest, 1..600
  bool operator==(const PathStop&) const = default;
};

// Complete trips along the route per loop; the runtime derives a constant speed from it.
struct PathLaps {
  std::uint8_t laps = 1;
  bool operator==(const PathLaps&) const = default;
};

// Laps, or speed keys in 1/256 pixel per step over layer steps (a numeric speed is one key at 0).
using PathTiming = std::variant<PathLaps, std::vector<TrackKey>>;

// The frame lists of the four headings, indexed as route headings are: right, left, up, down.
// Each is empty or holds frame indices of the layer's sheet.
struct FacingFrames {
  std::array<std::vector<std::uint16_t>, 4> lists{};
  bool operator==(const FacingFrames&) const = default;
};

struct WalkerSpec {
  std::uint8_t count = 1;     // travellers on the route
  std::uint16_t spacing = 0;  // pixels between neighbours
  bool even = false;          // spread over the whole route instead
  bool operator==(const WalkerSpec&) const = default;
};

struct PathSpec {
  PathRoute route = PathPreset::top;
  PathFollow follow = PathFollow::none;
  PathEnd end = PathEnd::wrap;
  bool reverse = false;
  PathTiming timing = std::vector<TrackKey>{
      TrackKey{.value = static_cast<std::int32_t>(kSpeedUnitsPerPixel)}};  // one pixel per step
  std::vector<PathStop> stops{};
  FacingFrames frames{};
  WalkerSpec walkers{};
  bool operator==(const PathSpec&) const = default;
};

// The path of the layer at `layer_index` (whose entry gives its step) from the value of its
// "path" member at `location`; `frame_count` is its sheet's, which bounds the facing frames.
std::optional<PathSpec> read_path_layer(NameplateLoadContext& context, JsonValue value,
                                        const LazyLocation& location, std::size_t layer_index,
                                        std::size_t frame_count);

}  // namespace brisklume
