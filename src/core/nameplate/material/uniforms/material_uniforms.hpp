#pragma once
// The per-frame words a material's shaders read, `MaterialUniforms`: 44 words of area, body,
// clock, lanes and atlas rectangles, then 16 tone colours (a vec4 each) per tone group of the
// graph. The same input record drives the CPU evaluator, so a region looks alike on both paths.
//
//   MaterialUniformInput input{tones, area, body, clock, lanes, atlas};
//   std::vector<std::uint32_t> words(material_uniform_words(graph));
//   write_material_uniforms(graph, input, words);
//
// Word layout (floats stored as their bits):
//   0-3   area - body origin (x0, y0, x1, y1) as floats     4-7   body rectangle as floats
//   8-11  clock integers, bit for bit                       12-27 lane values 0..15 as floats
//   28-43 four atlas rectangles, bit for bit                44+   tone colours / 255, RGBA
// Nothing allocates.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "nameplate/material/material_graph.hpp"
#include "palette/palette_set.hpp"

namespace brisklume {

// A rectangle of whole pixels, x1 and y1 exclusive.
struct PlateRect {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;

  bool operator==(const PlateRect&) const = default;
};

inline constexpr std::size_t kMaterialLaneCount = 16;
inline constexpr std::size_t kMaterialAtlasValues = 16;
// Words before the tone colours, and the words of one tone group.
inline constexpr std::size_t kMaterialUniformHeadWords = 44;
inline constexpr std::size_t kMaterialUniformToneGroupWords = 64;

struct MaterialUniformInput {
  // 0xAARRGGBB, 16 per palette slot: tone t of slot s is entry 16 s + t. Missing entries read as
  // transparent black.
  std::span<const std::uint32_t> tone_colors{};
  PlateRect area{};  // the rectangle drawn
  PlateRect body{};  // its origin is the origin of pixel positions
  // x the frame counter, y the loop length in frames, z and w the seconds ratio (seconds =
  // frame * w / z).
  std::array<std::int32_t, 4> clock{};
  std::array<double, kMaterialLaneCount> lanes{};
  std::array<float, kMaterialAtlasValues> atlas{};  // read by shaders only
};

// 44 + 64 words per tone group.
std::size_t material_uniform_words(const MaterialGraph& graph);

// Writes the block into the first material_uniform_words(graph) words of `out`, zeroed first;
// writes nothing at all when `out` is shorter.
void write_material_uniforms(const MaterialGraph& graph, const MaterialUniformInput& input,
                             std::span<std::uint32_t> out);

}  // namespace brisklume
