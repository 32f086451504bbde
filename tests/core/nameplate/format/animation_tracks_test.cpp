/*
 * Feeds JSON animation objects to read_tracks and compares the returned animation, the reported
 * issues and the state the read leaves behind. Most tests are tables for run_track_cases, which
 * gives each row a fresh context and fresh claims in both report modes. Two kinds of state outlive
 * a single read: the TrackClaims, through which schedules see each other's targets and steps, and
 * the context's lists of cycled slots and of layers with loop frames. The last three tests call
 * read_tracks themselves to look at that state.
 */
#include "nameplate/format/animation_tracks.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/nameplate/format/nameplate_context_fixture.hpp"
#include "core/nameplate/format/track_targets_fixture.hpp"
#include "nameplate/format/load_context.hpp"
#include "palette/tone_table.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::ExpectedIssue;
using testing::kError;
using testing::NameplateContextFixture;
using testing::parse_document;

// The path that at() builds has to agree with this file and pointer, since the reader derives its
// issue locations from them.
const IssueLocation kPulse{"manifest.json", "animations.pulse"};

// A default AnimationKind is the loop, so only the other three kinds name a driver.
const AnimationKind kLoop{};
const AnimationKind kReaction{.driver = AnimationDriver::reaction};
const AnimationKind kOneShot{.driver = AnimationDriver::one_shot};
// The id is what claims are compared by: two reads with the same id count as events of one
// schedule, and two ids as rival schedules.
AnimationKind schedule(std::string id) {
  return {.driver = AnimationDriver::schedule, .schedule = std::move(id)};
}

constexpr auto kLayer = TrackTargetKind::layer;
constexpr auto kGroup = TrackTargetKind::group;
constexpr auto kBadge = TrackTargetKind::badge;
constexpr auto kPlate = TrackTargetKind::plate;

// Layer indices follow the order in which add_track_targets fills the context, as do the marks in
// the loop frame test below. The lapper is 2 and the backdrop 6, written as plain numbers in the
// rows.
constexpr std::uint8_t kGlow = 0;
constexpr std::uint8_t kWalker = 1;
constexpr std::uint8_t kSparks = 3;
constexpr std::uint8_t kSlow2 = 4;
constexpr std::uint8_t kSlow3 = 5;
// The slots differ in tone count, which the rows rely on: primary has four tones, accent three and
// mono one.
constexpr std::uint8_t kPrimary = 0;
constexpr std::uint8_t kAccent = 1;
constexpr std::uint8_t kMono = 2;

// `pointer` is below the animation's "tracks".
ExpectedIssue at(const std::string& pointer, IssueCode code = IssueCode::animation,
                 std::vector<IssueName> names = {}, std::vector<IssueValue> values = {}) {
  // An empty pointer means the "tracks" member itself and must leave no trailing dot. "glow.speed"
  // becomes manifest.json#animations.pulse.tracks.glow.speed.
  return {code, kError,
          "manifest.json#animations.pulse.tracks" + (pointer.empty() ? "" : "." + pointer),
          std::move(names), std::move(values)};
}

// The defaults match what a first key without an ease is read as: frame 0 and step.
TrackKey constant(std::int32_t value, std::uint16_t frame = 0, KeyEase ease = KeyEase::step) {
  return {.kind = TrackKeyValue::constant, .value = value, .frame = frame, .ease = ease};
}
// The rows here expect index 0, because each holds a single expression and starts from a fresh
// context.
TrackKey program(std::int32_t index, std::uint16_t frame = 0) {
  return {.kind = TrackKeyValue::program, .value = index, .frame = frame};
}
// The plate and the badge exist once, so their index stays at the default 0.
TargetTrack target(TrackTargetKind kind, std::uint8_t index = 0) {
  return {.target_kind = kind, .target_index = index};
}
TargetTrack with_bursts(std::uint8_t layer, std::vector<BurstKey> bursts) {
  TargetTrack track = target(kLayer, layer);
  track.burst = std::move(bursts);
  return track;
}
// The body holds either a cycle or a key list, so a track built here can never equal one built by
// keys().
PaletteTrack cycle(std::uint8_t slot, std::uint16_t every, CycleMode mode) {
  return {.slot = slot, .body = PaletteCycle{.every = every, .mode = mode}};
}
PaletteTrack keys(std::uint8_t slot, std::vector<PaletteKey> list) {
  return {.slot = slot, .body = std::move(list)};
}
// A base entry carries no value, so the default has to be left in place for the comparison to
// hold.
ToneEntry base() {
  return {.kind = ToneEntryKind::base};
}

// What a row changes of the usual read: the length, the text mode, an animation read first into
// the same claims (as pulse_before, for what one schedule leaves the next), and what only a
// report that keeps all issues shows.
struct TrackSetup {
  // Frames run from 0 to length - 1: with 600, a key at 599 is accepted and one at 600 is out of
  // range.
  std::uint16_t length = 600;
  // With this false, a letter program in "$text" is not compiled and the error is excused.
  bool owned_text = false;
  // Its issues land in the same report as the row's own, so it has to read without issues or the
  // row must list them.
  std::optional<std::pair<AnimationKind, std::string>> before{};
  std::vector<ExpectedIssue> kept_only{};  // after the row's issues
  std::uint64_t excused = 0;               // with keep_all
};

// A read of the animation "pulse" whose object is `animation`, in both report modes.
struct TrackCase {
  std::string name;
  AnimationKind kind;
  std::string animation;
  NameplateAnimation expected{};  // name and length are filled in by the runner
  std::vector<ExpectedIssue> issues{};
  TrackSetup setup{};
};

// Runs each row twice, once for each report mode, and expects the same animation both times. Only
// the issues and the excused count may differ: kept_only and excused apply when all issues are
// kept, and otherwise the count has to be 0.
void run_track_cases(const std::vector<TrackCase>& cases) {
  for (const TrackCase& c : cases) {
    for (const bool keep_all : {false, true}) {
      const std::string what = c.name + (keep_all ? " (keep all)" : "");
      NameplateContextFixture fixture(keep_all);
      NameplateLoadContext& context = fixture.context;
      // The targets must be in the context before the first read, since track names are looked up
      // among them.
      testing::add_track_targets(context);
      context.owned_text = c.setup.owned_text;
      // New for each row and mode. Only the optional earlier read shares them with the row's read,
      // which is how one schedule can meet the claims of another.
      TrackClaims claims;
      if (c.setup.before) {
        const JsonDocument first = parse_document(c.setup.before->second);
        // The returned animation is dropped; what matters is what this read leaves in the claims
        // and the context.
        read_tracks(context, "pulse_before", first.root(),
                    IssueLocation{"manifest.json", "animations.before"}, c.setup.before->first,
                    c.setup.length, claims);
      }
      const JsonDocument document = parse_document(c.animation);
      const NameplateAnimation got =
          read_tracks(context, "pulse", document.root(), kPulse, c.kind, c.setup.length, claims);
      NameplateAnimation expected = c.expected;
      // Name and length are expected even where all tracks are refused, because read_tracks still
      // returns an animation then.
      expected.name = "pulse";
      expected.length = c.setup.length;
      EXPECT_EQ(got, expected) << what;
      std::vector<ExpectedIssue> issues = c.issues;
      if (keep_all) issues.insert(issues.end(), c.setup.kept_only.begin(), c.setup.kept_only.end());
      testing::expect_issues(context.report().issues(), issues, what);
      EXPECT_EQ(context.excused_errors, keep_all ? c.setup.excused : 0) << what;
    }
  }
}

// A track whose target exists and whose value is an object is kept in these rows even if its
// channels fail, while a bad key drops its whole channel. So [[0,[64,-64]],[5,[65,0]]] on glow
// leaves an empty glow track and one issue, but "nope" leaves no track at all. Target names are
// case-sensitive, and tracks come out in document order rather than sorted by kind or index.
TEST(ReadTracks, TargetsAndTheirShapes) {
  // A position is split into an x and a y list, so [0,[64,-64]] becomes 64 in x and -64 in y, both
  // exactly at the limit of 64.
  TargetTrack position = target(kLayer, kGlow);
  position.x = {{constant(64)}};
  position.y = {{constant(-64)}};
  // The components of one key are independent: ["q.frame",3] puts a program in x and a constant in
  // y. Frame and ease are shared, so [10,[-2,5],"linear"] gives both lists a linear key at frame
  // 10.
  TargetTrack expression = target(kLayer, kGlow);
  expression.x = {{program(0), constant(-2, 10, KeyEase::linear)}};
  expression.y = {{constant(3), constant(5, 10, KeyEase::linear)}};
  TargetTrack plate = target(kPlate);
  plate.x = {{constant(1)}};
  plate.y = {{constant(2)}};
  TargetTrack group = target(kGroup, 1);
  // Opacity is written from 0 to 1 and stored from 0 to 255, so [30,1,"ease"] is expected as 255
  // at frame 30. Visible stores true as 1.
  group.opacity = {{constant(0), constant(255, 30, KeyEase::ease)}};
  group.visible = {{constant(1)}};
  // Frame 3 is the last one of glow's sheet: the same channel with frame 4 is refused in a later
  // row. The key without an ease gets step.
  TargetTrack frames = target(kLayer, kGlow);
  frames.frame = {{constant(0), constant(3, 4)}};

  // The issue count shows how far a check goes. [2,[1.5,null]] gives the same issue twice, because
  // x and y are each looked at even when the other fails, while [1,[1]] and [3,[1,2,3]] give one,
  // as the pair itself has the wrong size. A position that starts at frame 1 gives one key_start
  // issue, not one per component. For a channel the target lacks, the code depends on the target:
  // plate_channel, badge_channel, or animation for groups and layers, where the made-up member
  // "glow" on sparks is treated like a misplaced "frame".
  run_track_cases({
      {"no tracks member", kLoop, R"({"length":3})"},
      {"tracks not an object", kLoop, R"({"tracks":[]})", {}, {at("")}},
      {"a track that is not an object",
       kLoop,
       R"({"tracks":{"glow":3,"front":null}})",
       {},
       {at("glow"), at("front")}},
      {"a key naming no target, compared exactly",
       kLoop,
       R"({"tracks":{"nope":{},"Glow":{},"$Badge":{}}})",
       {},
       {at("nope", IssueCode::animation, {{"target", "nope"}}),
        at("Glow", IssueCode::animation, {{"target", "Glow"}}),
        at("$Badge", IssueCode::animation, {{"target", "$Badge"}})}},
      {"an empty track object is kept, in document order",
       kLoop,
       R"({"tracks":{"backdrop":{},"back":{},"$badge":{},"$plate":{}}})",
       {.tracks = {target(kLayer, 6), target(kGroup, 1), target(kBadge), target(kPlate)}}},
      {"position at the offset limit",
       kLoop,
       R"({"tracks":{"glow":{"position":[[0,[64,-64]]]}}})",
       {.tracks = {position}}},
      {"position past the limit drops the channel",
       kLoop,
       R"({"tracks":{"glow":{"position":[[0,[64,-64]],[5,[65,0]]]}}})",
       {.tracks = {target(kLayer, kGlow)}},
       {at("glow.position[1]", IssueCode::animation, {}, {{"limit", 64}})}},
      {"position of an expression and a constant",
       kLoop,
       R"({"tracks":{"glow":{"position":[[0,["q.frame",3]],[10,[-2,5],"linear"]]}}})",
       {.tracks = {expression}}},
      {"position keys of the wrong shape; both components are looked at",
       kLoop,
       R"({"tracks":{"glow":{"position":[[0,5],[1,[1]],[2,[1.5,null]],[3,[1,2,3]]]}}})",
       {.tracks = {target(kLayer, kGlow)}},
       {at("glow.position[0]"), at("glow.position[1]"),
        at("glow.position[2]", IssueCode::animation, {}, {{"limit", 64}}),
        at("glow.position[2]", IssueCode::animation, {}, {{"limit", 64}}), at("glow.position[3]")}},
      {"a position whose key list fails is absent",
       kLoop,
       R"({"tracks":{"glow":{"position":[[1,[0,0]]]}}})",
       {.tracks = {target(kLayer, kGlow)}},
       {at("glow.position[0]", IssueCode::key_start, {}, {{"frame", 1}, {"length", 600}})}},
      {"position on the plate, opacity and visible on a group",
       kLoop,
       R"({"tracks":{"$plate":{"position":[[0,[1,2]]]},
           "back":{"opacity":[[0,0],[30,1,"ease"]],"visible":[[0,true]]}}})",
       {.tracks = {plate, group}}},
      {"frames of a sprite layer within its sheet",
       kLoop,
       R"({"tracks":{"glow":{"frame":[[0,0],[4,3]]}}})",
       {.tracks = {frames}}},
      {"a frame past the sheet, or on a layer without one, drops the channel",
       kLoop,
       R"({"tracks":{"glow":{"frame":[[0,4]]},"walker":{"frame":[[0,0]]}}})",
       {.tracks = {target(kLayer, kGlow), target(kLayer, kWalker)}},
       {at("glow.frame[0]"), at("walker.frame[0]")}},
      {"the second opacity key out of order is located in its list",
       kLoop,
       R"({"tracks":{"glow":{"opacity":[[0,0.5],[0,1]]}}})",
       {.tracks = {target(kLayer, kGlow)}},
       {at("glow.opacity[1]", IssueCode::key_order, {}, {{"frame", 0}, {"length", 600}})}},
      {"channels a target does not have",
       kLoop,
       R"({"tracks":{"$plate":{"opacity":[[0,1]],"frame":[]},"$badge":{"burst":[],"frame":[]},
           "front":{"frame":[[0,0]],"speed":[]},"sparks":{"frame":[[0,0]],"glow":1},
           "backdrop":{"burst":[[0,1]]}}})",
       {.tracks = {target(kPlate), target(kBadge), target(kGroup, 0), target(kLayer, kSparks),
                   target(kLayer, 6)}},
       {at("$plate.opacity", IssueCode::plate_channel, {{"channel", "opacity"}}),
        at("$plate.frame", IssueCode::plate_channel, {{"channel", "frame"}}),
        at("$badge.burst", IssueCode::badge_channel, {{"channel", "burst"}}),
        at("$badge.frame", IssueCode::badge_channel, {{"channel", "frame"}}),
        at("front.frame", IssueCode::animation, {{"channel", "frame"}}),
        at("front.speed", IssueCode::animation, {{"channel", "speed"}}),
        at("sparks.frame", IssueCode::animation, {{"channel", "frame"}}),
        at("sparks.glow", IssueCode::animation, {{"channel", "glow"}}),
        at("backdrop.burst", IssueCode::animation, {{"channel", "burst"}})}},
  });
}

// Speed and bursts fail differently. One bad speed key drops the channel, but a bad burst key
// drops only itself: [[0,1],[0,2],[5,65],[700,1]] keeps the burst at frame 0 and gives three
// issues. Bursts also need no key at frame 0. Speed is accepted here for reactions and one-shots,
// on the walker's path; in the loop and in schedules the trigger refuses it before the layer
// matters, so glow, which has no path, gets speed_trigger there and speed_path in a reaction.
TEST(ReadTracks, SpeedAndBursts) {
  TargetTrack walker = target(kLayer, kWalker);
  // speed_units gives the stored integer for a written speed, which keeps its scale out of this
  // test. -16 is the lowest speed accepted, and a key of -17 reports the range from -16 to 16.
  walker.speed = {{constant(speed_units(2.0)), constant(speed_units(-16.0), 10, KeyEase::linear)}};
  // Used for a reaction, which accepts it, and for the loop, which refuses it, so those rows
  // differ only in the kind.
  const std::string speed_on = R"({"tracks":{"walker":{"speed":[[0,2],[10,-16,"linear"]]}}})";

  // Burst order is checked against the last well-formed frame, even a refused one. In
  // [3,1],[2,1],[3,1] the 2 is refused but becomes the previous frame, so the second 3 passes. A
  // malformed key changes nothing, so [5,64] passes after [5,"a"]. Order comes before range: -5
  // fails the order check, and -3, being above -5, passes it and fails the range. Frames must be
  // checked at full width, since 65536 cut to 16 bits would be 0, a valid frame.
  run_track_cases({
      {"speed of a reaction", kReaction, speed_on, {.tracks = {walker}}},
      {"speed of a one-shot, its keys bounded by its length",
       kOneShot,
       R"({"tracks":{"walker":{"speed":[[0,2],[20,1]]}}})",
       {.tracks = {target(kLayer, kWalker)}},
       {at("walker.speed[1]", IssueCode::key_range, {}, {{"frame", 20}, {"length", 20}})},
       {.length = 20}},
      {"speed below the slowest",
       kReaction,
       R"({"tracks":{"walker":{"speed":[[0,-17]]}}})",
       {.tracks = {target(kLayer, kWalker)}},
       {at("walker.speed[0]", IssueCode::speed_range, {},
           {{"value", -17}, {"min", -16}, {"max", 16}})}},
      {"speed in the loop",
       kLoop,
       speed_on,
       {.tracks = {target(kLayer, kWalker)}},
       {at("walker.speed", IssueCode::speed_trigger)}},
      {"speed in a schedule is refused before the layer is looked at",
       schedule("s"),
       R"({"tracks":{"glow":{"speed":[[0,1]]}}})",
       {.tracks = {target(kLayer, kGlow)}},
       {at("glow.speed", IssueCode::speed_trigger)}},
      {"speed on a path with laps, without a path, on an emitter and a body",
       kReaction,
       R"({"tracks":{"lapper":{"speed":[[0,1]]},"glow":{"speed":[[0,1]]},
           "sparks":{"speed":[[0,1]]},"backdrop":{"speed":[[0,1]]}}})",
       {.tracks = {target(kLayer, 2), target(kLayer, kGlow), target(kLayer, kSparks),
                   target(kLayer, 6)}},
       {at("lapper.speed", IssueCode::speed_path), at("glow.speed", IssueCode::speed_path),
        at("sparks.speed", IssueCode::speed_path), at("backdrop.speed", IssueCode::speed_path)}},
      {"bursts: order, count and range each refuse a key",
       kLoop,
       R"({"tracks":{"sparks":{"burst":[[0,1],[0,2],[5,65],[700,1]]}}})",
       {.tracks = {with_bursts(kSparks, {{0, 1}})}},
       {at("sparks.burst[1]", IssueCode::key_order, {}, {{"frame", 0}}),
        at("sparks.burst[2]", IssueCode::burst_count, {}, {{"count", 65}, {"limit", 64}}),
        at("sparks.burst[3]", IssueCode::key_range, {}, {{"frame", 700}, {"length", 600}})}},
      {"a refused burst still moves the previous frame",
       kLoop,
       R"({"tracks":{"sparks":{"burst":[[3,1],[2,1],[3,1]]}}})",
       {.tracks = {with_bursts(kSparks, {{3, 1}, {3, 1}})}},
       {at("sparks.burst[1]", IssueCode::key_order, {}, {{"frame", 2}})}},
      {"a malformed burst does not move it; no first-key rule",
       kLoop,
       R"({"tracks":{"sparks":{"burst":[[5,"a"],[5,64],[1.5,1],[6],"x",[7,1,1],[8,0],[599,1]]}}})",
       {.tracks = {with_bursts(kSparks, {{5, 64}, {599, 1}})}},
       {at("sparks.burst[0]"), at("sparks.burst[2]"), at("sparks.burst[3]"), at("sparks.burst[4]"),
        at("sparks.burst[5]"),
        at("sparks.burst[6]", IssueCode::burst_count, {}, {{"count", 0}, {"limit", 64}})}},
      {"a negative frame after a refused one is out of range",
       kLoop,
       R"({"tracks":{"sparks":{"burst":[[-5,1],[-3,1],[0,1]]}}})",
       {.tracks = {with_bursts(kSparks, {{0, 1}})}},
       {at("sparks.burst[0]", IssueCode::key_order, {}, {{"frame", -5}}),
        at("sparks.burst[1]", IssueCode::key_range, {}, {{"frame", -3}, {"length", 600}})}},
      {"a frame beyond 16 bits",
       kLoop,
       R"({"tracks":{"sparks":{"burst":[[65536,1],[9223372036854775807,1]]}}})",
       {.tracks = {target(kLayer, kSparks)}},
       {at("sparks.burst[0]", IssueCode::key_range, {}, {{"frame", 65536}, {"length", 600}}),
        at("sparks.burst[1]", IssueCode::key_range, {},
           {{"frame", 9223372036854775807.0}, {"length", 600}})}},
      {"an empty burst list",
       kLoop,
       R"({"tracks":{"sparks":{"burst":[]}}})",
       {.tracks = {target(kLayer, kSparks)}},
       {at("sparks.burst")}},
      {"a burst that is no list",
       kOneShot,
       R"({"tracks":{"sparks":{"burst":{"0":1}}}})",
       {.tracks = {target(kLayer, kSparks)}},
       {at("sparks.burst")}},
  });
}

// A schedule claims each target that it names, even through an empty track. If a schedule with
// another id names the target later, the issue quotes the first id and the track is still kept.
// Events with one id share their targets freely, and the loop claims nothing. The badge is
// stricter: in a schedule its track is dropped, and elsewhere an expression key on it is reported
// while the track and the key stay.
TEST(ReadTracks, BadgeAndScheduleClaims) {
  TargetTrack badge = target(kBadge);
  // The program key remains in the expected track. Its issue points at "$badge", not at the
  // opacity key that holds it.
  badge.opacity = {{program(0)}};
  badge.visible = {{constant(1)}};
  // The expression is in y while x is constant, so a check that looked at x alone would miss it.
  TargetTrack badge_position = target(kBadge);
  badge_position.x = {{constant(1)}};
  badge_position.y = {{program(0)}};

  // A schedule also settles on one step, taken from the first layer it animates. With slow2 then
  // slow3 the shared step is 2 and slow3 reports step 3; the group "front" adds no step issue. The
  // step lasts across events: after slow3 in an earlier event, glow reports step 1 against a
  // shared 3. In the row with schedules a and b, three of the four targets were claimed before, so
  // "back" alone is free of issues. The loop read with slow2 sets no step, so glow under "a"
  // passes.
  run_track_cases({
      {"the badge in a schedule",
       schedule("s"),
       R"({"tracks":{"$badge":{},"glow":{}}})",
       {.tracks = {target(kLayer, kGlow)}},
       {at("$badge", IssueCode::badge_schedule)}},
      {"a badge expression key is reported at the track, which is kept",
       kLoop,
       R"({"tracks":{"$badge":{"opacity":[[0,"q.frame"]],"visible":[[0,true]]}}})",
       {.tracks = {badge}},
       {at("$badge", IssueCode::badge_molang)}},
      {"a badge position expression",
       kReaction,
       R"({"tracks":{"$badge":{"position":[[0,[1,"q.frame"]]]}}})",
       {.tracks = {badge_position}},
       {at("$badge", IssueCode::badge_molang)}},
      {"two schedules on one layer, group and the plate",
       schedule("b"),
       R"({"tracks":{"glow":{},"front":{},"$plate":{},"back":{}}})",
       {.tracks = {target(kLayer, kGlow), target(kGroup, 0), target(kPlate), target(kGroup, 1)}},
       {at("glow", IssueCode::animation, {{"schedule", "a"}}),
        at("front", IssueCode::animation, {{"schedule", "a"}}),
        at("$plate", IssueCode::animation, {{"schedule", "a"}})},
       {.before = {{schedule("a"), R"({"tracks":{"glow":{},"front":{},"$plate":{}}})"}}}},
      {"two events of one schedule share their targets",
       schedule("a"),
       R"({"tracks":{"glow":{}}})",
       {.tracks = {target(kLayer, kGlow)}},
       {},
       {.before = {{schedule("a"), R"({"tracks":{"glow":{}}})"}}}},
      {"the loop and reactions claim nothing",
       schedule("a"),
       R"({"tracks":{"glow":{}}})",
       {.tracks = {target(kLayer, kGlow)}},
       {},
       {.before = {{kLoop, R"({"tracks":{"glow":{},"slow2":{}}})"}}}},
      {"steps 2 and 3 under one schedule",
       schedule("s"),
       R"({"tracks":{"slow2":{},"slow3":{},"front":{}}})",
       {.tracks = {target(kLayer, kSlow2), target(kLayer, kSlow3), target(kGroup, 0)}},
       {at("slow3", IssueCode::animation, {}, {{"step", 3}, {"shared", 2}})}},
      {"the step a schedule's earlier event set",
       schedule("s"),
       R"({"tracks":{"glow":{}}})",
       {.tracks = {target(kLayer, kGlow)}},
       {at("glow", IssueCode::animation, {}, {{"step", 1}, {"shared", 3}})},
       {.before = {{schedule("s"), R"({"tracks":{"slow3":{}}})"}}}},
  });
}

// Unlike a layer or group, a palette track whose body fails leaves nothing behind. A bad value is
// milder than a missing member: "every":0 becomes 1 and "mode":"sideways" becomes forward, each
// with an issue, while a cycle without a mode is refused. A cycle that does not fit the length is
// reported and kept. A schedule is refused before the slot is looked up, so "palette.nope" gets no
// slot name there, and stray members are reported before the choice between keys and cycle.
TEST(ReadTracks, PaletteTracks) {
  // Tone references count from 0: "primary[2]" is primary's third tone, a plain "accent" is tone 0
  // of accent, and "accent[3]" is refused because accent ends at 2. A six-digit literal gets full
  // alpha, so #112233 is stored as 0xFF112233, while eight digits put alpha first, as in
  // 0x80AABBCC.
  const ColorRef primary_2 = tone_color_ref(kPrimary, 2);
  // A cycle has to divide the length. Forward on accent takes 3 tones times 7 frames, 21, and 600
  // leaves 12 over, hence the issue. Ping_pong on 4 tones goes up and back without repeating the
  // ends, which is 6 steps: every 2 gives 12, which fits 50 times, and every 7 gives 42, which
  // leaves 12 over. A one-shot with the same 21 and a length of 50 gets no issue. In keys, the
  // text "base" fills all the slot's tones, but "primary" for three tones is refused, as is a list
  // of two.
  run_track_cases({
      {"\"palette.\" alone names an empty slot",
       kLoop,
       R"({"tracks":{"palette.":{}}})",
       {},
       {at("palette.", IssueCode::palette_animation, {{"slot", ""}})}},
      {"a palette track in a schedule is refused before its slot is looked up",
       schedule("s"),
       R"({"tracks":{"palette.nope":{"cycle":{}}}})",
       {},
       {at("palette.nope", IssueCode::palette_animation)}},
      {"an unknown slot",
       kLoop,
       R"({"tracks":{"palette.Accent":{"cycle":{}}}})",
       {},
       {at("palette.Accent", IssueCode::palette_animation, {{"slot", "Accent"}})}},
      {"stray members, then both keys and cycle",
       kLoop,
       R"({"tracks":{"palette.accent":{"cycle":{"every":1,"mode":"forward"},"tint":1,
           "keys":[[0,"base"]]}}})",
       {},
       {at("palette.accent.tint", IssueCode::palette_animation, {{"channel", "tint"}}),
        at("palette.accent", IssueCode::palette_animation)}},
      {"neither keys nor cycle",
       kLoop,
       R"({"tracks":{"palette.accent":{}}})",
       {},
       {at("palette.accent", IssueCode::palette_animation)}},
      {"a stray member does not stop the track",
       kLoop,
       R"({"tracks":{"palette.mono":{"speed":1,"cycle":{"every":3,"mode":"backward"}}}})",
       {.palette_tracks = {cycle(kMono, 3, CycleMode::backward)}},
       {at("palette.mono.speed", IssueCode::palette_animation, {{"channel", "speed"}})}},
      {"ping_pong every 2 on 4 tones fits 600",
       kLoop,
       R"({"tracks":{"palette.primary":{"cycle":{"every":2,"mode":"ping_pong"}}}})",
       {.palette_tracks = {cycle(kPrimary, 2, CycleMode::ping_pong)}}},
      {"ping_pong every 7 on 4 tones does not, and is kept",
       kLoop,
       R"({"tracks":{"palette.primary":{"cycle":{"every":7,"mode":"ping_pong"}}}})",
       {.palette_tracks = {cycle(kPrimary, 7, CycleMode::ping_pong)}},
       {at("palette.primary.cycle", IssueCode::palette_cycle, {},
           {{"cycle", 42}, {"length", 600}})}},
      {"a reaction's cycle is checked against the loop",
       kReaction,
       R"({"tracks":{"palette.accent":{"cycle":{"every":7,"mode":"forward"}}}})",
       {.palette_tracks = {cycle(kAccent, 7, CycleMode::forward)}},
       {at("palette.accent.cycle", IssueCode::palette_cycle, {},
           {{"cycle", 21}, {"length", 600}})}},
      {"a one-shot's cycle and a one-tone slot are not checked",
       kOneShot,
       R"({"tracks":{"palette.accent":{"cycle":{"every":7,"mode":"forward"}},
           "palette.mono":{"cycle":{"every":7,"mode":"forward"}}}})",
       {.palette_tracks = {cycle(kAccent, 7, CycleMode::forward),
                           cycle(kMono, 7, CycleMode::forward)}},
       {},
       {.length = 50}},
      {"cycles that are no object or lack a member",
       kLoop,
       R"({"tracks":{"palette.accent":{"cycle":[]},"palette.mono":{"cycle":{"every":1}},
           "palette.primary":{"cycle":{"mode":"forward"}}}})",
       {},
       {at("palette.accent.cycle", IssueCode::palette_animation),
        at("palette.mono.cycle", IssueCode::palette_animation),
        at("palette.primary.cycle", IssueCode::palette_animation)}},
      {"a bad every and mode take their defaults",
       kOneShot,
       R"({"tracks":{"palette.accent":{"cycle":{"every":0,"mode":"sideways"}},
           "palette.mono":{"cycle":{"every":2.5,"mode":2}}}})",
       {.palette_tracks = {cycle(kAccent, 1, CycleMode::forward),
                           cycle(kMono, 1, CycleMode::forward)}},
       {at("palette.accent.cycle.every", IssueCode::palette_animation, {},
           {{"min", 1}, {"max", 600}, {"value", 0}}),
        at("palette.accent.cycle.mode", IssueCode::palette_animation, {{"value", "sideways"}}),
        at("palette.mono.cycle.every", IssueCode::palette_animation, {},
           {{"min", 1}, {"max", 600}}),
        at("palette.mono.cycle.mode", IssueCode::palette_animation)}},
      {"unknown cycle members",
       kLoop,
       R"({"tracks":{"palette.mono":{"cycle":{"every":1,"mode":"forward","phase":1}}}})",
       {.palette_tracks = {cycle(kMono, 1, CycleMode::forward)}},
       {},
       {.kept_only = {at("palette.mono.cycle.phase", IssueCode::unknown_key, {{"key", "phase"}})}}},
      {"base on three tones",
       kLoop,
       R"({"tracks":{"palette.accent":{"keys":[[0,"base"]]}}})",
       {.palette_tracks = {keys(kAccent, {{.tones = {base(), base(), base()}}})}}},
      {"a literal, a tone reference and base",
       kLoop,
       R"({"tracks":{"palette.accent":{"keys":[[0,"base"],[9,["#112233","primary[2]","base"],"linear"]]}}})",
       {.palette_tracks = {keys(kAccent,
                                {{.tones = {base(), base(), base()}},
                                 {.tones = {{.kind = ToneEntryKind::literal, .value = 0xFF112233u},
                                            {.kind = ToneEntryKind::reference, .value = primary_2},
                                            base()},
                                  .frame = 9,
                                  .ease = KeyEase::linear}})}}},
      {"a colour expression, an eight-digit literal and a one-tone text",
       kReaction,
       R"({"tracks":{"palette.accent":{"keys":[[0,["q.frame","#80aabbcc","accent"]]]},
           "palette.mono":{"keys":[[0,"#FFFFFF"]]}}})",
       {.palette_tracks =
            {keys(kAccent, {{.tones = {{.kind = ToneEntryKind::program, .value = 0},
                                       {.kind = ToneEntryKind::literal, .value = 0x80AABBCCu},
                                       {.kind = ToneEntryKind::reference,
                                        .value = tone_color_ref(kAccent, 0)}}}}),
             keys(kMono, {{.tones = {{.kind = ToneEntryKind::literal, .value = 0xFFFFFFFFu}}}})}}},
      {"palette keys of the wrong shape",
       kLoop,
       R"({"tracks":{"palette.accent":{"keys":[[0,["base","base"]],[1,"primary"],[2,7]]},
           "palette.mono":{"keys":[[0,null]]}}})",
       {},
       {at("palette.accent.keys[0]", IssueCode::palette_animation, {}, {{"tones", 3}}),
        at("palette.accent.keys[1]", IssueCode::palette_animation, {}, {{"tones", 3}}),
        at("palette.accent.keys[2]", IssueCode::palette_animation, {}, {{"tones", 3}}),
        at("palette.mono.keys[0]", IssueCode::palette_animation, {}, {{"tones", 1}})}},
      {"every bad entry is reported and the track dropped",
       kLoop,
       R"({"tracks":{"palette.accent":{"keys":[[0,[1,"#12345","accent[3]"]],[4,["base","q.nope","#123456"]]]}}})",
       {},
       {at("palette.accent.keys[0]", IssueCode::palette_animation),
        at("palette.accent.keys[0]", IssueCode::palette_animation, {{"color", "#12345"}}),
        at("palette.accent.keys[0]", IssueCode::palette_animation, {{"slot", "accent"}},
           {{"tone", 3}, {"tones", 3}}),
        at("palette.accent.keys[1]", IssueCode::molang_unknown_query,
           {{"message", "`q.nope` is not available here"}})}},
      {"a key list that fails leaves no track",
       kLoop,
       R"({"tracks":{"palette.mono":{"keys":[[0,"base"],[600,"base"]]}}})",
       {},
       {at("palette.mono.keys[1]", IssueCode::key_range, {}, {{"frame", 600}, {"length", 600}})}},
      {"palette tracks in a schedule",
       schedule("s"),
       R"({"tracks":{"palette.mono":{"keys":[[0,"base"]]}}})",
       {},
       {at("palette.mono", IssueCode::palette_animation)}},
  });
}

// The three states have to stay apart. not_set means that no motion was read: there is no text
// track, no motion member, no object, or the animation is the loop or a schedule. none means that
// a motion was given but yields no program: null, blank text, a number, a program that fails, or a
// program without a text mode. Only program makes text_program meaningful.
TEST(ReadTracks, TextMotion) {
  // The same text serves the accepting reaction, the loop, the schedule and the row without a text
  // mode, so only the kind and owned_text decide the outcome.
  const std::string program_text = R"({"tracks":{"$text":{"motion":"q.glyph_x"}}})";
  // The order of checks shows in rows that leave owned_text false. Null and blank text give none
  // without an issue, and the number 3 is reported in both modes, so all of these are settled
  // before the text mode matters; only real text reaches the excused error. In the blank row the
  // doubled backslashes leave the escapes to the JSON parser, which yields a tab, U+00A0 and
  // U+3000, so blank covers more than ASCII. The excused error counts 1 when all issues are kept
  // and is absent otherwise.
  run_track_cases({
      {"no text track",
       kReaction,
       R"({"tracks":{"glow":{}}})",
       {.tracks = {target(kLayer, kGlow)}, .text_motion = TextMotion::not_set}},
      {"a text track without motion, and a stray member",
       kReaction,
       R"({"tracks":{"$text":{"color":1}}})",
       {.text_motion = TextMotion::not_set},
       {at("$text.color", IssueCode::letter_program, {{"channel", "color"}})}},
      {"a text track that is no object",
       kReaction,
       R"({"tracks":{"$text":"q.glyph_x"}})",
       {.text_motion = TextMotion::not_set},
       {at("$text")}},
      {"motion null",
       kOneShot,
       R"({"tracks":{"$text":{"motion":null}}})",
       {.text_motion = TextMotion::none}},
      {"motion of white space only",
       kReaction,
       "{\"tracks\":{\"$text\":{\"motion\":\" \\t\\u00a0\\u3000 \"}}}",
       {.text_motion = TextMotion::none}},
      {"motion that is no text",
       kReaction,
       R"({"tracks":{"$text":{"motion":3}}})",
       {.text_motion = TextMotion::none},
       {at("$text.motion", IssueCode::letter_program)}},
      {"a letter program",
       kReaction,
       program_text,
       {.text_motion = TextMotion::program, .text_program = 0},
       {},
       {.owned_text = true}},
      {"a letter program that fails",
       kOneShot,
       R"({"tracks":{"$text":{"motion":"q.nope"}}})",
       {.text_motion = TextMotion::none},
       {at("$text.motion", IssueCode::molang_unknown_query,
           {{"message", "`q.nope` is not available here"}})},
       {.owned_text = true}},
      {"motion in the loop is not read",
       kLoop,
       program_text,
       {.text_motion = TextMotion::not_set},
       {at("$text", IssueCode::letter_program)},
       {.owned_text = true}},
      {"motion in a schedule is not read",
       schedule("s"),
       program_text,
       {.text_motion = TextMotion::not_set},
       {at("$text", IssueCode::letter_program)},
       {.owned_text = true}},
      {"motion without a text mode: excused, and only kept with all issues",
       kReaction,
       program_text,
       {.text_motion = TextMotion::none},
       {},
       {.kept_only = {at("$text.motion", IssueCode::letter_program)}, .excused = 1}},
  });
}

// layer_track_frames holds one mark per layer. A mark is set when the loop has a frame channel
// that was read successfully; frames in a reaction or a one-shot, and other channels in the loop,
// leave it at 0.
TEST(ReadTracks, LoopFramesMarkOnlyTheLoopsFrameChannels) {
  struct Case {
    std::string name;
    AnimationKind kind;
    std::string animation;
    std::vector<std::uint8_t> marks;  // glow, walker, lapper, sparks, slow2, slow3, backdrop
  };
  // Presence counts, not the frame number: slow3 is marked at index 5 although its only key shows
  // frame 0. Frame 9 lies past glow's sheet, so that channel is dropped and leaves no mark.
  const std::vector<Case> cases = {
      {"loop frames",
       kLoop,
       R"({"tracks":{"glow":{"frame":[[0,1]]},"slow3":{"frame":[[0,0]]}}})",
       {1, 0, 0, 0, 0, 1, 0}},
      {"a reaction's frames",
       kReaction,
       R"({"tracks":{"glow":{"frame":[[0,1]]}}})",
       {0, 0, 0, 0, 0, 0, 0}},
      {"a one-shot's frames",
       kOneShot,
       R"({"tracks":{"glow":{"frame":[[0,1]]}}})",
       {0, 0, 0, 0, 0, 0, 0}},
      {"loop channels other than frame",
       kLoop,
       R"({"tracks":{"glow":{"opacity":[[0,1]],"position":[[0,[0,0]]]}}})",
       {0, 0, 0, 0, 0, 0, 0}},
      {"a loop frame channel that failed",
       kLoop,
       R"({"tracks":{"glow":{"frame":[[0,9]]}}})",
       {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The marks stay in the context after a read, so a shared fixture would carry them into the
    // next row.
    NameplateContextFixture fixture(false);
    testing::add_track_targets(fixture.context);
    const JsonDocument document = parse_document(c.animation);
    TrackClaims claims;
    read_tracks(fixture.context, "pulse", document.root(), kPulse, c.kind, 600, claims);
    EXPECT_EQ(fixture.context.layer_track_frames, c.marks) << c.name;
  }
}

// Slots collect in the context over several reads, so the fixture stays outside the loop here,
// unlike in the tables above. The three animations stand for the kinds that may cycle a palette.
TEST(ReadTracks, CycledSlotsAreListedOnceInFirstUseOrder) {
  NameplateContextFixture fixture(false);
  NameplateLoadContext& context = fixture.context;
  testing::add_track_targets(context);
  TrackClaims claims;
  // The loop lists accent. The reaction adds mono, whose "every":0 takes its default and therefore
  // still counts as a cycle, and finds accent listed already. The one-shot adds nothing, because
  // mono is a repeat. Accent comes before mono although mono's keys track is read first.
  const std::vector<std::pair<AnimationKind, std::string>> animations = {
      {kLoop, R"({"tracks":{"palette.mono":{"keys":[[0,"base"]]},
                  "palette.accent":{"cycle":{"every":1,"mode":"forward"}}}})"},
      {kReaction, R"({"tracks":{"palette.mono":{"cycle":{"every":0,"mode":"forward"}},
                      "palette.accent":{"cycle":{"every":5,"mode":"backward"}}}})"},
      {kOneShot, R"({"tracks":{"palette.primary":{"cycle":{"every":1}},
                     "palette.mono":{"cycle":{"every":1,"mode":"forward"}}}})"},
  };
  for (const auto& [kind, text] : animations) {
    const JsonDocument document = parse_document(text);
    read_tracks(context, "pulse", document.root(), kPulse, kind, 600, claims);
    // Checked after each read, so the loop, the reaction and the one-shot are all shown to leave
    // no claim and no step.
    EXPECT_TRUE(claims.claims.empty() && claims.steps.empty());
  }
  // The keys track names no cycle; the cycle without a mode is refused before it counts.
  EXPECT_EQ(context.cycled_slots, (std::vector<std::uint8_t>{kAccent, kMono}));
}

// Looks into the claims after two schedules that overlap on slow2. The first schedule to name a
// target stays its owner, and each schedule has its own step entry. The issues that the overlap
// causes are left to the tables above.
TEST(ReadTracks, ClaimsRecordTheFirstScheduleAndStep) {
  NameplateContextFixture fixture(false);
  testing::add_track_targets(fixture.context);
  TrackClaims claims;
  const JsonDocument first = parse_document(R"({"tracks":{"slow2":{},"$plate":{},"back":{}}})");
  // Names slow2, which "one" owns by then, and slow3, which is free but has step 3.
  const JsonDocument second = parse_document(R"({"tracks":{"slow2":{},"slow3":{}}})");
  read_tracks(fixture.context, "a", first.root(), kPulse, schedule("one"), 600, claims);
  read_tracks(fixture.context, "b", second.root(), kPulse, schedule("two"), 600, claims);
  // Five tracks give four claims, because the second slow2 adds none. The size is asserted, not
  // just expected, since the loop below indexes by it.
  ASSERT_EQ(claims.claims.size(), 4u);
  // Claims keep the order in which the targets were first read, and the plate is recorded with
  // index 0.
  const std::vector<std::tuple<TrackTargetKind, std::uint8_t, std::string>> expected = {
      {kLayer, kSlow2, "one"}, {kPlate, 0, "one"}, {kGroup, 1, "one"}, {kLayer, kSlow3, "two"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const TrackClaim& claim = claims.claims[i];
    EXPECT_EQ(
        std::tie(claim.target_kind, claim.target_index, claim.schedule),
        std::tie(std::get<0>(expected[i]), std::get<1>(expected[i]), std::get<2>(expected[i])))
        << i;
  }
  // One entry per schedule id; neither the plate nor the group "back" adds one.
  ASSERT_EQ(claims.steps.size(), 2u);
  EXPECT_EQ(claims.steps[0].schedule, "one");
  EXPECT_EQ(claims.steps[0].step, 2);
  EXPECT_EQ(claims.steps[1].schedule, "two");
  // Schedule "two" takes step 2 from slow2 even though "one" owns that layer, so a claim conflict
  // does not keep a layer from setting the step. Slow3 with its 3 comes later and does not replace
  // it.
  EXPECT_EQ(claims.steps[1].step, 2);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
