/*
 * Checks how read_animations sorts the members of a manifest's "animations" object into the loop,
 * schedules, reactions and one-shots, and which issues it reports on the way. The tests build a
 * manifest text and the expected record from small helpers, read the text through a context whose
 * loop length is set first, then compare record and issues. Tables are run with the keep-all flag
 * off and on and must give the same outcome. Track cases also need the track targets added to the
 * context before the read, and the last test covers unknown keys, where the flag matters.
 */
#include "nameplate/format/animations_reader.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/nameplate/format/nameplate_context_fixture.hpp"
#include "core/nameplate/format/track_targets_fixture.hpp"
#include "support/hash_recipe.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::ExpectedIssue;
using testing::kError;
using testing::NameplateContextFixture;
using testing::parse_document;

// The length expected of the loop and of reactions, which take no length of their own. Schedules
// and one-shots bring theirs in the manifest.
constexpr std::uint16_t kLoopFrames = 60;
const IssueLocation kManifest{"manifest.json", ""};

// An issue at manifest.json#animations, or at `pointer` below it.
ExpectedIssue at(const std::string& pointer, IssueCode code = IssueCode::animation,
                 std::vector<IssueName> names = {}, std::vector<IssueValue> values = {}) {
  std::string path = "manifest.json#animations";
  // An empty pointer adds no dot. The case of an animation with an empty key needs a path that
  // ends in a dot, so it spells out its issue instead of calling this helper.
  if (!pointer.empty()) path += "." + pointer;
  return {code, kError, path, std::move(names), std::move(values)};
}

// Leaves the tracks at their default, which is what a manifest with no tracks or with an empty
// "tracks" object must give.
NameplateAnimation animation(std::string name, std::uint16_t length) {
  return {.name = std::move(name), .length = length};
}

NameplateSchedule schedule(std::string id, std::uint16_t window, std::uint16_t jitter,
                           std::uint32_t chance, std::vector<ScheduleEvent> events);

// The seed of a schedule id, computed here byte by byte from the published recipe.
std::uint64_t expected_seed(std::string_view id) {
  return testing::fnv1a_splitmix_by_hand(id);
}

NameplateSchedule schedule(std::string id, std::uint16_t window, std::uint16_t jitter,
                           std::uint32_t chance, std::vector<ScheduleEvent> events) {
  // The seed must be taken before the return statement: the members are initialized in order, so
  // `id` would already be moved from when .seed is reached.
  const std::uint64_t seed = expected_seed(id);
  return {.id = std::move(id),
          .events = std::move(events),
          .seed = seed,
          .chance = chance,
          .window = window,
          .jitter = jitter};
}

// The default weight of 1 matches a schedule that gives no "weight", and also one whose weight is
// refused as out of range.
ScheduleEvent event(std::string name, std::uint16_t length, std::uint16_t weight = 1) {
  return {.animation = animation(std::move(name), length), .weight = weight};
}

// The length is fixed to the loop's, because a reaction runs over the loop and a "length" given in
// its manifest is reported and ignored. The default of hold covers both a missing "reduced" and
// one that is refused.
NameplateReaction reaction(std::string name, std::uint8_t signal,
                           ReducedMode reduced = ReducedMode::hold) {
  return {
      .animation = animation(std::move(name), kLoopFrames), .reduced = reduced, .signal = signal};
}

// As in a trigger, `signal` is a signal's index for start and stop, the seconds for appear, and 0
// for equip. `restart` stays false when the manifest leaves it out or gives something other than a
// bool.
NameplateOneShot one_shot(std::string name, std::uint16_t length, OneShotTrigger trigger,
                          std::uint8_t signal, bool restart = false) {
  return {.animation = animation(std::move(name), length),
          .trigger = trigger,
          .signal = signal,
          .restart = restart};
}

// What a case expects besides the default loop.
struct Expected {
  // Empty stands for a loop of kLoopFrames frames without tracks, which the reader must return
  // even when the manifest has no "loop" key.
  std::optional<NameplateAnimation> loop{};
  std::vector<NameplateSchedule> schedules{};
  std::vector<NameplateReaction> reactions{};
  std::vector<NameplateOneShot> one_shots{};
};

struct Case {
  std::string name;
  std::string manifest;
  // Left at its default, this expects the default loop and three empty lists, the outcome when
  // every animation of the case is refused.
  Expected expected{};
  std::vector<ExpectedIssue> issues{};
};

// Fills in the default loop, so that a case can name just what differs and the comparison still
// covers the whole record.
NameplateAnimations expected_record(const Expected& expected) {
  return {.loop = expected.loop.value_or(animation("loop", kLoopFrames)),
          .schedules = expected.schedules,
          .reactions = expected.reactions,
          .one_shots = expected.one_shots};
}

// Runs each case in both modes against one expectation, so a manifest with an unknown key does not
// belong in these tables. No track targets are added here either, so cases with real tracks go
// through the table of the tracks test.
void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    for (const bool keep_all : {false, true}) {
      NameplateContextFixture fixture(keep_all);
      // Must be set before the read, since the lengths of the loop and of the reactions come from
      // it.
      fixture.context.loop_frames = kLoopFrames;
      const JsonDocument document = parse_document(c.manifest);
      const NameplateAnimations got = read_animations(fixture.context, document.root(), kManifest);
      const std::string what = c.name + (keep_all ? " (keep all)" : "");
      EXPECT_EQ(got, expected_record(c.expected)) << what;
      testing::expect_issues(fixture.context.report().issues(), c.issues, what);
    }
  }
}

// Takes the inside of the object without its braces, so several animations can be joined with
// commas. Their order in the text matters, because the lists in the result follow it.
std::string animations(const std::string& members) {
  return R"({"animations":{)" + members + "}}";
}

// Settings that differ from the defaults of jitter 0 and chance 1, so that a schedule which lost
// them would not compare equal. The chance of 0.5 is kHalf in the expected records.
const std::string kWindowFields = R"("window":10,"jitter":2,"chance":0.5)";

TEST(ReadAnimations, KeepsTheDefaultLoopAndReportsKeysThatNameNoAnimation) {
  // One character over the limit for a name. The case for 64 characters drops the first letter
  // with substr(1) and must be accepted, which pins the limit from both sides.
  const std::string long_key(65, 'a');
  // A bad entry costs only itself: after "wave" without a driver and "Bad" with a capital, "spin"
  // is still read. The loop is never lost, as its forbidden members are reported one by one and
  // the default loop remains. Those issues are expected as trigger, schedule, length, restart,
  // reduced, although the text gives the members in reverse. With both drivers present the issue
  // is put on the schedule and the animation is dropped.
  run_cases({
      {"no animations", "{}"},
      {"animations not an object", R"({"animations":[]})", {}, {at("")}},
      {"no loop key",
       animations(R"("wave":{"trigger":"equip","length":4})"),
       {.one_shots = {one_shot("wave", 4, OneShotTrigger::equip, 0)}}},
      {"a loop", animations(R"("loop":{"tracks":{}})"), {.loop = animation("loop", kLoopFrames)}},
      {"a capital letter",
       animations(R"("Wave":{"trigger":"equip","length":4})"),
       {},
       {at("Wave", IssueCode::id_invalid, {{"id", "Wave"}})}},
      {"65 characters",
       animations("\"" + long_key + R"(":{"trigger":"equip","length":4})"),
       {},
       {at(long_key, IssueCode::id_invalid, {{"id", long_key}})}},
      {"64 characters",
       animations("\"" + long_key.substr(1) + R"(":{"trigger":"equip","length":4})"),
       {.one_shots = {one_shot(long_key.substr(1), 4, OneShotTrigger::equip, 0)}}},
      {"an empty key",
       animations(R"("":{"trigger":"equip","length":4})"),
       {},
       {{IssueCode::id_invalid, kError, "manifest.json#animations.", {{"id", ""}}}}},
      {"an animation not an object", animations(R"("wave":[1])"), {}, {at("wave")}},
      {"loop with a trigger",
       animations(R"("loop":{"trigger":"equip"})"),
       {.loop = animation("loop", kLoopFrames)},
       {at("loop.trigger")}},
      {"loop with every driver member",
       animations(
           R"("loop":{"reduced":"hold","restart":true,"length":5,"schedule":{},"trigger":"equip"})"),
       {},
       {at("loop.trigger"), at("loop.schedule"), at("loop.length"), at("loop.restart"),
        at("loop.reduced")}},
      {"both drivers",
       animations(R"("wave":{"trigger":"equip","schedule":{"window":9},"length":4})"),
       {},
       {at("wave.schedule")}},
      {"no driver", animations(R"("wave":{"length":4,"tracks":{}})"), {}, {at("wave")}},
      {"bad animations go on to the next",
       animations(R"("wave":{},"Bad":{},"spin":{"trigger":"equip","length":3})"),
       {.one_shots = {one_shot("spin", 3, OneShotTrigger::equip, 0)}},
       {at("wave"), at("Bad", IssueCode::id_invalid, {{"id", "Bad"}})}},
  });
}

TEST(ReadAnimations, ReadsReactionsAndOneShotsFromTheirTriggers) {
  // A refused trigger ends the reading of its animation, so a bad "reduced" or "restart" beside it
  // goes unreported. After a good trigger, members that do not fit are reported and the animation
  // is kept. The length of a one-shot has two outcomes: missing, it drops the animation, while 601
  // is reported against 1 to 600 and replaced by 1. Where "reduced" is wrong and the length is
  // missing, both issues are expected, so the check of "reduced" must not end the reading.
  run_cases({
      {"appear without length",
       animations(R"("pop":{"trigger":"appear"})"),
       {},
       {at("pop.length")}},
      {"appear with length 20",
       animations(R"("pop":{"trigger":"appear","length":20})"),
       {.one_shots = {one_shot("pop", 20, OneShotTrigger::appear, 5)}}},
      {"appear 0",
       animations(R"("pop":{"trigger":{"appear":0},"length":20})"),
       {},
       {at("pop.trigger.appear", IssueCode::reaction, {},
           {{"min", 1}, {"max", 30}, {"value", 0}})}},
      {"ground_speed on start",
       animations(R"("pop":{"trigger":{"reaction":"ground_speed","on":"start"},"length":20})"),
       {},
       {at("pop.trigger.reaction", IssueCode::reaction, {{"signal", "ground_speed"}})}},
      {"ground_speed without on",
       animations(R"("pop":{"trigger":{"reaction":"ground_speed"},"length":20})"),
       {},
       {at("pop.trigger.reaction", IssueCode::reaction, {{"signal", "ground_speed"}}),
        at("pop.trigger.on", IssueCode::reaction)}},
      {"a refused trigger reports nothing more",
       animations(R"("pop":{"trigger":"fall","reduced":"pause","restart":1})"),
       {},
       {at("pop.trigger", IssueCode::reaction)}},
      {"a reaction with length",
       animations(R"("duck":{"trigger":{"reaction":"is_sneaking","on":"while"},"length":10})"),
       {.reactions = {reaction("duck", 0)}},
       {at("duck.length")}},
      {"a reaction with restart",
       animations(R"("duck":{"trigger":{"reaction":"is_sneaking","on":"while"},"restart":false})"),
       {.reactions = {reaction("duck", 0)}},
       {at("duck.restart", IssueCode::reaction)}},
      {"reduced drop",
       animations(R"("swim":{"trigger":{"reaction":"is_swimming","on":"while"},"reduced":"drop"})"),
       {.reactions = {reaction("swim", 2, ReducedMode::drop)}}},
      {"reduced hold",
       animations(R"("swim":{"trigger":{"reaction":"is_swimming","on":"while"},"reduced":"hold"})"),
       {.reactions = {reaction("swim", 2)}}},
      {"reduced pause",
       animations(
           R"("swim":{"trigger":{"reaction":"is_swimming","on":"while"},"reduced":"pause"})"),
       {.reactions = {reaction("swim", 2)}},
       {at("swim.reduced", IssueCode::reduced_choice)}},
      {"reduced not a text",
       animations(R"("swim":{"trigger":{"reaction":"is_swimming","on":"while"},"reduced":1})"),
       {.reactions = {reaction("swim", 2)}},
       {at("swim.reduced", IssueCode::reduced_choice)}},
      {"start with reduced",
       animations(
           R"("duck":{"trigger":{"reaction":"is_sneaking","on":"start"},"reduced":"drop","length":8})"),
       {.one_shots = {one_shot("duck", 8, OneShotTrigger::start, 0)}},
       {at("duck.reduced", IssueCode::reduced_while)}},
      {"start with reduced and no length",
       animations(R"("duck":{"trigger":{"reaction":"is_sneaking","on":"start"},"reduced":"drop"})"),
       {},
       {at("duck.reduced", IssueCode::reduced_while), at("duck.length")}},
      {"stop with restart",
       animations(
           R"("land":{"trigger":{"reaction":"is_falling","on":"stop"},"length":600,"restart":true})"),
       {.one_shots = {one_shot("land", 600, OneShotTrigger::stop, 10, true)}}},
      {"restart not a bool",
       animations(R"("hi":{"trigger":"equip","length":3,"restart":"yes"})"),
       {.one_shots = {one_shot("hi", 3, OneShotTrigger::equip, 0)}},
       {at("hi.restart", IssueCode::reaction)}},
      {"length out of range",
       animations(R"("hi":{"trigger":"equip","length":601})"),
       {.one_shots = {one_shot("hi", 1, OneShotTrigger::equip, 0)}},
       {at("hi.length", IssueCode::animation, {}, {{"min", 1}, {"max", 600}, {"value", 601}})}},
      {"lists keep document order",
       animations(R"("b":{"trigger":{"reaction":"is_hurt","on":"while"}},)"
                  R"("a":{"trigger":"equip","length":2},)"
                  R"("c":{"trigger":{"reaction":"is_in_ocean","on":"while"}},)"
                  R"("d":{"trigger":{"appear":30},"length":1})"),
       {.reactions = {reaction("b", 7), reaction("c", 21)},
        .one_shots = {one_shot("a", 2, OneShotTrigger::equip, 0),
                      one_shot("d", 1, OneShotTrigger::appear, 30)}}},
  });
}

TEST(ReadAnimations, GroupsScheduledAnimationsByIdWithTheFirstSettings) {
  // Chance is stored as a whole number of steps, with 16777216 for 1.0, so 0.5 gives 8388608. For
  // 0.3 the product is 5033164.8, which rounds to 5033165 where cutting it off would give 5033164.
  constexpr std::uint32_t kHalf = 8388608;
  // Animations with one id share a schedule, placed where the id first appears. The first one's
  // settings stay, and a later one that differs is reported per setting but still joins. Refused
  // numbers fall back: chance to 1, jitter to 0, window and weight to 1. With window 10, jitter 5
  // and length 8 the sum 13 is reported and kept, while length 5 just fits. Jitter 12 falls back
  // to 0 first, so length 8 then fits and brings no second issue. Window 0 becomes 1, which bounds
  // the jitter to 0 to 1 and refuses 2.
  run_cases({
      {"one scheduled animation",
       animations(R"("blink":{"schedule":{)" + kWindowFields + R"(,"weight":3},"length":4})"),
       {.schedules = {schedule("blink", 10, 2, kHalf, {event("blink", 4, 3)})}}},
      {"defaults",
       animations(R"("blink":{"schedule":{"window":1},"length":1})"),
       {.schedules = {schedule("blink", 1, 0, 16777216, {event("blink", 1)})}}},
      {"chance 1.0",
       animations(R"("blink":{"schedule":{"window":9,"chance":1.0},"length":1})"),
       {.schedules = {schedule("blink", 9, 0, 16777216, {event("blink", 1)})}}},
      {"chance 0",
       animations(R"("blink":{"schedule":{"window":9,"chance":0},"length":1})"),
       {.schedules = {schedule("blink", 9, 0, 0, {event("blink", 1)})}}},
      {"chance rounds to the nearest step",
       animations(R"("blink":{"schedule":{"window":9,"chance":0.3},"length":1})"),
       {.schedules = {schedule("blink", 9, 0, 5033165, {event("blink", 1)})}}},
      {"chance above 1",
       animations(R"("blink":{"schedule":{"window":9,"chance":1.5},"length":1})"),
       {.schedules = {schedule("blink", 9, 0, 16777216, {event("blink", 1)})}},
       {at("blink.schedule.chance", IssueCode::animation, {},
           {{"min", 0}, {"max", 1}, {"value", 1.5}})}},
      {"two ids share one schedule",
       animations(R"("a":{"schedule":{"id":"idle",)" + kWindowFields +
                  R"(},"length":3},)"
                  R"("b":{"schedule":{"id":"idle",)" +
                  kWindowFields + R"(,"weight":1000},"length":5})"),
       {.schedules = {schedule("idle", 10, 2, kHalf, {event("a", 3), event("b", 5, 1000)})}}},
      {"the id defaults to the key and may be named by another",
       animations(R"("idle":{"schedule":{"window":9},"length":3},)"
                  R"("other":{"schedule":{"window":9},"length":3},)"
                  R"("more":{"schedule":{"window":9,"id":"idle"},"length":2})"),
       {.schedules = {schedule("idle", 9, 0, 16777216, {event("idle", 3), event("more", 2)}),
                      schedule("other", 9, 0, 16777216, {event("other", 3)})}}},
      {"another window joins with an issue",
       animations(R"("a":{"schedule":{"id":"idle","window":10},"length":3},)"
                  R"("b":{"schedule":{"id":"idle","window":20},"length":3})"),
       {.schedules = {schedule("idle", 10, 0, 16777216, {event("a", 3), event("b", 3)})}},
       {at("b.schedule.window", IssueCode::animation, {{"schedule", "idle"}})}},
      {"every setting differs, reported in order",
       animations(
           R"("a":{"schedule":{"id":"idle",)" + kWindowFields +
           R"(},"length":3},)"
           R"("b":{"schedule":{"chance":0.25,"jitter":1,"id":"idle","window":12},"length":3})"),
       {.schedules = {schedule("idle", 10, 2, kHalf, {event("a", 3), event("b", 3)})}},
       {at("b.schedule.window", IssueCode::animation, {{"schedule", "idle"}}),
        at("b.schedule.jitter", IssueCode::animation, {{"schedule", "idle"}}),
        at("b.schedule.chance", IssueCode::animation, {{"schedule", "idle"}})}},
      {"jitter and length past the window",
       animations(R"("a":{"schedule":{"window":10,"jitter":5},"length":8})"),
       {.schedules = {schedule("a", 10, 5, 16777216, {event("a", 8)})}},
       {at("a.length", IssueCode::animation, {}, {{"length", 8}, {"jitter", 5}, {"window", 10}})}},
      {"jitter and length fill the window",
       animations(R"("a":{"schedule":{"window":10,"jitter":5},"length":5})"),
       {.schedules = {schedule("a", 10, 5, 16777216, {event("a", 5)})}}},
      {"jitter past the window",
       animations(R"("a":{"schedule":{"window":10,"jitter":12},"length":8})"),
       {.schedules = {schedule("a", 10, 0, 16777216, {event("a", 8)})}},
       {at("a.schedule.jitter", IssueCode::animation, {},
           {{"min", 0}, {"max", 10}, {"value", 12}})}},
      {"a refused window bounds the jitter by its default",
       animations(R"("a":{"schedule":{"window":0,"jitter":2},"length":1})"),
       {.schedules = {schedule("a", 1, 0, 16777216, {event("a", 1)})}},
       {at("a.schedule.window", IssueCode::animation, {},
           {{"min", 1}, {"max", 65535}, {"value", 0}}),
        at("a.schedule.jitter", IssueCode::animation, {}, {{"min", 0}, {"max", 1}, {"value", 2}})}},
      {"the widest window",
       animations(R"("a":{"schedule":{"window":65535},"length":600})"),
       {.schedules = {schedule("a", 65535, 0, 16777216, {event("a", 600)})}}},
      {"weight out of range",
       animations(R"("a":{"schedule":{"window":9,"weight":0},"length":1})"),
       {.schedules = {schedule("a", 9, 0, 16777216, {event("a", 1)})}},
       {at("a.schedule.weight", IssueCode::animation, {},
           {{"min", 1}, {"max", 1000}, {"value", 0}})}},
      {"id a number",
       animations(R"("a":{"schedule":{"window":9,"id":7},"length":1})"),
       {},
       {at("a.schedule.id", IssueCode::id_invalid)}},
      {"id with a capital",
       animations(R"("a":{"schedule":{"window":9,"id":"Idle"},"length":1})"),
       {},
       {at("a.schedule.id", IssueCode::id_invalid)}},
      {"schedule not an object",
       animations(R"("a":{"schedule":9,"length":1})"),
       {},
       {at("a.schedule")}},
      {"no window",
       animations(R"("a":{"schedule":{"jitter":1},"length":1})"),
       {},
       {at("a.schedule.window")}},
      {"no length", animations(R"("a":{"schedule":{"window":9}})"), {}, {at("a.length")}},
      {"restart and reduced are refused and reading goes on",
       animations(R"("a":{"reduced":"drop","restart":true,"schedule":{"window":9},"length":1})"),
       {.schedules = {schedule("a", 9, 0, 16777216, {event("a", 1)})}},
       {at("a.restart"), at("a.reduced")}},
  });
}

// The value is the stored form of an opacity: the manifest's 1 is expected as 255 and its 0 as 0.
// A key written as a bare [frame, value] pair is expected with the step ease.
TrackKey key(std::int32_t value, std::uint16_t frame) {
  return {.kind = TrackKeyValue::constant, .value = value, .frame = frame, .ease = KeyEase::step};
}

// A track of the layer "glow" (position 0) with only these opacity keys, or none.
TargetTrack glow_opacity(std::optional<std::vector<TrackKey>> keys) {
  // Empty `opacity` is not the same as no track: when the keys are refused, the entry for the
  // layer stays in the list without them.
  return {.opacity = std::move(keys), .target_kind = TrackTargetKind::layer, .target_index = 0};
}

// `name` and `length` go through animation() first, so tracks are the only difference from the
// plain record.
NameplateAnimation with_tracks(std::string name, std::uint16_t length,
                               std::vector<TargetTrack> tracks) {
  NameplateAnimation result = animation(std::move(name), length);
  result.tracks = std::move(tracks);
  return result;
}

// Frames count from 0, so a key's frame must be below the length: with length 60, frame 59 is
// accepted and frame 60 is reported. The issue carries both numbers.
ExpectedIssue key_range(const std::string& key, double frame, double length) {
  return at(key, IssueCode::key_range, {}, {{"frame", frame}, {"length", length}});
}

TEST(ReadAnimations, ReadsEveryAnimationsTracksWithItsDriverAndLength) {
  // The last key lies at frame 9, the highest that fits a length of 10.
  const std::string kFading = R"("tracks":{"glow":{"opacity":[[0,1],[9,0]]}})";
  // Frame 10 is one too far for a length of 10 but well inside the loop's 60. The same text thus
  // shows which of the two lengths bounded the keys.
  const std::string kTooLate = R"("tracks":{"glow":{"opacity":[[0,1],[10,0]]}})";
  const std::vector<TrackKey> kFadeKeys = {key(255, 0), key(0, 9)};
  // Here `expected` is the full record rather than what differs from the default, so each case has
  // to name its loop as well.
  struct TracksCase {
    std::string name;
    std::string manifest;
    NameplateAnimations expected;
    std::vector<ExpectedIssue> issues{};
  };
  // The loop expected wherever a case gives none. Its tracks must stay empty, which shows that the
  // tracks of another animation did not end up in it.
  const NameplateAnimation kLoop = animation("loop", kLoopFrames);
  // One late key costs the whole opacity list, even the good key at frame 0. The loop's refused
  // length of 10 does not bound its keys, so frame 10 is kept there, as it is for the reaction. A
  // refused badge or palette target leaves no track at all, whereas the refused speed on "glow"
  // leaves an entry without keys. When two schedules use one layer, the issue goes to the second
  // and names the first, yet both keep their tracks.
  const std::vector<TracksCase> cases = {
      {"the loop runs over the bundle's loop",
       animations(R"("loop":{"tracks":{"glow":{"opacity":[[0,1],[59,0],[60,1]]}}})"),
       {.loop = with_tracks("loop", kLoopFrames, {glow_opacity(std::nullopt)})},
       {key_range("loop.tracks.glow.opacity[2]", 60, kLoopFrames)}},
      {"the loop's refused members leave its tracks read",
       animations(R"("loop":{"trigger":"equip","length":10,)" + kTooLate + "}"),
       {.loop = with_tracks("loop", kLoopFrames, {glow_opacity({{key(255, 0), key(0, 10)}})})},
       {at("loop.trigger"), at("loop.length")}},
      {"an event's keys fit its length",
       animations(R"("blink":{"schedule":{"window":100},"length":10,)" + kFading + "}"),
       {.loop = kLoop,
        .schedules = {schedule(
            "blink", 100, 0, 16777216,
            {{.animation = with_tracks("blink", 10, {glow_opacity(kFadeKeys)})}})}}},
      {"an event's keys are bounded by its length, not the window",
       animations(R"("blink":{"schedule":{"window":100},"length":10,)" + kTooLate + "}"),
       {.loop = kLoop,
        .schedules = {schedule(
            "blink", 100, 0, 16777216,
            {{.animation = with_tracks("blink", 10, {glow_opacity(std::nullopt)})}})}},
       {key_range("blink.tracks.glow.opacity[1]", 10, 10)}},
      {"a one-shot's keys are bounded by its length",
       animations(R"("pop":{"trigger":"equip","length":10,)" + kTooLate + "}"),
       {.loop = kLoop,
        .one_shots = {{.animation = with_tracks("pop", 10, {glow_opacity(std::nullopt)}),
                       .trigger = OneShotTrigger::equip}}},
       {key_range("pop.tracks.glow.opacity[1]", 10, 10)}},
      {"a reaction runs over the bundle's loop",
       animations(R"("duck":{"trigger":{"reaction":"is_sneaking","on":"while"},)" + kTooLate + "}"),
       {.loop = kLoop,
        .reactions = {{.animation = with_tracks("duck", kLoopFrames,
                                                {glow_opacity({{key(255, 0), key(0, 10)}})})}}}},
      {"a schedule has no badge track",
       animations(R"("blink":{"schedule":{"window":100},"length":10,)"
                  R"("tracks":{"$badge":{"opacity":[[0,1]]}}})"),
       {.loop = kLoop,
        .schedules = {schedule("blink", 100, 0, 16777216,
                               {{.animation = animation("blink", 10)}})}},
       {at("blink.tracks.$badge", IssueCode::badge_schedule)}},
      {"nor a palette track",
       animations(R"("blink":{"schedule":{"window":100},"length":10,)"
                  R"("tracks":{"palette.primary":{"cycle":{"every":1,"mode":"forward"}}}})"),
       {.loop = kLoop,
        .schedules = {schedule("blink", 100, 0, 16777216,
                               {{.animation = animation("blink", 10)}})}},
       {at("blink.tracks.palette.primary", IssueCode::palette_animation)}},
      {"the loop has no speed",
       animations(R"("loop":{"tracks":{"glow":{"speed":[[0,1]]}}})"),
       {.loop = with_tracks("loop", kLoopFrames, {glow_opacity(std::nullopt)})},
       {at("loop.tracks.glow.speed", IssueCode::speed_trigger)}},
      {"two schedules on one layer share the claims of the call",
       animations(R"("a":{"schedule":{"window":100},"length":10,)" + kFading + "}," +
                  R"("b":{"schedule":{"window":100},"length":10,)" + kFading + "}"),
       {.loop = kLoop,
        .schedules = {schedule("a", 100, 0, 16777216,
                               {{.animation = with_tracks("a", 10, {glow_opacity(kFadeKeys)})}}),
                      schedule("b", 100, 0, 16777216,
                               {{.animation = with_tracks("b", 10, {glow_opacity(kFadeKeys)})}})}},
       {at("b.tracks.glow", IssueCode::animation, {{"schedule", "a"}})}},
  };
  for (const TracksCase& c : cases) {
    for (const bool keep_all : {false, true}) {
      NameplateContextFixture fixture(keep_all);
      fixture.context.loop_frames = kLoopFrames;
      // Gives the context the targets that tracks refer to, among them the layer "glow" at
      // position 0. It has to come before the read, which looks the names up.
      testing::add_track_targets(fixture.context);
      const JsonDocument document = parse_document(c.manifest);
      const std::string what = c.name + (keep_all ? " (keep all)" : "");
      // The comparison reaches down to the single keys, so a wrong ease or target index fails the
      // case too.
      EXPECT_EQ(read_animations(fixture.context, document.root(), kManifest), c.expected) << what;
      testing::expect_issues(fixture.context.report().issues(), c.issues, what);
    }
  }
}

// The claims of one call end with it: a later call reads its schedules afresh.
TEST(ReadAnimations, StartsEachCallWithNoScheduleClaims) {
  // A single context serves both calls on purpose. With a new one per call the test would pass
  // even if claims were kept in the context.
  NameplateContextFixture fixture(false);
  fixture.context.loop_frames = kLoopFrames;
  testing::add_track_targets(fixture.context);
  // The loop variable is a std::string because the elements are plain C strings, and two of those
  // cannot be joined with + below.
  for (const std::string id : {"a", "b"}) {
    // Both manifests animate "glow" from a schedule, under different ids. Within one call that
    // brings an issue for the second schedule, so a claim left over from "a" would show up when
    // "b" is read.
    const JsonDocument document =
        parse_document(animations("\"" + id + R"(":{"schedule":{"window":100},"length":10,)" +
                                  R"("tracks":{"glow":{"opacity":[[0,1]]}}})"));
    const NameplateAnimations got = read_animations(fixture.context, document.root(), kManifest);
    // Stops the test when the count is wrong, since the next line indexes schedules[0] and would
    // otherwise read outside the vector.
    ASSERT_EQ(got.schedules.size(), 1u) << id;
    EXPECT_EQ(got.schedules[0].events.at(0).animation.tracks.size(), 1u) << id;
  }
  // Checked once after the loop, because the report belongs to the shared context and covers both
  // calls.
  testing::expect_issues(fixture.context.report().issues(), {}, "two calls");
}

// Unknown keys must not change what is read in either mode. They are looked for on two levels, in
// the animation itself and in its schedule.
TEST(ReadAnimations, ReportsUnknownKeysOnlyWhenKeepingAll) {
  for (const bool keep_all : {false, true}) {
    NameplateContextFixture fixture(keep_all);
    // "speed" is known inside a track but not directly in an animation, so here it counts as
    // unknown, just like "delay" in the schedule.
    const JsonDocument document = parse_document(
        animations(R"("a":{"speed":1,"schedule":{"window":9,"delay":2},"length":1})"));
    const NameplateAnimations got = read_animations(fixture.context, document.root(), kManifest);
    // Checks just that the animation survived its unknown keys. The loop length is left unset in
    // this test, and the rest of the record is not compared.
    EXPECT_EQ(got.schedules.size(), 1u);
    std::vector<ExpectedIssue> issues;
    if (keep_all) {
      // Each issue points at the key itself and also carries it as a name, with the level shown by
      // the path: a.speed against a.schedule.delay.
      issues = {at("a.speed", IssueCode::unknown_key, {{"key", "speed"}}),
                at("a.schedule.delay", IssueCode::unknown_key, {{"key", "delay"}})};
    }
    // With the flag off the list is still empty at this point, so a single reported key fails the
    // test.
    testing::expect_issues(fixture.context.report().issues(), issues,
                           keep_all ? "keep all" : "errors only");
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
