/*
 * Checks how running one-shots and held or stopped signals become speed windows, the frame spans
 * in which an animation changes the pace of a sprite travelling a path. A scene supplies the
 * bundle, layout and gates, each test fills a history at a given frame, and the resulting states
 * are compared by window and, in one test, by profile. Later tests check the path motion the
 * windows rest on, and the rules for opening and reopening a window. One test also rebuilds the
 * windows with an update per frame, to show that deriving them from the history alone gives the
 * same answer.
 */
#include "nameplate/raster/speed_windows.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "nameplate/motion/speed_profile.hpp"
#include "nameplate/place/layer_route.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// The end reported for a window that is still open. Stored windows use float infinity for the same
// thing.
constexpr std::int64_t kOpenEnd = std::numeric_limits<std::int64_t>::max();

// Sources of the fixture, as collect_animation_refs lists them: reactions, then one-shots.
constexpr std::uint32_t kPlainSignal = 2;     // reaction 0: speed on path layer 0
constexpr std::uint32_t kNoPathSignal = 3;    // reaction 1: first speed track on layer 2
constexpr std::uint32_t kTwoLayerSignal = 4;  // reaction 2: speed on path layers 0 and 1

// A single constant key has no neighbour to ease towards, so the speed stays the same throughout
// the animation.
std::vector<TrackKey> window_speed(std::int32_t per_step) {
  return {TrackKey{TrackKeyValue::constant, per_step, 0, KeyEase::step}};
}

// Without a speed the track still exists and still counts as the layer's first track, which
// reaction 2 relies on.
TargetTrack speed_track(std::uint8_t layer, std::optional<std::int32_t> per_step) {
  TargetTrack track;
  track.target_index = layer;
  if (per_step) track.speed = window_speed(*per_step);
  return track;
}

NameplateLayer window_sprite_layer(bool with_path, std::uint16_t step) {
  SpriteLayer sprite;
  if (with_path) {
    PathSpec path;
    path.route = PathPreset::perimeter;
    // Layers 0, 1 and 4 share this same path, which lets a test plan layer 1's motion from layer
    // 0's path.
    path.timing = PathLaps{2};
    sprite.path = path;
  }
  NameplateLayer layer;
  layer.content = sprite;
  layer.step = step;
  return layer;
}

// Layers: 0, 1 and 4 travel the perimeter of a 40 x 10 area (layer 1 in steps of 2 frames);
// 2 is a sprite without a path, 3 a body.
NameplateBundle window_bundle() {
  NameplateBundle bundle;
  bundle.loop_frames = 120;
  SpriteSheet sheet;
  sheet.loaded = true;
  sheet.frames.resize(1);
  // The 4 x 4 size is what the tests pass to layer_route when they build the expected routes by
  // hand.
  sheet.frame_width = 4;
  sheet.frame_height = 4;
  bundle.sprites = {sheet};
  bundle.layers = {window_sprite_layer(true, 1), window_sprite_layer(true, 2),
                   window_sprite_layer(false, 1), NameplateLayer{BodyLayer{}},
                   window_sprite_layer(true, 1)};
  NameplateAnimations& animations = bundle.animations;
  animations.reactions.resize(3);
  animations.reactions[0].signal = kPlainSignal;
  animations.reactions[0].animation.tracks = {speed_track(0, 768)};
  animations.reactions[1].signal = kNoPathSignal;
  // The order matters: the first speed track is on layer 2, which has no path, and this keeps the
  // later track on layer 0 from giving a state too.
  animations.reactions[1].animation.tracks = {speed_track(2, 768), speed_track(0, 768)};
  animations.reactions[2].signal = kTwoLayerSignal;
  // Layers 0 and 1 get different speeds so that their profiles can be told apart. Layer 4 has its
  // speed only in its second track, which is not used, so it gets no state.
  animations.reactions[2].animation.tracks = {speed_track(0, 768), speed_track(1, 128),
                                              speed_track(4, std::nullopt), speed_track(4, 768)};
  animations.one_shots.resize(1);
  // This length closes a one-shot's window: started at frame 60, it ends at 90.
  animations.one_shots[0].animation.length = 30;
  animations.one_shots[0].animation.tracks = {speed_track(0, 1024)};
  for (NameplateReaction& reaction : animations.reactions) reaction.animation.length = 120;
  return bundle;
}

// The members are initialised in order, so the bundle is complete when the constructor sizes the
// areas by its layer count. Default gates let the windows through.
struct WindowScene {
  NameplateBundle bundle = window_bundle();
  PlateLayout layout{};
  BodyRects rects{};
  MotionGates gates{};

  WindowScene() {
    layout.badge = kPlateBadgeOff;
    layout.background = {0, 0, 40, 10};
    layout.line_count = 1;
    rects.text = {0, 0, 40, 10};
    rects.area.assign(bundle.layers.size(), PlateRect{0, 0, 40, 10});
    // Copied last, so that the rectangles hold the finished layout and not the empty one.
    rects.layout = layout;
  }

  // The phase is added to the history's frame to give the current time, so windows move with it:
  // at frame 100 with phase 1000, a run 10 frames old starts at 1100 - 10 = 1090.
  std::vector<PathSpeedState> states(const SpeedHistory& history, std::int64_t phase = 0) const {
    return raster_speed_windows(bundle, layout, rects, history, gates,
                                std::int64_t{history.frame} + phase, phase);
  }
};

// The comparable part of a state. The profile is left out because it is held through a pointer,
// and comparing that would compare addresses, not contents.
struct WindowSeen {
  bool closed = false;
  std::int64_t end = 0;
  std::int64_t start = 0;
  std::uint8_t layer = 0;
  bool operator==(const WindowSeen&) const = default;
};

std::vector<WindowSeen> windows_seen(const std::vector<PathSpeedState>& states) {
  std::vector<WindowSeen> seen;
  for (const PathSpeedState& state : states) {
    // Checked here for every state, so that each window comparison also covers the presence of a
    // profile.
    EXPECT_NE(state.profile, nullptr);
    seen.push_back({state.closed, state.end, state.start, state.layer});
  }
  return seen;
}

// Lets a failed comparison print readable windows. The layer is widened to int because an 8-bit
// value would be printed as a character.
std::ostream& operator<<(std::ostream& out, const WindowSeen& seen) {
  return out << "{closed " << seen.closed << ", end " << seen.end << ", start " << seen.start
             << ", layer " << int{seen.layer} << "}";
}

TEST(RasterSpeedWindows, OneShotRunsOpenAndCloseTheirWindow) {
  const WindowScene scene;
  struct ShotCase {
    const char* name;
    // Each run is its age in frames and the index of its one-shot. At frame 100 an age of 40 means
    // a start at 60 and, with length 30, an end at 90, which has passed, so the window is closed.
    // At an age of 10 the end is still ahead, and the window is reported as open, without its
    // coming end. Ages above 100 give starts below 0.
    std::vector<RunningOneShot> runs;
    std::int64_t phase;
    std::vector<WindowSeen> expected;
  };
  const ShotCase cases[] = {
      {"10 frames in: open", {{10, 0}}, 0, {{false, kOpenEnd, 90, 0}}},
      {"40 frames in: closed at start + 30", {{40, 0}}, 0, {{true, 90, 60, 0}}},
      {"the phase moves every frame", {{10, 0}}, 1000, {{false, kOpenEnd, 1090, 0}}},
      {"starting this frame", {{0, 0}}, 0, {{false, kOpenEnd, 100, 0}}},
      {"older than the frame count: before frame 0", {{130, 0}}, 0, {{true, -0, -30, 0}}},
      {"another one-shot's index", {{10, 5}}, 0, {}},
  };
  for (const ShotCase& c : cases) {
    SCOPED_TRACE(c.name);
    SpeedHistory history;
    history.frame = 100;
    history.one_shots = c.runs;
    EXPECT_EQ(windows_seen(scene.states(history, c.phase)), c.expected);
  }
}

TEST(RasterSpeedWindows, StatesCarryTheProfileOfTheirOwnLayer) {
  const WindowScene scene;
  SpeedHistory history;
  history.frame = 100;
  const std::vector<RunningOneShot> runs = {{10, 0}};
  history.one_shots = runs;
  // The bit position is the signal number, and a held age of 4 at frame 100 puts the start at 96.
  history.held = 1u << kTwoLayerSignal;
  history.held_age = 4;
  const std::vector<PathSpeedState> states = scene.states(history);
  // Reaction 2 first (layers 0 and 1 share its window, layer 4's first track has no speed), then
  // the one-shot, whose profile runs from its start.
  const std::vector<WindowSeen> expected = {
      {false, kOpenEnd, 96, 0}, {false, kOpenEnd, 96, 1}, {false, kOpenEnd, 90, 0}};
  ASSERT_EQ(windows_seen(states), expected);
  const AnimationSource reaction{AnimationSourceKind::reaction, 2, 0};
  const AnimationSource shot{AnimationSourceKind::one_shot, 0, 0};
  // Compared by value with a profile built for the same layer and start. Reactions pass false for
  // the start-based flag and the one-shot passes true.
  EXPECT_EQ(*states[0].profile, source_speed_profile(scene.bundle, reaction, 0, false, 96));
  EXPECT_EQ(*states[1].profile, source_speed_profile(scene.bundle, reaction, 1, false, 96));
  // Guards the two checks above: if both layers had equal profiles, a mix-up between them would go
  // unseen.
  EXPECT_NE(*states[0].profile, *states[1].profile);
  EXPECT_EQ(*states[2].profile, source_speed_profile(scene.bundle, shot, 0, true, 90));
}

TEST(RasterSpeedWindows, SignalsOpenFromTheirHeldAgeAndCloseWhenTheyStop) {
  const WindowScene scene;
  struct SignalCase {
    const char* name;
    // Each entry is how long the signal was on, how many frames ago it stopped, and its number.
    // For 20 and 5 at frame 100 the window is 75 to 95. Entries of one signal that overlap or
    // touch are joined: 30 and 20 cover 50 to 80, so together with 75 to 95 they make 50 to 95.
    std::vector<StoppedSignal> stopped;
    std::uint32_t held;
    // One age for the held signals; without it they count as held since frame 0, which takes in
    // any earlier stretch of the same signal.
    std::optional<std::uint32_t> held_age;
    std::vector<WindowSeen> expected;
  };
  const std::uint32_t plain = 1u << kPlainSignal;
  const SignalCase cases[] = {
      {"held for 4 frames", {}, plain, 4, {{false, kOpenEnd, 96, 0}}},
      {"held without an age: since 0", {}, plain, std::nullopt, {{false, kOpenEnd, 0, 0}}},
      {"on for 20 frames until 5 ago", {{20, 5, kPlainSignal}}, 0, 4, {{true, 95, 75, 0}}},
      {"a held bit past 31 is no signal", {}, 0, 4, {}},
      {"two overlapping entries act as one",
       {{30, 20, kPlainSignal}, {20, 5, kPlainSignal}},
       0,
       4,
       {{true, 95, 50, 0}}},
      {"two touching entries act as one",
       {{20, 5, kPlainSignal}, {25, 25, kPlainSignal}},
       0,
       4,
       {{true, 95, 50, 0}}},
      {"held since 0 after it stopped: the stretch goes on",
       {{20, 5, kPlainSignal}},
       plain,
       std::nullopt,
       {{false, kOpenEnd, 0, 0}}},
      {"a first speed track on a layer without a path gives nothing",
       {{20, 5, kNoPathSignal}},
       1u << kNoPathSignal,
       4,
       {}},
      {"an entry of zero length does nothing", {{0, 5, kPlainSignal}}, 0, 4, {}},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.name);
    SpeedHistory history;
    history.frame = 100;
    history.stopped = c.stopped;
    history.held = c.held;
    history.held_age = c.held_age;
    EXPECT_EQ(windows_seen(scene.states(history)), c.expected);
  }
}

TEST(RasterSpeedWindows, AClosedWalkersGateGivesNoStates) {
  WindowScene scene;
  SpeedHistory history;
  history.frame = 100;
  history.held = 1u << kPlainSignal;
  // Shows that this history does give a state with the default gates, so the empty results below
  // come from the gates alone.
  ASSERT_EQ(scene.states(history).size(), 1u);
  // In each pair just one of the two values is not 0, so either setting is enough to stop the
  // windows.
  for (const auto& [motion, detail] : {std::pair{0, 1}, {0, 2}, {1, 0}, {2, 0}}) {
    SCOPED_TRACE(::testing::Message() << "motion " << motion << ", detail " << detail);
    scene.gates = build_motion_gates(static_cast<std::uint8_t>(motion), detail);
    EXPECT_TRUE(scene.states(history).empty());
  }
}

TEST(RasterSpeedWindows, LayerPathMotionFollowsTheLayersRouteAndSprite) {
  WindowScene scene;
  // These references stay valid through the test, which changes layers in place but never resizes
  // the list.
  const NameplateLayer& layer = scene.bundle.layers[0];
  const PathSpec& path = *std::get<SpriteLayer>(layer.content).path;
  // The expected motion is built in two stages, a route for the 4 x 4 sprite and then a plan over
  // the loop counted in the layer's own steps: 120 for layer 0, and 120 / 2 = 60 for layer 1.
  const Route plain = layer_route(path, {0, 0, 40, 10}, scene.layout, nullptr, 4, 4);
  EXPECT_EQ(layer_path_motion(scene.bundle, scene.layout, scene.rects, 0),
            plan_path_motion(path, plain, 120));
  // Layer 1 steps every 2 frames; with no area of its own it hangs from the text rectangle.
  scene.rects.area.resize(1);
  // Sized unlike the 40 x 10 areas, so a motion taken from the wrong rectangle would differ.
  scene.rects.text = {0, 0, 30, 8};
  const Route on_text = layer_route(path, {0, 0, 30, 8}, scene.layout, nullptr, 4, 4);
  EXPECT_EQ(layer_path_motion(scene.bundle, scene.layout, scene.rects, 1),
            plan_path_motion(path, on_text, 60));
  // A body it is "of" shapes a route that follows it.
  BodyLayer& body = std::get<BodyLayer>(scene.bundle.layers[3].content);
  // The rings give the body a shape that changes a route following it.
  body.rings.resize(2);
  scene.bundle.layers[4].of = {LayerTargetKind::body, 3};
  PathSpec& following = *std::get<SpriteLayer>(scene.bundle.layers[4].content).path;
  following.follow = PathFollow::outside;
  const Route around = layer_route(following, {0, 0, 30, 8}, scene.layout, &body, 4, 4);
  // Without this difference the next check would pass even if the body were ignored.
  ASSERT_NE(around, layer_route(following, {0, 0, 30, 8}, scene.layout, nullptr, 4, 4));
  EXPECT_EQ(layer_path_motion(scene.bundle, scene.layout, scene.rects, 4),
            plan_path_motion(following, around, 120));
  // A sprite without a path, a body, and an index past the five layers.
  for (const std::size_t none : {std::size_t{2}, std::size_t{3}, std::size_t{5}}) {
    EXPECT_EQ(layer_path_motion(scene.bundle, scene.layout, scene.rects, none), std::nullopt)
        << none;
  }
}

// The window the frame step reaches by updating it once per frame from frame `first` to `now`,
// with the source playing from the start of the run that covers the frame (the latest one).
StoredSpeedWindow stepped_window(const WindowScene& scene, const AnimationSource& source,
                                 const std::vector<std::pair<std::int64_t, std::int64_t>>& runs,
                                 std::int64_t first, std::int64_t now) {
  const PathMotion base = *layer_path_motion(scene.bundle, scene.layout, scene.rects, 0);
  const bool start_based = source.kind == AnimationSourceKind::one_shot;
  StoredSpeedWindow stored{};
  // Before any run has ended, the first frame stands in as the last end.
  std::int64_t ended = first;
  for (std::int64_t c = first; c <= now; ++c) {
    std::optional<std::int64_t> playing_from;
    for (const auto& [start, end] : runs) {
      // A run covers its start but not its end, so 160 to 190 last plays at frame 189. Runs are
      // listed by start, so the last match is the latest one.
      if (start <= c && c < end) playing_from = start;
      if (end <= c) ended = std::max(ended, end);
    }
    // While the source plays this is the start of its run; afterwards it is the latest end, the
    // point at which the window has to close.
    const std::int64_t b = playing_from.value_or(ended);
    // A window already stored keeps its own start for the profile, since the speed has been
    // running from there; a new run's start is used only when there is no valid window yet.
    const std::int64_t from = stored_speed_window_valid(stored) ? speed_window_of(stored).start : b;
    const SpeedProfile profile =
        source_speed_profile(scene.bundle, source, 0, start_based, from).value();
    // Each update works on the window left by the one before, so frames have to be visited in
    // order and none may be skipped.
    update_speed_window(stored, playing_from.has_value(), b, c, base, profile, 1);
  }
  return stored;
}

TEST(RasterSpeedWindows, ReplayReachesTheWindowOfTheFrameByFrameUpdates) {
  const WindowScene scene;
  const AnimationSource shot{AnimationSourceKind::one_shot, 0, 0};
  const AnimationSource plain{AnimationSourceKind::reaction, 0, 0};
  struct CrossCase {
    const char* name;
    std::vector<RunningOneShot> one_shots;
    std::vector<StoppedSignal> stopped;
    AnimationSource source;
    // The same events as the history, written as absolute frames. An age of 80 gives 120 to 150
    // for a one-shot; a signal on for 20 frames that stopped 5 ago gives 175 to 195.
    std::vector<std::pair<std::int64_t, std::int64_t>> runs;  // at frame 200
  };
  const CrossCase cases[] = {
      {"one run of a one-shot", {{40, 0}}, {}, shot, {{160, 190}}},
      {"a one-shot run again after it ended",
       {{80, 0}, {10, 0}},
       {},
       shot,
       {{120, 150}, {190, 220}}},
      // Reopened only at frame 198, once the walker has realigned.
      {"run again soon after it ended", {{45, 0}, {10, 0}}, {}, shot, {{155, 185}, {190, 220}}},
      {"a signal held then stopped", {}, {{20, 5, kPlainSignal}}, plain, {{175, 195}}},
      {"a signal held twice",
       {},
       {{20, 50, kPlainSignal}, {10, 5, kPlainSignal}},
       plain,
       {{130, 150}, {185, 195}}},
  };
  for (const CrossCase& c : cases) {
    SCOPED_TRACE(c.name);
    SpeedHistory history;
    history.frame = 200;
    history.one_shots = c.one_shots;
    history.stopped = c.stopped;
    const std::vector<PathSpeedState> states = scene.states(history);
    // Two runs of one source still leave a single state for the layer, which is why one stepped
    // window is enough to compare with.
    ASSERT_EQ(states.size(), 1u);
    const SpeedWindow stepped = speed_window_of(stepped_window(scene, c.source, c.runs, 0, 200));
    EXPECT_EQ((SpeedWindow{states[0].closed, states[0].end, states[0].start}), stepped);
  }
}

TEST(RasterSpeedWindows, PlayAndReopenFollowTheWindowRules) {
  const WindowScene scene;
  const PathMotion base = *layer_path_motion(scene.bundle, scene.layout, scene.rects, 0);
  // Describes reaction 0 on layer 0, which steps every frame and whose profile is not start-based.
  const SpeedWindowContext context{
      scene.bundle, base, 1, AnimationSource{AnimationSourceKind::reaction, 0, 0}, 0, false};
  const StoredSpeedWindow none{};
  const float open = std::numeric_limits<float>::infinity();
  struct PlayCase {
    const char* name;
    // A stored window is its start and its end. Below, b is the frame the animation starts from
    // and c the current frame: with b = 10 nothing opens at c = 9, but at c = 12 a window opens
    // from 10. A window already open keeps its start, rounded down to a whole frame, so 5.75
    // becomes 5.
    StoredSpeedWindow window;
    std::int64_t b;
    std::int64_t c;
    StoredSpeedWindow expected;
  };
  const PlayCase cases[] = {
      {"none opens from b", none, 10, 12, {10, open}},
      {"none stays none before b", none, 10, 9, none},
      {"a window not started yet is replaced", {20, open}, 10, 12, {10, open}},
      {"an open window keeps its start", {5.75f, open}, 3, 12, {5, open}},
      {"a closed window ending later is replaced", {5, 30}, 10, 12, {10, open}},
  };
  for (const PlayCase& c : cases) {
    SCOPED_TRACE(c.name);
    StoredSpeedWindow window = c.window;
    play_speed_window(window, c.b, c.c, context);
    EXPECT_EQ(window, c.expected);
  }
  // A closed window reopens at b or later, never before its own end.
  StoredSpeedWindow closed{10, 40};
  const StoredSpeedWindow early = reopen_speed_window(closed, 30, 35, context);
  EXPECT_EQ(early, closed);  // 40 is after 35
  // The distant current frame leaves ample time after the end at 40. The start is only bounded
  // from below, because it may fall later than 40, when the walker lines up again.
  const StoredSpeedWindow later = reopen_speed_window(closed, 30, 10000, context);
  EXPECT_EQ(later.end, open);
  EXPECT_GE(later.start, 40.0f);
  // With no earlier window there is no end to wait for, so it opens exactly at b.
  EXPECT_EQ(reopen_speed_window(none, 30, 35, context), (StoredSpeedWindow{30, open}));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
