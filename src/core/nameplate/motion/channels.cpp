/*
 * Works out, for one wearer and frame, which running animation drives each channel of each target,
 * and packs the results into the drawable state. `sample_layer_channels` first builds two tables
 * in single passes, the driving tracks and the first group of each layer slot. It then reads each
 * layer's keys, folds in the values of its group chain and adds the motion of a layer it is bound
 * to. Group values go through a memo that lives for one call, as many layers may share a group.
 * The plate and the badge come last and take no group values.
 */
#include "nameplate/motion/channels.hpp"

#include <algorithm>
#include <bitset>
#include <limits>

#include "nameplate/motion/key_value.hpp"
#include "nameplate/motion/sprite_frame.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

// The plate offset is stored in signed bytes, so these are the ends of that range.
constexpr std::int32_t kLargestPlateOffset = 127;
constexpr std::int32_t kSmallestPlateOffset = -128;
constexpr std::uint32_t kLargestLoopFrame = 65535;
constexpr std::size_t kLayerBitsPerWord = 32;
// Groups whose values one sampling pass keeps once worked out; a parent link names at most this
// many, and a group past them is worked out at each use.
constexpr std::size_t kRememberedGroups = 256;

constexpr std::array<TrackChannel, kTrackChannelCount> kTrackChannels = {
    TrackChannel::position, TrackChannel::opacity, TrackChannel::visible, TrackChannel::frame};

bool channel_track_aims_at(const TargetTrack& track, TrackTargetKind kind, std::size_t index) {
  // For the badge and the plate a matching kind is enough, whatever index the track holds. Layers
  // and groups must match by index too.
  if (track.target_kind != kind) return false;
  return kind == TrackTargetKind::badge || kind == TrackTargetKind::plate ||
         track.target_index == index;
}

bool channel_present(const TargetTrack& track, TrackChannel channel) {
  switch (channel) {
    case TrackChannel::position:
      // x and y form one channel: a track with either drives both axes. If the winner has only x,
      // y reads as 0, even when an outranked instance has keys for y.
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

// The frame the winner's keys are read at: reduced motion holds reactions on their first frame,
// except for the sprite frame.
std::int32_t channel_read_frame(const ActiveInstance& instance, TrackChannel channel,
                                bool any_motion) {
  if (channel != TrackChannel::frame && any_motion &&
      instance.source.kind == AnimationSourceKind::reaction) {
    return 0;
  }
  // Instance frames are unsigned and key frames signed, so a frame above 2147483647 stays at that
  // value instead of turning negative.
  return saturate_cast<std::int32_t>(instance.frame);
}

std::int32_t channel_keys_at(const TrackKeys& keys, std::int32_t frame, ProgramValues& programs,
                             ChannelType type) {
  return keys ? key_value_at(*keys, frame, programs, type) : 0;
}

ChannelOffset driven_position(const DrivingTracks& driving, bool any_motion,
                              ProgramValues& programs) {
  const DrivingTrack& position = driving[TrackChannel::position];
  // Without this check a target that nothing moves would read through a null instance; it gets a
  // zero offset instead.
  if (position.track == nullptr) return {};
  const std::int32_t frame =
      channel_read_frame(*position.instance, TrackChannel::position, any_motion);
  return {channel_keys_at(position.track->x, frame, programs, ChannelType::offset),
          channel_keys_at(position.track->y, frame, programs, ChannelType::offset)};
}

ChannelValues driven_values(const DrivingTracks& driving, bool any_motion,
                            ProgramValues& programs) {
  // The defaults, no offset, opacity 255 and visible, change nothing when a group's values are
  // combined with a layer's. A channel with no driver therefore leaves the layer as it was.
  ChannelValues values;
  const ChannelOffset position = driven_position(driving, any_motion, programs);
  values.dx = position.dx;
  values.dy = position.dy;
  if (const DrivingTrack& opacity = driving[TrackChannel::opacity]; opacity.track != nullptr) {
    const std::int32_t frame =
        channel_read_frame(*opacity.instance, TrackChannel::opacity, any_motion);
    // Programs and keys may give values outside a byte. Clamping here keeps the opacity product in
    // `sample_layer_channels` at 255 x 255 or less.
    values.opacity = std::clamp(
        channel_keys_at(opacity.track->opacity, frame, programs, ChannelType::alpha), 0, 255);
  }
  if (const DrivingTrack& visible = driving[TrackChannel::visible]; visible.track != nullptr) {
    const std::int32_t frame =
        channel_read_frame(*visible.instance, TrackChannel::visible, any_motion);
    values.visible =
        channel_keys_at(visible.track->visible, frame, programs, ChannelType::flag) != 0;
  }
  return values;
}

// Offers one track of an instance to the channels it has. Only an instance's first track with a
// channel counts: a later one of the same instance meets that instance already there, or one
// that it did not outrank before either.
void consider_driving(DrivingTracks& best, const ActiveInstance& instance,
                      const TargetTrack& track) {
  for (const TrackChannel channel : kTrackChannels) {
    if (!channel_present(track, channel)) continue;
    DrivingTrack& current = best.by_channel[static_cast<std::size_t>(channel)];
    // Instances are told apart by address, not by value, so the loop over them must use references
    // into the span. A copy would break this test and leave dangling pointers in the table.
    if (current.instance == &instance) continue;
    if (current.instance == nullptr || outranks(instance, *current.instance)) {
      current = {&instance, &track};
    }
  }
}

// The driving tracks of layer slots 0..31, found in one pass over every instance's tracks.
std::array<DrivingTracks, kChannelLayers> layer_driving_table(
    const NameplateBundle& bundle, std::span<const ActiveInstance> instances) {
  // The entries point into the instance span and the bundle, so neither may change while the table
  // is in use.
  std::array<DrivingTracks, kChannelLayers> table{};
  for (const ActiveInstance& instance : instances) {
    const NameplateAnimation* animation = source_animation(bundle.animations, instance.source);
    if (animation == nullptr) continue;
    for (const TargetTrack& track : animation->tracks) {
      // The index comes from the bundle and is checked before it selects a table entry. Tracks
      // aimed at slot 32 or later are passed over.
      if (track.target_kind == TrackTargetKind::layer && track.target_index < kChannelLayers) {
        consider_driving(table[track.target_index], instance, track);
      }
    }
  }
  return table;
}

// The group a layer belongs to: the first whose members list it; the group count when none.
std::size_t channel_first_group(const NameplateBundle& bundle, std::size_t layer) {
  // Must pick the same group as `channel_first_groups`. This search serves the layers that others
  // are bound to, whose index may lie past the 32 slots of that table.
  const std::vector<NameplateGroup>& groups = bundle.groups;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const std::vector<std::uint8_t>& members = groups[g].layers;
    if (std::find(members.begin(), members.end(), layer) != members.end()) return g;
  }
  return groups.size();
}

// The first groups of layer slots 0..31, found in one pass over the members rather than one
// search per slot.
std::array<std::size_t, kChannelLayers> channel_first_groups(const NameplateBundle& bundle) {
  const std::vector<NameplateGroup>& groups = bundle.groups;
  std::array<std::size_t, kChannelLayers> first;
  // The group count marks a slot without a group. `walk_groups_from` then visits nothing, since
  // its loop runs only for indices inside the list.
  first.fill(groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (const std::uint8_t layer : groups[g].layers) {
      // Only a slot still holding the marker is set, so the lowest group wins: a layer listed in
      // groups 1 and 4 belongs to 1.
      if (layer < kChannelLayers && first[layer] == groups.size()) first[layer] = g;
    }
  }
  return first;
}

// A group chain: `group`, then the parents, at most one step per group and ending at a parent
// outside the list.
template <class Visit>
void walk_groups_from(const NameplateBundle& bundle, std::size_t group, Visit visit) {
  const std::vector<NameplateGroup>& groups = bundle.groups;
  // The step limit ends chains whose parents form a cycle. It does not stop repeats: with four
  // groups where 0 and 1 are each other's parent, a walk from 0 visits 0, 1, 0, 1.
  for (std::size_t steps = 0; group < groups.size() && steps < groups.size(); ++steps) {
    visit(group);
    const std::optional<std::uint8_t>& parent = groups[group].parent;
    // A group without a parent moves to the group count, which ends the loop.
    group = parent ? *parent : groups.size();
  }
}

// The group chain of a layer, from its first group.
template <class Visit>
void walk_layer_groups(const NameplateBundle& bundle, std::size_t layer, Visit visit) {
  walk_groups_from(bundle, channel_first_group(bundle, layer), visit);
}

// The channel values of groups, each worked out once per sampling pass. The values are kept in
// plain storage that only the known bits vouch for, so that a pass does not clear it all.
class GroupValueMemo {
 public:
  // Keeps references to the bundle and the programs and a view of the instances, so it must not
  // outlive them. Remembered values are not refreshed, hence one memo per sampling pass.
  GroupValueMemo(const NameplateBundle& bundle, std::span<const ActiveInstance> instances,
                 bool any_motion, ProgramValues& programs)
      : bundle_(bundle), instances_(instances), any_motion_(any_motion), programs_(programs) {}

  ChannelValues at(std::size_t group) {
    // Parents are bytes, so only a layer's first group can reach this branch.
    if (group >= kRememberedGroups) return work_out(group);
    Remembered& kept = values_[group];
    if (!known_[group]) {
      // The values are stored before the bit is set, so a set bit means a filled entry.
      const ChannelValues values = work_out(group);
      kept = {values.dx, values.dy, values.opacity, values.visible};
      known_[group] = true;
    }
    return {kept.dx, kept.dy, kept.opacity, kept.visible};
  }

 private:
  // Has no default member values, unlike `ChannelValues`. With them, constructing the memo would
  // write all 256 entries.
  struct Remembered {
    std::int32_t dx, dy, opacity;
    bool visible;
  };

  ChannelValues work_out(std::size_t group) const {
    return driven_values(driving_tracks(bundle_, instances_, TrackTargetKind::group, group),
                         any_motion_, programs_);
  }

  const NameplateBundle& bundle_;
  std::span<const ActiveInstance> instances_;
  bool any_motion_;
  ProgramValues& programs_;
  std::array<Remembered, kRememberedGroups> values_;  // read only where known_ is set
  std::bitset<kRememberedGroups> known_{};
};

// The position of a layer that another layer is bound to: its own track plus its group chain. Its
// own binding is not followed, so motion carries over one link only, and layers bound to each
// other cause no endless loop.
ChannelOffset channel_chain_position(const NameplateBundle& bundle,
                                     std::span<const ActiveInstance> instances, std::size_t layer,
                                     bool any_motion, ProgramValues& programs,
                                     GroupValueMemo& groups) {
  // Searches all instances afresh, because `layer` may be past the slots that the driving table
  // covers.
  ChannelOffset offset =
      target_position(bundle, instances, TrackTargetKind::layer, layer, any_motion, programs);
  walk_layer_groups(bundle, layer, [&](std::size_t group) {
    const ChannelValues moved = groups.at(group);
    // Added in 64 bits and cut back at each step, so that a long chain cannot overflow the 32-bit
    // offset.
    offset.dx = saturate_cast<std::int32_t>(std::int64_t{offset.dx} + moved.dx);
    offset.dy = saturate_cast<std::int32_t>(std::int64_t{offset.dy} + moved.dy);
  });
  return offset;
}

bool channel_layer_disabled(std::span<const std::uint32_t> words, std::size_t layer) {
  // Layer 5 is bit 5 of word 0, and layer 37 would be bit 5 of word 1. A list too short to hold
  // the word disables nothing.
  const std::size_t word = layer / kLayerBitsPerWord;
  return word < words.size() && ((words[word] >> (layer % kLayerBitsPerWord)) & 1u) != 0;
}

std::uint16_t channel_sprite_frame(const NameplateBundle& bundle, std::size_t layer,
                                   const DrivingTrack& driving, std::uint16_t loop_frame,
                                   ProgramValues& programs) {
  const NameplateLayer& record = bundle.layers[layer];
  const SpriteLayer* sprite = std::get_if<SpriteLayer>(&record.content);
  if (sprite == nullptr) return 0;
  const std::size_t count = sprite_sheet_frames(bundle, sprite->sprite);
  // With no driving track the sprite runs by its own loop, from the loop frame and the step of the
  // layer.
  if (driving.track == nullptr) return loop_sprite_frame(*sprite, record.step, count, loop_frame);
  // Passing false changes nothing: `channel_read_frame` never holds the frame channel on its first
  // frame.
  const std::int32_t frame = channel_read_frame(*driving.instance, TrackChannel::frame, false);
  const std::int64_t value =
      channel_keys_at(driving.track->frame, frame, programs, ChannelType::count);
  // The last frame is also held to 16 bits, the width of the result. For a sheet of 8 frames, a
  // key value of 12 gives frame 7 and -3 gives frame 0.
  const auto last = static_cast<std::int64_t>(std::min<std::size_t>(count - 1, 0xFFFF));
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(value, 0, last));
}

std::uint16_t channel_loop_frame(std::span<const ActiveInstance> instances) {
  // The first loop instance decides. When none is running, sprites without a driving track are
  // given loop frame 0.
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
  // Compares the enum's numbers, so their order is the ranking: one-shot over reaction over
  // schedule event over loop. Renumbering the kinds would change which animation wins.
  if (a.kind != b.kind) return a.kind > b.kind;
  switch (a.kind) {
    case AnimationSourceKind::loop:
      return false;
    case AnimationSourceKind::schedule_event:
      return a.index != b.index ? a.index < b.index : a.sub_index < b.sub_index;
    case AnimationSourceKind::reaction:
      return a.index < b.index;
    case AnimationSourceKind::one_shot:
      // When start and index are both equal this is false, so the instance met first keeps the
      // channel.
      return later.start != current.start ? later.start > current.start : a.index < b.index;
  }
  return false;
}

// Goes through every track of every instance for a single target. Layer slots use
// `layer_driving_table` instead, and groups are remembered, to avoid repeating this walk.
DrivingTracks driving_tracks(const NameplateBundle& bundle,
                             std::span<const ActiveInstance> instances, TrackTargetKind kind,
                             std::size_t index) {
  DrivingTracks best;
  for (const ActiveInstance& instance : instances) {
    const NameplateAnimation* animation = source_animation(bundle.animations, instance.source);
    if (animation == nullptr) continue;
    for (const TargetTrack& track : animation->tracks) {
      if (channel_track_aims_at(track, kind, index)) consider_driving(best, instance, track);
    }
  }
  return best;
}

ChannelOffset target_position(const NameplateBundle& bundle,
                              std::span<const ActiveInstance> instances, TrackTargetKind kind,
                              std::size_t index, bool any_motion, ProgramValues& programs) {
  return driven_position(driving_tracks(bundle, instances, kind, index), any_motion, programs);
}

ChannelValues target_channel_values(const NameplateBundle& bundle,
                                    std::span<const ActiveInstance> instances, TrackTargetKind kind,
                                    std::size_t index, bool any_motion, ProgramValues& programs) {
  return driven_values(driving_tracks(bundle, instances, kind, index), any_motion, programs);
}

void sample_layer_channels(const NameplateBundle& bundle, std::span<const ActiveInstance> instances,
                           ProgramValues& programs, const MotionGates& gates,
                           std::span<const std::uint32_t> disabled_layers,
                           WearerNameplateState& state) {
  const bool any_motion = gates.any_motion;
  const std::uint16_t loop_frame = channel_loop_frame(instances);
  GroupValueMemo groups(bundle, instances, any_motion, programs);
  // Slots past the bundle's layers are not written below, so without this reset they would keep
  // the state of an earlier call.
  state.layers.fill(LayerChannelState{});
  const std::array<DrivingTracks, kChannelLayers> driving_table =
      layer_driving_table(bundle, instances);
  const std::array<std::size_t, kChannelLayers> first_groups = channel_first_groups(bundle);
  const std::size_t layers = std::min(bundle.layers.size(), kChannelLayers);
  for (std::size_t layer = 0; layer < layers; ++layer) {
    const DrivingTracks& driving = driving_table[layer];
    ChannelValues values = driven_values(driving, any_motion, programs);
    // The sums stay in 64 bits and are cut to 16 only when packed, so opposite moves cancel first:
    // 40000 and then -10000 give 30000, not 22767.
    std::int64_t dx = values.dx;
    std::int64_t dy = values.dy;
    walk_groups_from(bundle, first_groups[layer], [&](std::size_t group) {
      const ChannelValues by = groups.at(group);
      dx += by.dx;
      dy += by.dy;
      // Multiplies opacities as fractions of 255, with 127 added to round to nearest: 200 and 200
      // give 40127 / 255 = 157, where plain division would give 156. A group at 255 leaves the
      // value unchanged.
      values.opacity = (values.opacity * by.opacity + 127) / 255;
      values.visible = values.visible && by.visible;
    });
    const NameplateLayer& record = bundle.layers[layer];
    // A layer bound to itself is left out, since it would take its own motion twice. The other
    // layer passes on only its position, not its opacity or visibility.
    if (record.of.kind == LayerTargetKind::body && record.of.index < bundle.layers.size() &&
        record.of.index != layer) {
      const ChannelOffset carried =
          channel_chain_position(bundle, instances, record.of.index, any_motion, programs, groups);
      dx += carried.dx;
      dy += carried.dy;
    }
    // With particles gated off, emitter layers are only marked hidden; their other channels are
    // still sampled and packed.
    const bool hidden_emitter =
        std::holds_alternative<EmitterLayer>(record.content) && !gates.particles;
    const bool visible =
        values.visible && !channel_layer_disabled(disabled_layers, layer) && !hidden_emitter;
    state.layers[layer] = LayerChannelState::pack(
        saturate_cast<std::int16_t>(dx), saturate_cast<std::int16_t>(dy),
        channel_sprite_frame(bundle, layer, driving[TrackChannel::frame], loop_frame, programs),
        static_cast<std::uint8_t>(std::clamp(values.opacity, 0, 255)), visible);
  }

  // Cleared before the gate is looked at, so that switching plate animation off brings the plate
  // back to zero instead of freezing its last offset.
  state.plate_offset = {};
  if (gates.plate_animation) {
    const ChannelOffset plate =
        target_position(bundle, instances, TrackTargetKind::plate, 0, any_motion, programs);
    state.plate_offset.dx =
        static_cast<std::int8_t>(std::clamp(plate.dx, kSmallestPlateOffset, kLargestPlateOffset));
    state.plate_offset.dy =
        static_cast<std::int8_t>(std::clamp(plate.dy, kSmallestPlateOffset, kLargestPlateOffset));
  }
  // The index 0 is a placeholder, as badge tracks match by kind alone. No gate but `any_motion`
  // touches the badge.
  const ChannelValues badge =
      target_channel_values(bundle, instances, TrackTargetKind::badge, 0, any_motion, programs);
  state.badge = {saturate_cast<std::int16_t>(badge.dx), saturate_cast<std::int16_t>(badge.dy),
                 static_cast<std::uint8_t>(std::clamp(badge.opacity, 0, 255)), badge.visible};
}

}  // namespace brisklume
