/*
 * Checks how a parsed geometry model becomes one worn in a body slot: which player bone each piece
 * hangs on, when boots are cut in two, when box UVs are mirrored, when a tall texture counts as a
 * sheet of frames, and how bones glow. Small builders write bones as JSON text, which is parsed
 * into a GeometryModel and handed to prepare_body_slot_geometry, mostly through prepare. The tests
 * then read the resulting bones by index, so the order of the input bones matters. The last tests
 * feed broken JSON and models damaged by hand after parsing.
 */
#include "model/body_slot_geometry.hpp"

#include <cmath>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "model/builtin_models.hpp"
#include "model_test_support.hpp"
#include "util/fault.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// A bone whose one 2-pixel cube is centred on x = centre_x.
std::string cube_bone(std::string_view name, float centre_x, std::string_view parent = "") {
  // The name goes into the JSON without escaping, so it must not hold a quote or a backslash.
  std::string bone = R"({"name": ")" + std::string(name) + '"';
  if (!parent.empty()) bone += R"(, "parent": ")" + std::string(parent) + '"';
  // The origin is the low corner, so it lies one pixel, half the size, below the centre: centre_x
  // = 4 gives an origin of 3 and a cube from 3 to 5.
  bone += R"(, "cubes": [{"origin": [)" + std::to_string(centre_x - 1.0f) +
          R"(, 0, 0], "size": [2, 2, 2], "uv": [0, 0]}]})";
  return bone;
}

std::string empty_bone(std::string_view name, std::string_view parent = "") {
  // With no cubes of its own, such a bone has no side; the side can come only from the bones below
  // it.
  std::string bone = R"({"name": ")" + std::string(name) + '"';
  if (!parent.empty()) bone += R"(, "parent": ")" + std::string(parent) + '"';
  return bone + "}";
}

std::string bone_list(const std::vector<std::string>& bones) {
  std::string list = "[";
  // A list longer than the opening bracket already holds a bone and needs a separator: two bones A
  // and B give [A, B], and no bones give [].
  for (const std::string& bone : bones) list += (list.size() > 1 ? ", " : "") + bone;
  return list + "]";
}

BodySlotGeometry prepare(GeometryModel model, BodySlot slot,
                         std::optional<std::string_view> follow = std::nullopt) {
  // The false flag says that no texture size is known, so the two zeros are placeholders and the
  // model keeps its own texture size.
  return prepare_body_slot_geometry(std::move(model), slot, follow, false, 0, 0);
}

TEST(BodySlotGeometry, NamesAreExactAndCaseSensitive) {
  const struct {
    std::string name;
    std::optional<BodySlot> slot;
  } cases[] = {
      {"cape", BodySlot::cape},
      {"backpack", BodySlot::backpack},
      {"glasses", BodySlot::glasses},
      {"wings", BodySlot::wings},
      {"left_hand", BodySlot::left_hand},
      {"right_hand", BodySlot::right_hand},
      {"hat", BodySlot::hat},
      {"aura", BodySlot::aura},
      {"boots", BodySlot::boots},
      {"shoulder", BodySlot::shoulder},
      {"pet", BodySlot::pet},
      {"Hat", std::nullopt},
      {"HAT", std::nullopt},
      {"hat ", std::nullopt},
      {"lefthand", std::nullopt},
      {"left-hand", std::nullopt},
      {"", std::nullopt},
      {std::string("hat\0", 4), std::nullopt},
  };
  // The name with a trailing NUL is four characters long and must not match; a comparison that
  // stops at the zero byte would take it for hat.
  for (const auto& c : cases) EXPECT_EQ(parse_body_slot(c.name), c.slot) << c.name;
  // The numbers are pinned as well as the names: counting from 0 in the order of the table above,
  // boots is 8 and pet is 10.
  EXPECT_EQ(static_cast<int>(*parse_body_slot("pet")), 10);
  EXPECT_EQ(static_cast<int>(*parse_body_slot("boots")), 8);
  EXPECT_EQ(unknown_body_slot_message("Hat"), "unknown body slot `Hat`");
}

// Where one bone hangs after preparing.
struct Hanging {
  std::string name;
  // Index of the parent within the same prepared model. In the rows below at most one of this and
  // parent_name is set, and a bone with neither hangs on nothing.
  std::optional<std::uint32_t> parent;
  std::optional<std::string> parent_name;
  // Counts the bone's own cubes, not those of its children, which shows where the cubes went when
  // boots are split.
  std::size_t cubes;
};

TEST(BodySlotGeometry, HangsPiecesOnThePlayerBones) {
  // Positive x is the left side. The side of a piece is the mean over its cubes and those below
  // it: a glove centred on -1 with a child centred on 5 has the mean 2 and goes to the left arm,
  // although its own cube lies on the right.
  const struct {
    std::string what;
    // Parents come before their children here, so the indices in the expected rows are positions
    // in this list, except after a split. There the pair at index 1 becomes two bones, mid moves
    // from 2 to 3, and the parent of tip must move with it.
    std::vector<std::string> bones;
    // The slot picks the bone when nothing else does: the head for a hat, the body for a backpack
    // or a pet, and a limb by side for hands, shoulders and boots. On the centre line a glove
    // falls back to the slot's own arm, a shoulder piece or boot to the body. A cape is left
    // unattached.
    BodySlot slot;
    // Matching ignores case and underscores, as Left_Arm and BODY show. A name that matches no rig
    // bone counts as not given, so the slot's own rule applies again.
    std::optional<std::string_view> follow;
    std::vector<Hanging> expected;
  } cases[] = {
      {"a hat's root without cubes follows the head as a whole",
       {empty_bone("root"), cube_bone("brim", 0, "root"), cube_bone("top", 0, "root")},
       BodySlot::hat,
       std::nullopt,
       {{"root", std::nullopt, "head", 0},
        {"brim", 0, std::nullopt, 1},
        {"top", 0, std::nullopt, 1}}},
      {"gloves on different sides leave their root, each for its own arm",
       {empty_bone("root"), cube_bone("l", 4, "root"), cube_bone("r", -4, "root")},
       BodySlot::left_hand,
       std::nullopt,
       {{"root", std::nullopt, std::nullopt, 0},
        {"l", std::nullopt, "leftArm", 1},
        {"r", std::nullopt, "rightArm", 1}}},
      {"a glove on the centre line takes the slot's own arm",
       {cube_bone("g", 0)},
       BodySlot::right_hand,
       std::nullopt,
       {{"g", std::nullopt, "rightArm", 1}}},
      {"a shoulder piece on the centre line follows the body",
       {cube_bone("s", 0)},
       BodySlot::shoulder,
       std::nullopt,
       {{"s", std::nullopt, "body", 1}}},
      {"a shoulder piece on the right follows the right arm",
       {cube_bone("s", -3)},
       BodySlot::shoulder,
       std::nullopt,
       {{"s", std::nullopt, "rightArm", 1}}},
      {"the side is the mean over the whole subtree",
       {cube_bone("g", -1), cube_bone("child", 5, "g")},
       BodySlot::left_hand,
       std::nullopt,
       {{"g", std::nullopt, "leftArm", 1}, {"child", 0, std::nullopt, 1}}},
      {"a cape keeps its own parents",
       {empty_bone("root"), cube_bone("c", 2, "root")},
       BodySlot::cape,
       std::nullopt,
       {{"root", std::nullopt, std::nullopt, 0}, {"c", 0, std::nullopt, 1}}},
      {"trees with different roots attach each on its own",
       {cube_bone("a", 0), empty_bone("b"), cube_bone("c", 0, "b")},
       BodySlot::backpack,
       std::nullopt,
       {{"a", std::nullopt, "body", 1}, {"b", std::nullopt, "body", 0}, {"c", 1, std::nullopt, 1}}},
      {"a model holding a bone of the followed name attaches piece by piece",
       {empty_bone("root"), cube_bone("head", 0, "root"), cube_bone("top", 0, "root")},
       BodySlot::hat,
       std::nullopt,
       {{"root", std::nullopt, std::nullopt, 0},
        {"head", std::nullopt, "head", 1},
        {"top", std::nullopt, "head", 1}}},
      {"a rig parent name anywhere turns attaching off, and is written as the rig name",
       {cube_bone("a", 3, "Body"), cube_bone("b", 3)},
       BodySlot::hat,
       std::nullopt,
       {{"a", std::nullopt, "body", 1}, {"b", std::nullopt, std::nullopt, 1}}},
      {"a parent name that is no rig name is replaced by the followed bone",
       {cube_bone("a", 3, "tail")},
       BodySlot::hat,
       std::nullopt,
       {{"a", std::nullopt, "head", 1}}},
      {"a rig follow name wins over the slot and the side",
       {empty_bone("root"), cube_bone("l", 4, "root"), cube_bone("r", -4, "root")},
       BodySlot::right_hand,
       "Left_Arm",
       {{"root", std::nullopt, "leftArm", 0},
        {"l", 0, std::nullopt, 1},
        {"r", 0, std::nullopt, 1}}},
      {"a follow name that is no rig name is ignored",
       {cube_bone("a", 0)},
       BodySlot::hat,
       "tail",
       {{"a", std::nullopt, "head", 1}}},
      {"a follow name lets even a cape follow",
       {cube_bone("a", 0)},
       BodySlot::cape,
       "BODY",
       {{"a", std::nullopt, "body", 1}}},
      {"boots on both sides of one bone split into a right and a left boot",
       {R"({"name": "boots", "cubes": [{"origin": [-5, 0, 0], "size": [2, 2, 2]},
           {"origin": [3, 0, 0], "size": [2, 2, 2]}, {"origin": [-3, 0, 0], "size": [1, 1, 1]}]})"},
       BodySlot::boots,
       std::nullopt,
       {{"boots_r", std::nullopt, "rightLeg", 2}, {"boots_l", std::nullopt, "leftLeg", 1}}},
      {"a straddling boot is not split and follows the body",
       {R"({"name": "boots", "cubes": [{"origin": [-2, 0, 0], "size": [4, 2, 2]}]})"},
       BodySlot::boots,
       std::nullopt,
       {{"boots", std::nullopt, "body", 1}}},
      {"split boots renumber the bones after them",
       {empty_bone("root"),
        R"({"name": "pair", "parent": "root", "cubes": [{"origin": [-5, 0, 0], "size": [2, 2, 2]},
           {"origin": [3, 0, 0], "size": [2, 2, 2]}]})",
        empty_bone("mid", "root"), cube_bone("tip", 6, "mid")},
       BodySlot::boots,
       "Body",
       {{"root", std::nullopt, "body", 0},
        {"pair_r", 0, std::nullopt, 1},
        {"pair_l", 0, std::nullopt, 1},
        {"mid", 0, std::nullopt, 0},
        {"tip", 3, std::nullopt, 1}}},
      {"a bone with children is not split",
       {R"({"name": "shin", "cubes": [{"origin": [-5, 0, 0], "size": [2, 2, 2]},
           {"origin": [3, 0, 0], "size": [2, 2, 2]}]})",
        cube_bone("toe", -4, "shin")},
       BodySlot::boots,
       std::nullopt,
       {{"shin", std::nullopt, "rightLeg", 2}, {"toe", 0, std::nullopt, 1}}},
      {"only boots are split",
       {R"({"name": "pair", "cubes": [{"origin": [-5, 0, 0], "size": [2, 2, 2]},
           {"origin": [3, 0, 0], "size": [2, 2, 2]}]})"},
       BodySlot::pet,
       std::nullopt,
       {{"pair", std::nullopt, "body", 2}}},
  };
  // Boots are split only when their cubes lie clear of the centre line on both sides and the bone
  // has no children. In the first split case the cubes span -5 to -3, 3 to 5 and -3 to -2, so the
  // right boot gets two and the left one. The shin keeps its child, and its mean of -4, 4 and -4
  // is below zero, so the whole piece follows the right leg.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const GeometryModel model = prepare(model_of_bones(bone_list(c.bones)), c.slot, c.follow).model;
    // This must stop the test on a mismatch, because the loop below indexes the prepared bones by
    // the expected count.
    ASSERT_EQ(model.bones.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const Hanging& want = c.expected[i];
      const ModelBone& bone = model.bones[i];
      EXPECT_EQ(bone.name, want.name) << i;
      EXPECT_EQ(bone.parent, want.parent) << want.name;
      // A bone that leaves its parent for a rig bone must lose the index and gain the name, so
      // both are compared.
      EXPECT_EQ(bone.parent_name, want.parent_name) << want.name;
      EXPECT_EQ(bone.cubes.size(), want.cubes) << want.name;
    }
  }
}

TEST(BodySlotGeometry, SplitBootsKeepTheirCubesInOrder) {
  const GeometryModel model = model_of_bones(R"([{"name": "boots", "pivot": [1, 2, 3],
    "cubes": [{"origin": [2, 0, 0], "size": [2, 2, 2]}, {"origin": [-6, 0, 0], "size": [2, 2, 2]},
              {"origin": [5, 0, 0], "size": [1, 1, 1]}, {"origin": [-9, 0, 0], "size": [1, 1, 1]}]}])");
  // prepare takes its model by value, so the original stays unchanged for the pivot comparison
  // below.
  const GeometryModel split = prepare(model, BodySlot::boots).model;
  ASSERT_EQ(split.bones.size(), 2u);
  const auto origins_x = [](const ModelBone& bone) {
    std::vector<float> xs;
    for (const ModelCube& cube : bone.cubes) xs.push_back(cube.origin[0]);
    return xs;
  };
  // The right half comes first, although the first cube of the input is on the left. The origins
  // 2, -6, 5, -9 separate into -6, -9 and 2, 5, each half in input order.
  EXPECT_EQ(origins_x(split.bones[0]), (std::vector<float>{-6, -9}));
  EXPECT_EQ(origins_x(split.bones[1]), (std::vector<float>{2, 5}));
  // Both halves keep the pivot of the bone they came from; a new one would make them turn about
  // another point.
  for (const ModelBone& half : split.bones) EXPECT_EQ(half.pivot, model.bones[0].pivot);
}

// Two bones with the same box-UV cube and face-map cube, pivots at `pivot` and `twin_pivot`.
GeometryModel twin_pair(std::string_view twin_pivot, std::string_view extra_bones = "",
                        std::string_view pivot = "[4, 10, 0]") {
  // Two numbers under uv mean box UV, which lays out all the faces from one corner, while an
  // object gives each face its own rectangle. Mirroring applies to the first kind only.
  const std::string cube = R"([{"origin": [0, 0, 0], "size": [4, 6, 2], "uv": [3, 5]},
                              {"origin": [0, 0, 0], "size": [1, 1, 1],
                               "uv": {"east": {"uv": [1, 1], "uv_size": [2, 2]}}}])";
  // The extra bones are pasted straight after the second bone, so a caller's text has to begin
  // with a comma.
  return model_of_bones(R"([{"name": "right_part", "pivot": )" + std::string(pivot) +
                        R"(, "cubes": )" + cube + R"(}, {"name": "left_part", "pivot": )" +
                        std::string(twin_pivot) + R"(, "cubes": )" + cube + "}" +
                        std::string(extra_bones) + "]");
}

TEST(BodySlotGeometry, MirrorsTheBoxUvOfPartsWithATwin) {
  // The pivots must mirror each other across x = 0 with a tolerance between 0.009 and 0.011. It
  // holds for each axis by itself: the third case is off by 0.009 in both x and y, a distance of
  // about 0.013, and still counts as a twin.
  const struct {
    std::string pivot;
    std::string twin_pivot;
    bool mirrored;
  } cases[] = {
      {"[4, 10, 0]", "[-4, 10, 0.005]", true},
      {"[4, 10, 0]", "[-4, 10, 0.02]", false},
      {"[4, 10, 0]", "[-4.009, 9.991, 0]", true},
      {"[4, 10, 0]", "[-4.011, 10, 0]", false},
      {"[4, 10, 0]", "[-4, 10.011, 0]", false},
      {"[4, 10, 0]", "[-4, 10, -0.011]", false},
      // A twin lies on the other side, even where the tolerance reaches across the centre line,
      // and a part close to it is not its own twin.
      {"[4, 10, 0]", "[4, 10, 0]", false},
      {"[0.004, 10, 0]", "[0.003, 10, 0]", false},
      {"[0.004, 10, 0]", "[-0.003, 10, 0]", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pivot + " " + c.twin_pivot);
    const GeometryModel before = twin_pair(c.twin_pivot, "", c.pivot);
    // A cape is neither attached nor split, so the bones keep their places and index 0 is still
    // right_part.
    const GeometryModel after = prepare(before, BodySlot::cape).model;
    ASSERT_EQ(after.bones.size(), 2u);
    const ModelCube& was = before.bones[0].cubes[0];
    const ModelCube& box = after.bones[0].cubes[0];
    if (!c.mirrored) {
      EXPECT_EQ(box.faces, was.faces);
      EXPECT_FALSE(box.mirrored);
    } else {
      EXPECT_TRUE(box.mirrored);
      for (std::size_t f = 0; f < kCubeFaceCount; ++f) {
        // East and west trade places, then every face reads backwards along u.
        std::size_t from = f;
        // The bare 3 and 2 are the positions of west and east among the faces, so this test
        // depends on the order of CubeFace.
        if (f == static_cast<std::size_t>(CubeFace::east)) from = 3;
        if (f == static_cast<std::size_t>(CubeFace::west)) from = 2;
        const FaceUv& old = was.faces[from];
        // An absent face would leave nothing worth comparing, so each one has to be present before
        // its values are checked.
        ASSERT_EQ(old.present, 1u) << f;
        // Reading backwards means starting at the far edge with a negative width: a face from u =
        // 5 with width 4 becomes u = 9 with width -4. The v range stays as it was.
        EXPECT_EQ(box.faces[f], (FaceUv{1, old.u + old.width, old.v, -old.width, old.height})) << f;
      }
    }
    // The face-map cube of the same bone and the whole second bone never change.
    EXPECT_EQ(after.bones[0].cubes[1].faces, before.bones[0].cubes[1].faces);
    EXPECT_FALSE(after.bones[0].cubes[1].mirrored);
    EXPECT_EQ(after.bones[1].cubes[0].faces, before.bones[1].cubes[0].faces);
    EXPECT_FALSE(after.bones[1].cubes[0].mirrored);
  }
}

TEST(BodySlotGeometry, AModelThatMirrorsItselfIsNotMirroredAgain) {
  // These pivots are a matching pair by the table above, yet the single cube with its own mirror
  // flag in the third bone turns mirroring off for the whole model.
  const GeometryModel before =
      twin_pair("[-4, 10, 0]",
                R"(, {"name": "m", "cubes": [{"size": [1, 1, 1], "uv": [0, 0], "mirror": true}]})");
  const GeometryModel after = prepare(before, BodySlot::cape).model;
  EXPECT_EQ(after.bones[0].cubes[0].faces, before.bones[0].cubes[0].faces);
  EXPECT_FALSE(after.bones[0].cubes[0].mirrored);
  // The flag that the model set itself must survive.
  EXPECT_TRUE(after.bones[2].cubes[0].mirrored);
}

// A model of texture 64 x 32 whose one face reaches down to v + height = `reach`.
GeometryModel sheet_model(int reach = 16) {
  const std::string text = R"({"minecraft:geometry": [{"description": {"identifier": "geometry.s",
      "texture_width": 64, "texture_height": 32}, "bones": [{"name": "a", "cubes": [{"size": [1, 1, 1],
      "uv": {"north": {"uv": [0, 0], "uv_size": [1, )" +
                           std::to_string(reach) + "]}}}]}]}]}";
  auto parsed = parse_baked_geometry(text);
  if (!std::holds_alternative<GeometryModel>(parsed)) {
    // The ASSERT macros return without a value and cannot be used in a function that returns a
    // model, so the failure is recorded and an empty model goes back.
    ADD_FAILURE() << "sheet model does not parse";
    return GeometryModel{};
  }
  return std::get<GeometryModel>(std::move(parsed));
}

TEST(BodySlotGeometry, RecognisesVerticalTextureSheets) {
  // A sheet needs the model's own width, a height that is a whole multiple of at least three, and
  // faces that stay within one frame. For the 64 x 32 model a height of 96 gives 96 / 32 = 3
  // frames; a height of 64 would give two and is taken as a larger texture, and a face reaching 33
  // no longer fits.
  const struct {
    std::string what;
    bool sheet;
    std::uint32_t width;
    std::uint32_t height;
    int reach;
    // One frame means that the texture is not a sheet.
    std::uint32_t frames;
    float model_width;
    float model_height;
  } cases[] = {
      {"three frames", true, 64, 96, 16, 3, 64, 32},
      {"ten frames", true, 64, 320, 16, 10, 64, 32},
      {"faces reaching the model's height still fit", true, 64, 96, 32, 3, 64, 32},
      {"two frames are a larger texture", true, 64, 64, 16, 1, 64, 64},
      {"another width is a larger texture", true, 32, 96, 16, 1, 32, 96},
      {"no whole multiple", true, 64, 100, 16, 1, 64, 100},
      {"faces beyond the model's height", true, 64, 96, 33, 1, 64, 96},
      {"without sizes the model keeps its texture", false, 64, 96, 16, 1, 64, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const BodySlotGeometry worn = prepare_body_slot_geometry(
        sheet_model(c.reach), BodySlot::hat, std::nullopt, c.sheet, c.width, c.height);
    EXPECT_EQ(worn.sheet_frames, c.frames);
    EXPECT_EQ(worn.sheet_frame_time, 0.2f);
    // A sheet keeps the model's size, which is that of one frame. Any other known texture replaces
    // it with its real size, and an unknown one leaves it alone.
    EXPECT_EQ(worn.model.texture_width, c.model_width);
    EXPECT_EQ(worn.model.texture_height, c.model_height);
  }
}

TEST(BodySlotGeometry, BrokenModelTextureSizesNeverMakeASheet) {
  // Each of these would break a plain conversion and division: NaN, infinity and -32 have no value
  // as an unsigned integer, and 0.5 truncates to a zero divisor.
  const float sizes[] = {0.0f, -32.0f, NAN, INFINITY, 0.5f};
  for (const float height : sizes) {
    GeometryModel model = sheet_model();
    // The size is set after parsing because JSON text cannot express NaN or infinity.
    model.texture_height = height;
    const BodySlotGeometry worn =
        prepare_body_slot_geometry(model, BodySlot::hat, std::nullopt, true, 64, 96);
    EXPECT_EQ(worn.sheet_frames, 1u) << height;
    EXPECT_EQ(worn.model.texture_height, 96.0f) << height;
  }
  // A fractional model size converts by truncation.
  GeometryModel model = sheet_model();
  // 64.9 becomes 64 and matches the texture width, and 32.5 becomes 32, so 128 / 32 gives 4
  // frames. Rounding to 65 would miss the width and find no sheet.
  model.texture_width = 64.9f;
  model.texture_height = 32.5f;
  EXPECT_EQ(
      prepare_body_slot_geometry(model, BodySlot::hat, std::nullopt, true, 64, 128).sheet_frames,
      4u);
}

TEST(BodySlotGeometry, GlowComesFromTheNameOrTheParent) {
  // The word is found in any case and anywhere in the name, and its first occurrence counts. Up to
  // two digits directly after it give the level, capped at 15: glow123 reads 12 and glow20 drops
  // to 15. Without such digits the level is 15. A level of 0 is still a value, unlike a name
  // without the word.
  const struct {
    std::string name;
    std::optional<std::uint8_t> glow;
  } names[] = {
      {"GlowRing", 15},       {"eye_glow7", 7},  {"glow123", 12},
      {"glow20", 15},         {"GLOW", 15},      {"myglow0", 0},
      {"glow_5", 15},         {"glowglow3", 15}, {"glo_w", std::nullopt},
      {"ring", std::nullopt}, {"glow09", 9},
  };
  for (const auto& c : names) {
    const GeometryModel model =
        prepare(model_of_bones(bone_list({empty_bone(c.name)})), BodySlot::cape).model;
    EXPECT_EQ(model.bones[0].glow, c.glow) << c.name;
  }

  // Children glow like their parent as it stands after attaching; a glowing name of their own
  // wins. The gloves leave their glowing root, so they do not glow.
  const GeometryModel model =
      prepare(model_of_bones(
                  bone_list({empty_bone("glow3"), empty_bone("plain", "glow3"),
                             empty_bone("inner_glow9", "plain"),
                             empty_bone("deeper", "inner_glow9"), empty_bone("handsglow"),
                             cube_bone("l", 4, "handsglow"), cube_bone("r", -4, "handsglow")})),
              BodySlot::left_hand)
          .model;
  // In input order: plain takes 3 from its parent, deeper takes 9 from inner_glow9 rather than 3
  // from the root, and handsglow has no digits and gets 15.
  const std::optional<std::uint8_t> expected[] = {3, 3, 9, 9, 15, std::nullopt, std::nullopt};
  ASSERT_EQ(model.bones.size(), std::size(expected));
  for (std::size_t i = 0; i < model.bones.size(); ++i) {
    EXPECT_EQ(model.bones[i].glow, expected[i]) << model.bones[i].name;
  }
}

TEST(BodySlotGeometry, HostileGeometryGivesItsMessageOrAModel) {
  // The value 1e39 lies beyond the largest float, about 3.4e38, so the fifth text drives sizes,
  // pivots and UVs out of range. The last one adds repeated empty names, an unknown parent, a long
  // digit run and a boot of zero size.
  const struct {
    std::string text;
    std::string message;  // empty: the text parses and must prepare
  } cases[] = {
      {"", "malformed geometry json: "},
      {"{}", "no geometry found in file"},
      {R"({"minecraft:geometry": []})", "no geometry found in file"},
      {R"({"minecraft:geometry": [{"description": {"identifier": "x"}, "bones": [
          {"name": "a", "parent": "b"}, {"name": "b", "parent": "a"}]}]})",
       "cyclic or self-parented bones: "},
      {R"({"minecraft:geometry": [{"description": {"identifier": "x", "texture_width": 1e39,
          "texture_height": -1e39}, "bones": [{"name": "boots", "pivot": [1e39, -1e39, 0],
          "cubes": [{"origin": [1e39, 0, 0], "size": [-1e39, 1, 1], "uv": [1e39, -1e39]},
                    {"origin": [-1e39, 0, 0], "size": [1, 1, 1], "uv": [0, 0]}]},
          {"name": "twin", "pivot": [-1e39, -1e39, 0], "cubes": [{"size": [1e39, 1e39, 1e39],
          "uv": [0, 0]}]}]}]})",
       ""},
      {R"({"minecraft:geometry": [{"description": {"identifier": "x"}, "bones": [
          {"name": "", "parent": "nowhere"}, {"name": "", "parent": "nowhere"}, {"name": "glow99999"},
          {"name": "boots", "cubes": [{"origin": [-0, 0, 0], "size": [-0, 0, 0]}]}]}]})",
       ""},
  };
  const std::optional<std::string_view> follows[] = {std::nullopt, "head", "Right_Leg", ""};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_baked_geometry(c.text);
    if (const auto* error = std::get_if<GeometryError>(&parsed)) {
      const std::string text = format_geometry_error(*error);
      // Only the start is compared, since the rest of a message may carry details of the
      // particular error. An empty prefix matches everything, so the next check catches a text
      // that should have parsed.
      EXPECT_EQ(text.substr(0, c.message.size()), c.message);
      EXPECT_FALSE(c.message.empty()) << text;
      continue;
    }
    ASSERT_TRUE(c.message.empty()) << "expected " << c.message;
    // Every slot is combined with every follow name, with and without a texture size, because each
    // takes its own way through attaching, splitting and sheet detection.
    for (std::size_t s = 0; s < kBodySlotCount; ++s) {
      for (const auto& follow : follows) {
        for (const bool sheet : {false, true}) {
          // The parsed model is copied for each call, so no run sees the changes of an earlier
          // one.
          const BodySlotGeometry worn = prepare_body_slot_geometry(
              std::get<GeometryModel>(parsed), static_cast<BodySlot>(s), follow, sheet, 64, 4096);
          EXPECT_GE(worn.sheet_frames, 1u);
          for (std::size_t i = 0; i < worn.model.bones.size(); ++i) {
            const auto& parent = worn.model.bones[i].parent;
            // A parent must come before its child, so that a single forward pass over the bones
            // finds each parent already handled; the split of the boots has to keep this true.
            EXPECT_TRUE(!parent || *parent < i);
          }
        }
      }
    }
  }
}

TEST(BodySlotGeometry, ABrokenModelIsAFaultNotACrash) {
  GeometryModel model = model_of_bones(bone_list({empty_bone("a"), empty_bone("b")}));
  // Bone 0 now points to a later bone, which breaks the parent-first order. The value 7 further
  // down points past the two bones altogether.
  model.bones[0].parent = 1;
  EXPECT_THROW(prepare(model, BodySlot::hat), Fault);
  model.bones[0].parent = 7;
  EXPECT_THROW(prepare(model, BodySlot::boots), Fault);
  // The parent is repaired so that the slot, one past the last valid value, is the sole cause of
  // the next fault.
  model.bones[0].parent = std::nullopt;
  EXPECT_THROW(prepare(model, static_cast<BodySlot>(kBodySlotCount)), Fault);
  // The same model with a real slot passes, which shows that the faults above came from the damage
  // and not from the model itself.
  EXPECT_NO_THROW(prepare(model, BodySlot::pet));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
