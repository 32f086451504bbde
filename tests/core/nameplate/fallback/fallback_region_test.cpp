/*
 * Checks how a render job becomes a block of pixels when it is drawn in software. The tests build
 * small jobs around a one-material bundle, usually plain red, pass them to render_fallback_region
 * and compare the exact pixels, so clipping and failure show up as zeros. Some tests pass a
 * renderer that throws, to check that the result is still well formed and that the job's shares of
 * the bundle and textures are released. The last test covers how texture keys are matched to names
 * in the job's map, ending with a job that samples it.
 */
#include "nameplate/fallback/fallback_region.hpp"

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "core/nameplate/material/cpu/op_graph.hpp"
#include "util/fault.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::OpGraph;
using Pixels = std::vector<std::uint32_t>;

// Opaque red with alpha in the top byte, then red, green and blue.
constexpr std::uint32_t kRed = 0xFFFF0000u;

std::shared_ptr<const NameplateBundle> red_bundle() {
  // The graph only outputs a constant, so each pixel drawn is red and a zero can only come from
  // clipping or a failure.
  OpGraph g;
  g.output(g.constant(ValueType::vec4, {1, 0, 0, 1}));
  auto bundle = std::make_shared<NameplateBundle>();
  bundle->materials.push_back(g.graph);
  return bundle;
}

// The cache key and bookkeeping values are all different, so a result that mixes up or drops one
// of them is noticed.
MaterialRenderJob job_over(std::shared_ptr<const NameplateBundle> bundle, PlateRect area) {
  MaterialRenderJob job;
  job.bundle = std::move(bundle);
  job.textures = std::make_shared<const JobTextureMap>();
  job.area = area;
  job.cache_key = 0x1122334455667788u;
  job.bookkeeping = {7, 8};
  job.bookkeeping_extra = 9;
  return job;
}

TEST(FallbackRegion, MaterialOutOfRangeIsEmptyAndKeepsTheCacheFields) {
  MaterialRenderJob job = job_over(red_bundle(), {0, 0, 2, 2});
  // The bundle holds a single material, so index 1 is the first one out of range.
  job.material = 1;
  const RegionResult result = render_fallback_region(std::move(job));
  EXPECT_EQ(result.pixels, Pixels{});
  EXPECT_EQ(result.cache_key, 0x1122334455667788u);
  EXPECT_EQ(result.bookkeeping, (std::array<std::uint64_t, 2>{7, 8}));
  EXPECT_EQ(result.bookkeeping_extra, 9u);

  EXPECT_EQ(render_fallback_region(job_over(nullptr, {0, 0, 2, 2})).pixels, Pixels{})
      << "a job without a bundle";
}

TEST(FallbackRegion, ClipRectangles) {
  struct Case {
    const char* what;
    PlateRect area;
    // No list means no clipping, while an empty list clips everything away; the two must not be
    // treated alike.
    std::optional<std::vector<PlateRect>> clips;
    // Only the value 1 turns mirroring on; with 2 the same rectangle keeps the middle pixel.
    std::int32_t mirror;
    std::int32_t mirror_base;
    std::array<std::int32_t, 2> offset;
    Pixels expected;
  };
  // A pixel is kept if its clip point lies in at least one rectangle, whose right and bottom edges
  // are outside it. The point is the pixel's position, with x replaced by mirror_base - x when
  // mirrored, plus the offset. Mirrored about 3, pixel 2 maps to 1 and lies in the rectangle from
  // 1 to 2, while pixel 1 maps to 2 and is dropped. In the offset case pixel 5 maps to 0 and is
  // kept, and pixel 6 maps to 1 and is not.
  const Case cases[] = {
      {"no clip list", {0, 0, 3, 1}, std::nullopt, 0, 0, {0, 0}, {kRed, kRed, kRed}},
      {"an empty clip list", {0, 0, 3, 1}, std::vector<PlateRect>{}, 0, 0, {0, 0}, {0, 0, 0}},
      {"the first pixel",
       {0, 0, 2, 2},
       std::vector<PlateRect>{{0, 0, 1, 1}},
       0,
       0,
       {0, 0},
       {kRed, 0, 0, 0}},
      {"mirrored about 3",
       {0, 0, 3, 1},
       std::vector<PlateRect>{{1, 0, 2, 1}},
       1,
       3,
       {0, 0},
       {0, 0, kRed}},
      {"mirror flag other than 1",
       {0, 0, 3, 1},
       std::vector<PlateRect>{{1, 0, 2, 1}},
       2,
       3,
       {0, 0},
       {0, kRed, 0}},
      {"offset", {5, 2, 7, 3}, std::vector<PlateRect>{{0, 0, 1, 1}}, 0, 0, {-5, -2}, {kRed, 0}},
      {"two rectangles",
       {0, 0, 4, 1},
       std::vector<PlateRect>{{0, 0, 1, 1}, {3, 0, 9, 1}},
       0,
       0,
       {0, 0},
       {kRed, 0, 0, kRed}},
      // Clip points past 32 bits: wrapped to 32 bits they would land inside the rectangle.
      {"offset past 32 bits",
       {INT32_MAX - 1, 0, INT32_MAX, 1},
       std::vector<PlateRect>{{INT32_MIN, 0, INT32_MAX, 1}},
       0,
       0,
       {2, 0},
       {0}},
      {"offset back from the 32-bit end",
       {INT32_MAX - 1, 0, INT32_MAX, 1},
       std::vector<PlateRect>{{INT32_MIN, 0, INT32_MAX, 1}},
       0,
       0,
       {INT32_MIN, 0},
       {kRed}},
      {"mirror past 32 bits",
       {0, 0, 1, 1},
       std::vector<PlateRect>{{INT32_MIN, 0, INT32_MAX, 1}},
       1,
       INT32_MAX,
       {INT32_MAX, 0},
       {0}},
  };
  for (const Case& c : cases) {
    MaterialRenderJob job = job_over(red_bundle(), c.area);
    job.clips = c.clips;
    job.mirror = c.mirror;
    job.mirror_base = c.mirror_base;
    job.clip_offset = c.offset;
    EXPECT_EQ(render_fallback_region(std::move(job)).pixels, c.expected) << c.what;
  }
}

// Two renderers that fail instead of drawing, one with the project's own exception and one with
// the standard out-of-memory error, since both must end in a zero-filled result.
std::vector<std::uint32_t> render_with_fault(const MaterialGraph&, const MaterialUniformInput&,
                                             std::span<const PlateTexture>, const TextureLookup&) {
  throw Fault("injected");
}
std::vector<std::uint32_t> render_out_of_memory(const MaterialGraph&, const MaterialUniformInput&,
                                                std::span<const PlateTexture>,
                                                const TextureLookup&) {
  throw std::bad_alloc();
}

TEST(FallbackRegion, FaultsGiveZerosAndReleaseTheShares) {
  const std::shared_ptr<const NameplateBundle> bundle = red_bundle();
  const auto textures = std::make_shared<const JobTextureMap>();
  for (const RegionRenderer renderer : {&render_with_fault, &render_out_of_memory}) {
    MaterialRenderJob job = job_over(bundle, {0, 0, 3, 2});
    job.textures = textures;
    job.clips = std::vector<PlateRect>{{0, 0, 1, 1}};  // not applied after a fault
    // One share is held by the test and one by the job.
    ASSERT_EQ(bundle.use_count(), 2);
    ASSERT_EQ(textures.use_count(), 2);
    // The job is moved in, so its shares go with it. A copy would leave the local job holding
    // them, and the counts below would stay at 2.
    const RegionResult result = render_fallback_region(std::move(job), renderer);
    // The area is 3 by 2, so a failed job still gives all 6 pixels, and the faulted flag tells
    // them from pixels that were clipped away.
    EXPECT_EQ(result.pixels, Pixels(6, 0u));
    EXPECT_TRUE(result.faulted);
    EXPECT_EQ(result.cache_key, 0x1122334455667788u);
    EXPECT_EQ(bundle.use_count(), 1);
    EXPECT_EQ(textures.use_count(), 1);
  }
  MaterialRenderJob job = job_over(bundle, {0, 0, 3, 2});
  job.textures = textures;
  const RegionResult rendered = render_fallback_region(std::move(job));
  EXPECT_EQ(rendered.pixels, Pixels(6, kRed));
  EXPECT_FALSE(rendered.faulted);
  EXPECT_EQ(bundle.use_count(), 1) << "released after a render too";
  EXPECT_EQ(textures.use_count(), 1);
}

TEST(FallbackRegion, AreaWiderThan32BitsIsEmpty) {
  // x1 - x0 is 2^32 - 1: empty on both paths, no buffer of that size attempted.
  for (const RegionRenderer renderer : {&render_material_region, &render_with_fault}) {
    // In 32-bit arithmetic this width would wrap to -1, so it has to be worked out in a wider type
    // before it is checked.
    const MaterialRenderJob job = job_over(red_bundle(), {INT32_MIN, 0, INT32_MAX, 1});
    EXPECT_EQ(render_fallback_region(job, renderer).pixels, Pixels{});
  }
}

TEST(FallbackRegion, FindJobTexture) {
  JobTextureMap map;
  map["glint"] = PlateTexture{{1, 2, 3, 4}, 1, 1};
  map["minecraft:block/stone"] = PlateTexture{{5, 6, 7, 8}, 1, 1};
  const struct {
    const char* what;
    TextureKey key;
    // The name of the map entry that must be returned.
    const char* found;  // null: nothing
  } cases[] = {
      {"none", TextureKey{}, nullptr},
      {"vanilla 2 is glint", TextureKey::vanilla_texture(2), "glint"},
      {"vanilla 0 is absent", TextureKey::vanilla_texture(0), nullptr},
      {"vanilla 6 is no texture", TextureKey::vanilla_texture(6), nullptr},
      {"an atlas id", TextureKey::custom_texture("minecraft:block/stone"), "minecraft:block/stone"},
      {"an id equal to a vanilla name", TextureKey::custom_texture("glint"), "glint"},
      {"bytes compare exactly", TextureKey::custom_texture("Glint"), nullptr},
  };
  for (const auto& c : cases) {
    const PlateTexture* found = find_job_texture(map, c.key);
    // Compares addresses: the lookup must return the map's own entry, not one with equal contents,
    // so the result is only good while the map lives.
    EXPECT_EQ(found, c.found ? &map.at(c.found) : nullptr) << c.what;
  }

  // The raster's lookup over a caller's set: an empty name is no key, and vanilla names match
  // only byte for byte.
  JobTextureMap odd_names;
  // With an entry stored under the empty name, a lookup that turned the empty key into an empty
  // string would wrongly find it.
  odd_names[""] = PlateTexture{{1, 1, 1, 1}, 1, 1};
  odd_names["Glint"] = PlateTexture{{2, 2, 2, 2}, 1, 1};
  const JobTextureLookup set_lookup(odd_names);
  EXPECT_EQ(set_lookup.find_texture(TextureKey{}), nullptr) << "none with an empty name in the set";
  EXPECT_EQ(set_lookup.find_texture(TextureKey::vanilla_texture(2)), nullptr) << "only Glint";
  EXPECT_EQ(set_lookup.find_texture(TextureKey::custom_texture("Glint")), &odd_names.at("Glint"));

  // A job samples the map: end_portal's one blue texel.
  map["end_portal"] = PlateTexture{{0, 0, 255, 255}, 1, 1};
  OpGraph g;
  // Vanilla id 1 is looked up in the map as end_portal.
  g.graph.textures = {MaterialTexture{VanillaTextureId{1}}};
  const std::uint16_t uv = g.vec2(0.5, 0.5);
  g.output(g.add(NodeKind::VanillaTexture, ValueType::vec4, {uv, kNoOpSlot, kNoOpSlot, kNoOpSlot}));
  auto bundle = std::make_shared<NameplateBundle>();
  bundle->materials.push_back(g.graph);
  MaterialRenderJob job = job_over(bundle, {0, 0, 1, 1});
  // The job gets its own copy of the map, taken after end_portal was added.
  job.textures = std::make_shared<const JobTextureMap>(map);
  // The texel's bytes are red, green, blue, alpha, so 0, 0, 255, 255 packs to 0xFF0000FF with
  // alpha on top.
  EXPECT_EQ(render_fallback_region(std::move(job)).pixels, Pixels{0xFF0000FFu});
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
