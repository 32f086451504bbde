#pragma once
// The "breakpoints" of a group, a sprite layer or an emitter: ranges of the name's width in
// pixels in which the layer shows, a sprite layer's optionally with a sprite of their own.
//
//   std::vector<WidthBreakpoint> widths = read_sprite_widths(
//       context, value, child_location(file, "breakpoints"), /*sprites_allowed=*/true, frames);
//
// Every bound read is also appended to context.width_thresholds, where the manifest reader
// collects the widths at which any layer changes. More breakpoints than the limit are reported
// once and all of them are still read: the JSON size limit bounds them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "issues/lazy_location.hpp"
#include "json/json_value.hpp"
#include "nameplate/format/load_context_fwd.hpp"

namespace brisklume {

// Published as breakpoints and name_width.
inline constexpr std::size_t kMaxBreakpoints = 8;
inline constexpr std::int64_t kMaxBreakpointWidth = 4096;

struct WidthBreakpoint {
  std::uint32_t min = 0;
  std::optional<std::uint32_t> max{};     // above min; none: no upper bound
  std::optional<std::uint16_t> sprite{};  // a loaded sprite sheet shown instead of the layer's
  bool operator==(const WidthBreakpoint&) const = default;
};

// The breakpoints of `value`, the member at `location`. A breakpoint's sprite is read only when
// `sprites_allowed`; a sheet whose frame count differs from `expected_frames` is kept after a
// widths error.
std::vector<WidthBreakpoint> read_sprite_widths(NameplateLoadContext& context, JsonValue value,
                                                const LazyLocation& location, bool sprites_allowed,
                                                std::size_t expected_frames);

}  // namespace brisklume
