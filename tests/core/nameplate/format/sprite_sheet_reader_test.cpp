/*
 * Checks how read_sprite_sheet turns a sprite file into an entry of the load context. A name takes
 * one position in two parallel lists, sprite_names and sprites, and the returned reference pairs
 * that position with whether the sheet loaded. A file that fails still leaves an entry holding its
 * name, so later references find it and do not report the file again. One table covers the
 * contents of a single file; the other tests cover repeated names, a full list and the helper that
 * reads rows of strings.
 */
#include "nameplate/format/sprite_sheet_reader.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/nameplate/format/nameplate_context_fixture.hpp"
#include "support/issue_matchers.hpp"
#include "util/fault.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::add_palette_slot;
using testing::ExpectedIssue;
using testing::kError;
using testing::NameplateContextFixture;

// Stands for a '.' pixel in the expected cells. The other cell values are positions in the sheet's
// own colour list, not palette references.
constexpr std::uint8_t T = kSpriteCellTransparent;
const IssueLocation kReference{"layers/glow.json", "sprite"};
const std::string kFile = "sprites/star.json";

// Names come before values here. An empty pointer gives the bare file name without a #, which is
// how problems of the whole file are reported, such as rows and frames given together.
ExpectedIssue sprite_at(const std::string& pointer, std::vector<IssueName> names = {},
                        std::vector<IssueValue> values = {}) {
  return {IssueCode::sprite, kError, pointer.empty() ? kFile : kFile + "#" + pointer,
          std::move(names), std::move(values)};
}

// Each piece keeps its trailing comma, so the caller has to add a last element: 119 pieces plus
// one make 120 frames, and 120 plus one make 121.
std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// `count` JSON strings joined by commas.
std::string strings(const std::string& text, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += (i ? ",\"" : "\"") + text + "\"";
  return out;
}

// A fixture whose bundle holds sprites/star.json (unless the file is none), over slot "b" (3
// tones, position 0) and "primary" (16 tones, position 1). The report keeps everything.
struct SpriteBundle {
  explicit SpriteBundle(const std::optional<std::string>& file)
      : fixture(true, {}, files_of(file)) {
    // The order of the slots fixes the expected colour numbers, which are position * 16 + tone.
    // "b" is therefore 0, "primary" is 16 and primary[2] is 1 * 16 + 2 = 18.
    add_palette_slot(fixture.context, "b", 3);
    add_palette_slot(fixture.context, "primary", 16);
  }
  // Static because it runs in the initializer list, while `fixture` is still being built.
  static std::vector<std::pair<std::string, std::string>> files_of(
      const std::optional<std::string>& file) {
    if (!file) return {};
    return {{kFile, *file}};
  }
  NameplateContextFixture fixture;
};

struct SheetCase {
  std::string name;
  std::optional<std::string> file;
  std::optional<SpriteSheet> sheet;  // the loaded sheet, none when the entry stays empty
  // A row with several bad pixels gives one issue, so "axx" and "xaa" give two in all. Frames are
  // measured against the first one: after ["aa"] the size is 2 x 1, so ["a"] and ["aa","aa"] are
  // both reported with width 2 and height 1.
  std::vector<ExpectedIssue> issues{};
};

// Cells run row by row. With a = 0 and c = 1 the rows "a.c" and "cca" become 0, T, 1, 1, 1, 0 at
// width 3 and height 2.
SpriteSheet sheet(std::vector<ColorRef> colors, std::vector<std::vector<std::uint8_t>> frames,
                  std::uint8_t width, std::uint8_t height) {
  return assemble_sprite_sheet("star", std::move(colors), std::move(frames), width, height);
}

TEST(ReadSpriteSheet, LoadsAValidFileOrKeepsAnEmptyEntryAfterReportingEveryProblem) {
  // Builds 33 different keys, A to Z and then a to g, one above the limit of 32. The row in that
  // case uses two of them, so the count is its sole problem.
  const std::string colors33 = [] {
    std::string out;
    for (int i = 0; i < 33; ++i)
      out +=
          (i ? ",\"" : "\"") + std::string(1, char(i < 26 ? 'A' + i : 'a' + i - 26)) + "\":\"b\"";
    return "{" + out + "}";
  }();
  // A bad colour entry is reported and skipped without using up a position: after four refused
  // colours "f" is still cell 0, and the sheet loads. Bad pixels, wrong sizes and exceeded limits
  // leave the sheet empty. A skipped colour can lead to that as well, since its key is then an
  // unknown pixel. Width counts characters, not bytes: the multi-byte row whose characters take 2,
  // 3 and 1 bytes is 3 wide.
  const SheetCase cases[] = {
      {"one frame", R"({"colors":{"a":"b","c":"primary[2]"},"rows":["a.c","cca"]})",
       sheet({0, 18}, {{0, T, 1, 1, 1, 0}}, 3, 2)},
      {"two frames", R"({"colors":{"a":"b"},"frames":[["a."],[".a"]]})",
       sheet({0}, {{0, T}, {T, 0}}, 2, 1)},
      {"multi-byte keys and pixels",
       "{\"colors\":{\"\xC3\xA9\":\"b\",\"\xE2\x98\x85\":\"primary\"},"
       "\"rows\":[\"\xC3\xA9\xE2\x98\x85.\",\"\xE2\x98\x85\xE2\x98\x85\xC3\xA9\"]}",
       sheet({0, 16}, {{0, 1, T, 1, 1, 0}}, 3, 2)},
      {"largest size", R"({"colors":{"a":"b"},"rows":[)" + strings(std::string(64, 'a'), 64) + "]}",
       sheet({0}, {std::vector<std::uint8_t>(4096, 0)}, 64, 64)},
      {"most frames", R"({"colors":{"a":"b"},"frames":[)" + repeat("[\"a.\"],", 119) + "[\".a\"]]}",
       [] {
         // Together with the frame pushed below these make 120, the limit. The last one is
         // different, so repeating the first frame 120 times would not pass.
         std::vector<std::vector<std::uint8_t>> frames(119, {0, T});
         frames.push_back({T, 0});
         return sheet({0}, std::move(frames), 2, 1);
       }()},
      {"rows of unequal width",
       R"({"colors":{"a":"b","b":"b"},"rows":["ab","a"]})",
       std::nullopt,
       {sprite_at("rows", {}, {{"width", 2}, {"height", 2}})}},
      {"first row of 65",
       R"({"colors":{"a":"b"},"rows":[")" + std::string(65, 'a') + R"("]})",
       std::nullopt,
       {sprite_at("rows", {}, {{"width", 65}, {"height", 1}, {"limit", 64}})}},
      {"65 rows",
       R"({"colors":{"a":"b"},"rows":[)" + strings("a", 65) + "]}",
       std::nullopt,
       {sprite_at("rows", {}, {{"width", 1}, {"height", 65}, {"limit", 64}})}},
      {"no rows",
       R"({"colors":{"a":"b"},"rows":[]})",
       std::nullopt,
       {sprite_at("rows", {}, {{"width", 0}, {"height", 0}, {"limit", 64}})}},
      {"an empty row",
       R"({"colors":{"a":"b"},"rows":[""]})",
       std::nullopt,
       {sprite_at("rows", {}, {{"width", 0}, {"height", 1}, {"limit", 64}})}},
      {"bad colour keys",
       R"({"colors":{".":"b"," ":"b","ab":"b","":"b","a":"primary"},"rows":["a."]})",
       sheet({16}, {{0, T}}, 2, 1),
       {sprite_at("colors..", {{"key", "."}}), sprite_at("colors. ", {{"key", " "}}),
        sprite_at("colors.ab", {{"key", "ab"}}), sprite_at("colors.", {{"key", ""}})}},
      {"ideographic space key",
       "{\"colors\":{\"\xE3\x80\x80\":\"b\"},\"rows\":[\".\"]}",
       sheet({}, {{T}}, 1, 1),
       {sprite_at("colors.\xE3\x80\x80", {{"key", "\xE3\x80\x80"}})}},
      {"bad colour values",
       R"({"colors":{"a":5,"c":"nope","d":"#ff0000","e":"b[3]","f":"primary"},"rows":["f"]})",
       sheet({16}, {{0}}, 1, 1),
       {sprite_at("colors.a"), sprite_at("colors.c", {{"slot", "nope"}}),
        sprite_at("colors.d", {{"color", "#ff0000"}}),
        sprite_at("colors.e", {{"slot", "b"}}, {{"tone", 3}, {"tones", 3}})}},
      {"a refused colour's key is no pixel",
       R"({"colors":{"a":"nope"},"rows":["a"]})",
       std::nullopt,
       {sprite_at("colors.a", {{"slot", "nope"}}), sprite_at("rows", {{"key", "a"}})}},
      {"a space in a row",
       R"({"colors":{"a":"b"},"rows":["a a"]})",
       std::nullopt,
       {sprite_at("rows", {{"key", " "}})}},
      {"each bad row once",
       R"({"colors":{"a":"b"},"rows":["axx","xaa","aaa"]})",
       std::nullopt,
       {sprite_at("rows", {{"key", "x"}}), sprite_at("rows", {{"key", "x"}})}},
      {"no frames",
       R"({"colors":{"a":"b"},"frames":[]})",
       std::nullopt,
       {sprite_at("frames", {}, {{"count", 0}, {"limit", 120}})}},
      {"121 frames",
       R"({"colors":{"a":"b"},"frames":[)" + repeat("[\"a\"],", 120) + "[\"a\"]]}",
       std::nullopt,
       {sprite_at("frames", {}, {{"count", 121}, {"limit", 120}})}},
      {"33 colours",
       R"({"colors":)" + colors33 + R"(,"rows":["AB"]})",
       std::nullopt,
       {sprite_at("colors", {}, {{"count", 33}, {"limit", 32}})}},
      {"frames checked one by one",
       R"({"colors":{"a":"b"},"frames":[["aa"],["a"],["a?"],["aa","aa"]]})",
       std::nullopt,
       {sprite_at("frames[1]", {}, {{"width", 2}, {"height", 1}}),
        sprite_at("frames[2]", {{"key", "?"}}),
        sprite_at("frames[3]", {}, {{"width", 2}, {"height", 1}})}},
      {"rows and frames",
       R"({"colors":{"a":"b"},"rows":["a"],"frames":[["a"]]})",
       std::nullopt,
       {sprite_at("")}},
      {"neither rows nor frames", R"({"colors":{"a":"b"}})", std::nullopt, {sprite_at("")}},
      {"rows not strings",
       R"({"colors":{"a":"b"},"rows":["a",1]})",
       std::nullopt,
       {sprite_at("rows")}},
      {"rows not an array",
       R"({"colors":{"a":"b"},"rows":"a"})",
       std::nullopt,
       {sprite_at("rows")}},
      {"a frame not an array",
       R"({"colors":{"a":"b"},"frames":[["a"],"a"]})",
       std::nullopt,
       {sprite_at("frames")}},
      {"frames not an array",
       R"({"colors":{"a":"b"},"frames":{"0":["a"]}})",
       std::nullopt,
       {sprite_at("frames")}},
      {"no colours", R"({"rows":["."]})", std::nullopt, {sprite_at("colors")}},
      {"colours not an object",
       R"({"colors":["b"],"rows":["."]})",
       std::nullopt,
       {sprite_at("colors")}},
      {"unknown key",
       R"({"colors":{"a":"b"},"rows":["a"],"fps":2})",
       sheet({0}, {{0}}, 1, 1),
       {{IssueCode::unknown_key, kError, kFile + "#fps", {{"key", "fps"}}}}},
      {"root not an object", R"(["a"])", std::nullopt, {sprite_at("")}},
      {"not JSON",
       R"({"rows":)",
       std::nullopt,
       {{IssueCode::json_invalid, kError, kFile, {}, {{"line", 1}, {"column", 8}}}}},
      {"missing file",
       std::nullopt,
       std::nullopt,
       {{IssueCode::missing_file, kError, "layers/glow.json#sprite", {{"file", kFile}}}}},
  };
  for (const SheetCase& c : cases) {
    SpriteBundle bundle(c.file);
    NameplateLoadContext& context = bundle.fixture.context;
    const SpriteSheetRef ref = read_sprite_sheet(context, "star", kReference);
    // Position 0 is expected even when the file fails, because its name has already taken the
    // entry.
    EXPECT_EQ(ref, (SpriteSheetRef{c.sheet.has_value(), 0})) << c.name;
    EXPECT_EQ(context.sprite_names, std::vector<std::string>{"star"}) << c.name;
    // The next check indexes the list, so a wrong size has to stop the test first.
    ASSERT_EQ(context.sprites.size(), 1u) << c.name;
    // A failed sheet must equal one with nothing but its name set; colours or cells read before
    // the problem may not be left behind.
    EXPECT_EQ(context.sprites[0], c.sheet.value_or(SpriteSheet{.name = "star"})) << c.name;
    testing::expect_issues(context.report().issues(), c.issues, c.name);
  }
}

TEST(ReadSpriteSheet, ReadsEachNameOnceAndReportsBadNamesAtEveryReference) {
  NameplateContextFixture fixture(false, {},
                                  {{"sprites/star.json", R"({"colors":{"a":"b"},"rows":["a"]})"},
                                   {"sprites/bad.json", R"({"colors":{"a":"b"},"rows":["q"]})"}});
  add_palette_slot(fixture.context, "b", 3);
  NameplateLoadContext& context = fixture.context;
  // Two locations show which reference an issue belongs to. Problems of a file are reported once
  // per name, but a bad id has no entry to remember it and is reported at every use.
  const IssueLocation first{"layers/one.json", "sprite"};
  const IssueLocation second{"layers/two.json", "particles[0]"};
  EXPECT_EQ(read_sprite_sheet(context, "star", first), (SpriteSheetRef{true, 0}));
  EXPECT_EQ(read_sprite_sheet(context, "bad", first), (SpriteSheetRef{false, 1}));
  // The capital letter makes the id invalid. No entry is added, which is why "gone" later gets
  // position 2, right after "bad".
  EXPECT_EQ(read_sprite_sheet(context, "Star", first), (SpriteSheetRef{}));
  // The name is already known, so the same position comes back. For "bad" on the next line this
  // adds no second issue.
  EXPECT_EQ(read_sprite_sheet(context, "star", second), (SpriteSheetRef{true, 0}));
  EXPECT_EQ(read_sprite_sheet(context, "bad", second), (SpriteSheetRef{false, 1}));
  EXPECT_EQ(read_sprite_sheet(context, "Star", second), (SpriteSheetRef{}));
  // Length is checked too: 65 letters are refused as an id, again without an entry.
  EXPECT_EQ(read_sprite_sheet(context, std::string(65, 'a'), second), (SpriteSheetRef{}));
  // This is the first reference to "gone", so the missing file is reported at `second`. The repeat
  // from `first` below adds nothing.
  EXPECT_EQ(read_sprite_sheet(context, "gone", second), (SpriteSheetRef{false, 2}));
  EXPECT_EQ(read_sprite_sheet(context, "gone", first), (SpriteSheetRef{false, 2}));
  EXPECT_EQ(context.sprite_names, (std::vector<std::string>{"star", "bad", "gone"}));
  ASSERT_EQ(context.sprites.size(), 3u);
  EXPECT_TRUE(context.sprites[0].loaded);
  EXPECT_EQ(context.sprites[1], (SpriteSheet{.name = "bad"}));
  testing::expect_issues(
      context.report().issues(),
      {{IssueCode::sprite, kError, "sprites/bad.json#rows", {{"key", "q"}}},
       {IssueCode::id_invalid, kError, "layers/one.json#sprite", {{"id", "Star"}}},
       {IssueCode::id_invalid, kError, "layers/two.json#particles[0]", {{"id", "Star"}}},
       {IssueCode::id_invalid,
        kError,
        "layers/two.json#particles[0]",
        {{"id", std::string(65, 'a')}}},
       {IssueCode::missing_file,
        kError,
        "layers/two.json#particles[0]",
        {{"file", "sprites/gone.json"}}}},
      "references");
}

// Layers keep 16-bit sheet indices: a name past the last one is refused rather than wrapped,
// before its file or even its id is looked at.
TEST(ReadSpriteSheet, RefusesANewNameOnceTheIndicesRunOut) {
  NameplateContextFixture fixture(false);
  NameplateLoadContext& context = fixture.context;
  // Entries are added directly, with no files behind them. Each name is then known but not loaded,
  // and its position must equal the number of entries before it.
  for (std::size_t i = 0; i < kMaxSpriteSheets; ++i) {
    EXPECT_EQ(add_sprite_entry(context, "s" + std::to_string(i)), i);
  }
  // Names already in the list are still found when it is full, up to the last position, 65535.
  // They add no issue.
  EXPECT_EQ(read_sprite_sheet(context, "s0", kReference), (SpriteSheetRef{false, 0}));
  EXPECT_EQ(read_sprite_sheet(context, "s65535", kReference), (SpriteSheetRef{false, 65535}));
  EXPECT_EQ(read_sprite_sheet(context, "star", kReference), (SpriteSheetRef{}));
  EXPECT_EQ(read_sprite_sheet(context, "Star", kReference), (SpriteSheetRef{}));
  // A refused name must leave both lists unchanged, since a position has to mean the same sheet in
  // each.
  EXPECT_EQ(context.sprite_names.size(), kMaxSpriteSheets);
  EXPECT_EQ(context.sprites.size(), kMaxSpriteSheets);
  const ExpectedIssue full{
      IssueCode::sprite, kError, "layers/glow.json#sprite", {}, {{"limit", 65536}}};
  testing::expect_issues(context.report().issues(), {full, full}, "full");
  // Called directly on a full list, add_sprite_entry throws, whereas read_sprite_sheet reports an
  // issue in the same state. A caller has to make sure there is room.
  EXPECT_THROW(add_sprite_entry(context, "star"), Fault);
}

TEST(ReadStringRows, TakesOnlyArraysOfStrings) {
  const struct {
    std::string json;
    // All or nothing: one element that is not a string gives none, even if strings came before it.
    // An empty array is a valid list without rows and must stay distinct from none.
    std::optional<std::vector<std::string_view>> expected;
  } cases[] = {
      {R"(["a","bc"])", std::vector<std::string_view>{"a", "bc"}},
      {"[]", std::vector<std::string_view>{}},
      {R"(["a",["b"]])", std::nullopt},
      {R"("a")", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& c : cases) {
    // The result holds string views, which own no text, so the document is kept in a local until
    // the comparison is done.
    const JsonDocument document = testing::parse_document(c.json);
    EXPECT_EQ(read_string_rows(document.root()), c.expected) << c.json;
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
