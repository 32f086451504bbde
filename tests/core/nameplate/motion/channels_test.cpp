/*
 * Checks how running animation instances become the sampled state of a nameplate: position, frame,
 * opacity and visibility per layer, plus the plate offset and the badge. Small helpers build
 * tracks and instances, and Sampled runs the sampler once over a state filled with junk, so a test
 * reads the result straight from it. The tests cover which instance wins a channel, reduced
 * motion, group chains and bound layers, sprite timelines, hidden layers and out-of-range values.
 * Expected layers are packed as x, y, frame, opacity, visible.
 */
#include "nameplate/motion/channels.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "nameplate/motion/sprite_frame.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using Kind = AnimationSourceKind;
constexpr TrackTargetKind kLayer = TrackTargetKind::layer;
constexpr TrackTargetKind kGroup = TrackTargetKind::group;

// Keys are pairs of frame and value, in rising frame order. The ease belongs to the key being
// approached, so the first key, which has nothing before it, stays a step whatever is passed.
TrackKeys channel_keys(std::initializer_list<std::pair<std::uint16_t, std::int32_t>> keys,
                       KeyEase ease = KeyEase::step) {
  std::vector<TrackKey> list;
  for (const auto& [frame, value] : keys) {
    list.push_back({TrackKeyValue::constant, value, frame, list.empty() ? KeyEase::step : ease});
  }
  return list;
}

TargetTrack aimed_at(TrackTargetKind kind, std::uint8_t index = 0) {
  TargetTrack track;
  track.target_kind = kind;
  track.target_index = index;
  return track;
}

// Takes the track by value and returns it, so calls can be nested to put several channels on one
// track.
TargetTrack with_opacity(TargetTrack track, std::int32_t opacity) {
  track.opacity = channel_keys({{0, opacity}});
  return track;
}

TargetTrack moved_by(TargetTrack track, std::int32_t dx, std::int32_t dy) {
  track.x = channel_keys({{0, dx}});
  track.y = channel_keys({{0, dy}});
  return track;
}

NameplateBundle bundle_of_layers(std::size_t count) {
  NameplateBundle bundle;
  bundle.layers.resize(count);
  return bundle;
}

// Start and frame come last here but first in ActiveInstance, so that most calls can stop after
// the index. The start ranks competing instances; the frame is where the animation is sampled.
ActiveInstance instance(Kind kind, std::uint16_t index = 0, std::uint16_t sub_index = 0,
                        std::int64_t start = 0, std::uint32_t frame = 0) {
  return {start, frame, {kind, index, sub_index}};
}

struct Sampled {
  WearerNameplateState state;
  // The spans are used during construction and Sampled itself stores just the state, so a
  // temporary vector may be passed for the instances.
  explicit Sampled(const NameplateBundle& bundle, std::span<const ActiveInstance> instances,
                   const MotionGates& gates = build_motion_gates(0, 0),
                   std::span<const std::uint32_t> disabled = {}) {
    NoProgramValues programs;
    // The 9s and the hidden flag are leftovers the sampler has to overwrite. A layer or offset it
    // forgot would show up as 9 instead of passing by luck on a zeroed state.
    state.layers.fill(LayerChannelState::pack(9, 9, 9, 9, false));
    state.plate_offset = {9, 9};
    sample_layer_channels(bundle, instances, programs, gates, disabled, state);
  }
  LayerChannelState layer(std::size_t index) const { return state.layers[index]; }
};

TEST(SampleLayerChannels, TakesEachChannelFromTheOutrankingInstance) {
  NameplateBundle bundle = bundle_of_layers(1);
  NameplateAnimations& animations = bundle.animations;
  // Each opacity from here on is unique to its animation, so the sampled value alone tells which
  // instance won.
  animations.loop.tracks = {with_opacity(aimed_at(kLayer), 100)};
  animations.one_shots.resize(4);
  animations.one_shots[0].animation.tracks = {with_opacity(aimed_at(kLayer), 200)};
  animations.one_shots[1].animation.tracks = {with_opacity(aimed_at(kLayer), 210)};
  // Fades layer 1 but moves layer 0. For layer 0 it therefore competes for x and y and must not
  // compete for opacity, however late it started.
  animations.one_shots[2].animation.tracks = {with_opacity(aimed_at(kLayer, 1), 1),
                                              moved_by(aimed_at(kLayer), 4, 5)};
  // The first track aims at the layer but has no opacity, so the search has to go on to the second
  // track and return 230.
  animations.one_shots[3].animation.tracks = {aimed_at(kLayer),
                                              with_opacity(aimed_at(kLayer), 230)};
  animations.reactions.resize(2);
  animations.reactions[0].animation.tracks = {with_opacity(aimed_at(kLayer), 150)};
  animations.reactions[1].animation.tracks = {with_opacity(aimed_at(kLayer), 160)};
  animations.schedules.resize(2);
  animations.schedules[0].events.resize(2);
  animations.schedules[0].events[0].animation.tracks = {with_opacity(aimed_at(kLayer), 120)};
  animations.schedules[0].events[1].animation.tracks = {with_opacity(aimed_at(kLayer), 125)};
  animations.schedules[1].events.resize(1);
  animations.schedules[1].events[0].animation.tracks = {with_opacity(aimed_at(kLayer), 130)};

  const ActiveInstance loop = instance(Kind::loop);
  const ActiveInstance shot0_at5 = instance(Kind::one_shot, 0, 0, 5);
  const ActiveInstance shot0_at9 = instance(Kind::one_shot, 0, 0, 9);
  const ActiveInstance shot1_at5 = instance(Kind::one_shot, 1, 0, 5);
  const ActiveInstance shot1_at9 = instance(Kind::one_shot, 1, 0, 9);
  const ActiveInstance other_target = instance(Kind::one_shot, 2, 0, 20);
  const ActiveInstance second_track = instance(Kind::one_shot, 3, 0, 1);
  const ActiveInstance missing = instance(Kind::one_shot, 7, 0, 30);
  const ActiveInstance reaction0 = instance(Kind::reaction, 0);
  const ActiveInstance reaction1 = instance(Kind::reaction, 1);
  const ActiveInstance event00 = instance(Kind::schedule_event, 0, 0);
  const ActiveInstance event01 = instance(Kind::schedule_event, 0, 1);
  const ActiveInstance event10 = instance(Kind::schedule_event, 1, 0);
  // Two rules show in the table. Between one-shots the later start wins and a tie goes to the
  // smaller index; between reactions the smaller index wins, and between schedule events the
  // smaller schedule, then the smaller event. So event 1 of schedule 0 (125) beats event 0 of
  // schedule 1 (130). Several rows repeat a pair in the other order to show that the list order
  // does not decide.
  const struct {
    const char* what;
    std::vector<ActiveInstance> instances;
    std::uint8_t opacity;
  } cases[] = {
      {"nothing runs", {}, 255},
      {"the loop", {loop}, 100},
      {"a one-shot over the loop", {loop, shot0_at5}, 200},
      {"a one-shot over a later loop", {shot0_at5, loop}, 200},
      {"the later started one-shot", {shot0_at5, shot1_at9}, 210},
      {"the later started one-shot, listed first", {shot1_at9, shot0_at5}, 210},
      {"the later started one-shot, smaller index", {shot1_at5, shot0_at9}, 200},
      {"equal starts: the smaller index", {shot1_at5, shot0_at5}, 200},
      {"a one-shot without the channel for this target", {loop, other_target}, 100},
      {"the first track with the channel", {second_track}, 230},
      {"a source past its list", {loop, missing}, 100},
      {"the smaller reaction", {reaction1, reaction0}, 150},
      {"a reaction over a schedule event", {event00, reaction1}, 160},
      {"the smaller schedule", {event10, event01}, 125},
      {"the smaller event", {event01, event00, event10}, 120},
  };
  for (const auto& c : cases) {
    const Sampled sampled(bundle, c.instances);
    EXPECT_EQ(sampled.layer(0).opacity(), c.opacity) << c.what;
  }
  // Channels are chosen apart: the one-shot without opacity still moves the layer.
  const Sampled both(bundle, std::vector<ActiveInstance>{shot1_at9, other_target});
  // x and y, 4 and 5, come from one-shot 2, which started last; the opacity 210 comes from
  // one-shot 1, the latest one that has that channel.
  EXPECT_EQ(both.layer(0), LayerChannelState::pack(4, 5, 0, 210, true));
}

TEST(SampleLayerChannels, HoldsReactionsOnTheirFirstFrameUnderReducedMotionExceptTheSpriteFrame) {
  NameplateBundle bundle = bundle_of_layers(1);
  bundle.layers[0].content = SpriteLayer{};
  bundle.sprites.resize(1);
  // Eight frames keep the driven frame 3 inside the sheet, so clamping plays no part in the
  // expected values.
  bundle.sprites[0].frames.resize(8);
  TargetTrack track = aimed_at(kLayer);
  // At frame 6 the linear x gives 60 and the two stepped channels have passed their key at 5,
  // giving 90 and 3. At frame 0 the same track gives 0, 40 and 1, so a held channel can be told
  // from a playing one.
  track.x = channel_keys({{0, 0}, {10, 100}}, KeyEase::linear);
  track.opacity = channel_keys({{0, 40}, {5, 90}});
  track.frame = channel_keys({{0, 1}, {5, 3}});
  bundle.animations.reactions.resize(1);
  // The reaction and the loop get the same track, so a difference between the rows can come only
  // from the kind and the motion level.
  bundle.animations.reactions[0].animation.tracks = {track};
  bundle.animations.loop.tracks = {track};
  const struct {
    const char* what;
    Kind kind;
    std::uint8_t motion_level;
    LayerChannelState expected;
  } cases[] = {
      {"a reaction in full motion", Kind::reaction, 0, LayerChannelState::pack(60, 0, 3, 90, true)},
      {"a reaction in reduced motion", Kind::reaction, 1,
       LayerChannelState::pack(0, 0, 3, 40, true)},
      {"a reaction with no motion", Kind::reaction, 2, LayerChannelState::pack(0, 0, 3, 40, true)},
      {"the loop in reduced motion", Kind::loop, 1, LayerChannelState::pack(60, 0, 3, 90, true)},
  };
  for (const auto& c : cases) {
    const std::vector<ActiveInstance> instances = {instance(c.kind, 0, 0, 0, 6)};
    // For a held reaction x and opacity read frame 0, while the sprite frame still reads frame 6:
    // 3, not 1. The loop plays on at level 1.
    const Sampled sampled(bundle, instances, build_motion_gates(c.motion_level, 0));
    EXPECT_EQ(sampled.layer(0), c.expected) << c.what;
  }
}

TEST(SampleLayerChannels, AddsTheGroupChainAndMovesBoundLayersWithTheirTarget) {
  NameplateBundle bundle = bundle_of_layers(7);
  bundle.groups.resize(6);
  // The members used here are the layers in the group and, last, the index of its parent. Layer 0
  // sits under groups 0, 1 and 2; layer 3 is listed in both groups of a cycle.
  bundle.groups[0] = {"inner", {0, 4}, {}, 1};
  bundle.groups[1] = {"middle", {1}, {}, 2};
  bundle.groups[2] = {"outer", {}, {}, std::nullopt};
  bundle.groups[3] = {"stray", {2}, {}, 9};  // a parent past the list ends the walk
  bundle.groups[4] = {"loop_a", {3}, {}, 5};
  bundle.groups[5] = {"loop_b", {3}, {}, 4};  // not layer 3's group: the first one is
  std::vector<TargetTrack>& tracks = bundle.animations.loop.tracks;
  // Layer and group opacity multiply out of 255: 128 * 128 / 255 is 64.25, kept as 64. Layer 4 is
  // in the same group and gets 100 * 128 / 255, about 50.2, kept as 50.
  tracks.push_back(with_opacity(aimed_at(kLayer, 0), 128));
  tracks.push_back(with_opacity(moved_by(aimed_at(kGroup, 0), 1, 2), 128));
  // Groups 1 to 5 move without fading, so a layer outside group 0 keeps opacity 255.
  for (std::uint8_t group = 1; group < 6; ++group) {
    tracks.push_back(moved_by(aimed_at(kGroup, group), 1, 2));
  }
  // Layer 4 is hidden and faded; layer 5 is bound to it, layer 6 to itself.
  TargetTrack hidden = moved_by(with_opacity(aimed_at(kLayer, 4), 100), 5, 0);
  hidden.visible = channel_keys({{0, 0}});
  tracks.push_back(hidden);
  tracks.push_back(moved_by(aimed_at(kLayer, 5), 10, 0));
  bundle.layers[5].of = {LayerTargetKind::body, 4};
  bundle.layers[6].of = {LayerTargetKind::body, 6};
  tracks.push_back(moved_by(aimed_at(kLayer, 6), 7, 7));

  const std::vector<ActiveInstance> instances = {instance(Kind::loop)};
  const Sampled sampled(bundle, instances);
  // Each group on the way up adds (1, 2). Layer 0 passes three groups and gets (3, 6); layer 3
  // alternates between groups 4 and 5 for six steps, the length of the group list, and gets (6,
  // 12). Layer 4 adds its own (5, 0) to (3, 6). Layer 5 adds layer 4's (8, 6) to its own (10, 0)
  // but inherits neither its fade nor its hiding. Layer 6, bound to itself, counts its own (7, 7)
  // once.
  const struct {
    std::size_t layer;
    LayerChannelState expected;
  } cases[] = {
      {0, LayerChannelState::pack(3, 6, 0, 64, true)},
      {1, LayerChannelState::pack(2, 4, 0, 255, true)},
      {2, LayerChannelState::pack(1, 2, 0, 255, true)},
      {3, LayerChannelState::pack(6, 12, 0, 255, true)},  // a cycle walks once per group
      {4, LayerChannelState::pack(8, 6, 0, 50, false)},
      {5, LayerChannelState::pack(18, 6, 0, 255, true)},
      {6, LayerChannelState::pack(7, 7, 0, 255, true)},
  };
  for (const auto& c : cases) EXPECT_EQ(sampled.layer(c.layer), c.expected) << "layer " << c.layer;
}

TEST(LoopSpriteFrame, WalksTheTimelineOrCyclesTheSheet) {
  SpriteLayer timed;
  // Entries are a sheet frame and how many steps it is held, four steps in total.
  timed.timeline = {{2, 2}, {0, 1}, {9, 1}};
  SpriteLayer untimed;  // an empty timeline is none
  SpriteLayer zero_holds;
  zero_holds.timeline = {{5, 0}, {1, 0}};
  // The loop frame divided by the step gives the timeline position. With step 2, loop frame 6 is
  // position 3, entry 9, which a four-frame sheet cuts to 3; loop frame 8 is position 4 and wraps
  // to the start. A step of 0 acts as 1. Without a timeline the position wraps over the sheet: 10
  // / 2 = 5, and 5 mod 3 = 2. If the holds add up to 0, the first entry stands, here 5.
  const struct {
    const SpriteLayer& sprite;
    std::uint16_t step;
    std::size_t frames;
    std::uint16_t loop_frame;
    std::uint16_t expected;
  } cases[] = {
      {timed, 2, 4, 0, 2},   {timed, 2, 4, 3, 2},      {timed, 2, 4, 4, 0},
      {timed, 2, 4, 6, 3},   {timed, 2, 4, 8, 2},      {timed, 0, 4, 2, 0},
      {timed, 2, 10, 7, 9},  {untimed, 2, 3, 10, 2},   {untimed, 1, 1, 7, 0},
      {untimed, 0, 5, 7, 2}, {zero_holds, 1, 8, 3, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(loop_sprite_frame(c.sprite, c.step, c.frames, c.loop_frame), c.expected)
        << "loop frame " << c.loop_frame << " step " << c.step << " of " << c.frames;
  }

  NameplateBundle bundle = bundle_of_layers(4);
  bundle.sprites.resize(1);
  bundle.sprites[0].frames.resize(4);
  bundle.layers[0].content = timed;
  bundle.layers[0].step = 2;
  bundle.layers[1].content = SpriteLayer{.sprite = 7};  // no such sheet: one frame
  bundle.layers[2].content = untimed;
  TargetTrack driven = aimed_at(kLayer, 2);
  driven.frame = channel_keys({{0, 10}});
  bundle.animations.loop.tracks = {driven};
  // The loop instance's frame, 6, is what undriven sprites count from, so layer 0 repeats the
  // table row that gives 3.
  const std::vector<ActiveInstance> instances = {instance(Kind::loop, 0, 0, 0, 6)};
  const Sampled sampled(bundle, instances);
  EXPECT_EQ(sampled.layer(0).frame(), 3);
  EXPECT_EQ(sampled.layer(1).frame(), 0);
  EXPECT_EQ(sampled.layer(2).frame(), 3);  // driven to 10, kept within the sheet
  EXPECT_EQ(sampled.layer(3).frame(), 0);  // a body layer has no frames
}

TEST(SampleLayerChannels, HidesDisabledLayersAndEmittersWhileParticlesAreOff) {
  // More layers than are sampled: the track on layer 35 has no place in the state and must not
  // spill into layer 31, which keeps opacity 10.
  NameplateBundle bundle = bundle_of_layers(40);
  bundle.layers[1].content = EmitterLayer{};
  bundle.animations.loop.tracks = {with_opacity(aimed_at(kLayer, 31), 10),
                                   with_opacity(aimed_at(kLayer, 35), 20)};
  const std::vector<ActiveInstance> instances = {instance(Kind::loop)};
  // Bit n of the first word disables layer n, which is why the matching row expects the mask ~0x4.
  const std::uint32_t layer_two[] = {1u << 2};
  const struct {
    const char* what;
    MotionGates gates;
    std::span<const std::uint32_t> disabled;
    std::uint32_t visible;  // bit per layer 0..31
  } cases[] = {
      {"all drawn", build_motion_gates(0, 0), {}, 0xFFFFFFFF},
      {"particles off at detail 1", build_motion_gates(0, 1), {}, ~0x2u},
      {"layer 2 disabled", build_motion_gates(0, 0), layer_two, ~0x4u},
  };
  for (const auto& c : cases) {
    const Sampled sampled(bundle, instances, c.gates, c.disabled);
    for (std::size_t layer = 0; layer < kChannelLayers; ++layer) {
      EXPECT_EQ(sampled.layer(layer).visible(), ((c.visible >> layer) & 1) != 0)
          << c.what << ", layer " << layer;
    }
    EXPECT_EQ(sampled.layer(31).opacity(), 10);
  }
}

TEST(SampleLayerChannels, ClampsThePlateOffsetAndSaturatesTheBadge) {
  NameplateBundle bundle = bundle_of_layers(1);
  // The target index, 5 here and 3 for the plate, has no effect: there is one badge and one plate.
  TargetTrack badge = with_opacity(moved_by(aimed_at(TrackTargetKind::badge, 5), 40000, -7), 300);
  badge.visible = channel_keys({{0, 0}});
  bundle.animations.loop.tracks = {moved_by(aimed_at(TrackTargetKind::plate, 3), -300, 300), badge,
                                   moved_by(aimed_at(kLayer, 0), -70000, 2)};
  const std::vector<ActiveInstance> instances = {instance(Kind::loop)};

  const Sampled full(bundle, instances);
  // The plate offset is held to -128..127, while badge and layer positions saturate at the 16-bit
  // limits and opacity at 255. Wrapping instead would turn 40000 into -25536 and send the badge to
  // the other side.
  EXPECT_EQ(full.state.plate_offset, (PlateOffset{-128, 127}));
  EXPECT_EQ(full.state.badge, (BadgeState{32767, -7, 255, false}));
  EXPECT_EQ(full.layer(0), LayerChannelState::pack(-32768, 2, 0, 255, true));
  const Sampled reduced(bundle, instances, build_motion_gates(1, 0));
  // Reduced motion drops the plate offset to zero but leaves the badge as it was.
  EXPECT_EQ(reduced.state.plate_offset, PlateOffset{});
  EXPECT_EQ(reduced.state.badge, full.state.badge);
  const Sampled idle(bundle, {});
  EXPECT_EQ(idle.state.badge, BadgeState{});
  EXPECT_EQ(idle.layer(5), LayerChannelState{});  // past the bundle's layers: reset
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
