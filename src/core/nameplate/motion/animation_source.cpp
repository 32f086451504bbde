/*
 * Maps between an `AnimationSource`, a small value of kind, index and sub-index, and the animation
 * it stands for. `source_animation` goes from the value to a pointer into the caller's
 * `NameplateAnimations`, so the pointer holds only while those lists stay unchanged.
 * `collect_animation_refs` goes the other way, for reactions and one-shots with a track that
 * `has_binding` accepts.
 */
#include "nameplate/motion/animation_source.hpp"

#include <algorithm>

namespace brisklume {
namespace {

template <class List>
const NameplateAnimation* animation_at(const List& list, std::size_t index) {
  return index < list.size() ? &list[index].animation : nullptr;
}

bool has_speed_track(const NameplateAnimation& animation) {
  return std::any_of(animation.tracks.begin(), animation.tracks.end(), has_binding);
}

template <class List>
void append_speed_sources(const List& list, AnimationSourceKind kind,
                          std::vector<AnimationSource>& out) {
  // The cap keeps the cast below exact. Position 65535 is the last that fits in 16 bits; without
  // the cap, position 65536 would become 0 and name the first animation of the list.
  const std::size_t count = std::min(list.size(), kMostAnimationSources);
  for (std::size_t i = 0; i < count; ++i) {
    if (has_speed_track(list[i].animation)) {
      out.push_back({kind, static_cast<std::uint16_t>(i), 0});
    }
  }
}

}  // namespace

const NameplateAnimation* source_animation(const NameplateAnimations& animations,
                                           const AnimationSource& source) {
  switch (source.kind) {
    case AnimationSourceKind::loop:
      return &animations.loop;
    case AnimationSourceKind::schedule_event:
      return source.index < animations.schedules.size()
                 ? animation_at(animations.schedules[source.index].events, source.sub_index)
                 : nullptr;
    case AnimationSourceKind::reaction:
      return animation_at(animations.reactions, source.index);
    case AnimationSourceKind::one_shot:
      return animation_at(animations.one_shots, source.index);
  }
  return nullptr;
}

std::vector<AnimationSource> collect_animation_refs(const NameplateAnimations& animations) {
  std::vector<AnimationSource> sources;
  append_speed_sources(animations.reactions, AnimationSourceKind::reaction, sources);
  append_speed_sources(animations.one_shots, AnimationSourceKind::one_shot, sources);
  return sources;
}

}  // namespace brisklume
