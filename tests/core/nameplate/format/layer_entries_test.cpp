/*
 * Checks how the manifest's layer list becomes entries in the load context, how each layer file is
 * then loaded and classified, and how sprite frame counts are tested against the loop. The first
 * test runs read_layer_entries and then load_layer_files on each table row and compares issues and
 * entries. The second does the same at the layer limit, with the manifest document destroyed
 * between the two calls. The last fills the context by hand and calls check_sprite_frames
 * directly. Entries, layers and track frames are parallel lists in the context, matched by index.
 */
#include "nameplate/format/layer_entries.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/nameplate/format/nameplate_context_fixture.hpp"
#include "nameplate/format/sprite_sheet_reader.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::ExpectedIssue;
using testing::kError;
using testing::NameplateContextFixture;
using testing::parse_document;

using Files = std::vector<std::pair<std::string, std::string>>;

// For problems in the manifest's own list, so the file is fixed and only the pointer varies. Text
// details go in names, numbers in values.
ExpectedIssue layers_at(const std::string& pointer, std::vector<IssueName> names = {},
                        std::vector<IssueValue> values = {}) {
  return {IssueCode::layers, kError, "manifest.json#" + pointer, std::move(names),
          std::move(values)};
}

// For problems inside a layer file, so the caller passes the file along with the pointer, as in
// `layers/a.json#kind`.
ExpectedIssue layer_at(const std::string& path, std::vector<IssueName> names = {}) {
  return {IssueCode::layer, kError, path, std::move(names)};
}

// An entry as the tests expect it: facts as the letters p (path), l (laps), f (path frames),
// r (repeat) and t (timeline).
struct ExpectedEntry {
  std::string id;
  std::string pointer;  // into manifest.json
  LayerKind kind = LayerKind::body;
  // False when the file is missing, broken, not an object or without a valid kind. The entry
  // itself stays in the list in those cases.
  bool has_object = true;
  LayerDepth depth = LayerDepth::background;
  std::uint16_t step = 1;
  // Compared as a whole string, so the letters must stand in the order facts_of appends them: p,
  // l, f, r, t.
  std::string facts{};
};

// Packs the five flags into one string so that a row can state them all at once. A path with laps
// and frames plus repeat and timeline gives "plfrt", and a path with only a preset gives "p".
std::string facts_of(const LayerEntry& entry) {
  std::string facts;
  if (entry.has_path) facts += 'p';
  if (entry.path_laps) facts += 'l';
  if (entry.path_frames) facts += 'f';
  if (entry.has_repeat) facts += 'r';
  if (entry.has_timeline) facts += 't';
  return facts;
}

// The last two members have defaults that suit most rows; the step 601 row needs a loop of 600 and
// the plain report row needs keep_all off.
struct EntriesCase {
  std::string name;
  std::string layers;  // the manifest's "layers" value
  // Pairs of path and content served to the loader. A layer whose path is not listed counts as a
  // missing file.
  Files files{};
  std::vector<ExpectedEntry> entries{};
  std::vector<ExpectedIssue> issues{};
  // Passed to the fixture. With false, the unknown `size` key yields no issue; with true it does.
  bool keep_all = true;
  // A layer's step has to divide this number: 6 divides 60, but 7 leaves a remainder of 4 and is
  // reported.
  std::uint16_t loop = 60;
};

// Builds a list of bare layers with the distinct ids l0, l1 and so on, so that only the count can
// be at fault.
std::string many_layers(std::size_t count) {
  std::string out = "[";
  for (std::size_t i = 0; i < count; ++i) {
    // The comma goes before every element but the first; a count of 0 gives `[]`.
    out += (i ? ",{\"id\":\"l" : "{\"id\":\"l") + std::to_string(i) + "\"}";
  }
  return out + "]";
}

// An element without a usable id, a repeated id or a non-object is dropped, and its neighbours are
// still read. Bad depths fall back to background, and a step of 601 falls back to 1, yet a step of
// 7 in a loop of 60 is reported and kept as 7. A list of 33 layers is refused whole.
TEST(LayerEntries, ReadsTheManifestListAndClassifiesEachLayerFile) {
  const std::string body = R"({"kind":"body"})";
  // Issue pointers use the element index until the id is known to be valid, as in `layers[2].id`,
  // and the id afterwards, as in `layers.a.step`. Of two layers named glow the first wins, so the
  // expected step is 1, not 2. Repeat and timeline count as present even when they hold a number,
  // but `"path":5` sets no path fact.
  const EntriesCase cases[] = {
      {"no layers member", "", {}, {}, {}},
      {"not an array", R"({"id":"a"})", {}, {}, {layers_at("layers")}},
      {"33 layers",
       many_layers(33),
       {},
       {},
       {layers_at("layers", {}, {{"count", 33}, {"limit", 32}})}},
      {"every kind and depth",
       R"([{"id":"a","depth":"behind"},{"id":"b"},{"id":"c","depth":"over_background"},
           {"id":"d","depth":"over_text","step":6}])",
       {{"layers/a.json", body},
        {"layers/b.json", R"({"kind":"sprite"})"},
        {"layers/c.json", R"({"kind":"emitter"})"},
        {"layers/d.json", R"({"kind":"material"})"}},
       {{"a", "layers.a", LayerKind::body, true, LayerDepth::behind},
        {"b", "layers.b", LayerKind::sprite},
        {"c", "layers.c", LayerKind::emitter, true, LayerDepth::over_background},
        {"d", "layers.d", LayerKind::material, true, LayerDepth::over_text, 6}}},
      {"duplicate glow",
       R"([{"id":"glow"},{"id":"glow","step":2}])",
       {{"layers/glow.json", body}},
       {{"glow", "layers.glow"}},
       {layers_at("layers.glow.id", {{"id", "glow"}})}},
      {"missing id at index 2",
       R"([{"id":"a"},{"id":"b"},{"depth":"behind"},{"id":"c"}])",
       {{"layers/a.json", body}, {"layers/b.json", body}, {"layers/c.json", body}},
       {{"a", "layers.a"}, {"b", "layers.b"}, {"c", "layers.c"}},
       {{IssueCode::id_invalid, kError, "manifest.json#layers[2].id", {{"id", ""}}}}},
      {"ids that are no ids",
       R"([{"id":"Glow"},{"id":5},{"id":""}])",
       {},
       {},
       {{IssueCode::id_invalid, kError, "manifest.json#layers[0].id", {{"id", "Glow"}}},
        {IssueCode::id_invalid, kError, "manifest.json#layers[1].id", {{"id", ""}}},
        {IssueCode::id_invalid, kError, "manifest.json#layers[2].id", {{"id", ""}}}}},
      {"an element that is no object",
       R"([5,{"id":"a"}])",
       {{"layers/a.json", body}},
       {{"a", "layers.a"}},
       {layers_at("layers[0]")}},
      {"loop 60, step 7",
       R"([{"id":"a","step":7}])",
       {{"layers/a.json", body}},
       {{"a", "layers.a", LayerKind::body, true, LayerDepth::background, 7}},
       {layers_at("layers.a.step", {}, {{"step", 7}, {"loop", 60}})}},
      {"loop 60, step 6",
       R"([{"id":"a","step":6}])",
       {{"layers/a.json", body}},
       {{"a", "layers.a", LayerKind::body, true, LayerDepth::background, 6}}},
      {"step past 600",
       R"([{"id":"a","step":601}])",
       {{"layers/a.json", body}},
       {{"a", "layers.a"}},
       {layers_at("layers.a.step", {}, {{"min", 1}, {"max", 600}, {"value", 601}})},
       true,
       600},
      {"capitalised depth",
       R"([{"id":"a","depth":"Background"},{"id":"b","depth":3}])",
       {{"layers/a.json", body}, {"layers/b.json", body}},
       {{"a", "layers.a"}, {"b", "layers.b"}},
       {layers_at("layers.a.depth", {{"value", "Background"}}), layers_at("layers.b.depth")}},
      {"kind Body",
       R"([{"id":"a"}])",
       {{"layers/a.json", R"({"kind":"Body"})"}},
       {{"a", "layers.a", LayerKind::none, false}},
       {layer_at("layers/a.json#kind", {{"kind", "Body"}})}},
      {"kind absent or not text",
       R"([{"id":"a"},{"id":"b"}])",
       {{"layers/a.json", R"({"of":"$name"})"}, {"layers/b.json", R"({"kind":0})"}},
       {{"a", "layers.a", LayerKind::none, false}, {"b", "layers.b", LayerKind::none, false}},
       {layer_at("layers/a.json#kind"), layer_at("layers/b.json#kind")}},
      {"a file holding an array",
       R"([{"id":"a"}])",
       {{"layers/a.json", R"([{"kind":"body"}])"}},
       {{"a", "layers.a", LayerKind::none, false}},
       {layer_at("layers/a.json")}},
      {"a broken file, reported once",
       R"([{"id":"a"}])",
       {{"layers/a.json", R"({"kind":)"}},
       {{"a", "layers.a", LayerKind::none, false}},
       {{IssueCode::json_invalid, kError, "layers/a.json", {}, {{"line", 1}, {"column", 8}}}}},
      {"a missing file",
       R"([{"id":"a"}])",
       {},
       {{"a", "layers.a", LayerKind::none, false}},
       {{IssueCode::missing_file, kError, "manifest.json#layers.a", {{"file", "layers/a.json"}}}}},
      {"facts of the top level",
       R"([{"id":"a"},{"id":"b"},{"id":"c"}])",
       {{"layers/a.json",
         R"({"kind":"sprite","path":{"laps":2,"frames":{}},"repeat":1,"timeline":1})"},
        {"layers/b.json", R"({"kind":"sprite","path":{"preset":"top"}})"},
        {"layers/c.json", R"({"kind":"sprite","path":5})"}},
       {{"a", "layers.a", LayerKind::sprite, true, LayerDepth::background, 1, "plfrt"},
        {"b", "layers.b", LayerKind::sprite, true, LayerDepth::background, 1, "p"},
        {"c", "layers.c", LayerKind::sprite}}},
      {"unknown key, keeping all",
       R"([{"id":"a","size":3,"mask":"b"}])",
       {{"layers/a.json", body}},
       {{"a", "layers.a"}},
       {{IssueCode::unknown_key, kError, "manifest.json#layers.a.size", {{"key", "size"}}}}},
      {"unknown key, plain report",
       R"([{"id":"a","size":3}])",
       {{"layers/a.json", body}},
       {{"a", "layers.a"}},
       {},
       false},
  };
  for (const EntriesCase& c : cases) {
    NameplateContextFixture fixture(c.keep_all, {}, c.files);
    NameplateLoadContext& context = fixture.context;
    // Must be set before the layers are read, because the step is checked against it.
    context.loop_frames = c.loop;
    // A row with no layers text gets a manifest without that member, which is accepted and yields
    // no entries.
    const JsonDocument manifest =
        parse_document(c.layers.empty() ? "{}" : "{\"layers\":" + c.layers + "}");
    read_layer_entries(context, manifest.root());
    // Works on the entries made by the call before it, so the order of the two cannot change.
    load_layer_files(context);
    testing::expect_issues(context.report().issues(), c.issues, c.name);
    // Fatal because the loop below indexes the entries by the expected count. A failure ends the
    // whole test, so the remaining rows do not run.
    ASSERT_EQ(context.layer_entries.size(), c.entries.size()) << c.name;
    // Each accepted entry gets one slot in layers and one in layer_track_frames, and dropped
    // elements get none. Code that walks the three lists by index depends on this.
    EXPECT_EQ(context.layers.size(), c.entries.size()) << c.name;
    EXPECT_EQ(context.layer_track_frames, std::vector<std::uint8_t>(c.entries.size(), 0)) << c.name;
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      const LayerEntry& entry = context.layer_entries[i];
      const ExpectedEntry& expected = c.entries[i];
      const std::string what = c.name + " #" + std::to_string(i);
      EXPECT_EQ(entry.id, expected.id) << what;
      EXPECT_EQ(path_text(entry.location), "manifest.json#" + expected.pointer) << what;
      // The file path is derived from the id alone: id `a` gives `layers/a.json`.
      EXPECT_EQ(entry.path, "layers/" + expected.id + ".json") << what;
      EXPECT_EQ(entry.kind, expected.kind) << what;
      EXPECT_EQ(entry.object.has_value(), expected.has_object) << what;
      // The optional may only be opened when it is set, and rows with a failed file leave it
      // empty.
      if (entry.object) {
        EXPECT_TRUE(entry.object->is_object()) << what;
      }
      EXPECT_EQ(entry.depth, expected.depth) << what;
      EXPECT_EQ(entry.step, expected.step) << what;
      EXPECT_EQ(facts_of(entry), expected.facts) << what;
      // These two calls neither choose a sprite sheet nor build the layer, so both optionals must
      // still be empty.
      EXPECT_FALSE(entry.sprite.has_value()) << what;
      EXPECT_FALSE(context.layers[i].has_value()) << what;
    }
  }
}

// 32 is the largest accepted count, one below the refused 33 of the table above.
TEST(LayerEntries, KeepsThirtyTwoLayersAndTheirObjectsPastTheManifestDocument) {
  NameplateContextFixture fixture(true, {},
                                  {{"layers/l31.json", R"({"kind":"emitter","repeat":{}})"}});
  NameplateLoadContext& context = fixture.context;
  {
    // The document dies at the end of this block. Ids and paths in the entries therefore have to
    // be their own copies, not views into the manifest text, since they are used afterwards.
    const JsonDocument manifest = parse_document("{\"layers\":" + many_layers(32) + "}");
    read_layer_entries(context, manifest.root());
  }
  ASSERT_EQ(context.layer_entries.size(), 32u);
  EXPECT_EQ(context.layers.size(), 32u);
  EXPECT_EQ(context.layer_track_frames.size(), 32u);
  EXPECT_EQ(context.layer_entries[31].id, "l31");
  load_layer_files(context);
  // Only l31 exists: 31 missing files, l31 classified.
  EXPECT_EQ(context.report().issues().size(), 31u);
  // Index 31 is the last layer and the only one with a file, so the 31 failures before it did not
  // stop the loading.
  const LayerEntry& last = context.layer_entries[31];
  ASSERT_TRUE(last.object.has_value());
  EXPECT_EQ(last.kind, LayerKind::emitter);
  EXPECT_TRUE(last.has_repeat);
  // The object is read after load_layer_files has returned, so whatever backs it must outlive that
  // call.
  EXPECT_EQ(last.object->find("kind")->string_value(), std::optional<std::string_view>("emitter"));
}

// A sprite layer entry drawing sheet `sprite` every `step` frames.
struct SpriteEntry {
  // Index into the row's sheets; empty for a layer that has no sheet set.
  std::optional<std::uint16_t> sprite;
  // 0 is treated as 1, so with a loop of 60 both give a cycle of 60.
  std::uint16_t step = 1;
  std::uint8_t track = 0;  // a track drives its frames
  LayerKind kind = LayerKind::sprite;
  bool timeline = false;
  bool path_frames = false;
};

// In a row, each inner brace of entries is one layer, written as sheet, step, track, kind,
// timeline and path frames.
struct FramesCase {
  std::string name;
  std::vector<std::size_t> sheets;  // frame counts of sheets s0, s1, ...; 0 for a failed sheet
  std::vector<SpriteEntry> entries;
  std::vector<ExpectedIssue> issues{};
};

// The issue points at the sheet's file, not at the layer that uses it. The cycle is the loop
// divided by the step.
ExpectedIssue frames_issue(const std::string& sheet, double frames, double cycle) {
  return {IssueCode::sprite_frames,
          kError,
          "sprites/" + sheet + ".json#frames",
          {},
          {{"frames", frames}, {"cycle", cycle}}};
}

// A layer passes when the sheet's frame count divides loop / step. With step 4 the cycle is 60 / 4
// = 15: 5 frames fit, 4 leave a remainder of 3. Each pair of sheet and cycle is reported once, so
// steps 1, 2 and 1 on a 7-frame sheet give two issues, for 60 and for 30.
TEST(SpriteFrameCheck, ReportsEachSheetWhoseFramesDoNotDivideACycleOnce) {
  // Layers whose frames come from a track, a timeline or the path are skipped, as are other kinds,
  // unset sheets and failed sheets. A skipped layer must not mark its pair as done: the row
  // "skipped first, checked after" still expects the issue from the second layer.
  const FramesCase cases[] = {
      {"step 1, 7 frames", {7}, {{0}}, {frames_issue("s0", 7, 60)}},
      {"step 1, 6 frames", {6}, {{0}}},
      {"step 4, 5 frames", {5}, {{0, 4}}},
      {"step 4, 4 frames", {4}, {{0, 4}}, {frames_issue("s0", 4, 15)}},
      {"step 0 counts as 1", {7}, {{0, 0}}, {frames_issue("s0", 7, 60)}},
      {"one sheet, one cycle, two layers", {7}, {{0}, {0}}, {frames_issue("s0", 7, 60)}},
      {"one sheet, two cycles",
       {7},
       {{0, 1}, {0, 2}, {0, 1}},
       {frames_issue("s0", 7, 60), frames_issue("s0", 7, 30)}},
      {"two sheets, one cycle",
       {7, 8},
       {{0}, {1}},
       {frames_issue("s0", 7, 60), frames_issue("s1", 8, 60)}},
      {"a track drives the frames", {7}, {{0, 1, 1}}},
      {"skipped first, checked after", {7}, {{0, 1, 1}, {0, 1, 0}}, {frames_issue("s0", 7, 60)}},
      {"a timeline", {7}, {{0, 1, 0, LayerKind::sprite, true}}},
      {"path frames", {7}, {{0, 1, 0, LayerKind::sprite, false, true}}},
      {"not a sprite layer", {7}, {{0, 1, 0, LayerKind::emitter}}},
      {"no sheet set", {7}, {{std::nullopt}}},
      {"a failed sheet", {0}, {{0}}},
  };
  for (const FramesCase& c : cases) {
    NameplateContextFixture fixture(true);
    NameplateLoadContext& context = fixture.context;
    context.loop_frames = 60;
    for (std::size_t s = 0; s < c.sheets.size(); ++s) {
      const std::string name = "s" + std::to_string(s);
      // Names and sheets are filled together so that index s means the same sheet in both lists.
      context.sprite_names.push_back(name);
      if (c.sheets[s] == 0) {
        // A failed sheet has a name but no frames. It still takes up its place, or the indices of
        // the sheets after it would shift.
        context.sprites.push_back(SpriteSheet{.name = name});
        continue;
      }
      // Every frame is the same single byte, yet the rows expect the full count, so equal frames
      // must not be merged.
      context.sprites.push_back(assemble_sprite_sheet(
          name, {0}, std::vector<std::vector<std::uint8_t>>(c.sheets[s], {0}), 1, 1));
    }
    for (const SpriteEntry& e : c.entries) {
      // Designated initializers must follow the order in which the members are declared. The
      // shared id and location do no harm, because the expected issues name only the sheet.
      context.layer_entries.push_back(LayerEntry{.id = "l",
                                                 .location = {"manifest.json", "layers.l"},
                                                 .sprite = e.sprite,
                                                 .step = e.step,
                                                 .has_timeline = e.timeline,
                                                 .path_frames = e.path_frames,
                                                 .kind = e.kind});
      // One empty layer and one track count are added per entry to keep the three lists equally
      // long, as the manifest reader would leave them.
      context.layers.emplace_back();
      context.layer_track_frames.push_back(e.track);
    }
    check_sprite_frames(context);
    testing::expect_issues(context.report().issues(), c.issues, c.name);
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
