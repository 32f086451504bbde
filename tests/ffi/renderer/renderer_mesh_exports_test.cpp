// The mesh builds of a renderer and the buffers they leave.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "ffi/renderer_fixture.hpp"

extern "C" {
jint Java_org_corvinel_brisklume_Renderer_nBuildMesh(JNIEnv*, jclass, jlong, jint) noexcept;
}

namespace brisklume::ffi {
namespace BRISKLUME_TEST_FILE {

using RendererMeshes = RendererFixture;

TEST_F(RendererMeshes, StaticMeshBakesThePoseOfTheLastFrameInEitherSpace) {
  renderer_load_player(renderer(), 0, false);
  load_item(2);
  ASSERT_EQ(renderer_pose_f64(renderer(), 1.25), 0);
  scene_.error_text = "earlier";

  const std::int32_t quads = renderer_build_mesh(renderer(), 0);
  ASSERT_GT(quads, 0);
  EXPECT_EQ(scene_.mesh.glow.size(), 4 * static_cast<std::size_t>(quads));
  ASSERT_EQ(scene_.mesh.runs.size(), 2u);
  EXPECT_EQ(scene_.mesh.runs[0].slot, 0u);
  EXPECT_EQ(scene_.mesh.runs[0].built_in, 1u);
  EXPECT_EQ(scene_.mesh.runs[1].slot, 2u);
  EXPECT_EQ(scene_.mesh.runs[1].built_in, 0u);
  const std::vector<float> pixels = scene_.mesh.positions;

  // Blocks: the same vertices scaled by 1/16, y and z flipped, lifted by 1.5.
  EXPECT_EQ(Java_org_corvinel_brisklume_Renderer_nBuildMesh(nullptr, nullptr, java_handle(), 1),
            quads);
  ASSERT_EQ(scene_.mesh.positions.size(), pixels.size());
  for (std::size_t i = 0; i < pixels.size(); i += 3) {
    EXPECT_NEAR(scene_.mesh.positions[i], pixels[i] / 16, 1e-5f) << i;
    EXPECT_NEAR(scene_.mesh.positions[i + 1], -pixels[i + 1] / 16 + 1.5f, 1e-5f) << i;
    EXPECT_NEAR(scene_.mesh.positions[i + 2], -pixels[i + 2] / 16, 1e-5f) << i;
  }
  EXPECT_EQ(renderer_build_mesh(renderer(), -1), quads);
  EXPECT_EQ(scene_.mesh.positions, pixels);

  EXPECT_EQ(scene_.clock, 1.25);  // no build moves the clock
  EXPECT_EQ(error(), "earlier");  // nor writes the error text
}

TEST_F(RendererMeshes, StaticMeshOfAnEmptyRendererIsEmpty) {
  EXPECT_EQ(renderer_build_mesh(renderer(), 0), 0);
  EXPECT_TRUE(scene_.mesh.positions.empty());
  EXPECT_TRUE(scene_.mesh.runs.empty());
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume::ffi
