#pragma once
// The manifest's "animations" object into the bundle's NameplateAnimations. Each member is one
// animation, keyed by its name; "loop" plays all the time, and every other one needs exactly one
// driver: a "schedule" object or a "trigger" (see animation_trigger.hpp).
//
//   context.loop_frames = ...;   // the manifest "loop", read first
//   ...                          // layers, groups, palettes: what the tracks point at
//   NameplateAnimations animations = read_animations(context, manifest, {"manifest.json", ""});
//
// Every problem is one error issue; an animation that cannot be driven is left out and the others
// are read. The tracks of every animation kept are read in document order with one set of
// schedule claims for the whole object.
#include <cstdint>

#include "issues/lazy_location.hpp"
#include "json/json_value.hpp"
#include "nameplate/format/load_context.hpp"
#include "nameplate/format/nameplate_animations.hpp"

namespace brisklume {

// "length" of a scheduled animation or a one-shot, in frames.
inline constexpr std::int64_t kMaxAnimationLength = 600;
inline constexpr std::int64_t kMaxScheduleWindow = 65535;
inline constexpr std::int64_t kMaxScheduleWeight = 1000;

// `manifest` is the manifest's top-level object and `location` the manifest file's own.
NameplateAnimations read_animations(NameplateLoadContext& context, JsonValue manifest,
                                    const LazyLocation& location);

}  // namespace brisklume
