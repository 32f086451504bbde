/*
 * Flattens one frame's input into the 32-bit words a material's shaders read, storing floats as
 * their bit patterns. A fixed head comes first, then one block of colours per tone group of the
 * graph. The buffer must be sized by material_uniform_words for the same graph that is written.
 */
#include "nameplate/material/uniforms/material_uniforms.hpp"

#include <algorithm>
#include <bit>

#include "util/float_math.hpp"

namespace brisklume {

namespace {

std::uint32_t float_word(float value) {
  return std::bit_cast<std::uint32_t>(value);
}

// The difference of two caller coordinates taken in 64 bits: in 32 bits it can overflow.
std::uint32_t difference_word(std::int32_t a, std::int32_t b) {
  return float_word(static_cast<float>(std::int64_t{a} - std::int64_t{b}));
}

float channel(std::uint32_t color, int shift) {
  return static_cast<float>((color >> shift) & 0xFFu) / 255.0f;
}

}  // namespace

std::size_t material_uniform_words(const MaterialGraph& graph) {
  // A graph with two tone groups needs 44 + 2 * 64 = 172 words.
  return kMaterialUniformHeadWords + kMaterialUniformToneGroupWords * graph.tone_groups.size();
}

void write_material_uniforms(const MaterialGraph& graph, const MaterialUniformInput& input,
                             std::span<std::uint32_t> out) {
  const std::size_t words = material_uniform_words(graph);
  if (out.size() < words) return;
  const std::span<std::uint32_t> block = out.first(words);
  std::fill(block.begin(), block.end(), 0u);

  const PlateRect& area = input.area;
  const PlateRect& body = input.body;
  // Both corners are measured from the body's first corner: an area from x 10 to 30 over a body
  // starting at 4 gives 6 and 26.
  block[0] = difference_word(area.x0, body.x0);
  block[1] = difference_word(area.y0, body.y0);
  block[2] = difference_word(area.x1, body.x0);
  block[3] = difference_word(area.y1, body.y0);
  block[4] = float_word(static_cast<float>(body.x0));
  block[5] = float_word(static_cast<float>(body.y0));
  block[6] = float_word(static_cast<float>(body.x1));
  block[7] = float_word(static_cast<float>(body.y1));
  for (std::size_t i = 0; i < input.clock.size(); ++i) {
    block[8 + i] = static_cast<std::uint32_t>(input.clock[i]);
  }
  // Lanes the graph does not use keep the zero from the fill, whatever the input holds.
  const std::size_t lanes = std::min(graph.lanes.size(), kMaterialLaneCount);
  for (std::size_t i = 0; i < lanes; ++i) {
    block[12 + i] = float_word(narrow_to_float(input.lanes[i]));
  }
  for (std::size_t i = 0; i < kMaterialAtlasValues; ++i) block[28 + i] = float_word(input.atlas[i]);

  for (std::size_t k = 0; k < graph.tone_groups.size(); ++k) {
    // Groups are packed by their position in the list, not by their value. With groups {0, 2},
    // tone 33 is entry 1 of the second group and starts at word 44 + 64 + 4 = 112.
    const std::size_t first_tone = kTonesPerSlot * graph.tone_groups[k];
    for (std::size_t i = 0; i < kTonesPerSlot; ++i) {
      const std::size_t tone = first_tone + i;
      const std::uint32_t color = tone < input.tone_colors.size() ? input.tone_colors[tone] : 0u;
      const std::size_t word =
          kMaterialUniformHeadWords + kMaterialUniformToneGroupWords * k + 4 * i;
      // Reorders ARGB to RGBA: 0x80FF0000 becomes 1, 0, 0 and about 0.502.
      block[word] = float_word(channel(color, 16));
      block[word + 1] = float_word(channel(color, 8));
      block[word + 2] = float_word(channel(color, 0));
      block[word + 3] = float_word(channel(color, 24));
    }
  }
}

}  // namespace brisklume
