/*
 * Checks the built-in geometry texts against hand-written numbers: the wide and slim player, the
 * cape and the elytra. The player models come finished from baked_player_model and are compared
 * with one table, while the cape and elytra go through parse_baked_geometry, which gives either a
 * model or an error. Expected positions are in stored form, where the depth axis is turned round
 * from the document. Short inline documents at the end pin down which model parse_baked_geometry
 * picks and how it fails.
 */
#include "model/builtin_models.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/geometry_reader.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// Bones are compared by position, so bone i must be row i; a reordered bone fails even when its
// values are right. One table serves both variants because slim changes just the x origin and
// width, and in these rows just those of the arms and sleeves.
TEST(BuiltinModels, PlayerModelsMatchTheRigTable) {
  const struct {
    std::string name;
    // The model stores the parent as an index, which the test turns back into a name for this
    // comparison.
    std::optional<std::string> parent;
    ModelVec3 pivot;  // as stored: z negated
    bool has_cube;
    ModelVec3 origin_wide;  // document values, before the depth axis turns
    ModelVec3 size_wide;
    // The right arm spans x -8 to -4 when wide and -7 to -4 when slim, so its inner edge stays
    // put. The left arm starts at 4 in both and loses a unit on its outer side.
    float origin_x_slim;
    float size_x_slim;
    ModelVec2 uv;
    // Non-zero on the outer layers, which share origin and size with the bone they cover and
    // differ by this growth.
    float inflate;
  } rows[] = {
      // clang-format off
      {"root", std::nullopt, {0, 0, 0}, false, {}, {}, 0, 0, {}, 0},
      {"body", "root", {0, 24, 0}, true, {-4, 12, -2}, {8, 12, 4}, -4, 8, {16, 16}, 0},
      {"jacket", "body", {0, 24, 0}, true, {-4, 12, -2}, {8, 12, 4}, -4, 8, {16, 32}, 0.25f},
      {"head", "root", {0, 24, 0}, true, {-4, 24, -4}, {8, 8, 8}, -4, 8, {0, 0}, 0},
      {"hat", "head", {0, 24, 0}, true, {-4, 24, -4}, {8, 8, 8}, -4, 8, {32, 0}, 0.5f},
      {"rightArm", "root", {-5, 22, 0}, true, {-8, 12, -2}, {4, 12, 4}, -7, 3, {40, 16}, 0},
      {"rightSleeve", "rightArm", {-5, 22, 0}, true, {-8, 12, -2}, {4, 12, 4}, -7, 3, {40, 32}, 0.25f},
      {"leftArm", "root", {5, 22, 0}, true, {4, 12, -2}, {4, 12, 4}, 4, 3, {32, 48}, 0},
      {"leftSleeve", "leftArm", {5, 22, 0}, true, {4, 12, -2}, {4, 12, 4}, 4, 3, {48, 48}, 0.25f},
      {"rightLeg", "root", {-1.9f, 12, 0}, true, {-3.9f, 0, -2}, {4, 12, 4}, -3.9f, 4, {0, 16}, 0},
      {"rightPants", "rightLeg", {-1.9f, 12, 0}, true, {-3.9f, 0, -2}, {4, 12, 4}, -3.9f, 4, {0, 32}, 0.25f},
      {"leftLeg", "root", {1.9f, 12, 0}, true, {-0.1f, 0, -2}, {4, 12, 4}, -0.1f, 4, {16, 48}, 0},
      {"leftPants", "leftLeg", {1.9f, 12, 0}, true, {-0.1f, 0, -2}, {4, 12, 4}, -0.1f, 4, {0, 48}, 0.25f},
      // clang-format on
  };
  for (const bool slim : {false, true}) {
    const GeometryModel model = baked_player_model(slim);
    EXPECT_EQ(model.identifier, slim ? "geometry.player.slim" : "geometry.player.wide");
    EXPECT_EQ(model.texture_width, 64.0f);
    EXPECT_EQ(model.texture_height, 64.0f);
    // Fatal, because the loop below indexes the bones by row number.
    ASSERT_EQ(model.bones.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
      const auto& row = rows[i];
      const ModelBone& bone = model.bones[i];
      SCOPED_TRACE(row.name + (slim ? " slim" : " wide"));
      EXPECT_EQ(bone.name, row.name);
      // A parent found inside the model is kept as an index, and parent_name stays empty. The name
      // is filled when the parent lies outside the model, as with the cape.
      EXPECT_FALSE(bone.parent_name.has_value());
      if (row.parent) {
        ASSERT_TRUE(bone.parent.has_value());
        EXPECT_EQ(model.bones[*bone.parent].name, *row.parent);
      } else {
        EXPECT_FALSE(bone.parent.has_value());
      }
      EXPECT_EQ(bone.pivot, row.pivot);
      EXPECT_EQ(bone.rotation, (ModelVec3{0, 0, 0}));
      EXPECT_EQ(bone.spring.collide, kSpringNone);
      // root takes part in the hierarchy without a box. The fatal count also guards the access to
      // cubes[0] below.
      ASSERT_EQ(bone.cubes.size(), row.has_cube ? 1u : 0u);
      if (!row.has_cube) continue;
      const ModelCube& cube = bone.cubes[0];
      const ModelVec3 size = {slim ? row.size_x_slim : row.size_wide[0], row.size_wide[1],
                              row.size_wide[2]};
      const float origin_x = slim ? row.origin_x_slim : row.origin_wide[0];
      EXPECT_EQ(cube.size, size);
      // Turning the depth axis makes the far end of the box its new minimum, hence minus the sum
      // of origin and size. The body runs from -2 to 2 and so stays at -2; a box from 2 to 3 would
      // be stored at -3.
      EXPECT_EQ(cube.origin, (ModelVec3{origin_x, row.origin_wide[1],
                                        -(row.origin_wide[2] + row.size_wide[2])}));
      EXPECT_EQ(cube.inflate, row.inflate);
      EXPECT_TRUE(cube.box_uv);
      EXPECT_FALSE(cube.mirrored);
      // The up face of a box UV starts one depth to the right of the offset.
      EXPECT_EQ(cube.face(CubeFace::up).u, row.uv[0] + size[2]);
      EXPECT_EQ(cube.face(CubeFace::up).v, row.uv[1]);
    }
  }
}

// Goes through parse_geometry because its result also carries the issues, which a baked model
// alone would not show.
TEST(BuiltinModels, PlayerTextGivesNoIssues) {
  const GeometryParseResult parsed = parse_geometry(kPlayerGeometryText);
  ASSERT_FALSE(parsed.error.has_value());
  EXPECT_EQ(parsed.models.size(), 2u);
  EXPECT_TRUE(parsed.issues.empty());
}

TEST(BuiltinModels, CapeHangsFromTheBodyOutsideTheModel) {
  const auto parsed = parse_baked_geometry(kCapeGeometryText);
  ASSERT_TRUE(std::holds_alternative<GeometryModel>(parsed));
  const GeometryModel& cape = std::get<GeometryModel>(parsed);
  EXPECT_EQ(cape.identifier, "geometry.cape");
  EXPECT_EQ(cape.texture_width, 64.0f);
  EXPECT_EQ(cape.texture_height, 32.0f);
  ASSERT_EQ(cape.bones.size(), 1u);
  const ModelBone& bone = cape.bones[0];
  EXPECT_EQ(bone.name, "cape");
  EXPECT_FALSE(bone.parent.has_value());
  // body is not a bone of this model, so the link is kept by name and the index above stays empty.
  EXPECT_EQ(bone.parent_name, "body");
  EXPECT_EQ(bone.pivot, (ModelVec3{0, 24, -2}));
  EXPECT_EQ(bone.rotation, (ModelVec3{6, 0, 0}));
  ASSERT_EQ(bone.cubes.size(), 1u);
  const ModelCube& cube = bone.cubes[0];
  EXPECT_FALSE(cube.box_uv);
  EXPECT_EQ(cube.origin, (ModelVec3{-5, 8, -3}));
  // The fields are the present flag, u, v, width and height. The rectangles fit a box of 10 by 16
  // by 1: thin sides at columns 0 and 11, large faces at 1 and 12, and two 10 by 1 ends in row 0.
  const std::array<FaceUv, kCubeFaceCount> faces = {
      FaceUv{1, 1, 1, 10, 16}, FaceUv{1, 12, 1, 10, 16}, FaceUv{1, 0, 1, 1, 16},
      FaceUv{1, 11, 1, 1, 16}, FaceUv{1, 1, 0, 10, 1},   FaceUv{1, 11, 0, 10, 1}};
  EXPECT_EQ(cube.faces, faces);
}

TEST(BuiltinModels, ElytraMirrorsItsRightWing) {
  const auto parsed = parse_baked_geometry(kElytraGeometryText);
  ASSERT_TRUE(std::holds_alternative<GeometryModel>(parsed));
  const GeometryModel& elytra = std::get<GeometryModel>(parsed);
  EXPECT_EQ(elytra.identifier, "geometry.elytra");
  EXPECT_EQ(elytra.texture_height, 32.0f);
  ASSERT_EQ(elytra.bones.size(), 2u);
  // Both wings carry the same box, x from -5 to 5. What tells them apart is the sign of the
  // pivot's x, the sign of the z rotation and the mirror flag.
  const struct {
    std::string name;
    ModelVec3 pivot;
    ModelVec3 rotation;
    bool mirrored;
  } wings[] = {{"leftWing", {5, 24, -2}, {15, 0, -15}, false},
               {"rightWing", {-5, 24, -2}, {15, 0, 15}, true}};
  for (std::size_t i = 0; i < 2; ++i) {
    const ModelBone& bone = elytra.bones[i];
    EXPECT_EQ(bone.name, wings[i].name);
    EXPECT_EQ(bone.parent_name, "root");
    EXPECT_EQ(bone.pivot, wings[i].pivot);
    EXPECT_EQ(bone.rotation, wings[i].rotation);
    ASSERT_EQ(bone.cubes.size(), 1u);
    EXPECT_TRUE(bone.cubes[0].box_uv);
    EXPECT_EQ(bone.cubes[0].mirrored, wings[i].mirrored);
    EXPECT_EQ(bone.cubes[0].inflate, 1.0f);
    EXPECT_EQ(bone.cubes[0].origin, (ModelVec3{-5, 4, -4}));
    EXPECT_EQ(bone.cubes[0].size, (ModelVec3{10, 20, 2}));
  }
}

TEST(BuiltinModels, ParseBakedGeometryTakesTheFirstModel) {
  const auto two = parse_baked_geometry(
      R"({"minecraft:geometry": [{"description": {"identifier": "first"}, "bones": [
          {"name": "a", "tallowen:spring": true}]}, {"description": {"identifier": "second"}}]})");
  ASSERT_TRUE(std::holds_alternative<GeometryModel>(two));
  EXPECT_EQ(std::get<GeometryModel>(two).identifier, "first");
  // parse_geometry accepts an empty array without an error, so the lack of a first model has to
  // become one here.
  const auto empty = parse_baked_geometry(R"({"minecraft:geometry": []})");
  ASSERT_TRUE(std::holds_alternative<GeometryError>(empty));
  EXPECT_EQ(std::get<GeometryError>(empty), no_geometry_error());
  // A number as a bone name fails the reading itself, and the caller sees that error's own kind
  // instead of the no-geometry one.
  const auto broken = parse_baked_geometry(R"({"geometry.a": {"bones": [{"name": 1}]}})");
  ASSERT_TRUE(std::holds_alternative<GeometryError>(broken));
  EXPECT_EQ(std::get<GeometryError>(broken).kind, GeometryErrorKind::Json);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
