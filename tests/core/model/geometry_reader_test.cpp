/*
 * Checks the reader that turns geometry JSON into models, in both document shapes and with records
 * written as objects or as positional arrays. Small inline documents pin down defaults, the
 * meaning of null, number conversion and the exact text of errors; fixture files cover larger
 * models. A failing document yields an error with no models and no issues, so the tests check the
 * error before they look at the models. The last test feeds the same documents in as text and as
 * parsed JSON and expects equal results.
 */
#include "model/geometry_reader.hpp"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/json_limited.hpp"
#include "json/json_value_text.hpp"
#include "model_fingerprint.hpp"
#include "model_test_support.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// The identifier comes from the description in the array shape and from the member key in the
// legacy shape. A missing identifier gives an empty string and an empty array gives no models;
// neither is an error. A legacy key needs just the prefix with its dot, so the bare key
// "geometry." already names a model.
TEST(GeometryReader, ReadsBothDocumentShapes) {
  const struct {
    std::string text;
    std::vector<std::string> identifiers;
  } cases[] = {
      {R"({"format_version": "1.12.0", "minecraft:geometry": [
           {"description": {"identifier": "geometry.a"}}, {"description": {"identifier": "b"}}]})",
       {"geometry.a", "b"}},
      {R"({"minecraft:geometry": []})", {}},
      // Legacy members in document order, named by their keys; other members are skipped.
      {R"({"format_version": "1.8.0", "geometry.z": {}, "other": 1, "geometry.a:geometry.z": {}})",
       {"geometry.z", "geometry.a:geometry.z"}},
      // The key names the model even when the description names another one.
      {R"({"geometry.key": {"description": {"identifier": "geometry.inner"}}})", {"geometry.key"}},
      {R"({"geometry.": {}})", {"geometry."}},
      // The array wins over legacy members.
      {R"({"geometry.old": {}, "minecraft:geometry": [{"description": {"identifier": "new"}}]})",
       {"new"}},
      // A description without identifier, and no description at all.
      {R"({"minecraft:geometry": [{"description": {}}, {}]})", {"", ""}},
  };
  // The text is the failure message because several cases differ in a single member.
  for (const auto& c : cases) {
    const GeometryParseResult result = parse_ok(c.text);
    EXPECT_EQ(identifiers(result), c.identifiers) << c.text;
  }
}

// Wraps one bone (a JSON text) into a current-shape document.
std::string bone_document(std::string_view bone) {
  // The text is pasted between the brackets as it stands, so it may also hold several bones
  // separated by commas, as the cycle case does, or a positional array. The model has no
  // description and so an empty identifier.
  return R"({"minecraft:geometry": [{"bones": [)" + std::string(bone) + "]}]}";
}

// Covers broken JSON, wrong types, wrong lengths and parent cycles, each with its full display
// text. The wording is compared exactly, so changing a message in the reader means changing it
// here.
TEST(GeometryReader, FailsTheWholeDocumentWithTheFirstProblem) {
  // UV problems share this one message, whether the fault is a wrong element count, a wrong
  // element type, a bad face or a value that is no UV at all. An unknown face name does not excuse
  // its content: "any" with three UV numbers still fails.
  const std::string uv_mismatch =
      "malformed geometry json: the UV value is neither a box UV of two numbers nor a map of "
      "faces";
  // For positional records the reported length is the place of the first missing required element,
  // or the full count when there are too many. An empty cube array therefore reports 3, as its
  // first three places are optional and the mirror at position 3 is not. Lengths of number arrays
  // are the plain count.
  const struct {
    std::string text;
    std::string display;
  } cases[] = {
      {"{", "malformed geometry json: invalid JSON at line 1 column 1"},
      {"{}\n x", "malformed geometry json: invalid JSON at line 2 column 2"},
      {"\xEF\xBB\xBF{}", "malformed geometry json: invalid JSON at line 1 column 1"},
      {"[]", "no geometry found in file"},
      {"{}", "no geometry found in file"},
      {R"({"geometry": {}, "Geometry.x": {}})", "no geometry found in file"},
      {R"({"minecraft:geometry": {}})",
       "malformed geometry json: invalid type: map, expected a sequence"},
      {R"({"minecraft:geometry": [5]})",
       "malformed geometry json: invalid type: integer `5`, expected a geometry"},
      {R"({"minecraft:geometry": [{"description": null}]})",
       "malformed geometry json: invalid type: null, expected a description"},
      {R"({"minecraft:geometry": [{"description": {"texture_width": "64"}}]})",
       "malformed geometry json: invalid type: string \"64\", expected a number"},
      {R"({"minecraft:geometry": [{"description": {"identifier": -3}}]})",
       "malformed geometry json: invalid type: integer `-3`, expected a string"},
      {R"({"minecraft:geometry": [{"bones": {}}]})",
       "malformed geometry json: invalid type: map, expected a sequence"},
      {bone_document(R"({"parent": "x"})"), "malformed geometry json: missing field `name`"},
      {bone_document(R"({"name": "a", "pivot": null})"),
       "malformed geometry json: invalid type: null, expected an array of three numbers"},
      {bone_document(R"({"name": "a", "pivot": [1, 2]})"),
       "malformed geometry json: invalid length 2, expected an array of three numbers"},
      {bone_document(R"({"name": "a", "rotation": [1, true, 3]})"),
       "malformed geometry json: invalid type: boolean `true`, expected a number"},
      {bone_document(R"({"name": "a", "mirror": null})"),
       "malformed geometry json: invalid type: null, expected a boolean"},
      {bone_document(R"({"name": "a", "cubes": [{"inflate": 0.5e1, "size": 1.5}]})"),
       "malformed geometry json: invalid type: floating point `1.5`, expected an array of three "
       "numbers"},
      {bone_document(R"({"name": "a", "cubes": [{"uv": [1, 2, 3]}]})"), uv_mismatch},
      {bone_document(R"({"name": "a", "cubes": [{"uv": [1, "2"]}]})"), uv_mismatch},
      {bone_document(R"({"name": "a", "cubes": [{"uv": "box"}]})"), uv_mismatch},
      {bone_document(R"({"name": "a", "cubes": [{"uv": {"north": {"uv_size": [1, 1]}}}]})"),
       uv_mismatch},
      {bone_document(R"({"name": "a", "cubes": [{"uv": {"any": {"uv": [1, 1, 1]}}}]})"),
       uv_mismatch},
      {bone_document(R"({"name": "a", "cubes": [{"uv": {"up": null}}]})"), uv_mismatch},
      // Positional records: a missing required position, and too many elements.
      {bone_document(R"(["a", null, [0, 0, 0], [0, 0, 0], false, []])"),
       "malformed geometry json: invalid length 6, expected a bone of 8 fields"},
      {bone_document(R"(["a"])"),
       "malformed geometry json: invalid length 1, expected a bone of 8 fields"},
      {bone_document(R"(["a", null, [0, 0, 0], [0, 0, 0], false, [], null, null, 1])"),
       "malformed geometry json: invalid length 9, expected a bone of 8 fields"},
      // A cube's first three positions may be left out, its mirror (position 3) may not.
      {bone_document(R"(["a", null, [0, 0, 0], [0, 0, 0], false, [[]], null, null])"),
       "malformed geometry json: invalid length 3, expected a cube of 7 fields"},
      {bone_document(R"(["a", null, [0, 0, 0], [0, 0, 0], false,
                         [[[0, 0, 0], [1, 1, 1], 0, null, null, [0, 0, 0], null, 7]], null, null])"),
       "malformed geometry json: invalid length 8, expected a cube of 7 fields"},
      {R"({"minecraft:geometry": [[{}, 64]]})",
       "malformed geometry json: invalid length 2, expected a geometry of 4 fields"},
      {R"({"minecraft:geometry": [[["id", 1, 2, 3]]]})",
       "malformed geometry json: invalid length 4, expected a description of 3 fields"},
      {bone_document(R"({"name": 7})"),
       "malformed geometry json: invalid type: integer `7`, "
       "expected a string"},
      {bone_document(R"({"name": "a", "cubes": [true]})"),
       "malformed geometry json: invalid type: boolean `true`, expected a cube"},
      // The first problem in document order wins.
      {bone_document(R"({"pivot": "p", "name": 1})"),
       "malformed geometry json: invalid type: string \"p\", expected an array of three numbers"},
      {R"({"geometry.a": {"bones": [{"name": "x", "parent": "x"}]}, "geometry.b": 5})",
       "cyclic or self-parented bones: x"},
      {R"({"minecraft:geometry": [{"bones": [{"name": "x", "parent": "x"}]}, 5]})",
       "malformed geometry json: invalid type: integer `5`, expected a geometry"},
      {R"({"minecraft:geometry": [{"bones": [{"name": "ok"}]},
                                  {"bones": [{"name": "x", "parent": "x"}]}]})",
       "cyclic or self-parented bones: x"},
      {bone_document(R"({"name": "a", "parent": "b"}, {"name": "b", "parent": "a"},
                        {"name": "c", "parent": "a"}, {"name": "d"})"),
       "cyclic or self-parented bones: a, b, c"},
  };
  // The two shapes differ in when cycles are found. In the legacy shape a cycle in the first model
  // is reported before the wrong type of the second is met, while in the array shape the wrong
  // type of a later entry wins over an earlier cycle. A cycle's list also names bones that merely
  // hang from it, here c below a, and leaves out d.
  for (const auto& c : cases) {
    const GeometryParseResult result = parse_geometry(c.text);
    // Fatal, as the next line reads the error.
    ASSERT_TRUE(result.error.has_value()) << c.text;
    EXPECT_EQ(format_geometry_error(*result.error), c.display) << c.text;
    // This holds even where an earlier model was fine: the document with the bone "ok" followed by
    // a self-parented one gives no models at all.
    EXPECT_TRUE(result.models.empty()) << c.text;
    EXPECT_TRUE(result.issues.empty()) << c.text;
  }
}

// Quoted strings in messages are cut to at most 64 bytes, followed by three dots. The raw message
// is compared here, without the prefix that format_geometry_error adds.
TEST(GeometryReader, QuotesLongStringsInPart) {
  const std::string long_text(100, 'x');
  const GeometryParseResult result = parse_geometry(
      bone_document("{\"name\": \"" + long_text + "\", \"pivot\": \"" + long_text + "\"}"));
  ASSERT_TRUE(result.error.has_value());
  EXPECT_EQ(result.error->message, "invalid type: string \"" + std::string(64, 'x') +
                                       "...\", expected an array of three numbers");
  // A cut never splits a UTF-8 sequence: 63 ASCII bytes and then a two-byte letter.
  const GeometryParseResult utf8 = parse_geometry(
      bone_document("{\"name\": \"" + std::string(63, 'a') + "\xC3\xA9zzz\", \"pivot\": 1}") + "");
  ASSERT_TRUE(utf8.error.has_value());
  EXPECT_EQ(utf8.error->message, "invalid type: integer `1`, expected an array of three numbers");
  // Now the long string is the wrong value itself. Byte 64 would be the first half of the two-byte
  // letter, so the cut moves back to 63 bytes.
  const GeometryParseResult cut = parse_geometry(
      bone_document("{\"name\": \"a\", \"pivot\": \"" + std::string(63, 'a') + "\xC3\xA9zzz\"}"));
  ASSERT_TRUE(cut.error.has_value());
  EXPECT_EQ(cut.error->message, "invalid type: string \"" + std::string(63, 'a') +
                                    "...\", expected an array of three numbers");
}

// Null is accepted for optional members and means the same as leaving them out. That is not true
// of pivot on a bone or of a single face, where the failure cases above expect an error.
TEST(GeometryReader, AcceptsNullWhereItMeansAbsentAndIgnoresUnknownKeys) {
  const GeometryParseResult result = parse_ok(R"({
    "format_version": "1.16.0", "extra": [1, 2],
    "minecraft:geometry": [{
      "description": {"identifier": "geometry.n", "texture_width": 16, "visible_bounds_width": 2},
      "texturewidth": null, "textureheight": null, "whatever": {"deep": [null]},
      "bones": [{
        "name": "b", "parent": null, "mirror": true, "binding": "q.x", "locators": null,
        "tallowen:spring": null,
        "cubes": [
          {"origin": [0, 0, 0], "size": [2, 2, 2], "mirror": null, "pivot": null, "uv": [0, 0],
           "reset": true},
          {"size": [2, 2, 2], "uv": null},
          {"size": [2, 2, 2], "uv": {}},
          {"size": [2, 2, 2], "uv": {"north": {"uv": [1, 2], "uv_size": null, "extra": 1},
                                     "up": [[3, 4], [5, 6]], "glass": {"uv": [0, 0]}}}
        ]}]}]})");
  ASSERT_EQ(result.models.size(), 1u);
  // Unknown members and dropped faces are passed over silently, without an issue.
  EXPECT_TRUE(result.issues.empty());
  const GeometryModel& model = result.models[0];
  // The legacy texturewidth is null, so the description's 16 applies. The height is given in
  // neither place and falls back to 64.
  EXPECT_EQ(model.texture_width, 16.0f);
  EXPECT_EQ(model.texture_height, 64.0f);
  ASSERT_EQ(model.bones.size(), 1u);
  const ModelBone& bone = model.bones[0];
  EXPECT_FALSE(bone.parent.has_value());
  // A null parent leaves no name behind, unlike a parent that is named but not found in the model.
  EXPECT_FALSE(bone.parent_name.has_value());
  EXPECT_TRUE(bone.locators.empty());
  EXPECT_EQ(bone.spring.collide, kSpringNone);
  ASSERT_EQ(bone.cubes.size(), 4u);
  // Null mirror: the bone's mirror applies. Null pivot: the centre.
  EXPECT_TRUE(bone.cubes[0].mirrored);
  // The box runs from 0 to 2 on each axis, so its centre is 1, 1, 1 and the stored depth is -1.
  EXPECT_EQ(bone.cubes[0].pivot, (ModelVec3{1.0f, 1.0f, -1.0f}));
  // Both a null UV and an empty face map give a cube with no faces present, rather than a default
  // box UV.
  for (const FaceUv& face : bone.cubes[1].faces) EXPECT_EQ(face.present, 0u);
  for (const FaceUv& face : bone.cubes[2].faces) EXPECT_EQ(face.present, 0u);
  // A positional face counts like an object one; a face without a size is dropped.
  EXPECT_EQ(bone.cubes[3].face(CubeFace::up), (FaceUv{1, 3, 4, 5, 6}));
  EXPECT_EQ(bone.cubes[3].face(CubeFace::north).present, 0u);
}

// Records may be arrays whose places stand for fixed fields. A model holds its description, the
// two legacy texture sizes and its bones; a bone holds name, parent, pivot, rotation, mirror,
// cubes, locators and spring. Nulls fill the optional places so that later ones keep their
// position.
TEST(GeometryReader, ReadsRecordsWrittenByPosition) {
  const GeometryParseResult result = parse_ok(R"({"minecraft:geometry": [
    [["geometry.pos", 32, 16], null, null, [
      ["root", null, [0, 1, 2], [3, 4, 5], false, [], null, null],
      ["arm", "root", [0, 0, 0], [0, 0, 0], true,
       [[[1, 2, 3], [4, 4, 4], 0.5, null, null, [0, 0, 0], [0, 0]],
        [[0, 0, 0], [1, 1, 1], 0, false, [9, 9, 9], [0, 0, 0], {"south": [[1, 1], [2, 2]]}]],
       {"hand": [1, 1, 1]}, {"limit": 10}]]]]})");
  ASSERT_EQ(result.models.size(), 1u);
  const GeometryModel& model = result.models[0];
  EXPECT_EQ(model.identifier, "geometry.pos");
  EXPECT_EQ(model.texture_width, 32.0f);
  EXPECT_EQ(model.texture_height, 16.0f);
  ASSERT_EQ(model.bones.size(), 2u);
  // The pivot's depth changes sign from 2 to -2, while the rotation below keeps its numbers as
  // written.
  EXPECT_EQ(model.bones[0].pivot, (ModelVec3{0, 1, -2}));
  EXPECT_EQ(model.bones[0].rotation, (ModelVec3{3, 4, 5}));
  const ModelBone& arm = model.bones[1];
  // The parent "root" is stored as its index in the bone list, 0.
  EXPECT_EQ(arm.parent, 0u);
  ASSERT_EQ(arm.cubes.size(), 2u);
  EXPECT_EQ(arm.cubes[0].inflate, 0.5f);
  // The cube's own mirror is null, so the true of its bone is taken over, as in the object form.
  EXPECT_TRUE(arm.cubes[0].mirrored);
  EXPECT_EQ(arm.cubes[1].pivot, (ModelVec3{9, 9, -9}));
  EXPECT_EQ(arm.cubes[1].face(CubeFace::south), (FaceUv{1, 1, 1, 2, 2}));
  ASSERT_EQ(arm.locators.size(), 1u);
  EXPECT_EQ(arm.spring.limit, 10.0f);
  // The spring gives nothing but a limit, so collision is switched on by default once a spring is
  // present. A bone with a null spring has kSpringNone instead.
  EXPECT_EQ(arm.spring.collide, kSpringCollideTrue);
}

// JSON numbers become floats whether they are written as integers, fractions or with an exponent,
// and out-of-range values are converted rather than refused.
TEST(GeometryReader, ReadsIntegersAndFractionsAlikeAsFloats) {
  const GeometryModel model = model_of_bones(R"([
    {"name": "a", "pivot": [1, 1.0, 0.1], "rotation": [1e1, -2, 18446744073709551615],
     "cubes": [{"size": [1e40, -0, 2.5], "inflate": -1}]}])");
  ASSERT_EQ(model.bones.size(), 1u);
  EXPECT_EQ(model.bones[0].pivot, (ModelVec3{1.0f, 1.0f, -0.1f}));
  // The largest unsigned 64-bit integer, 2^64 - 1, has no exact float and rounds up to 2^64.
  EXPECT_EQ(model.bones[0].rotation, (ModelVec3{10.0f, -2.0f, 18446744073709551616.0f}));
  ASSERT_EQ(model.bones[0].cubes.size(), 1u);
  // 1e40 lies above the largest float, about 3.4e38, and becomes infinity without failing the
  // document.
  EXPECT_EQ(model.bones[0].cubes[0].size[0], std::numeric_limits<float>::infinity());
  EXPECT_EQ(model.bones[0].cubes[0].inflate, -1.0f);
}

// Width and height are decided separately. The first model takes 128 from its legacy member but 32
// from the description, as it has no legacy height; the second falls back to 64 for the width and
// keeps the fractional height 0.5.
TEST(GeometryReader, LegacyTextureSizeWinsOverTheDescription) {
  const GeometryParseResult result = parse_ok(R"({"minecraft:geometry": [
    {"texturewidth": 128, "description": {"texture_width": 64, "texture_height": 32}},
    {"textureheight": 0.5}]})");
  ASSERT_EQ(result.models.size(), 2u);
  EXPECT_EQ(result.models[0].texture_width, 128.0f);
  EXPECT_EQ(result.models[0].texture_height, 32.0f);
  EXPECT_EQ(result.models[1].texture_width, 64.0f);
  EXPECT_EQ(result.models[1].texture_height, 0.5f);
}

// There are two renderings of an error: the diagnostic one names the variant and escapes its
// strings, while the display one is plain text for reading. The cyclic error shows both for the
// same bones.
TEST(GeometryReader, DiagnosticFormNamesTheVariant) {
  EXPECT_EQ(geometry_error_diagnostic(json_geometry_error("bad \"x\"")), R"(Json("bad \"x\""))");
  EXPECT_EQ(geometry_error_diagnostic(no_geometry_error()), "NoGeometry");
  EXPECT_EQ(geometry_error_diagnostic(cyclic_bones_error({"a", "b"})),
            R"(CyclicBones(["a", "b"]))");
  EXPECT_EQ(format_geometry_error(cyclic_bones_error({"a", "b"})),
            "cyclic or self-parented bones: a, b");
}

// Binary mode keeps the bytes as they are in the file. A missing file does not throw but gives an
// empty string, so callers check for that before parsing.
std::string read_fixture(const std::string& name) {
  std::ifstream in(std::string(BRISKLUME_TEST_DATA_DIR) + "/model/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Identifiers are compared for the whole document, the bone count just for its first model. In the
// legacy pair the key is kept whole, including the part after the colon.
TEST(GeometryReader, ReadsGeometryFilesInThePublishedFormats) {
  const struct {
    std::string file;
    std::vector<std::string> identifiers;
    std::size_t bones;  // of the first model
  } cases[] = {
      {"wizard_hat.geo.json", {"geometry.wizard_hat"}, 4},
      {"angel_wings.geo.json", {"geometry.angel_wings"}, 5},
      {"crystal_shard.geo.json", {"geometry.crystal_shard"}, 4},
      {"fox_tail.geo.json", {"geometry.fox_tail", "geometry.fox_tail.short"}, 4},
      {"legacy_backpack.geo.json", {"geometry.backpack"}, 5},
      {"legacy_humanoid_pair.geo.json",
       {"geometry.scarf", "geometry.scarf.winter:geometry.scarf"},
       2},
      {"dragon_pet.geo.json", {"geometry.dragon_pet"}, 92},
  };
  for (const auto& c : cases) {
    const std::string text = read_fixture(c.file);
    ASSERT_FALSE(text.empty()) << c.file;
    const GeometryParseResult result = parse_geometry(text);
    // The message operands are evaluated just when the check fails, which is when the error exists
    // and may be read.
    ASSERT_FALSE(result.error.has_value())
        << c.file << ": " << format_geometry_error(*result.error);
    EXPECT_EQ(identifiers(result), c.identifiers) << c.file;
    EXPECT_EQ(result.models.front().bones.size(), c.bones) << c.file;
    EXPECT_TRUE(result.issues.empty()) << c.file;
  }
}

// The reader of parsed documents gives what the text reader gives, for the document's own text
// and for the compact text written back from the parsed document (the form bundle loading once
// handed over): models, issues and errors alike, bit for bit.
void expect_routes_agree(const std::string& text, const std::string& name) {
  // The checks below compare fingerprints instead of models because float equality cannot tell -0
  // from 0. The report is needed for parsing and is not itself examined.
  IssueReport report(false);
  const std::optional<JsonDocument> document = parse_json_limited(text, "g.json", report);
  // A fatal failure leaves this helper alone, so the caller still goes on to its remaining
  // documents. The name in the messages tells them apart.
  ASSERT_TRUE(document.has_value()) << name;
  const std::string from_document =
      testing::parse_result_fingerprint(read_geometry_document(document->root()));
  // The document's own reading is the reference for both text routes. A difference here points to
  // the text reader, one in the next check may also come from how the compact text is written.
  EXPECT_EQ(testing::parse_result_fingerprint(parse_geometry(text)), from_document) << name;
  EXPECT_EQ(testing::parse_result_fingerprint(parse_geometry(compact_json_text(document->root()))),
            from_document)
      << name;
}

// Fixtures cover ordinary files, and the inline documents cover spots where two readers could
// easily drift apart: repeated members, extreme numbers, escaped names and failures.
TEST(GeometryReader, ParsedDocumentsReadLikeTheirText) {
  for (const char* file : {"wizard_hat.geo.json", "angel_wings.geo.json", "crystal_shard.geo.json",
                           "fox_tail.geo.json", "legacy_backpack.geo.json",
                           "legacy_humanoid_pair.geo.json", "dragon_pet.geo.json"}) {
    const std::string text = read_fixture(file);
    ASSERT_FALSE(text.empty()) << file;
    expect_routes_agree(text, file);
  }
  // Many unknown members, so that lookups go through the sorted member index.
  std::string wide_bone = R"({"name":"wide","mirror":true)";
  // Adds k0 to k39 with their numbers as values. mirror stands before them as true and after them
  // as false, so both routes must also settle on the same one of two equal keys far apart.
  for (int i = 0; i < 40; ++i) wide_bone += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
  wide_bone += R"(,"mirror":false,"cubes":[{"origin":[0,0,0],"size":[1,2,3],"uv":[0,0]}]})";
  // Some of these fail on purpose, such as the cycle or the rotation with four numbers. Agreement
  // is what counts, so no expected result is listed; the routes must give the same error just as
  // they must give the same models.
  const struct {
    const char* name;
    std::string text;
  } hostile[] = {
      {"repeated keys", R"({"minecraft:geometry":[{"description":{"identifier":"first"}}],
          "minecraft:geometry":[{"bones":[{"name":"a","name":"b","pivot":[1,2,3],
          "pivot":[4,5,6],"locators":{"x":[1,2,3],"y":[0,0,0],"x":[7,8,9]}}]},{"bones":[]}]})"},
      {"numbers of every kind", R"({"minecraft:geometry":[{"description":{"identifier":"n",
          "texture_width":-0,"texture_height":1e999},"bones":[{"name":"b",
          "pivot":[18446744073709551616,-9223372036854775809,1e-400],
          "rotation":[3.4028236e38,-3.5e38,0.1],"cubes":[{"origin":[1e999,-0.0,5e-324],
          "size":[-1e999,18446744073709551615,-9223372036854775808],"inflate":-0}],
          "tallowen:spring":{"stiffness":1e999,"damping":-0,"gravity":-1e999,"drag":"x",
          "limit":180.00000000000003,"collide":0,"extra":1}}]}]})"},
      {"escaped names", R"({"geometry.\u0000\"q\"":{"bones":[{"name":"\u00e9\ud83d\ude00/\\",
          "parent":"\u0000","locators":{"\u0000":[0,0,0],"\n":{"offset":[1,2]}}},
          {"name":"\u0000","locators":{"\u0000":{"offset":[1,2,3],"rotation":[4,5,6]}}}]},
          "geometry.b":{"texturewidth":16,"textureheight":null}})"},
      {"a wide bone", R"({"minecraft:geometry":[{"bones":[)" + wide_bone + "]}]}"},
      {"a long string of the wrong type",
       R"({"minecraft:geometry":[{"bones":[{"name":"b","cubes":")" + std::string(70, 'x') +
           R"(\u00e9\u0000\""}]}]})"},
      {"a bad number", R"({"minecraft:geometry":[{"bones":[{"name":"b","pivot":[1,2,-0.0e0]},
          {"name":"c","rotation":[1,2,1e999,-1.5e300]}]}]})"},
      {"a cycle", R"({"minecraft:geometry":[{"bones":[{"name":"a","parent":"b"},
          {"name":"b","parent":"a"},{"name":"c","parent":"a"}]}]})"},
      {"no object", R"([{"minecraft:geometry":[]}])"},
      {"no geometry", R"({"geometry":{},"minecraft:geometry_":[]})"},
  };
  for (const auto& c : hostile) expect_routes_agree(c.text, c.name);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
