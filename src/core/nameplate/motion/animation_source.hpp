#pragma once
// Where a running animation of a nameplate comes from: the loop, an event of a schedule, a
// reaction or a one-shot, found in the bundle by kind, index and sub-index. An index past its
// list finds nothing.
#include <cstdint>
#include <vector>

#include "nameplate/format/nameplate_animations.hpp"

namespace brisklume {

enum class AnimationSourceKind : std::uint16_t {
  loop = 0,
  schedule_event = 1,  // index: the schedule; sub-index: its event
  reaction = 2,
  one_shot = 3,
};

struct AnimationSource {
  AnimationSourceKind kind = AnimationSourceKind::loop;
  std::uint16_t index = 0;
  std::uint16_t sub_index = 0;
  bool operator==(const AnimationSource&) const = default;
};

// Sources are counted in 16 bits: an animation at this position of its list or later has none.
inline constexpr std::size_t kMostAnimationSources = 65536;

// The animation a source names, or null when it names none.
const NameplateAnimation* source_animation(const NameplateAnimations& animations,
                                           const AnimationSource& source);

// The reactions, then the one-shots, that have a track with a speed channel, each in list order
// with sub-index 0; one at position kMostAnimationSources or later is left out.
std::vector<AnimationSource> collect_animation_refs(const NameplateAnimations& animations);

}  // namespace brisklume
