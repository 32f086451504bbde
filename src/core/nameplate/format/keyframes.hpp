#pragma once
// Keyframe lists: every animated value of a nameplate is a JSON array of keys [frame, value] or
// [frame, value, ease], frames strictly rising from 0 and below the cycle length. A key's ease
// governs the stretch that ends at it.
//
//   std::optional<std::vector<TrackKey>> keys = read_value_keys(
//       context, list, location, cycle_frames, ValueKeyMode::opacity, 0);
//   if (!keys) ...;   // the channel is absent; every problem is in the report
//
// A list is complete or absent: one refused key drops it, but every key is still examined so
// that one read reports every problem. A refused key that was well formed still counts as the
// previous frame of the next key; a malformed one does not.
#include <cstdint>
#include <optional>
#include <vector>

#include "issues/issue_report.hpp"
#include "issues/lazy_location.hpp"
#include "json/json_value.hpp"
#include "nameplate/format/load_context_fwd.hpp"

namespace brisklume {

// The largest speed a speed key may give, in pixels per step (published as path_speed).
inline constexpr double path_speed = 16.0;
// Speeds are kept in 1/256 pixel per step.
inline constexpr double kSpeedUnitsPerPixel = 256.0;

// A speed in pixels per step as kept: times 256, halves rounded up, saturated to 32 bits.
std::int32_t speed_units(double pixels_per_step);

enum class KeyEase : std::uint8_t {
  step = 0,  // the previous key's value holds up to this key's frame
  linear = 1,
  ease = 2,
};

// A key that read, its value still in the document (valid while the document is).
struct ParsedKey {
  JsonValue value;
  std::uint16_t frame = 0;  // clamped to 0..65535
  KeyEase ease = KeyEase::step;
  std::size_t index = 0;  // its position in the list: its location is the list's element(index)
};

enum class TrackKeyValue : std::uint32_t {
  constant = 0,
  program = 1,  // the value is an index into the bundle's program list
};

// A numeric key as the bundle keeps it.
struct TrackKey {
  TrackKeyValue kind = TrackKeyValue::constant;
  std::int32_t value = 0;
  std::uint16_t frame = 0;
  KeyEase ease = KeyEase::step;
  bool operator==(const TrackKey&) const = default;
};

enum class ValueKeyMode : std::uint8_t {
  frame = 0,    // a sprite frame index; step keys only
  opacity = 1,  // 0..1 as 0..255
  visible = 2,  // a boolean as 1 or 0; step keys only
};

// The keys of a non-empty array, each shaped [integer frame, value] with an optional ease (only
// "step" when `step_only`), frames passing check_key_frame; none when any key failed.
std::optional<std::vector<ParsedKey>> read_keys(IssueReport& report, JsonValue list,
                                                const LazyLocation& location,
                                                std::uint32_t cycle_length, bool step_only);

// key_start for a first key not at 0, key_order for a frame not above the previous one,
// key_range for a frame not below the cycle length (a negative frame included), in that order;
// at most one issue, with "frame" and "length".
bool check_key_frame(IssueReport& report, const LazyLocation& key_location, std::size_t key_index,
                     std::int64_t frame, std::int64_t previous, std::uint32_t cycle_length);

// read_keys, then each value as the mode reads it; a text value is a number expression in any
// mode. `frame_count` bounds the values of frame mode and matters in no other.
std::optional<std::vector<TrackKey>> read_value_keys(NameplateLoadContext& context, JsonValue list,
                                                     const LazyLocation& location,
                                                     std::uint32_t cycle_length, ValueKeyMode mode,
                                                     std::size_t frame_count);

// Speed keys [frame, number, ease?] with any ease; numbers from `minimum` to path_speed become
// round(v * 256) saturated to 32 bits. A key may report both a frame and a range issue.
std::optional<std::vector<TrackKey>> read_speed_keys(IssueReport& report, JsonValue list,
                                                     const LazyLocation& location,
                                                     std::uint32_t cycle_length, double minimum);

}  // namespace brisklume
