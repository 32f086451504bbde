#pragma once
// The item bundle the load and install benchmarks share: a model of 40 bones (a few with
// springs), two 256x256 textures, the palette index image of one of them and palettes.json,
// zipped with its manifest. Built once per program.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "../tests/core/container/zip_builder.hpp"
#include "../tests/core/texture/png_builder.hpp"

namespace brisklume::bench {

inline constexpr std::uint32_t kTextureSide = 256;
inline constexpr int kBones = 40;

inline std::uint64_t next_random(std::uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

// Four limbs of ten bones, each bone with two cubes and a locator; the last three bones of the
// first limb swing on springs.
inline std::string geometry_text() {
  std::string bones;
  for (int i = 0; i < kBones; ++i) {
    const int limb = i / 10;
    const int step = i % 10;
    const std::string name = "limb" + std::to_string(limb) + "_" + std::to_string(step);
    const std::string parent =
        step == 0 ? "\"body\""
                  : "\"limb" + std::to_string(limb) + "_" + std::to_string(step - 1) + "\"";
    const std::string y = std::to_string(24 - step * 2);
    if (!bones.empty()) bones += ",";
    bones += R"({"name":")" + name + R"(","parent":)" + parent + R"(,"pivot":[)" +
             std::to_string(limb * 4 - 6) + "," + y + R"(,0],"rotation":[0,)" +
             std::to_string(step * 3) + R"(,0],"cubes":[{"origin":[-1,)" + y +
             R"(,-1],"size":[2,2,2],"uv":[)" + std::to_string(step * 8) + R"(,0]},)" +
             R"({"origin":[-0.5,)" + y + R"(,-0.5],"size":[1,1,1],"inflate":0.25,"uv":{)" +
             R"("north":{"uv":[0,0],"uv_size":[4,4]},"south":{"uv":[4,0],"uv_size":[4,4]}}}],)" +
             R"("locators":{"tip_)" + name + R"(":[0,)" + y + R"(,0]})";
    if (limb == 0 && step >= 7) bones += R"(,"tallowen:spring":{"stiffness":0.5,"damping":0.3})";
    bones += "}";
  }
  return std::string(R"({"format_version":"1.12.0","minecraft:geometry":[{"description":{)") +
         R"("identifier":"geometry.bench","texture_width":256,"texture_height":256},"bones":[)" +
         R"({"name":"body","pivot":[0,24,0]},)" + bones + "]}]}";
}

// Painted-looking RGBA: smooth gradients across the image with a little noise, as texture art
// compresses.
inline std::string texture_png(std::uint32_t side, std::uint64_t seed) {
  testing::PngSpec spec{.width = side, .height = side, .color_type = 6};
  const std::uint32_t step = std::max<std::uint32_t>(1, 256 / side);
  std::uint64_t state = seed;
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      const auto jitter = static_cast<std::uint32_t>(next_random(state) % 6);
      spec.pixels += {static_cast<char>((x * step + jitter) & 0xFF),
                      static_cast<char>((y * step + jitter) & 0xFF),
                      static_cast<char>(((x ^ y) * step / 8 * 8) & 0xFF), static_cast<char>(255)};
    }
  }
  return testing::build_png(spec);
}

// Grey index bytes in bands: slots 0 to 2, a few tones each, and 0 (no palette) around them.
inline std::string index_png() {
  testing::PngSpec spec{.width = kTextureSide, .height = kTextureSide, .color_type = 0};
  for (std::uint32_t y = 0; y < kTextureSide; ++y) {
    for (std::uint32_t x = 0; x < kTextureSide; ++x) {
      const std::uint32_t band = (x / 32 + y / 32) % 4;
      spec.pixels += static_cast<char>(band == 0 ? 0 : 1 + (band - 1) * 16 + (y / 16) % 3);
    }
  }
  return testing::build_png(spec);
}

inline const std::string kPalettes = R"({"slots":[
  {"id":"cloth","name":"Cloth","ramp":["#301010","#A04040","#F0C0C0"],"interpolate":8,"customizable":true},
  {"id":"trim","ramp":["#202020","#808080","#FFFFFF"]},
  {"id":"gem","ramp":["#003040","#00C0FF"],"interpolate":4}],
  "colorways":{"winter":{"cloth":["#102040","#C0E0FF"]},"ember":{"gem":["#401000","#FF8000"]}}})";

struct Bundle {
  std::vector<std::uint8_t> archive;
  std::vector<std::pair<std::string, std::string>> files;  // every file but the manifest
};

inline const Bundle& item_bundle() {
  static const Bundle bundle = [] {
    Bundle out;
    out.files = {{"models/bench.geo.json", geometry_text()},
                 {"textures/bench.png", texture_png(kTextureSide, 1)},
                 {"textures/bench_tint.png", texture_png(kTextureSide, 2)},
                 {"textures/bench_tint.idx.png", index_png()},
                 {"palettes.json", kPalettes}};
    testing::ZipArchiveSpec spec;
    spec.entries.push_back({.name = "manifest.json",
                            .data = R"({"format":1,"kind":"item","id":"bench","geometry":"bench",
                    "requires":["springs","palettes","custom_colors"],
                    "textures":["bench",{"id":"bench_tint","palette":true}],"palettes":true})"});
    for (const auto& [name, data] : out.files) {
      // PNG data is stored, as zip tools leave files that do not shrink.
      spec.entries.push_back(
          {.name = name,
           .data = data,
           .method = static_cast<std::uint16_t>(name.ends_with(".png") ? 0 : 8)});
    }
    out.archive = testing::build_zip(spec);
    return out;
  }();
  return bundle;
}

inline const std::vector<std::string> kGranted = {"springs", "palettes", "custom_colors"};

}  // namespace brisklume::bench
