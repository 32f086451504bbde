/*
 * Feeds small JSON lists to the keyframe readers and compares both the keys they return and the
 * issues they report. Table rows go through run_key_cases, which gives each row its own fixture
 * and calls the value reader or the speed reader depending on whether the row has a mode. The
 * issue builders share one list location, so a row needs little more than a key index and a code.
 * Separate tests cover text values that become programs, the frame check by itself, and the reader
 * that returns raw keys.
 */
#include "nameplate/format/keyframes.hpp"

#include <cstdint>
#include <optional>
#include <string>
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

// The location handed to the readers. kListPath below is its text form, file and pointer joined by
// `#`, so the two must change together or the expected issue paths stop matching.
const IssueLocation kList{"manifest.json", "animations.loop.tracks.glow.opacity"};
const std::string kListPath = "manifest.json#animations.loop.tracks.glow.opacity";

// The index is the position in the JSON list. Malformed keys count too: in `[[0,1],"x",[0,1]]` the
// last key is still index 2.
std::string key_path(std::size_t index) {
  return kListPath + "[" + std::to_string(index) + "]";
}

// For a list refused as a whole, such as `[]` or `5`, where there is no key to point at.
ExpectedIssue at_list(IssueCode code) {
  return {code, kError, kListPath};
}
// With the defaults this is the plain refusal of a malformed key or a bad value: code animation
// and no numbers.
ExpectedIssue at_key(std::size_t index, IssueCode code = IssueCode::animation,
                     std::vector<IssueValue> values = {}) {
  // The empty fourth member is the issue's names; the numbers belong in the fifth.
  return {code, kError, key_path(index), {}, std::move(values)};
}
// Start, order and range issues alike carry the refused frame and the track length.
ExpectedIssue frame_issue(std::size_t index, IssueCode code, double frame, double length) {
  return at_key(index, code, {{"frame", frame}, {"length", length}});
}
// The upper limit is 16 in every speed issue, while the minimum is the one the row passed to the
// reader.
ExpectedIssue speed_issue(std::size_t index, double value, double min) {
  return at_key(index, IssueCode::speed_range, {{"value", value}, {"min", min}, {"max", 16}});
}

// Step is the default because a key without a third element is expected to read as step.
TrackKey constant(std::int32_t value, std::uint16_t frame, KeyEase ease = KeyEase::step) {
  return {.kind = TrackKeyValue::constant, .value = value, .frame = frame, .ease = ease};
}
// Here `value` is an index into the context's programs, not a number to show.
TrackKey program(std::int32_t index, std::uint16_t frame) {
  return {.kind = TrackKeyValue::program, .value = index, .frame = frame, .ease = KeyEase::step};
}

using Keys = std::optional<std::vector<TrackKey>>;

// Each row reads one list: value keys in a mode, or speed keys with a minimum.
struct KeyCase {
  std::string name;
  std::string list;
  std::uint32_t length;
  std::optional<ValueKeyMode> mode;  // none: speed keys
  // Reaches only the speed reader, just as frame_count reaches only the value reader; rows put 0
  // in the column they do not use.
  double speed_min = 0;
  // Bounds the values in frame mode: with a count of 4, value 3 is accepted and 4 is refused.
  std::size_t frame_count = 0;
  // When left empty, the reader must return no list at all, which differs from returning an empty
  // list.
  Keys expected{};
  std::vector<ExpectedIssue> issues{};
};

constexpr auto kOpacity = ValueKeyMode::opacity;
constexpr auto kVisible = ValueKeyMode::visible;
constexpr auto kFrame = ValueKeyMode::frame;
// Fills the mode column with an empty optional, which makes run_key_cases choose read_speed_keys.
constexpr std::nullopt_t kSpeed = std::nullopt;

void run_key_cases(const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    // A fresh fixture per row keeps the issues of one list out of the next row's comparison.
    NameplateContextFixture fixture(false);
    const JsonDocument document = parse_document(c.list);
    // The value reader takes the whole context because text values add programs to it; the speed
    // reader is given only the report.
    const Keys got = c.mode ? read_value_keys(fixture.context, document.root(), kList, c.length,
                                              *c.mode, c.frame_count)
                            : read_speed_keys(fixture.context.report(), document.root(), kList,
                                              c.length, c.speed_min);
    // A mismatch here does not leave the loop, so the issues are still compared and later rows
    // still run.
    EXPECT_EQ(got, c.expected) << c.name;
    testing::expect_issues(fixture.context.report().issues(), c.issues, c.name);
  }
}

// Opacity is scaled to 0..255 and rounded: 0.5 gives 127.5, so 128, and 0.2 gives 51. Frames of
// the whole list are checked before values are converted, so `[[0,2],[0,1]]` reports only the
// order issue, while `[[0,2],[1,3]]` reports both values. A refused frame still becomes the
// previous one: after 70 in a length of 60, frame 65 fails on order, not range. A malformed key
// leaves the previous frame as it was.
TEST(ReadValueKeys, ReadsEachModesValuesAndDropsTheWholeListOnAnyBadKey) {
  // Columns after the list are length, mode, speed minimum and frame count. Stored frames have 16
  // bits, so 70000 in a length of 100000 is kept as 65535. A frame of 2^63 does not fit the signed
  // 64-bit frame and is refused like a malformed key, without frame numbers.
  run_key_cases({
      {"opacity with a linear key", R"([[0,1],[10,0.5,"linear"]])", 60, kOpacity, 0, 0,
       Keys{{constant(255, 0), constant(128, 10, KeyEase::linear)}}},
      {"opacity ease names", R"([[0,0],[1,0.2,"ease"],[2,1,"step"]])", 60, kOpacity, 0, 0,
       Keys{{constant(0, 0), constant(51, 1, KeyEase::ease), constant(255, 2)}}},
      {"opacity above 1", R"([[0,1.5]])", 60, kOpacity, 0, 0, {}, {at_key(0)}},
      {"opacity below 0", R"([[0,1],[5,-0.25]])", 60, kOpacity, 0, 0, {}, {at_key(1)}},
      {"opacity -0.0", R"([[0,-0.0]])", 60, kOpacity, 0, 0, Keys{{constant(0, 0)}}},
      {"opacity as a boolean", R"([[0,true]])", 60, kOpacity, 0, 0, {}, {at_key(0)}},
      {"visible keys", R"([[0,true],[5,false,"step"]])", 60, kVisible, 0, 0,
       Keys{{constant(1, 0), constant(0, 5)}}},
      {"visible is step-only", R"([[0,true,"linear"]])", 60, kVisible, 0, 0, {}, {at_key(0)}},
      {"visible as a number", R"([[0,1]])", 60, kVisible, 0, 0, {}, {at_key(0)}},
      {"frame below the count", R"([[0,3],[1,0]])", 60, kFrame, 0, 4,
       Keys{{constant(3, 0), constant(0, 1)}}},
      {"frame at the count", R"([[0,4]])", 60, kFrame, 0, 4, {}, {at_key(0)}},
      {"frame negative", R"([[0,-1]])", 60, kFrame, 0, 4, {}, {at_key(0)}},
      {"frame written 1.0", R"([[0,1.0]])", 60, kFrame, 0, 4, {}, {at_key(0)}},
      {"frame is step-only", R"([[0,1,"ease"]])", 60, kFrame, 0, 4, {}, {at_key(0)}},
      {"keys at 0, 5, 5",
       R"([[0,1],[5,1],[5,1]])",
       60,
       kOpacity,
       0,
       0,
       {},
       {frame_issue(2, IssueCode::key_order, 5, 60)}},
      {"first key at 3",
       R"([[3,1]])",
       60,
       kOpacity,
       0,
       0,
       {},
       {frame_issue(0, IssueCode::key_start, 3, 60)}},
      {"600 in 600",
       R"([[0,1],[600,1]])",
       600,
       kOpacity,
       0,
       0,
       {},
       {frame_issue(1, IssueCode::key_range, 600, 600)}},
      {"negative first frame",
       R"([[-1,1]])",
       60,
       kOpacity,
       0,
       0,
       {},
       {frame_issue(0, IssueCode::key_start, -1, 60)}},
      {"frame written 2.0", R"([[0,1],[2.0,1]])", 60, kOpacity, 0, 0, {}, {at_key(1)}},
      {"frame 2^63", R"([[9223372036854775808,1]])", 60, kOpacity, 0, 0, {}, {at_key(0)}},
      {"frame clamped to 16 bits", R"([[0,1],[70000,0]])", 100000, kOpacity, 0, 0,
       Keys{{constant(255, 0), constant(0, 65535)}}},
      {"a refused frame still moves the previous one",
       R"([[0,1],[70,1],[65,1]])",
       60,
       kOpacity,
       0,
       0,
       {},
       {frame_issue(1, IssueCode::key_range, 70, 60),
        frame_issue(2, IssueCode::key_order, 65, 60)}},
      {"malformed middle key",
       R"([[0,1],"x",[0,1]])",
       60,
       kOpacity,
       0,
       0,
       {},
       {at_key(1), frame_issue(2, IssueCode::key_order, 0, 60)}},
      {"key shapes",
       R"([[0,1],[1],[2,1,"step",1],{},[3,1,"Linear"],[4,1,5]])",
       60,
       kOpacity,
       0,
       0,
       {},
       {at_key(1), at_key(2), at_key(3), at_key(4), at_key(5)}},
      {"a value issue after frame issues",
       R"([[0,2],[0,1]])",
       60,
       kOpacity,
       0,
       0,
       {},
       {frame_issue(1, IssueCode::key_order, 0, 60)}},
      {"every bad value reported",
       R"([[0,2],[1,3]])",
       60,
       kOpacity,
       0,
       0,
       {},
       {at_key(0), at_key(1)}},
      {"empty list", "[]", 60, kOpacity, 0, 0, {}, {at_list(IssueCode::animation)}},
      {"number list", "5", 60, kVisible, 0, 0, {}, {at_list(IssueCode::animation)}},
      {"object list", "{}", 60, kFrame, 0, 4, {}, {at_list(IssueCode::animation)}},
  });
}

// A text value is compiled and its key stores the program's index. Constants use up no index, so
// the three keys below give program 0, constant 128 and program 1.
TEST(ReadValueKeys, CompilesTextValuesAsNumberExpressions) {
  NameplateContextFixture fixture(false);
  const JsonDocument good = parse_document(R"([[0,"q.frame * 2"],[4,0.5,"linear"],[8,"q.width"]])");
  const Keys keys = read_value_keys(fixture.context, good.root(), kList, 60, kOpacity, 0);
  ASSERT_TRUE(keys.has_value());
  // The parentheses around the vector keep the preprocessor from splitting the macro argument at
  // the commas inside the braces.
  EXPECT_EQ(*keys, (std::vector<TrackKey>{program(0, 0), constant(128, 4, KeyEase::linear),
                                          program(1, 8)}));
  // Has to be the fatal form, since the next checks read programs[1].
  ASSERT_EQ(fixture.context.programs.size(), 2u);
  // Program 1 came from the third key, so its location carries list index 2 rather than the
  // program index.
  EXPECT_EQ(fixture.context.programs[1].location, key_path(2));
  EXPECT_EQ(fixture.context.programs[1].kind, ProgramKind::number_expr);

  // "q.x" is readable by point expressions only: the compile must be of kind 0.
  const JsonDocument bad = parse_document(R"([[0,"q.x + 1"],[4,7]])");
  // Reading goes on after an expression fails to compile: the second key is refused as well,
  // because 7 is above 1. The fixture is reused, so the exact issue list below also shows that the
  // first list reported nothing.
  EXPECT_EQ(read_value_keys(fixture.context, bad.root(), kList, 60, kOpacity, 0), std::nullopt);
  testing::expect_issues(fixture.context.report().issues(),
                         {{IssueCode::molang_query_place,
                           kError,
                           key_path(0),
                           {{"message", "`q.x` is not available here"}}},
                          at_key(1)},
                         "bad expression");
  // Still the two programs of the first list; the failed expression added none.
  EXPECT_EQ(fixture.context.programs.size(), 2u);
}

// Speeds are stored in 256ths and rounded to nearest: 16 becomes 4096, 0.001 becomes 0.256 and so
// 0, and -0.002 becomes -0.512 and so -1. The range is checked before rounding, so -0.001 is
// refused under a minimum of 0 although it would round to 0.
TEST(ReadSpeedKeys, ScalesSpeedsAndChecksTheirRange) {
  // Unlike opacity values, a speed is checked even when its frame was refused: `[[3,20]]` reports
  // both the start and the range issue. A refused speed still moves the previous frame, so a
  // second key at 10 fails on order.
  run_key_cases({
      {"full range", R"([[0,16],[30,-16,"ease"]])", 60, kSpeed, -16, 0,
       Keys{{constant(4096, 0), constant(-4096, 30, KeyEase::ease)}}},
      {"any ease", R"([[0,1,"linear"],[1,1,"step"]])", 60, kSpeed, 0, 0,
       Keys{{constant(256, 0, KeyEase::linear), constant(256, 1)}}},
      {"above 16", R"([[0,16.5]])", 60, kSpeed, -16, 0, {}, {speed_issue(0, 16.5, -16)}},
      {"below a minimum of 0", R"([[0,-1]])", 60, kSpeed, 0, 0, {}, {speed_issue(0, -1, 0)}},
      {"a hair below a minimum of 0",
       R"([[0,-0.001]])",
       60,
       kSpeed,
       0,
       0,
       {},
       {speed_issue(0, -0.001, 0)}},
      {"0.001 rounds to 0", R"([[0,0.001]])", 60, kSpeed, 0, 0, Keys{{constant(0, 0)}}},
      {"0.002 rounds to 1", R"([[0,0.002]])", 60, kSpeed, 0, 0, Keys{{constant(1, 0)}}},
      {"-0.001 rounds to 0", R"([[0,-0.001]])", 60, kSpeed, -16, 0, Keys{{constant(0, 0)}}},
      {"-0.002 rounds to -1", R"([[0,-0.002]])", 60, kSpeed, -16, 0, Keys{{constant(-1, 0)}}},
      {"text value", R"([[0,"fast"]])", 60, kSpeed, 0, 0, {}, {at_key(0)}},
      {"unknown ease", R"([[0,1,"slow"]])", 60, kSpeed, 0, 0, {}, {at_key(0)}},
      {"frame and range together",
       R"([[3,20]])",
       60,
       kSpeed,
       0,
       0,
       {},
       {frame_issue(0, IssueCode::key_start, 3, 60), speed_issue(0, 20, 0)}},
      {"malformed middle key",
       R"([[0,1],"x",[0,1]])",
       60,
       kSpeed,
       0,
       0,
       {},
       {at_key(1), frame_issue(2, IssueCode::key_order, 0, 60)}},
      {"a refused speed still moves the previous frame",
       R"([[0,1],[10,17],[10,1]])",
       60,
       kSpeed,
       0,
       0,
       {},
       {speed_issue(1, 17, 0), frame_issue(2, IssueCode::key_order, 10, 60)}},
      {"empty list", "[]", 60, kSpeed, 0, 0, {}, {at_list(IssueCode::animation)}},
      {"object list", "{}", 60, kSpeed, 0, 0, {}, {at_list(IssueCode::animation)}},
  });
}

// The first broken rule decides the code. Frame 7 at index 0 with length 5 breaks start and range
// but reports start; frame 3 after 3 with length 2 breaks order and range but reports order.
TEST(CheckKeyFrame, TestsStartThenOrderThenRangeComparedUnsigned) {
  const struct {
    std::size_t index;
    // Signed, so negative frames can pass the order test: -5 follows -10 correctly, then turns
    // into a huge unsigned number and fails the range. INT64_MIN + 1 has low 32 bits equal to 1,
    // so a range test narrowed to 32 bits would wrongly accept it.
    std::int64_t frame, previous;
    std::uint32_t length;
    // Empty for a frame that must be accepted. With length 0 even frame 0 is out of range.
    std::optional<IssueCode> code;
  } cases[] = {
      {0, 0, -1, 1, std::nullopt},
      {0, 0, -1, 0, IssueCode::key_range},
      {0, 7, -1, 5, IssueCode::key_start},
      {1, 3, 3, 2, IssueCode::key_order},
      {1, 4, 3, 4, IssueCode::key_range},
      {1, 4, 3, 5, std::nullopt},
      {1, -5, -10, 60, IssueCode::key_range},
      {2, INT64_MIN + 1, INT64_MIN, 60, IssueCode::key_range},
      {1, INT64_MAX, 0, UINT32_MAX, IssueCode::key_range},
  };
  for (const auto& c : cases) {
    const std::string what = "index " + std::to_string(c.index) + " frame " +
                             std::to_string(c.frame) + " length " + std::to_string(c.length);
    IssueReport report(false);
    const IssueLocation at = element_location(kList, c.index);
    // The function returns true for an accepted frame, hence the negated code.
    EXPECT_EQ(check_key_frame(report, at, c.index, c.frame, c.previous, c.length), !c.code) << what;
    std::vector<ExpectedIssue> expected;
    if (c.code) {
      // Issue values are doubles, which cannot hold every 64-bit integer: INT64_MAX becomes 2^63
      // here.
      expected.push_back(frame_issue(c.index, *c.code, static_cast<double>(c.frame), c.length));
    }
    testing::expect_issues(report.issues(), expected, what);
  }
}

// At this level the value is kept as raw JSON of whatever type, a string or an object here, and
// judging it is left to the caller.
TEST(ReadKeys, KeepsEachKeysValueEaseAndLocation) {
  IssueReport report(false);
  const JsonDocument document = parse_document(R"([[0,"a"],[2,{"b":1},"ease"]])");
  // The length of 3 makes frame 2 the last valid one, and the final argument set to false allows
  // eases other than step.
  const std::optional<std::vector<ParsedKey>> keys =
      read_keys(report, document.root(), kList, 3, false);
  ASSERT_TRUE(keys.has_value());
  ASSERT_EQ(keys->size(), 2u);
  EXPECT_EQ((*keys)[0].value.string_value(), "a");
  EXPECT_EQ((*keys)[0].frame, 0);
  EXPECT_EQ((*keys)[0].ease, KeyEase::step);
  // A parsed key holds its list index, from which the full location can be rebuilt when it is
  // needed.
  EXPECT_EQ(LazyLocation(kList).element((*keys)[0].index).path(), key_path(0));
  EXPECT_TRUE((*keys)[1].value.is_object());
  EXPECT_EQ((*keys)[1].frame, 2);
  EXPECT_EQ((*keys)[1].ease, KeyEase::ease);
  EXPECT_EQ(LazyLocation(kList).element((*keys)[1].index).path(), key_path(1));
  EXPECT_TRUE(report.issues().empty());
  // With the final argument true, the "ease" key is refused and the whole list is lost. The report
  // was just checked to be empty, so the issue below comes from this call alone.
  EXPECT_EQ(read_keys(report, document.root(), kList, 3, true), std::nullopt);
  testing::expect_issues(report.issues(), {at_key(1)}, "step only");
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
