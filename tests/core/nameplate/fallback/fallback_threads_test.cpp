// Four threads render from one shared bundle at once, directly and through fallback jobs that
// share it and one texture map; run under ThreadSanitizer by the tsan workflow.
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/nameplate/material/cpu/op_graph.hpp"
#include "nameplate/fallback/fallback_region.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::OpGraph;

// Noise over a bundle texture, tinted by a vanilla texture of the job's map.
std::shared_ptr<const NameplateBundle> textured_noise_bundle() {
  // The noise node's output is the third input of the mix and the two texture reads are the first
  // two, so all three sources reach the one output that the threads compare.
  OpGraph g;
  // Order matters here: the sky node passes 1 as its first parameter, the place of the vanilla
  // texture in this list.
  g.graph.textures = {MaterialTexture{BundleTextureIndex{0}}, MaterialTexture{VanillaTextureId{0}}};
  const std::uint16_t uv = g.add(NodeKind::TagUV, ValueType::vec2);
  const std::uint16_t position = g.add(NodeKind::PixelPos, ValueType::vec2);
  const std::uint16_t noise = g.add(NodeKind::Fbm, ValueType::scalar,
                                    {position, kNoOpSlot, kNoOpSlot, kNoOpSlot}, {5, 8, 0, 4});
  const std::uint16_t texel =
      g.add(NodeKind::BundleTexture, ValueType::vec4, {uv, kNoOpSlot, kNoOpSlot, kNoOpSlot});
  const std::uint16_t sky = g.add(NodeKind::VanillaTexture, ValueType::vec4,
                                  {uv, kNoOpSlot, kNoOpSlot, kNoOpSlot}, {1, 0, 0, 0});
  const std::uint16_t mixed = g.add(NodeKind::mix, ValueType::vec4, {texel, sky, noise, kNoOpSlot});
  g.output(mixed);
  auto bundle = std::make_shared<NameplateBundle>();
  bundle->materials.push_back(g.graph);
  PlateTexture texture{{}, 4, 4};
  // Sixteen four-byte texels fill the 4 by 4 plate, and i in the red byte makes them all
  // different, so reading a wrong texel can change the result.
  for (std::uint8_t i = 0; i < 16; ++i) texture.rgba.insert(texture.rgba.end(), {i, 0, 200, 255});
  bundle->textures.push_back(texture);
  return bundle;
}

TEST(FallbackThreads, JobsShareOneBundleAcrossThreads) {
  const std::shared_ptr<const NameplateBundle> bundle = textured_noise_bundle();
  auto map = std::make_shared<JobTextureMap>();
  (*map)["end_sky"] = PlateTexture{{255, 255, 0, 255}, 1, 1};
  const std::shared_ptr<const JobTextureMap> textures = map;
  const PlateRect area{0, 0, 16, 8};

  MaterialUniformInput uniforms;
  uniforms.area = area;
  const JobTextureLookup lookup(*textures);
  // Rendered on this thread before the others start, as the reference for both paths. An area of
  // 16 by 8 gives the 128 pixels asserted next.
  const std::vector<std::uint32_t> expected =
      render_material_region(bundle->materials[0], uniforms, bundle->textures, lookup);
  // A failed ASSERT returns from the test, which is harmless here because no thread is joinable
  // yet.
  ASSERT_EQ(expected.size(), 128u);

  constexpr int kThreads = 4;
  constexpr int kRounds = 20;
  // Each thread writes only its own int, so the counters need no lock or atomic.
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it; the rest is captured by reference and
    // outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        if (render_material_region(bundle->materials[0], uniforms, bundle->textures, lookup) !=
            expected) {
          ++mismatches[t];
        }
        MaterialRenderJob job;
        job.bundle = bundle;
        job.textures = textures;
        job.area = area;
        if (render_fallback_region(std::move(job)).pixels != expected) ++mismatches[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
  // The joins end all jobs, so a count above 1 would mean that a render kept a handle to the
  // bundle.
  EXPECT_EQ(bundle.use_count(), 1);
  EXPECT_EQ(textures.use_count(), 2);  // this test's two handles
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
