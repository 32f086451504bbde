// What the analysis report measures of a bundle: faces, bones, springs, particles, trails, the
// wearer record and texture memory.
#include "reports/cosmetic_analysis_json.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/asset/asset_test_support.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// A cube with all faces but `dropped` present.
ModelCube cube(std::size_t dropped) {
  // Faces with an index below dropped are absent, so the cube has kCubeFaceCount - dropped quads:
  // cube(2) has 4 and cube(6) none.
  ModelCube made;
  for (std::size_t i = 0; i < kCubeFaceCount; ++i) made.faces[i].present = i < dropped ? 0 : 1;
  return made;
}

// Fills each measured part with a different amount, so that two swapped figures would show in the
// exact text.
TEST(CosmeticAnalysisJson, MeasuresFacesBonesSpringsTrailsRecordAndTextures) {
  CosmeticBundle bundle;
  GeometryModel model;
  // Bone 1 gets no cubes. It still counts as a bone but adds nothing to the quads, which are 4 + 6
  // + 0 = 10.
  model.bones.resize(3);
  model.bones[0].cubes = {cube(2)};           // two dropped faces: 4 quads
  model.bones[2].cubes = {cube(0), cube(6)};  // 6 + 0
  bundle.model = model;
  bundle.spring_bones.resize(2);
  // Each trail counts for 64 points, so three give 192.
  bundle.effects.trails.resize(3);
  // The index bytes count as well as the pixels. With the plain texture below, the total is 1024 +
  // 256 + 64 = 1344.
  bundle.textures.push_back({.name = "indexed",
                             .pixels = std::vector<std::uint8_t>(1024),
                             .indices = std::vector<std::uint8_t>(256),
                             .width = 16,
                             .height = 16});
  bundle.textures.push_back({.name = "plain", .pixels = std::vector<std::uint8_t>(64)});
  // The record size comes from the library's own estimate, so this test checks that the figure is
  // passed through and not how large it is.
  const std::string expected =
      R"({"requires":["springs","effects","trails","palettes"],"quads":10,"bones":3,"spring_bones":2,"live_particles":0,)"
      R"("trail_points":192,"record_bytes":)" +
      std::to_string(estimate_wearer_record_bytes(bundle.wearer_record)) +
      R"(,"texture_bytes":1344})";
  EXPECT_EQ(write_cosmetic_analysis_json(bundle), expected);
}

// A missing model must be reported as zeros; the keys are still written.
TEST(CosmeticAnalysisJson, ABundleWithoutModelHasNoQuadsOrBones) {
  const std::string text = write_cosmetic_analysis_json(CosmeticBundle{});
  EXPECT_NE(text.find(R"("quads":0,"bones":0,"spring_bones":0,"live_particles":0,)"
                      R"("trail_points":0,)"),
            std::string::npos)
      << text;
}

// An emitter's load is rate * lifetime plus all its bursts: 10 * 2 + 5 + 3 = 28. In the summed
// case 4 + 3 * 0.5 = 5.5 is reported as the whole number 6. An infinite rate stays infinite.
TEST(CosmeticAnalysisJson, LiveParticlesAddSteadyParticlesAndBursts) {
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    const char* label;
    std::vector<EmitterParticleLoad> loads;
    double expected;
  } cases[] = {
      {"none", {}, 0},
      {"steady and bursts", {{.name = "e", .bursts = {5, 3}, .rate = 10, .lifetime = 2}}, 28},
      {"burst without rate", {{.name = "e", .bursts = {4}, .rate = 0, .lifetime = 2}}, 4},
      {"summed", {{.name = "a", .bursts = {4}}, {.name = "b", .rate = 3, .lifetime = 0.5}}, 6},
      {"infinite rate", {{.name = "e", .rate = infinity, .lifetime = 1}}, infinity},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(worst_live_particles(c.loads), c.expected);
  }
}

TEST(CosmeticAnalysisJson, TheCompleteItemBundleUsesItsCapabilities) {
  const BundleParseResult parsed = testing::parse_bundle(testing::full_bundle_files("item"), true);
  const CosmeticBundle* bundle = testing::bundle_of(parsed);
  ASSERT_NE(bundle, nullptr);
  const std::string text = write_cosmetic_analysis_json(*bundle);
  // rfind with position 0 can match only at the start, so this tests a prefix. The capabilities
  // must appear in this order.
  EXPECT_EQ(text.rfind(R"({"requires":["controllers","effects","particles","trails","sounds",)"
                       R"("reactions","palettes","custom_colors"],"quads":)",
                       0),
            0u)
      << text;
  // 64 points correspond to a single trail.
  EXPECT_NE(text.find(R"("trail_points":64,)"), std::string::npos) << text;
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
