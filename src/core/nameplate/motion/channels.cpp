#include "nameplate/motion/channels.hpp"

#include <algorithm>
#include <limits>

#include "nameplate/motion/key_value.hpp"
#include "nameplate/motion/sprite_frame.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

constexpr std::int32_t kLargestPlateOffset = 127;
constexpr std::int32_t kSmallestPlateOffset = -128;
constexpr std::uint32_t kLargestLoopFrame = 65535;
constexpr std::size_t kLayerBitsPerWord = 32;

bool channel_track_aims_at(const TargetTrack& track, TrackTargetKind kind, std::size_t index) {
  if (track.target_kind != kind) return false;
  return kind == TrackTargetKind::badge || kind == TrackTargetKind::plate ||
         track.target_index == index;
}

bool channel_present(const TargetTrack& track, TrackChannel channel) {
  switch (channel) {
    case TrackChannel::position:
      return track.x.has_value() || track.y.has_value();
    case TrackChannel::opacity:
      return track.opacity.has_value();
    case TrackChannel::visible:
      return track.visible.has_value();
    case TrackChannel::frame:
      return track.frame.has_value();
  }
  return false;
}

// The first of the animation's tracks aimed at the target with the channel.
const TargetTrack* channel_track(const NameplateAnimation& animation, TrackTargetKind kind,
                                 std::size_t index, TrackChannel channel) {
  for (const TargetTrack& track : animation.tracks) {
    if (channel_track_aims_at(track, kind, index) && channel_present(track, channel)) return &track;
  }
  return nullptr;
}

// The frame the winner's keys are read at: reduced motion holds reactions on their first frame,
// except for the sprite frame.
std::int32_t channel_read_frame(const ActiveInstance& instance, TrackChannel channel,
                                bool any_motion) {
  if (channel != TrackChannel::frame && any_motion &&
      instance.source.kind == AnimationSourceKind::reaction) {
    return 0;
  }
  return saturate_cast<std::int32_t>(instance.frame);
}

std::int32_t channel_keys_at(const TrackKeys& keys, std::int32_t frame, ProgramValues& programs,
                             ChannelType type) {
  return keys ? key_value_at(*keys, frame, programs, type) : 0;
}

ChannelOffset channel_position_of(const DrivingTrack& driving, bool any_motion,
                                  ProgramValues& programs) {
  if (driving.track == nullptr) return {};
  const std::int32_t frame =
      channel_read_frame(*driving.instance, TrackChannel::position, any_motion);
  return {channel_keys_at(driving.track->x, frame, programs, ChannelType::offset),
          channel_keys_at(driving.track->y, frame, programs, ChannelType::offset)};
}

// The group chain of a layer: its first group, then the parents, at most one step per group and
// ending at a parent outside the list.
template <class Visit>
void walk_layer_groups(const NameplateBundle& bundle, std::size_t layer, Visit visit) {
  const std::vector<NameplateGroup>& groups = bundle.groups;
  std::size_t group = groups.size();
  for (std::size_t g = 0; g < groups.size() && group == groups.size(); ++g) {
    const std::vector<std::uint8_t>& members = groups[g].layers;
    if (std::find(members.begin(), members.end(), layer) != members.end()) group = g;
  }
  for (std::size_t steps = 0; group < groups.size() && steps < groups.size(); ++steps) {
    visit(group);
    const std::optional<std::uint8_t>& parent = groups[group].parent;
    group = parent ? *parent : groups.size();
  }
}

ChannelOffset channel_chain_position(const NameplateBundle& bundle,
                                     std::span<const ActiveInstance> instances, std::size_t layer,
                                     bool any_motion, ProgramValues& programs) {
  ChannelOffset offset =
      target_position(bundle, instances, TrackTargetKind::layer, layer, any_motion, programs);
  walk_layer_groups(bundle, layer, [&](std::size_t group) {
    const ChannelOffset moved =
        target_position(bundle, instances, TrackTargetKind::group, group, any_motion, programs);
    offset.dx = saturate_cast<std::int32_t>(std::int64_t{offset.dx} + moved.dx);
    offset.dy = saturate_cast<std::int32_t>(std::int64_t{offset.dy} + moved.dy);
  });
  return offset;
}

bool channel_layer_disabled(std::span<const std::uint32_t> words, std::size_t layer) {
  const std::size_t word = layer / kLayerBitsPerWord;
  return word < words.size() && ((words[word] >> (layer % kLayerBitsPerWord)) & 1u) != 0;
}

std::uint16_t channel_sprite_frame(const NameplateBundle& bundle,
                                   std::span<const ActiveInstance> instances, std::size_t layer,
                                   std::uint16_t loop_frame, ProgramValues& programs) {
  const NameplateLayer& record = bundle.layers[layer];
  const SpriteLayer* sprite = std::get_if<SpriteLayer>(&record.content);
  if (sprite == nullptr) return 0;
  const std::size_t count = sprite_frame_count(bundle, sprite->sprite);
  const DrivingTrack driving =
      driving_track(bundle, instances, TrackTargetKind::layer, layer, TrackChannel::frame);
  if (driving.track == nullptr) return loop_sprite_frame(*sprite, record.step, count, loop_frame);
  const std::int32_t frame = channel_read_frame(*driving.instance, TrackChannel::frame, false);
  const std::int64_t value =
      channel_keys_at(driving.track->frame, frame, programs, ChannelType::count);
  const std::int64_t last = static_cast<std::int64_t>(std::min<std::size_t>(count - 1, 0xFFFF));
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(value, 0, last));
}

std::uint16_t channel_loop_frame(std::span<const ActiveInstance> instances) {
  for (const ActiveInstance& instance : instances) {
    if (instance.source.kind == AnimationSourceKind::loop) {
      return static_cast<std::uint16_t>(std::min(instance.frame, kLargestLoopFrame));
    }
  }
  return 0;
}

}  // namespace

bool outranks(const ActiveInstance& later, const ActiveInstance& current) {
  const AnimationSource& a = later.source;
  const AnimationSource& b = current.source;
  if (a.kind != b.kind) return a.kind > b.kind;
  switch (a.kind) {
    case AnimationSourceKind::loop:
      return false;
    case AnimationSourceKind::schedule_event:
      return a.index != b.index ? a.index < b.index : a.sub_index < b.sub_index;
    case AnimationSourceKind::reaction:
      return a.index < b.index;
    case AnimationSourceKind::one_shot:
      return later.start != current.start ? later.start > current.start : a.index < b.index;
  }
  return false;
}

DrivingTrack driving_track(const NameplateBundle& bundle, std::span<const ActiveInstance> instances,
                           TrackTargetKind kind, std::size_t index, TrackChannel channel) {
  DrivingTrack best;
  for (const ActiveInstance& instance : instances) {
    const NameplateAnimation* animation = source_animation(bundle.animations, instance.source);
    if (animation == nullptr) continue;
    const TargetTrack* track = channel_track(*animation, kind, index, channel);
    if (track == nullptr) continue;
    if (best.instance == nullptr || outranks(instance, *best.instance)) best = {&instance, track};
  }
  return best;
}

ChannelOffset target_position(const NameplateBundle& bundle,
                              std::span<const ActiveInstance> instances, TrackTargetKind kind,
                              std::size_t index, bool any_motion, ProgramValues& programs) {
  return channel_position_of(driving_track(bundle, instances, kind, index, TrackChannel::position),
                             any_motion, programs);
}

ChannelValues target_channel_values(const NameplateBundle& bundle,
                                    std::span<const ActiveInstance> instances, TrackTargetKind kind,
                                    std::size_t index, bool any_motion, ProgramValues& programs) {
  ChannelValues values;
  const ChannelOffset position =
      target_position(bundle, instances, kind, index, any_motion, programs);
  values.dx = position.dx;
  values.dy = position.dy;
  const DrivingTrack opacity = driving_track(bundle, instances, kind, index, TrackChannel::opacity);
  if (opacity.track != nullptr) {
    const std::int32_t frame =
        channel_read_frame(*opacity.instance, TrackChannel::opacity, any_motion);
    values.opacity = std::clamp(
        channel_keys_at(opacity.track->opacity, frame, programs, ChannelType::alpha), 0, 255);
  }
  const DrivingTrack visible = driving_track(bundle, instances, kind, index, TrackChannel::visible);
  if (visible.track != nullptr) {
    const std::int32_t frame =
        channel_read_frame(*visible.instance, TrackChannel::visible, any_motion);
    values.visible =
        channel_keys_at(visible.track->visible, frame, programs, ChannelType::flag) != 0;
  }
  return values;
}

void sample_layer_channels(const NameplateBundle& bundle, std::span<const ActiveInstance> instances,
                           ProgramValues& programs, const MotionGates& gates,
                           std::span<const std::uint32_t> disabled_layers,
                           WearerNameplateState& state) {
  const bool any_motion = gates.any_motion;
  const std::uint16_t loop_frame = channel_loop_frame(instances);
  state.layers.fill(LayerChannelState{});
  const std::size_t layers = std::min(bundle.layers.size(), kChannelLayers);
  for (std::size_t layer = 0; layer < layers; ++layer) {
    ChannelValues values = target_channel_values(bundle, instances, TrackTargetKind::layer, layer,
                                                 any_motion, programs);
    std::int64_t dx = values.dx;
    std::int64_t dy = values.dy;
    walk_layer_groups(bundle, layer, [&](std::size_t group) {
      const ChannelValues by = target_channel_values(bundle, instances, TrackTargetKind::group,
                                                     group, any_motion, programs);
      dx += by.dx;
      dy += by.dy;
      values.opacity = (values.opacity * by.opacity + 127) / 255;
      values.visible = values.visible && by.visible;
    });
    const NameplateLayer& record = bundle.layers[layer];
    if (record.of.kind == LayerTargetKind::body && record.of.index < bundle.layers.size() &&
        record.of.index != layer) {
      const ChannelOffset carried =
          channel_chain_position(bundle, instances, record.of.index, any_motion, programs);
      dx += carried.dx;
      dy += carried.dy;
    }
    const bool hidden_emitter =
        std::holds_alternative<EmitterLayer>(record.content) && !gates.particles;
    const bool visible =
        values.visible && !channel_layer_disabled(disabled_layers, layer) && !hidden_emitter;
    state.layers[layer] = LayerChannelState::pack(
        saturate_cast<std::int16_t>(dx), saturate_cast<std::int16_t>(dy),
        channel_sprite_frame(bundle, instances, layer, loop_frame, programs),
        static_cast<std::uint8_t>(std::clamp(values.opacity, 0, 255)), visible);
  }

  state.plate_offset = {};
  if (gates.plate_animation) {
    const ChannelOffset plate =
        target_position(bundle, instances, TrackTargetKind::plate, 0, any_motion, programs);
    state.plate_offset.dx =
        static_cast<std::int8_t>(std::clamp(plate.dx, kSmallestPlateOffset, kLargestPlateOffset));
    state.plate_offset.dy =
        static_cast<std::int8_t>(std::clamp(plate.dy, kSmallestPlateOffset, kLargestPlateOffset));
  }
  const ChannelValues badge =
      target_channel_values(bundle, instances, TrackTargetKind::badge, 0, any_motion, programs);
  state.badge = {saturate_cast<std::int16_t>(badge.dx), saturate_cast<std::int16_t>(badge.dy),
                 static_cast<std::uint8_t>(std::clamp(badge.opacity, 0, 255)), badge.visible};
}

}  // namespace brisklume
