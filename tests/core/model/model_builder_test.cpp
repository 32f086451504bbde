/*
 * Checks how geometry JSON becomes a GeometryModel: bone order and parent indices, texture
 * rectangles for cube faces, the reversed depth axis, spring settings, locators and texture sizes.
 * Tables pair JSON snippets with expected values; model_of_bones takes just a bone list, while
 * parse_ok and parse_geometry take a whole document and hand back the full result with its issues
 * or error. Bone order is also checked against order_by_passes, a slow reference that works from
 * names and parent names alone, so random hierarchies need no hand-written answers. The tests
 * share no state.
 */
#include "model/model_builder.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/texture_uv.hpp"
#include "model_test_support.hpp"
#include "util/hash.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// Parents are compared as indices into the reordered list, not into the JSON. In the second case c
// waits while p and then d are placed in the first pass, so c ends up last and both children hold
// index 0.
TEST(ModelBuilder, PlacesParentsBeforeChildren) {
  const struct {
    std::string bones;
    std::vector<std::string> order;
    std::vector<std::optional<std::uint32_t>> parents;
  } cases[] = {
      // Listed parents first: document order stays.
      {R"([{"name": "r"}, {"name": "a", "parent": "r"}, {"name": "b", "parent": "a"}])",
       {"r", "a", "b"},
       {std::nullopt, 0u, 1u}},
      // A child before its parent waits for the next pass.
      {R"([{"name": "c", "parent": "p"}, {"name": "p"}, {"name": "d", "parent": "p"}])",
       {"p", "d", "c"},
       {std::nullopt, 0u, 0u}},
      // A chain written backwards takes one pass per link.
      {R"([{"name": "c", "parent": "b"}, {"name": "b", "parent": "a"}, {"name": "a"}])",
       {"a", "b", "c"},
       {std::nullopt, 0u, 1u}},
      // A repeated name: children attach to the last bone of that name.
      {R"([{"name": "x"}, {"name": "k", "parent": "x"}, {"name": "x", "parent": "r"},
           {"name": "r"}])",
       {"x", "r", "x", "k"},
       {std::nullopt, std::nullopt, 1u, 2u}},
  };
  for (const auto& c : cases) {
    const GeometryModel model = model_of_bones(c.bones);
    EXPECT_EQ(bone_names(model), c.order) << c.bones;
    std::vector<std::optional<std::uint32_t>> parents;
    for (const ModelBone& bone : model.bones) parents.push_back(bone.parent);
    EXPECT_EQ(parents, c.parents) << c.bones;
  }
}

// The placement passes as described: walk the unplaced bones in document order, place those
// whose parent is absent, unknown or placed, repeat until a pass places nothing.
std::optional<std::vector<std::size_t>> order_by_passes(const std::vector<std::string>& names,
                                                        const std::vector<std::string>& parents) {
  const std::size_t n = names.size();
  // Finds the document index of a bone's parent, or nothing when the name is empty or unknown.
  auto target = [&](std::size_t bone) -> std::optional<std::size_t> {
    if (parents[bone].empty()) return std::nullopt;
    std::optional<std::size_t> found;
    // The loop runs on after a match so that the last bone of a repeated name wins. A bone can
    // find itself this way, which makes it a cycle of one.
    for (std::size_t i = 0; i < n; ++i) {
      if (names[i] == parents[bone]) found = i;
    }
    return found;
  };
  std::vector<bool> placed(n, false);
  std::vector<std::size_t> order;
  while (order.size() < n) {
    bool any = false;
    // A bone placed earlier in this pass already counts for the ones after it, so a chain listed
    // parents first is finished in a single pass.
    for (std::size_t i = 0; i < n; ++i) {
      if (placed[i]) continue;
      const std::optional<std::size_t> parent = target(i);
      if (!parent || placed[*parent]) {
        placed[i] = true;
        order.push_back(i);
        any = true;
      }
    }
    // A pass that places nothing leaves bones that wait on each other or on themselves, and
    // further passes would change nothing. An empty result therefore means a cycle, and this exit
    // also keeps the outer loop from running forever.
    if (!any) return std::nullopt;
  }
  return order;
}

TEST(ModelBuilder, OrderEqualsRepeatedPassesOnRandomHierarchies) {
  // The seed is fixed, so every run builds the same hierarchies and a failing one can be
  // reproduced.
  std::uint64_t seed = 0x0bde5;
  int cyclic = 0;
  int ordered = 0;
  for (int round = 0; round < 300; ++round) {
    const std::size_t n = 1 + splitmix64_next(seed) % 12;
    std::vector<std::string> names;
    std::vector<std::string> parents;
    std::string bones = "[";
    for (std::size_t i = 0; i < n; ++i) {
      // Few names, so that repeats, self-parents, cycles and unknown parents all occur.
      names.push_back("b" + std::to_string(splitmix64_next(seed) % (n + 1)));
      // With n = 4, names run from b0 to b4 and pick from 0 to 6: 0 to 4 name a parent, which may
      // or may not exist, while 5 and 6 leave the bone without one.
      const std::uint64_t pick = splitmix64_next(seed) % (n + 3);
      parents.push_back(pick < n + 1 ? "b" + std::to_string(pick) : "");
      if (i > 0) bones += ", ";
      bones += "{\"name\": \"" + names[i] + "\"";
      // A bone without a parent omits the key altogether instead of writing an empty string.
      if (!parents[i].empty()) bones += ", \"parent\": \"" + parents[i] + "\"";
      bones += "}";
    }
    bones += "]";
    const std::string text = R"({"minecraft:geometry": [{"bones": )" + bones + "}]}";
    const GeometryParseResult result = parse_geometry(text);
    const std::optional<std::vector<std::size_t>> expected = order_by_passes(names, parents);
    // Where the reference finds no order the parser must fail with CyclicBones, and there is no
    // model to compare, so the round ends here.
    if (!expected) {
      ASSERT_TRUE(result.error.has_value()) << text;
      EXPECT_EQ(result.error->kind, GeometryErrorKind::CyclicBones) << text;
      ++cyclic;
      continue;
    }
    ++ordered;
    ASSERT_FALSE(result.error.has_value()) << text;
    const GeometryModel& model = result.models.at(0);
    ASSERT_EQ(model.bones.size(), n);
    // Each bone's parent is the last bone of its parent's name, at that bone's place.
    std::vector<std::size_t> place(n);
    // Inverts the order, from document index to place in the model. An order of {1, 2, 0} gives
    // place[1] = 0, place[2] = 1 and place[0] = 2.
    for (std::size_t i = 0; i < n; ++i) place[(*expected)[i]] = i;
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_EQ(model.bones[i].name, names[(*expected)[i]]) << text << " at " << i;
      // Code that walks the bones once from the front relies on this: a parent's index is always
      // below its child's.
      if (model.bones[i].parent) {
        EXPECT_LT(*model.bones[i].parent, i) << text;
      }
      // Stays empty for a bone with no parent or an unknown one, since no generated name matches.
      // Otherwise the last match overwrites earlier ones, as in target above.
      std::optional<std::uint32_t> parent;
      for (std::size_t j = 0; j < n; ++j) {
        if (names[j] == parents[(*expected)[i]]) parent = static_cast<std::uint32_t>(place[j]);
      }
      EXPECT_EQ(model.bones[i].parent, parent) << text << " at " << i;
    }
  }
  // The generator must reach both outcomes often.
  EXPECT_GT(cyclic, 50);
  EXPECT_GT(ordered, 50);
}

// The chain is written backwards, the worst case for repeated passes: they would place one bone
// per pass and visit about 1.25 billion unplaced bones in total. A recursive walk would nest
// 50,000 calls deep.
TEST(ModelBuilder, DeepChainsNeedNoRecursion) {
  // 50,000 bones, each the parent of the one before it.
  std::string bones = "[";
  const int count = 50000;
  for (int i = 0; i < count; ++i) {
    if (i > 0) bones += ',';
    bones += "{\"name\":\"" + std::to_string(i) + "\"";
    // The last bone gets no parent and is the root. Without this condition it would name a bone
    // that does not exist.
    if (i + 1 < count) bones += ",\"parent\":\"" + std::to_string(i + 1) + "\"";
    bones += '}';
  }
  bones += ']';
  const GeometryModel model = model_of_bones(bones);
  ASSERT_EQ(model.bones.size(), static_cast<std::size_t>(count));
  // The order comes out fully reversed: root "49999" first, and "0" last with its parent right
  // before it at index 49998.
  EXPECT_EQ(model.bones.front().name, std::to_string(count - 1));
  EXPECT_EQ(model.bones.back().name, "0");
  EXPECT_EQ(model.bones.back().parent, static_cast<std::uint32_t>(count - 2));
}

// An unknown parent is no error: the bone becomes a root and keeps the name in parent_name. A
// parent found in the model is stored as an index, and parent_name stays empty.
TEST(ModelBuilder, ParentOutsideTheModelIsKeptByName) {
  const GeometryModel model =
      model_of_bones(R"([{"name": "cape", "parent": "body"}, {"name": "x", "parent": "cape"}])");
  ASSERT_EQ(model.bones.size(), 2u);
  EXPECT_EQ(model.bones[0].parent, std::nullopt);
  EXPECT_EQ(model.bones[0].parent_name, "body");
  EXPECT_EQ(model.bones[1].parent, 0u);
  EXPECT_EQ(model.bones[1].parent_name, std::nullopt);
}

// The leading 1 sets the present flag, which the comparison loop below reads to choose what to
// check.
FaceUv face(float u, float v, float w, float h) {
  return FaceUv{1, u, v, w, h};
}
constexpr FaceUv kAbsent{};

// For a box of width w, height h and depth d at (u, v), the side faces lie in a row at v + d: west
// at u, north at u + d, east at u + d + w, south at u + 2d + w. Up sits at (u + d, v) and down at
// (u + d + w, v + d) with negative height. Size 3, 2, 1 at the origin thus puts south at (5, 1)
// and east at (4, 1).
TEST(ModelBuilder, ExpandsBoxAndFaceMapUvs) {
  using Faces = std::array<FaceUv, kCubeFaceCount>;  // south, north, east, west, up, down
  const struct {
    std::string bone;
    // A flipped face starts at its right edge and has negative width: south at 24 with width 8
    // becomes 32 with width -8.
    Faces faces;
    // True when "uv" is a pair of numbers, false when it is a map of faces.
    bool box_uv;
    bool mirrored;
  } cases[] = {
      {R"({"name": "a", "cubes": [{"size": [8, 8, 8], "uv": [0, 0]}]})",
       {face(24, 8, 8, 8), face(8, 8, 8, 8), face(16, 8, 8, 8), face(0, 8, 8, 8), face(8, 0, 8, 8),
        face(16, 8, 8, -8)},
       true,
       false},
      // Mirrored: east and west trade places, every face flips.
      {R"({"name": "a", "cubes": [{"size": [8, 8, 8], "uv": [0, 0], "mirror": true}]})",
       {face(32, 8, -8, 8), face(16, 8, -8, 8), face(8, 8, -8, 8), face(24, 8, -8, 8),
        face(16, 0, -8, 8), face(24, 8, -8, -8)},
       true,
       true},
      // The bone's mirror applies unless the cube says otherwise.
      {R"({"name": "a", "mirror": true, "cubes": [{"size": [8, 8, 8], "uv": [0, 0]}]})",
       {face(32, 8, -8, 8), face(16, 8, -8, 8), face(8, 8, -8, 8), face(24, 8, -8, 8),
        face(16, 0, -8, 8), face(24, 8, -8, -8)},
       true,
       true},
      {R"({"name": "a", "mirror": true, "cubes": [{"size": [8, 8, 8], "uv": [0, 0],
                                                  "mirror": false}]})",
       {face(24, 8, 8, 8), face(8, 8, 8, 8), face(16, 8, 8, 8), face(0, 8, 8, 8), face(8, 0, 8, 8),
        face(16, 8, 8, -8)},
       true,
       false},
      // Sizes are floored and taken without sign; faces below a pixel are dropped.
      {R"({"name": "a", "cubes": [{"size": [4, 0.5, 4], "uv": [10, 20]}]})",
       {kAbsent, kAbsent, kAbsent, kAbsent, face(14, 20, 4, 4), face(18, 24, 4, -4)},
       true,
       false},
      {R"({"name": "a", "cubes": [{"size": [-3.5, 2.9, 1], "uv": [0, 0]}]})",
       {face(5, 1, 3, 2), face(1, 1, 3, 2), face(4, 1, 1, 2), face(0, 1, 1, 2), face(1, 0, 3, 1),
        face(4, 1, 3, -1)},
       true,
       false},
      // Face maps ignore mirror; faces without a size, or below the minimum, are not drawn.
      {R"({"name": "a", "mirror": true, "cubes": [{"size": [1, 1, 1], "mirror": true, "uv": {
           "north": {"uv": [1, 2], "uv_size": [3, -4]}, "up": {"uv": [5, 6]},
           "down": {"uv": [0, 0], "uv_size": [0.00005, 1]}, "east": {"uv": [0, 0], "uv_size":
           [0.0001, 1]}, "South": {"uv": [0, 0], "uv_size": [1, 1]}}}]})",
       {kAbsent, face(1, 2, 3, -4), face(0, 0, 0.0001f, 1), kAbsent, kAbsent, kAbsent},
       false,
       false},
  };
  for (const auto& c : cases) {
    const GeometryModel model = model_of_bones("[" + c.bone + "]");
    ASSERT_EQ(model.bones.size(), 1u) << c.bone;
    ASSERT_EQ(model.bones[0].cubes.size(), 1u) << c.bone;
    const ModelCube& cube = model.bones[0].cubes[0];
    for (std::size_t f = 0; f < kCubeFaceCount; ++f) {
      // For a face that is not drawn just the flag counts; its other fields are not compared. In
      // the face map, "South" with a capital is not recognised, and a width of 0.0001 is still
      // kept while 0.00005 is not.
      if (c.faces[f].present == 0) {
        EXPECT_EQ(cube.faces[f].present, 0u) << c.bone << " face " << f;
      } else {
        EXPECT_EQ(cube.faces[f], c.faces[f]) << c.bone << " face " << f;
      }
    }
    EXPECT_EQ(cube.box_uv, c.box_uv) << c.bone;
    EXPECT_EQ(cube.mirrored, c.mirrored) << c.bone;
  }
}

// Depth is negated for pivots, origins and locators, while sizes and rotations keep their values
// and signs.
TEST(ModelBuilder, TurnsTheDepthAxisAround) {
  const GeometryModel model = model_of_bones(R"([
    {"name": "a", "pivot": [0, 24, 2], "rotation": [6, -7, 8],
     "cubes": [{"origin": [-5, 8, 2], "size": [10, 16, 1], "inflate": 0.25, "rotation": [1, 2, 3]},
               {"origin": [1, 2, 3], "size": [1, 1, -4], "pivot": [4, 5, 6]}],
     "locators": {"tip": [1, 2, 3]}}])");
  ASSERT_EQ(model.bones.size(), 1u);
  const ModelBone& bone = model.bones[0];
  EXPECT_EQ(bone.pivot, (ModelVec3{0, 24, -2}));
  EXPECT_EQ(bone.rotation, (ModelVec3{6, -7, 8}));
  ASSERT_EQ(bone.cubes.size(), 2u);
  // Negating depth turns the box's far side into its near one, so the origin moves by the size as
  // well: -(2 + 1) = -3.
  EXPECT_EQ(bone.cubes[0].origin, (ModelVec3{-5, 8, -3}));
  EXPECT_EQ(bone.cubes[0].size, (ModelVec3{10, 16, 1}));
  // Without a pivot of its own the cube turns about its centre: -5 + 10 / 2 = 0, 8 + 16 / 2 = 16
  // and -(2 + 1 / 2) = -2.5. The inflate value plays no part.
  EXPECT_EQ(bone.cubes[0].pivot, (ModelVec3{0, 16, -2.5f}));
  EXPECT_EQ(bone.cubes[0].inflate, 0.25f);
  EXPECT_EQ(bone.cubes[0].rotation, (ModelVec3{1, 2, 3}));
  // A negative size goes through the same formula, -(3 + -4) = 1, and is itself kept as written.
  EXPECT_EQ(bone.cubes[1].origin, (ModelVec3{1, 2, 1}));
  EXPECT_EQ(bone.cubes[1].size, (ModelVec3{1, 1, -4}));
  EXPECT_EQ(bone.cubes[1].pivot, (ModelVec3{4, 5, -6}));
  ASSERT_EQ(bone.locators.size(), 1u);
  EXPECT_EQ(bone.locators[0].offset, (ModelVec3{1, 2, -3}));
}

TEST(ModelBuilder, ReadsSpringSettingsWithTheirIssues) {
  // The fields run stiffness, damping, gravity, drag, limit, collide. An empty object already
  // turns the spring on with these values.
  const SpringSettings defaults{0.4f, 0.2f, 0.6f, 0.1f, 50.0f, kSpringCollideTrue};
  // The result for a bone without a spring. Null and false ask for it silently; other values that
  // are not objects give it too, but with an issue.
  const SpringSettings none{};
  const std::string path = "geometry.test.bones.tail.tallowen:spring";
  const struct {
    std::string spring;
    SpringSettings settings;
    // Issues are listed in the order the keys appear in the JSON. An out-of-range number is
    // clamped and the issue carries the number as read, so stiffness 2 is stored as 1 and reported
    // as 2, and 1e400 is reported as infinity. A wrong type leaves the default in place and
    // reports 0.
    std::vector<ModelIssue> issues;
  } cases[] = {
      {"null", none, {}},
      {"false", none, {}},
      {"true", none, {{ModelIssueKind::SpringNotObject, 0.0, path}}},
      {"3", none, {{ModelIssueKind::SpringNotObject, 0.0, path}}},
      {"\"soft\"", none, {{ModelIssueKind::SpringNotObject, 0.0, path}}},
      {"[]", none, {{ModelIssueKind::SpringNotObject, 0.0, path}}},
      {"{}", defaults, {}},
      {R"({"stiffness": 2})",
       {1.0f, 0.2f, 0.6f, 0.1f, 50.0f, kSpringCollideTrue},
       {{ModelIssueKind::SpringOutOfRange, 2.0, path + ".stiffness"}}},
      {R"({"limit": -5})",
       {0.4f, 0.2f, 0.6f, 0.1f, 0.0f, kSpringCollideTrue},
       {{ModelIssueKind::SpringOutOfRange, -5.0, path + ".limit"}}},
      {R"({"gravity": -1, "limit": 180, "damping": 0, "drag": 1, "collide": false})",
       {0.4f, 0.0f, -1.0f, 1.0f, 180.0f, kSpringCollideFalse},
       {}},
      {R"({"gravity": 1.5, "drag": 1e400})",
       {0.4f, 0.2f, 1.0f, 1.0f, 50.0f, kSpringCollideTrue},
       {{ModelIssueKind::SpringOutOfRange, 1.5, path + ".gravity"},
        {ModelIssueKind::SpringOutOfRange, std::numeric_limits<double>::infinity(),
         path + ".drag"}}},
      {R"({"collide": 1, "damping": "0.5", "bounce": 0.3, "stiffness": 0.7})",
       {0.7f, 0.2f, 0.6f, 0.1f, 50.0f, kSpringCollideTrue},
       {{ModelIssueKind::SpringWrongType, 0.0, path + ".collide"},
        {ModelIssueKind::SpringWrongType, 0.0, path + ".damping"},
        {ModelIssueKind::SpringUnknownKey, 0.0, path + ".bounce"}}},
      {R"({"limit": null})", defaults, {{ModelIssueKind::SpringWrongType, 0.0, path + ".limit"}}},
  };
  for (const auto& c : cases) {
    // The identifier matters here because issue paths begin with it; the locator test below has a
    // model without one, and its paths start at "bones".
    const GeometryParseResult result =
        parse_ok(R"({"minecraft:geometry": [{"description": {"identifier": "geometry.test"},
                   "bones": [{"name": "tail", "tallowen:spring": )" +
                 c.spring + "}]}]}");
    ASSERT_EQ(result.models.size(), 1u) << c.spring;
    EXPECT_EQ(result.models[0].bones.at(0).spring, c.settings) << c.spring;
    EXPECT_EQ(result.issues, c.issues) << c.spring;
  }
}

// A locator needs an offset of three numbers, given as a plain array or inside an object. An
// invalid one is left out and reported, and parsing goes on.
TEST(ModelBuilder, ReadsLocatorsAndReportsBadAndRepeatedOnes) {
  const GeometryParseResult result = parse_ok(R"({"minecraft:geometry": [
    {"bones": [
      {"name": "a", "locators": {
        "obj": {"offset": [1, 2, 3], "rotation": "up"},
        "turned": {"offset": [0, 0, 0], "rotation": [10, 20, 30]},
        "short": [1, 2],
        "words": ["1", 2, 3],
        "no_offset": {"rotation": [1, 2, 3]},
        "number": 5,
        "plain": [4, 5, 6]}},
      {"name": "b", "parent": "a", "locators": {"plain": [0, 0, 0], "Plain": [0, 0, 0]}},
      {"name": "c", "locators": [1, 2, 3]}]},
    {"description": {"identifier": "geometry.other"},
     "bones": [{"name": "d", "locators": {"plain": [0, 0, 0]}}]}]})");
  ASSERT_EQ(result.models.size(), 2u);
  const std::vector<Locator>& a = result.models[0].bones.at(0).locators;
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].name, "obj");
  EXPECT_EQ(a[0].offset, (ModelVec3{1, 2, -3}));
  // A rotation that is not an array falls back to zero without an issue, since the offset alone
  // makes the locator usable.
  EXPECT_EQ(a[0].rotation, (ModelVec3{0, 0, 0}));
  EXPECT_EQ(a[1].name, "turned");
  EXPECT_EQ(a[1].rotation, (ModelVec3{10, 20, 30}));
  EXPECT_EQ(a[2].name, "plain");
  EXPECT_EQ(a[2].offset, (ModelVec3{4, 5, -6}));
  // The duplicate stays in its bone.
  EXPECT_EQ(result.models[0].bones.at(1).locators.size(), 2u);
  // An array in place of the locator map yields no locators and no issue.
  EXPECT_TRUE(result.models[0].bones.at(2).locators.empty());
  // What is absent counts too: "Plain" differs in case from "plain", and the second model may use
  // "plain" again, so neither is a duplicate.
  const std::vector<ModelIssue> expected = {
      {ModelIssueKind::LocatorInvalid, 0.0, "bones.a.locators.short"},
      {ModelIssueKind::LocatorInvalid, 0.0, "bones.a.locators.words"},
      {ModelIssueKind::LocatorInvalid, 0.0, "bones.a.locators.no_offset"},
      {ModelIssueKind::LocatorInvalid, 0.0, "bones.a.locators.number"},
      {ModelIssueKind::LocatorDuplicate, 0.0, "bones.b.locators.plain"},
  };
  EXPECT_EQ(result.issues, expected);
}

// Texture sizes are stored as floats without correction: 1e300 becomes infinity and 5e-324 becomes
// zero. The cube's 1e39 also exceeds the float range, so the sums of its UV corners can be
// infinite or not a number, and uv_fraction must still return something finite.
TEST(ModelBuilder, KeepsAnyTextureSizeAndUvFractionsStayFinite) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    std::string size;
    float stored;
  } cases[] = {{"0", 0.0f}, {"-64", -64.0f}, {"1e300", inf}, {"-1e300", -inf}, {"5e-324", 0.0f}};
  for (const auto& c : cases) {
    const GeometryParseResult result = parse_ok(R"({"minecraft:geometry": [{"texturewidth": )" +
                                                c.size + R"(, "textureheight": )" + c.size +
                                                R"(, "bones": [{"name": "a", "cubes": [
                                                   {"size": [1e39, 2, 2], "uv": [-1e39, 0]}]}]}]})");
    ASSERT_EQ(result.models.size(), 1u) << c.size;
    const GeometryModel& model = result.models[0];
    EXPECT_EQ(model.texture_width, c.stored) << c.size;
    EXPECT_EQ(model.texture_height, c.stored) << c.size;
    // Absent faces go through the check as well, so their fields must also give finite fractions.
    for (const FaceUv& uv : model.bones.at(0).cubes.at(0).faces) {
      for (const float texels : {uv.u, uv.u + uv.width, uv.v, uv.v + uv.height}) {
        EXPECT_TRUE(std::isfinite(uv_fraction(texels, model.texture_width))) << c.size;
        EXPECT_TRUE(std::isfinite(uv_fraction(texels, model.texture_height))) << c.size;
      }
    }
  }
  EXPECT_EQ(uv_fraction(16.0f, 64.0f), 0.25f);
  EXPECT_EQ(uv_fraction(16.0f, -64.0f), -0.25f);
  // Where the quotient would not be finite the fraction is 0: here a zero divisor, next infinity
  // over infinity.
  EXPECT_EQ(uv_fraction(16.0f, 0.0f), 0.0f);
  EXPECT_EQ(uv_fraction(inf, inf), 0.0f);
  // Both operands are finite, but the quotient of about 3e68 overflows a float, so checking the
  // inputs alone would not be enough.
  EXPECT_EQ(uv_fraction(3e38f, 1e-30f), 0.0f);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
