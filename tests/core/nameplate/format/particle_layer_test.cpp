/*
 * Checks how an emitter layer is read from JSON and how pairs of numbers become fixed point, with
 * 256 units to 1. Each case gives the members that follow "kind"; EmitterBundle completes the
 * object and reads it against a context that already holds sprite files and neighbouring layers.
 * The test then compares the reported issues, the emitter and the layer it aims at. A faulty
 * member is reported and either falls back to its default or stays as written, while an object
 * member written as another JSON type costs the whole layer. Every case reads through a bundle of
 * its own, so the order of the cases does not matter.
 */
#include "nameplate/format/particle_layer.hpp"

#include <cstddef>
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

// The pointer is empty because the layer is the root of its file, so an issue's path is
// "layers/fx.json#" followed directly by the member, as in "layers/fx.json#rate.every".
const IssueLocation kFile{"layers/fx.json", ""};

// Takes values before names because the cases give values far more often, while ExpectedIssue is
// filled with names first; the two are swapped on the return line and must stay so.
ExpectedIssue at(IssueCode code, const std::string& pointer, std::vector<IssueValue> values = {},
                 std::vector<IssueName> names = {}) {
  return {code, kError, "layers/fx.json#" + pointer, std::move(names), std::move(values)};
}

// Fixes the code to IssueCode::emitter. Cases that expect another code, such as over_states,
// follow or widths, call at() themselves.
ExpectedIssue bad(const std::string& pointer, std::vector<IssueValue> values = {},
                  std::vector<IssueName> names = {}) {
  return at(IssueCode::emitter, pointer, std::move(values), std::move(names));
}

// A sheet of `frames` 1 x 1 frames.
std::string frames_sheet(std::size_t frames) {
  // The comma goes in front of each frame but the first, so 2 frames give ["a"],["a"] and 0 frames
  // give an empty list that is still valid JSON.
  std::string list;
  for (std::size_t i = 0; i < frames; ++i) list += (i ? "," : "") + std::string(R"(["a"])");
  return R"({"colors":{"a":"b"},"frames":[)" + list + "]}";
}

// Sheets s0 .. s8 of one frame, big (64 frames), other (57 frames) and rest (56 frames); entries:
// body "plate", sprite "star", sprite "walker" (with a path), sprite "row" (with a repeat),
// material "glow", then this emitter "fx".
struct EmitterBundle {
  // files() is static, so it can be called here while the members are still being built. The
  // sheets map their colour "a" to "b", which is why a palette slot of that name is added before
  // anything is read.
  EmitterBundle() : fixture(true, {}, files()) {
    testing::add_palette_slot(fixture.context, "b", 3);
    fixture.context.loop_frames = 60;
    // The order is part of the tests: a target names its layer by position, so "plate" is 0,
    // "star" 1, "walker" 2 and "row" 3. A new entry belongs after these, and moving "fx" also
    // means changing the 5 in read().
    fixture.context.layer_entries = {
        LayerEntry{.id = "plate", .kind = LayerKind::body},
        LayerEntry{.id = "star", .kind = LayerKind::sprite},
        LayerEntry{.id = "walker", .has_path = true, .kind = LayerKind::sprite},
        LayerEntry{.id = "row", .has_repeat = true, .kind = LayerKind::sprite},
        LayerEntry{.id = "glow", .kind = LayerKind::material},
        LayerEntry{.id = "fx", .kind = LayerKind::emitter},
    };
  }
  static std::vector<std::pair<std::string, std::string>> files() {
    // The sizes of the last three sheets sit on both sides of the limit of 120 frames for a pool:
    // 64 + 56 is 120 and passes, 64 + 57 is 121 and is reported.
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0; i < 9; ++i)
      out.push_back({"sprites/s" + std::to_string(i) + ".json", frames_sheet(1)});
    out.push_back({"sprites/big.json", frames_sheet(64)});
    out.push_back({"sprites/other.json", frames_sheet(57)});
    out.push_back({"sprites/rest.json", frames_sheet(56)});
    return out;
  }
  // The members are pasted straight after "kind", so a text that is not empty has to begin with a
  // comma; an empty one leaves an object with "kind" alone.
  std::optional<EmitterLayerRead> read(const std::string& members) {
    const JsonDocument document = parse_document(R"({"kind":"emitter")" + members + "}");
    // 5 is the position of "fx" in layer_entries, the layer being read.
    return read_particle_layer(fixture.context, 5, document.root(), kFile);
  }
  NameplateContextFixture fixture;
};

// One row of the table: the JSON to read and everything that should come out of it.
struct EmitterCase {
  std::string name;
  std::string members;  // after "kind"
  // No value means the reader returns nothing for the layer. EmitterLayer{} is different: the
  // layer is read, with an empty pool and every default.
  std::optional<EmitterLayer> emitter;
  std::vector<ExpectedIssue> issues{};
  // Stays at its default when "of" is absent, and also when it names a material or the name. A
  // walking or repeated sprite is reported too, yet its target is kept.
  LayerTarget target{};
};

// The emitter of pool {0} (sheet s0) with its defaults, changed by `change`.
template <class Change>
EmitterLayer one(Change change) {
  // Sprite 0 is s0, since each case starts with a new bundle in which s0 is the first sheet read.
  EmitterLayer layer{.sprites = {0}};
  change(layer);
  return layer;
}
const EmitterLayer kOne{.sprites = {0}};
// Starts with a comma and ends without one, so it fits behind "kind" and further members can be
// appended to it.
const std::string kS0 = R"(,"sprites":["s0"])";

// Runs the table below through read_particle_layer, with the case's name in each message so that a
// failure can be found among the rows.
TEST(ReadParticleLayer, ReadsEachMemberOrReportsItAndKeepsItsDefault) {
  using C = IssueCode;
  // Shared by four rows, because a range out of order, one from 0, one past 240 and a single
  // number all give the same issue with the same limit.
  const ExpectedIssue lifetime_issue = bad("lifetime", {{"limit", 240}});
  // Pool numbers count the sheets asked for, including one that fails: in ["ghost",3,"s1"] the
  // missing "ghost" has used up 0, so s1 is 1, while 3 is no name and uses none. Sprites that are
  // no array give two issues, one for the type and one for the empty pool that results.
  const EmitterCase cases[] = {
      {"kind and one sprite: every default", kS0, kOne},
      {"eight sprites", R"(,"sprites":["s0","s1","s2","s3","s4","s5","s6","s7"])",
       EmitterLayer{.sprites = {0, 1, 2, 3, 4, 5, 6, 7}}},
      {"nine sprites are reported and all read",
       R"(,"sprites":["s0","s1","s2","s3","s4","s5","s6","s7","s8"])",
       EmitterLayer{.sprites = {0, 1, 2, 3, 4, 5, 6, 7, 8}},
       {bad("sprites", {{"count", 9}, {"limit", 8}})}},
      {"no sprites", "", EmitterLayer{}, {bad("sprites", {{"count", 0}, {"limit", 8}})}},
      {"sprites that are no array",
       R"(,"sprites":"s0")",
       EmitterLayer{},
       {bad("sprites"), bad("sprites", {{"count", 0}, {"limit", 8}})}},
      {"a failed sheet and a name that is no text leave the pool",
       R"(,"sprites":["ghost",3,"s1"])",
       EmitterLayer{.sprites = {1}},
       {{C::missing_file, kError, "layers/fx.json#sprites[0]", {{"file", "sprites/ghost.json"}}},
        bad("sprites[1]")}},
      {"120 frames over the pool", R"(,"sprites":["big","rest"])", EmitterLayer{.sprites = {0, 1}}},
      {"121 frames over the pool",
       R"(,"sprites":["big","other"])",
       EmitterLayer{.sprites = {0, 1}},
       {at(C::over_states, "sprites", {{"frames", 121}, {"limit", 120}})}},
      {"of a body", kS0 + R"(,"of":"plate")", kOne, {}, {LayerTargetKind::body, 0}},
      {"of a sprite", kS0 + R"(,"of":"star")", kOne, {}, {LayerTargetKind::body, 1}},
      {"of a walking sprite is kept and reported",
       kS0 + R"(,"of":"walker")",
       kOne,
       {bad("of")},
       {LayerTargetKind::body, 2}},
      {"of a repeated sprite is kept and reported",
       kS0 + R"(,"of":"row")",
       kOne,
       {bad("of")},
       {LayerTargetKind::body, 3}},
      {"of a material, the name or no layer", kS0 + R"(,"of":"glow")", kOne, {bad("of")}},
      {"of the name", kS0 + R"(,"of":"$name")", kOne, {bad("of")}},
      {"rate", kS0 + R"(,"rate":{"every":10,"count":32,"jitter":9})", one([](EmitterLayer& l) {
         // A jitter of 9 is the largest that goes with every 10, because it has to stay below the
         // interval.
         l.has_rate = true;
         l.every = 10;
         l.count = 32;
         l.jitter = 9;
       })},
      {"jitter equal to every falls back to 0",
       kS0 + R"(,"rate":{"every":10,"jitter":10})",
       one([](EmitterLayer& l) {
         // The upper bound in the issue is every - 1, here 10 - 1 = 9. A jitter of 10 is refused
         // and left at its default, and the interval read beside it is kept.
         l.has_rate = true;
         l.every = 10;
       }),
       {bad("rate.jitter", {{"min", 0}, {"max", 9}, {"value", 10}})}},
      {"a rate without every",
       kS0 + R"(,"rate":{"count":2})",
       one([](EmitterLayer& l) {
         // has_rate is set as soon as "rate" is an object, even though the missing interval is
         // reported, and the count is still taken.
         l.has_rate = true;
         l.count = 2;
       }),
       {bad("rate.every")}},
      {"a rate that is no object drops the layer",
       kS0 + R"(,"rate":[],"frames":"x")",
       std::nullopt,
       {bad("rate")}},
      {"spawn, velocity, wobble and fade that are no objects",
       kS0 + R"(,"spawn":1)",
       std::nullopt,
       {bad("spawn")}},
      {"velocity no object", kS0 + R"(,"velocity":[1,2])", std::nullopt, {bad("velocity")}},
      {"wobble no object", kS0 + R"(,"wobble":true)", std::nullopt, {bad("wobble")}},
      {"fade no object", kS0 + R"(,"fade":0.5)", std::nullopt, {bad("fade")}},
      {"lifetime", kS0 + R"(,"lifetime":[5,240])", one([](EmitterLayer& l) {
         // Both ends of the allowed span are inclusive: 240 passes here and 241 is reported
         // further down.
         l.lifetime_min = 5;
         l.lifetime_max = 240;
       })},
      {"lifetime out of order", kS0 + R"(,"lifetime":[10,5])", kOne, {lifetime_issue}},
      {"lifetime from 0", kS0 + R"(,"lifetime":[0,5])", kOne, {lifetime_issue}},
      {"lifetime past 240", kS0 + R"(,"lifetime":[5,241])", kOne, {lifetime_issue}},
      {"a single lifetime", kS0 + R"(,"lifetime":20)", kOne, {lifetime_issue}},
      {"velocity in fixed point", kS0 + R"(,"velocity":{"x":[0.5,16],"y":[-16,-0.001]})",
       one([](EmitterLayer& l) {
         // 0.5 * 256 is 128 and 16 * 256 is 4096. The small number rounds away: -0.001 * 256 is
         // -0.256, which becomes 0.
         l.velocity_x = {128, 4096};
         l.velocity_y = {-4096, 0};
       })},
      {"velocity of one speed", kS0 + R"(,"velocity":{"x":[1,1],"y":[-16,-16]})",
       one([](EmitterLayer& l) {
         // A range whose two ends are equal counts as ordered, so a fixed speed can be written
         // this way.
         l.velocity_x = {256, 256};
         l.velocity_y = {-4096, -4096};
       })},
      {"velocity out of order",
       kS0 + R"(,"velocity":{"x":[1,-1]})",
       kOne,
       {bad("velocity.x", {{"limit", 16}})}},
      {"velocity past the limit",
       kS0 + R"(,"velocity":{"y":[0,16.5],"z":1})",
       kOne,
       {at(C::unknown_key, "velocity.z", {}, {{"key", "z"}}), bad("velocity.y", {{"limit", 16}})}},
      {"gravity is no range", kS0 + R"(,"gravity":[1,-1],"drift":[-16,2.25])",
       one([](EmitterLayer& l) {
         // Gravity and drift are pairs of x and y, not ranges, so a first number above the second
         // is fine. 2.25 * 256 gives the 576.
         l.gravity = {256, -256};
         l.drift = {-4096, 576};
       })},
      {"gravity past 4, drift of three numbers",
       kS0 + R"(,"gravity":[4.5,0],"drift":[1,2,3])",
       kOne,
       {bad("gravity", {{"limit", 4}}), bad("drift", {{"limit", 16}})}},
      {"a pair that is no numbers",
       kS0 + R"(,"gravity":["1",0])",
       kOne,
       {bad("gravity", {{"limit", 4}})}},
      {"wobble",
       kS0 + R"(,"wobble":{"x":8,"y":9,"period":240})",
       one([](EmitterLayer& l) {
         // Only the member that fails keeps its default; x and period come from the same object
         // and are still read.
         l.has_wobble = true;
         l.wobble_x = 8;
         l.wobble_period = 240;
       }),
       {bad("wobble.y", {{"min", 0}, {"max", 8}, {"value", 9}})}},
      {"frames life", kS0 + R"(,"frames":"life")",
       one([](EmitterLayer& l) { l.frames = ParticleFrames::life; })},
      {"frames unknown",
       kS0 + R"(,"frames":"once")",
       kOne,
       {bad("frames", {}, {{"value", "once"}})}},
      {"fade after 1 is kept",
       kS0 + R"(,"fade":{"after":1})",
       one([](EmitterLayer& l) {
         // An exception to the fallback: the value is reported and yet kept as 1.0, so this row
         // must not expect the default.
         l.has_fade = true;
         l.fade_after = 1.0;
       }),
       {bad("fade.after")}},
      {"fade to a half", kS0 + R"(,"fade":{"to":0.5,"steps":16,"after":0.25})",
       one([](EmitterLayer& l) {
         // The target is held as a whole number, 0.5 as 128, whereas "after" stays a double and is
         // compared as 0.25 exactly.
         l.has_fade = true;
         l.fade_to = 128;
         l.fade_steps = 16;
         l.fade_after = 0.25;
       })},
      {"fade out of range",
       kS0 + R"(,"fade":{"to":2,"steps":0})",
       one([](EmitterLayer& l) { l.has_fade = true; }),
       {bad("fade.to", {{"min", 0}, {"max", 1}, {"value", 2}}),
        bad("fade.steps", {{"min", 1}, {"max", 16}, {"value", 0}})}},
      {"a line along the bottom, anchored and offset",
       kS0 + R"(,"spawn":{"shape":"line","edge":"bottom","anchor":"bottom_right","offset":[1,-2]})",
       one([](EmitterLayer& l) {
         // An anchor is held as a number, and 7 is the one for "bottom_right". The offset stays in
         // whole numbers as written, with no scaling by 256.
         l.shape = SpawnShape::line;
         l.edge = PlateEdge::bottom;
         l.anchor = 7;
         l.offset = {1, -2};
       })},
      {"a line may not follow",
       kS0 + R"(,"spawn":{"shape":"line","follow":"inside"})",
       one([](EmitterLayer& l) {
         // The follow does not suit the shape but is kept beside it in the result. An unknown word
         // such as "around" leaves the default follow instead.
         l.shape = SpawnShape::line;
         l.follow = SpawnFollow::inside;
       }),
       {at(C::follow, "spawn.follow")}},
      {"an area follows only inside",
       kS0 + R"(,"spawn":{"shape":"area","follow":"outside"})",
       one([](EmitterLayer& l) {
         l.shape = SpawnShape::area;
         l.follow = SpawnFollow::outside;
       }),
       {at(C::follow, "spawn.follow")}},
      {"an area inside", kS0 + R"(,"spawn":{"shape":"area","follow":"inside"})",
       one([](EmitterLayer& l) {
         l.shape = SpawnShape::area;
         l.follow = SpawnFollow::inside;
       })},
      {"a border along the line", kS0 + R"(,"spawn":{"shape":"border","follow":"line"})",
       one([](EmitterLayer& l) {
         l.shape = SpawnShape::border;
         l.follow = SpawnFollow::line;
       })},
      {"an unknown follow",
       kS0 + R"(,"spawn":{"shape":"border","follow":"around"})",
       one([](EmitterLayer& l) { l.shape = SpawnShape::border; }),
       {at(C::follow, "spawn.follow")}},
      {"bad shape, name anchor and edge",
       kS0 + R"(,"spawn":{"shape":"ring","anchor":"name_left","edge":4})",
       kOne,
       {bad("spawn.shape", {}, {{"value", "ring"}}),
        bad("spawn.anchor", {}, {{"value", "name_left"}}), bad("spawn.edge")}},
      {"breakpoints without sprites",
       kS0 + R"(,"breakpoints":[{"min":5,"sprite":"s0"}])",
       kOne,
       {at(C::widths, "breakpoints[0].sprite")}},
  };
  for (const EmitterCase& c : cases) {
    // A new bundle for each row, or issues and sheet numbers from earlier rows would carry over
    // and s0 would no longer be sure to be 0.
    EmitterBundle bundle;
    const std::optional<EmitterLayerRead> read = bundle.read(c.members);
    // Compared before the result is looked at, so the issues of a dropped layer are checked as
    // well.
    testing::expect_issues(bundle.fixture.context.report().issues(), c.issues, c.name);
    // The assertion ends the whole test when only one side has a value, which makes both
    // dereferences below valid.
    ASSERT_EQ(read.has_value(), c.emitter.has_value()) << c.name;
    if (!read) continue;
    EXPECT_EQ(read->emitter, *c.emitter) << c.name;
    EXPECT_EQ(read->target, c.target) << c.name;
  }
}

// Covers what the table leaves out: breakpoints come back beside the emitter, and their widths are
// also gathered in the context.
TEST(ReadParticleLayer, KeepsBreakpointsAndTheirWidths) {
  EmitterBundle bundle;
  const std::optional<EmitterLayerRead> read =
      bundle.read(kS0 + R"(,"breakpoints":[{"min":40,"max":90}])");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->breakpoints, (std::vector<WidthBreakpoint>{{40, 90, std::nullopt}}));
  // Both ends of the breakpoint, 40 and 90, become thresholds, the lower one first.
  EXPECT_EQ(bundle.fixture.context.width_thresholds, (std::vector<std::int32_t>{40, 90}));
}

// Calls read_fixed_pair directly, where the limit and the demand for order can be chosen freely.
TEST(ReadFixedPair, RoundsHalfUpAndRefusesWhatCouldOverflow) {
  struct Case {
    std::string text;
    double limit;
    // When true, a first number above the second is refused; equal numbers pass.
    bool ordered;
    std::optional<FixedPair> pair;  // none: refused
  };
  // Halves go up, also below zero: -0.5 becomes 0 and 0.5 becomes 1. With a limit of 1e300 the
  // range check lets huge numbers through, and they end at the bounds of a 32-bit integer. 1e309
  // is beyond a double and is refused. The lowest bound is written as -2147483647 - 1 because
  // 2147483648 does not fit an int.
  const Case cases[] = {
      {"[0.5,16]", 16, true, FixedPair{128, 4096}},
      {"[-0.001953125,0.001953125]", 16, true, FixedPair{0, 1}},  // -0.5 and 0.5 of a unit
      {"[2,1]", 16, false, FixedPair{512, 256}},
      {"[2,1]", 16, true, std::nullopt},
      {"[1,1]", 16, true, FixedPair{256, 256}},
      {"[1e300,0]", 1e300, false, FixedPair{2147483647, 0}},
      {"[-1e300,0]", 1e300, false, FixedPair{-2147483647 - 1, 0}},
      {"[1e309,0]", 1e300, false, std::nullopt},
      {"[1]", 16, false, std::nullopt},
      {"{}", 16, false, std::nullopt},
  };
  for (const Case& c : cases) {
    IssueReport report(true);
    const JsonDocument document = parse_document(c.text);
    const FixedPair pair =
        read_fixed_pair(report, document.root(), IssueLocation{"f.json", "v"}, c.limit, c.ordered);
    // A refused pair comes back as FixedPair{}, so the result alone cannot tell it from a written
    // [0,0]; the issue count on the next line does.
    EXPECT_EQ(pair, c.pair.value_or(FixedPair{})) << c.text;
    EXPECT_EQ(report.issues().size(), c.pair ? 0u : 1u) << c.text;
  }
  // An absent member is no fault: it gives the default pair and, unlike a refused one, no issue.
  IssueReport report(true);
  EXPECT_EQ(read_fixed_pair(report, std::nullopt, IssueLocation{"f.json", "v"}, 4, false),
            FixedPair{});
  EXPECT_TRUE(report.issues().empty());
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
