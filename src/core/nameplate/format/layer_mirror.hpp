#pragma once
// A layer's mirrored twin: sprite and material layers may draw themselves a second time, flipped
// across the plate, after a delay into the loop and optionally with their own random seed.
//
//   std::optional<LayerMirror> mirror = read_mirror(context, context.loop_frames, object, at);
//
// "mirrorDelay" and "mirrorSeed" mean something only beside "mirror": true; written without it
// they are one error at "mirror" and the layer has no twin.
#include <cstdint>
#include <optional>

#include "issues/issue_location.hpp"
#include "issues/lazy_location.hpp"
#include "json/json_value.hpp"
#include "nameplate/format/load_context_fwd.hpp"

namespace brisklume {

enum class MirrorMode : std::uint8_t {
  mirrored = 0,
  seeded = 1,  // mirrored, the twin drawing with a seed of its own
  none = 2,
};

struct LayerMirror {
  std::uint16_t delay = 0;  // frames into the loop, 0..loop
  MirrorMode mode = MirrorMode::none;
  bool operator==(const LayerMirror&) const = default;
};

// The twin of the layer object at `location`, or none when "mirror" is not true.
std::optional<LayerMirror> read_mirror(NameplateLoadContext& context, std::uint16_t loop_frames,
                                       JsonValue object, const LazyLocation& location);

}  // namespace brisklume
