/*
 * Checks how the "path" member of a layer becomes a PathSpec and which issues are reported on the
 * way. Each case puts a layer "wave" with its own step into a fresh context with its own loop
 * length, then reads the path as that layer's. Without a usable route there is no spec at all;
 * faults in the timing, stops, frames or walkers are reported and the spec still comes back. The
 * loop length divided by the step gives the steps per loop, which bound the speed keys and decide
 * whether laps fit.
 */
#include "nameplate/format/path_layer.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/nameplate/format/nameplate_context_fixture.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::ExpectedIssue;
using testing::kError;
using testing::NameplateContextFixture;
using testing::parse_document;

// Values come before names here and are swapped when ExpectedIssue is filled, which takes the
// names first.
ExpectedIssue path_at(IssueCode code, const std::string& pointer,
                      std::vector<IssueValue> values = {}, std::vector<IssueName> names = {}) {
  return {code, kError, "layers/wave.json#" + pointer, std::move(names), std::move(values)};
}

// For faults in the route, the end, the facing frames and the ranges of the walkers, which share
// IssueCode::path.
ExpectedIssue bad(const std::string& pointer, std::vector<IssueValue> values = {},
                  std::vector<IssueName> names = {}) {
  return path_at(IssueCode::path, pointer, std::move(values), std::move(names));
}

// For faults in laps, stops and how they combine with pauses, speed or the end. It takes no names,
// as no case of this code expects one.
ExpectedIssue timing(const std::string& pointer, std::vector<IssueValue> values = {}) {
  return path_at(IssueCode::path_timing, pointer, std::move(values));
}

// A constant speed is stored as a single key at frame 0, so "speed":1 and "speed":[[0,1]] both
// give speed(256). The value is in units of 1/256: 16 becomes 4096, and 0.002 * 256 = 0.512 rounds
// to 1, while 0.001 rounds to 0 and is reported.
std::vector<TrackKey> speed(std::int32_t value) {
  return {TrackKey{.value = value}};
}

// The lists are found by position, in the order right, left, up, down. It differs from the order
// of the keys in the JSON of the cases, so swapping two arguments would test the wrong side.
FacingFrames facing(std::vector<std::uint16_t> right, std::vector<std::uint16_t> left,
                    std::vector<std::uint16_t> up, std::vector<std::uint16_t> down) {
  return FacingFrames{.lists = {std::move(right), std::move(left), std::move(up), std::move(down)}};
}

// Makes the route a list of points in place of a preset. The list can be empty: the limits of 2 to
// 32 are checked on the entries written, so "points":[1,2] passes the count and then loses both.
PathSpec on_points(std::vector<PathPoint> points) {
  return PathSpec{.route = std::move(points)};
}

// `count` copies of `piece` joined by commas.
std::string repeat(const std::string& piece, std::size_t count) {
  // No comma before the first piece, and an empty text for a count of 0.
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += (i ? "," : "") + piece;
  return out;
}

// Stops at 0/40, 1/40, ... with pause 1 (each written exactly in six decimals).
std::string rising_stops(std::size_t count) {
  // std::to_string writes six decimals, so 1/40 appears as 0.025000 and reads back as the same
  // double that stops33 computes. Even the 33rd stop, 32/40 = 0.8, lies within 0 to 1, which
  // leaves the count as the only fault.
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    out += (i ? "," : "") + std::string(R"({"at":)") + std::to_string(static_cast<double>(i) / 40) +
           "}";
  }
  return out;
}

// One row of the table: a path as JSON, the layer timing around it and what should come out.
struct PathCase {
  std::string name;
  // The whole value of "path", braces included, so that a row can also hold something that is no
  // object.
  std::string path;
  // No value means the path is refused altogether, as for a route that is missing, given twice or
  // has too few points.
  std::optional<PathSpec> spec;
  std::vector<ExpectedIssue> issues{};
  // In frames. The rows with 301 set it together with a step of 1 to get a loop that 3 laps do not
  // divide.
  std::uint16_t loop = 600;
  // In frames per step. The row with 0 is counted as 1, giving 600 steps; 7 laps do not divide
  // 600, so its single pause is enough for an issue.
  std::uint16_t step = 2;  // 300 steps per loop unless a case sets otherwise
};

// Reads each row through read_path_layer and compares issues and spec. Rows with several faults
// show that reading goes on after the first one.
TEST(ReadPathLayer, ReadsRoutesTimingStopsFramesAndWalkers) {
  // The default point is the top left one, and it is also what a point with a missing or bad
  // anchor falls back to.
  const PathPoint top_left{};
  // Anchor 0 is "top", which is not the default, so it has to be set here.
  const PathPoint top{.anchor = 0};
  // The default spec already has the preset "top" as its route, which is why rows on that preset
  // name only what differs from it.
  const PathSpec on_top{};
  // A bare member without braces, so that rows can join it with others. Both points have the same
  // anchor, and that is accepted.
  const std::string two_points = R"("points":[{"anchor":"top"},{"anchor":"top"}])";
  // Writes the same two points with a pause each. paused_points below builds the matching expected
  // route, so a row must pass the same numbers to both.
  const auto paused = [](int first, int second) {
    return R"("points":[{"anchor":"top","pause":)" + std::to_string(first) +
           R"(},{"anchor":"top","pause":)" + std::to_string(second) + "}]";
  };
  const auto paused_points = [](std::uint16_t first, std::uint16_t second) {
    return std::vector<PathPoint>{{.anchor = 0, .pause = first}, {.anchor = 0, .pause = second}};
  };
  // The expected counterpart of rising_stops(33). All 33 are kept although 32 is the limit, since
  // too many stops are reported and not cut.
  std::vector<PathStop> stops33;
  for (int i = 0; i < 33; ++i) stops33.push_back({.at = i / 40.0});
  // Laps share the steps of a loop: 300 steps and 3 laps give 100 a lap. Pauses of 40 leave 60 to
  // move, pauses of 100 leave none and are reported. Bouncing counts the pauses twice, so 30 + 30
  // becomes 120 and no longer fits, while 15 + 25 becomes 80 and does. With any pause the laps
  // must also divide the steps evenly, which 301 fails; without pauses 301 is fine.
  const PathCase cases[] = {
      {"preset top alone", R"({"preset":"top"})", on_top},
      {"presets", R"({"preset":"perimeter"})", PathSpec{.route = PathPreset::perimeter}},
      {"Top", R"({"preset":"Top"})", std::nullopt, {bad("path.preset")}},
      {"preset not text", R"({"preset":1})", std::nullopt, {bad("path.preset")}},
      {"both routes", R"({"preset":"top",)" + two_points + "}", std::nullopt, {bad("path")}},
      {"no route", R"({"end":"bounce"})", std::nullopt, {bad("path")}},
      {"a route missing still reports the rest",
       R"({"preset":"Top","end":"x","follow":"line"})",
       std::nullopt,
       {bad("path.preset"), path_at(IssueCode::follow, "path.follow"),
        bad("path.end", {}, {{"value", "x"}})}},
      {"points [obj, 5, obj]",
       R"({"points":[{"anchor":"top"},5,{"anchor":"right","offset":[-3,64],"pause":600}]})",
       on_points({top, {.anchor = 3, .offset_x = -3, .offset_y = 64, .pause = 600}}),
       {bad("path.points[1]")}},
      {"points all skipped",
       R"({"points":[1,2]})",
       on_points({}),
       {bad("path.points[0]"), bad("path.points[1]")}},
      {"33 points",
       R"({"points":[)" + repeat(R"({"anchor":"top"})", 33) + "]}",
       std::nullopt,
       {bad("path.points", {{"count", 33}, {"min", 2}, {"max", 32}})}},
      {"one point",
       R"({"points":[{"anchor":"top"}]})",
       std::nullopt,
       {bad("path.points", {{"count", 1}, {"min", 2}, {"max", 32}})}},
      {"32 points", R"({"points":[)" + repeat("{\"anchor\":\"top\"}", 32) + "]}",
       on_points(std::vector<PathPoint>(32, top))},
      {"points not an array", R"({"points":{}})", std::nullopt, {bad("path.points")}},
      {"bad point members",
       R"({"points":[{},{"anchor":"top","offset":[65,0]},{"anchor":"name_left","pause":601},
                     {"anchor":5,"offset":[1.0,2],"tint":1}]})",
       on_points({top_left, top, top_left, top_left}),
       {bad("path.points[0].anchor"),
        bad("path.points[1].offset", {{"limit", 64}}),
        bad("path.points[2].anchor", {}, {{"value", "name_left"}}),
        bad("path.points[2].pause", {{"min", 0}, {"max", 600}, {"value", 601}}),
        {IssueCode::unknown_key, kError, "layers/wave.json#path.points[3].tint", {{"key", "tint"}}},
        bad("path.points[3].anchor"),
        bad("path.points[3].offset", {{"limit", 64}})}},
      {"follow line on top", R"({"preset":"top","follow":"line"})",
       PathSpec{.follow = PathFollow::line}},
      {"follow line on points",
       R"({"follow":"line",)" + two_points + "}",
       PathSpec{.route = std::vector<PathPoint>{top, top}, .follow = PathFollow::line},
       {path_at(IssueCode::follow, "path.follow")}},
      {"follow Line",
       R"({"preset":"top","follow":"Line"})",
       on_top,
       {path_at(IssueCode::follow, "path.follow")}},
      {"end and reverse", R"({"preset":"bottom","end":"stop","reverse":true})",
       PathSpec{.route = PathPreset::bottom, .end = PathEnd::stop, .reverse = true}},
      {"end Bounce and reverse 1",
       R"({"preset":"top","end":"Bounce","reverse":1})",
       on_top,
       {bad("path.end", {}, {{"value", "Bounce"}}), bad("path.reverse")}},
      {"end not text", R"({"preset":"top","end":1})", on_top, {bad("path.end")}},
      {"speed 16", R"({"preset":"top","speed":16})", PathSpec{.timing = speed(4096)}},
      {"speed 16.5",
       R"({"preset":"top","speed":16.5})",
       PathSpec{.timing = speed(4096)},
       {path_at(IssueCode::speed_range, "path.speed", {{"value", 16.5}, {"limit", 16}})}},
      {"speed 0.001",
       R"({"preset":"top","speed":0.001})",
       PathSpec{.timing = speed(0)},
       {path_at(IssueCode::speed_range, "path.speed", {{"value", 0.001}, {"limit", 16}})}},
      {"speed 0.002", R"({"preset":"top","speed":0.002})", PathSpec{.timing = speed(1)}},
      {"speed -2",
       R"({"preset":"top","speed":-2})",
       PathSpec{.timing = speed(0)},
       {path_at(IssueCode::speed_range, "path.speed", {{"value", -2}, {"limit", 16}})}},
      {"speed keys", R"({"preset":"top","speed":[[0,1],[299,0.5,"linear"]]})",
       PathSpec{.timing =
                    std::vector<TrackKey>{{.value = 256},
                                          {.value = 128, .frame = 299, .ease = KeyEase::linear}}}},
      {"speed key past the steps",
       R"({"preset":"top","speed":[[0,1],[300,2]]})",
       PathSpec{.timing = std::vector<TrackKey>{}},
       {path_at(IssueCode::key_range, "path.speed[1]", {{"frame", 300}, {"length", 300}})}},
      {"speed keys with point pauses",
       R"({"speed":[[0,1]],)" + paused(0, 3) + "}",
       PathSpec{.route = paused_points(0, 3), .timing = speed(256)},
       {timing("path.speed")}},
      {"laps and speed",
       R"({"preset":"top","speed":2,"laps":5})",
       PathSpec{.timing = PathLaps{1}},
       {timing("path.laps")}},
      {"laps 64", R"({"preset":"top","laps":64})", PathSpec{.timing = PathLaps{64}}},
      {"laps 65",
       R"({"preset":"top","laps":65})",
       PathSpec{.timing = PathLaps{1}},
       {timing("path.laps", {{"min", 1}, {"max", 64}, {"value", 65}})}},
      {"laps 3, 300 steps, pauses 40", R"({"laps":3,)" + paused(15, 25) + "}",
       PathSpec{.route = paused_points(15, 25), .timing = PathLaps{3}}},
      {"laps 3, 300 steps, pauses 100",
       R"({"laps":3,)" + paused(40, 60) + "}",
       PathSpec{.route = paused_points(40, 60), .timing = PathLaps{3}},
       {timing("path.laps", {{"laps", 3}, {"cycle", 300}, {"pauses", 100}})}},
      {"laps 3, 301 steps, pauses 40",
       R"({"laps":3,)" + paused(15, 25) + "}",
       PathSpec{.route = paused_points(15, 25), .timing = PathLaps{3}},
       {timing("path.laps", {{"laps", 3}, {"cycle", 301}, {"pauses", 40}})},
       301,
       1},
      {"laps 3, 301 steps, no pauses",
       R"({"laps":3,)" + paused(0, 0) + "}",
       PathSpec{.route = paused_points(0, 0), .timing = PathLaps{3}},
       {},
       301,
       1},
      {"laps 3, pauses 40 twice by bounce", R"({"laps":3,"end":"bounce",)" + paused(15, 25) + "}",
       PathSpec{.route = paused_points(15, 25), .end = PathEnd::bounce, .timing = PathLaps{3}}},
      {"laps 3, pauses 60 twice by bounce",
       R"({"laps":3,"end":"bounce",)" + paused(30, 30) + "}",
       PathSpec{.route = paused_points(30, 30), .end = PathEnd::bounce, .timing = PathLaps{3}},
       {timing("path.laps", {{"laps", 3}, {"cycle", 300}, {"pauses", 120}})}},
      {"laps with stop pauses",
       R"({"preset":"top","laps":3,"stops":[{"at":0.5,"pause":100}]})",
       PathSpec{.timing = PathLaps{3}, .stops = {{.at = 0.5, .pause = 100}}},
       {timing("path.laps", {{"laps", 3}, {"cycle", 300}, {"pauses", 100}})}},
      {"laps with end stop",
       R"({"preset":"top","laps":2,"end":"stop"})",
       PathSpec{.end = PathEnd::stop, .timing = PathLaps{2}},
       {timing("path.laps")}},
      {"step 0 counts as 1",
       R"({"laps":7,)" + paused(1, 0) + "}",
       PathSpec{.route = paused_points(1, 0), .timing = PathLaps{7}},
       {timing("path.laps", {{"laps", 7}, {"cycle", 600}, {"pauses", 1}})},
       600,
       0},
      {"33 stops",
       R"({"preset":"top","stops":[)" + rising_stops(33) + "]}",
       PathSpec{.stops = stops33},
       {timing("path.stops", {{"count", 33}, {"limit", 32}})}},
      {"no stops",
       R"({"preset":"top","stops":[]})",
       on_top,
       {timing("path.stops", {{"count", 0}, {"limit", 32}})}},
      {"stops not rising",
       R"({"preset":"top","stops":[{"at":0.5},{"at":0.5,"pause":3},{"pause":2},5,{"at":2}]})",
       PathSpec{.stops = {{.at = 0.5}, {.at = 0.5, .pause = 3}, {.at = 0, .pause = 2}, {.at = 0}}},
       {timing("path.stops[1].at"), timing("path.stops[2].at"), timing("path.stops[3]"),
        timing("path.stops[4].at", {{"min", 0}, {"max", 1}, {"value", 2}}),
        timing("path.stops[4].at")}},
      {"stops on points",
       R"({"stops":[{"at":0}],)" + two_points + "}",
       PathSpec{.route = std::vector<PathPoint>{top, top}, .stops = {{.at = 0}}},
       {timing("path.stops")}},
      {"stops with speed keys",
       R"({"preset":"top","speed":[[0,1]],"stops":{}})",
       PathSpec{.timing = speed(256)},
       {timing("path.stops"), timing("path.stops")}},
      {"facing frames with only up",
       R"({"preset":"top","frames":{"up":[1,3]}})",
       PathSpec{.frames = facing({}, {}, {1, 3}, {})},
       {bad("path.frames")}},
      {"facing frames",
       R"({"preset":"top","frames":{"left":[0,3],"right":[4],"down":[],"up":[1.0]}})",
       PathSpec{.frames = facing({}, {0, 3}, {}, {})},
       {bad("path.frames.right", {{"frames", 4}}), bad("path.frames.down", {{"frames", 4}}),
        bad("path.frames.up", {{"frames", 4}})}},
      {"facing frames not an object",
       R"({"preset":"top","frames":[0]})",
       on_top,
       {bad("path.frames")}},
      {"walkers even", R"({"preset":"top","walkers":{"count":4,"even":true}})",
       PathSpec{.walkers = {.count = 4, .even = true}}},
      {"walkers even with spacing 10",
       R"({"preset":"top","walkers":{"count":4,"spacing":10,"even":true}})",
       PathSpec{.walkers = {.count = 4, .spacing = 10, .even = true}},
       {timing("path.walkers.even")}},
      {"walkers even with end stop",
       R"({"preset":"top","end":"stop","walkers":{"even":true}})",
       PathSpec{.end = PathEnd::stop, .walkers = {.even = true}},
       {timing("path.walkers.even")}},
      {"walkers out of range",
       R"({"preset":"top","walkers":{"count":33,"spacing":257}})",
       on_top,
       {bad("path.walkers.count", {{"min", 1}, {"max", 32}, {"value", 33}}),
        bad("path.walkers.spacing", {{"min", 0}, {"max", 256}, {"value", 257}})}},
      {"walkers not an object", R"({"preset":"top","walkers":3})", on_top, {bad("path.walkers")}},
      {"unknown keys",
       R"({"preset":"top","size":1,"walkers":{"n":1},"frames":{"left":[0],"side":[0]}})",
       PathSpec{.frames = facing({}, {0}, {}, {})},
       {{IssueCode::unknown_key, kError, "layers/wave.json#path.size", {{"key", "size"}}},
        {IssueCode::unknown_key, kError, "layers/wave.json#path.frames.side", {{"key", "side"}}},
        {IssueCode::unknown_key, kError, "layers/wave.json#path.walkers.n", {{"key", "n"}}}}},
      {"not an object", R"("top")", std::nullopt, {bad("path")}},
  };
  for (const PathCase& c : cases) {
    // A context for each row, so that issues and layer entries of one row cannot reach the next.
    NameplateContextFixture fixture(true);
    NameplateLoadContext& context = fixture.context;
    context.loop_frames = c.loop;
    // Stands in front of "wave" so that the layer being read is not the first. A reader that took
    // its step from entry 0 would not see the step of the case.
    context.layer_entries.push_back(LayerEntry{.id = "other"});
    context.layer_entries.push_back(LayerEntry{.id = "wave", .step = c.step});
    const JsonDocument document = parse_document(c.path);
    // 1 is the position of "wave" and 4 the number of frames in its sheet. Facing frames may
    // therefore name 0 to 3, and the 4 in a row for "right" is the first one refused.
    const std::optional<PathSpec> spec =
        read_path_layer(context, document.root(), IssueLocation{"layers/wave.json", "path"}, 1, 4);
    // Checked before the spec and also for refused paths, where the issues are the only thing to
    // tell one cause from another.
    testing::expect_issues(context.report().issues(), c.issues, c.name);
    // Compares the optionals themselves, so a missing spec matches only a row that expects none
    // and nothing needs to be dereferenced.
    EXPECT_EQ(spec, c.spec) << c.name;
  }
}

// Covers the division behind the timing checks, including the two steps that need care.
TEST(StepsPerLoop, CountsAStepOf0AsOneAndGives0ForAStepPastTheLoop) {
  EXPECT_EQ(steps_per_loop(600, 2), 300);
  // A step of 0 is taken as 1, which also keeps the division from dividing by zero.
  EXPECT_EQ(steps_per_loop(600, 0), 600);
  // The rest is dropped: 60 / 7 is 8 steps, with 4 frames left over.
  EXPECT_EQ(steps_per_loop(60, 7), 8);
  // A step longer than the loop fits no whole step. The result of 0 is a real answer that callers
  // must be ready for before they divide by it.
  EXPECT_EQ(steps_per_loop(60, 61), 0);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
