// Fallback jobs of one registry render on four threads while the registry removes their asset and
// replaces the game textures; run under ThreadSanitizer by the tsan workflow.
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/nameplate/material/cpu/op_graph.hpp"
#include "nameplate/fallback/fallback_region.hpp"
#include "nameplate/live/fallback_ticket.hpp"
#include "nameplate/live/nameplate_registry.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::OpGraph;

// Noise tinted by a vanilla texture of the job's map.
std::shared_ptr<const NameplateBundle> noise_bundle() {
  OpGraph g;
  g.graph.textures = {MaterialTexture{VanillaTextureId{0}}};
  const std::uint16_t uv = g.add(NodeKind::TagUV, ValueType::vec2);
  const std::uint16_t position = g.add(NodeKind::PixelPos, ValueType::vec2);
  const std::uint16_t noise = g.add(NodeKind::Fbm, ValueType::scalar,
                                    {position, kNoOpSlot, kNoOpSlot, kNoOpSlot}, {5, 8, 0, 4});
  const std::uint16_t sky = g.add(NodeKind::VanillaTexture, ValueType::vec4,
                                  {uv, kNoOpSlot, kNoOpSlot, kNoOpSlot}, {1, 0, 0, 0});
  const std::uint16_t black = g.constant(ValueType::vec4, {0, 0, 0, 1});
  // Mixes from black to the sky colour by the noise, so the texture a job reads shows in its
  // pixels.
  g.output(g.add(NodeKind::mix, ValueType::vec4, {black, sky, noise, kNoOpSlot}));
  auto bundle = std::make_shared<NameplateBundle>();
  bundle->materials.push_back(g.graph);
  return bundle;
}

std::shared_ptr<const JobTextureMap> sky_textures(std::uint8_t red) {
  // The map holds a single texel, so the uv does not matter and red alone tells two maps apart.
  auto map = std::make_shared<JobTextureMap>();
  (*map)["end_sky"] = PlateTexture{{red, 255, 0, 255}, 1, 1};
  return map;
}

TEST(NameplateRegistryThreads, JobsRenderWhileTheirAssetGoesAndTheTexturesChange) {
  NameplateRegistry registry = new_nameplate_registry();
  registry.game_textures = sky_textures(10);
  const std::uint32_t asset = add_nameplate_asset(registry, noise_bundle());
  const NameplateAssetSlot& slot = registry.slots.at(asset - 1);
  constexpr int kThreads = 4;
  constexpr int kJobsPerThread = 8;
  const PlateRect area{0, 0, 16, 8};
  for (int i = 0; i < kThreads * kJobsPerThread; ++i) {
    MaterialRenderJob job;
    // The job takes shared pointers of its own to the bundle and the texture map. They keep both
    // alive after the registry lets go, so rendering needs nothing from the registry.
    job.bundle = slot.bundle;
    job.textures = registry.game_textures;
    job.area = area;
    // The area of 16 x 8 is 128 pixels of four bytes, the pixel count checked at the end.
    stamp_fallback_job(job, {static_cast<std::uint64_t>(i), 0, slot.token, asset, 16 * 8 * 4});
    registry.fallback_queue.push_back(std::move(job));
  }
  std::vector<std::vector<MaterialRenderJob>> taken(kThreads);
  // The jobs leave the queue before the asset goes, because removal drops that asset's queued
  // jobs. Dealt in turn, 32 jobs give each of the four threads 8.
  for (int i = 0; !registry.fallback_queue.empty(); ++i) {
    taken[i % kThreads].push_back(std::move(registry.fallback_queue.front()));
    registry.fallback_queue.pop_front();
  }
  // Sized before the threads start and not resized while they run. Thread t touches just taken[t]
  // and results[t], so no lock is needed.
  std::vector<std::vector<RegionResult>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&taken, &results, t] {
      for (MaterialRenderJob& job : taken[t]) {
        results[t].push_back(render_fallback_region(std::move(job)));
      }
    });
  }
  // Taken before the removal, which lets go of the slot's bundle. Weak pointers watch both objects
  // without keeping them alive.
  const std::weak_ptr<const NameplateBundle> bundle = slot.bundle;
  const std::weak_ptr<const JobTextureMap> old_textures = registry.game_textures;
  // From here to the joins the registry changes while the threads may still be rendering, which is
  // the overlap under test.
  remove_nameplate_asset(registry, asset);
  registry.game_textures = sky_textures(200);
  ++registry.texture_generation;
  for (std::thread& thread : threads) thread.join();

  // A copy, since the loop below moves the results away, the first one included.
  const std::vector<std::uint32_t> first_pixels = results[0][0].pixels;
  for (std::vector<RegionResult>& list : results) {
    ASSERT_EQ(list.size(), static_cast<std::size_t>(kJobsPerThread));
    for (RegionResult& result : list) {
      EXPECT_FALSE(result.faulted);
      EXPECT_EQ(result.pixels.size(), 128u);
      EXPECT_EQ(result.pixels, first_pixels) << "the old textures throughout";
      EXPECT_FALSE(store_fallback_result(registry, std::move(result))) << "the asset is gone";
    }
  }
  // The registry gave up its references above, and the jobs lost theirs when they were moved into
  // the render, so nothing may hold the old bundle or map now.
  EXPECT_TRUE(bundle.expired());
  EXPECT_TRUE(old_textures.expired());
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
