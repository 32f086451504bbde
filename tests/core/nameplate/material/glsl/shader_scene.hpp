#pragma once
// What the real compilers' renders of the test materials are drawn with, and the same inputs as
// the CPU evaluator takes them: tone colours (one half transparent), textures that are neither
// square nor opaque, lanes, and scenes whose body differs from the drawn area and whose clock
// wraps around the loop, forward and backward. Free of GoogleTest.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "nameplate/material/cpu/texture_lookup.hpp"
#include "nameplate/material/material_graph.hpp"
#include "nameplate/material/uniforms/material_uniforms.hpp"

namespace brisklume::testing {

// Every scene draws an area of this size.
inline constexpr int kShaderAreaWidth = 24;
inline constexpr int kShaderAreaHeight = 16;

// One arrangement of the drawn area, the body and the clock (x the frame, y the loop length).
struct ShaderScene {
  std::string name;
  PlateRect area;
  PlateRect body;
  std::array<std::int32_t, 4> clock;
};

inline std::vector<ShaderScene> shader_scenes() {
  return {
      // The area holds the body with a margin around it; frame 13 wraps to 5.
      {"margin", {5, 3, 29, 19}, {7, 5, 25, 17}, {13, 8, 20, 3}},
      // A strip inside a larger body at negative coordinates; frame -3 wraps back to 5.
      {"inside", {-6, -2, 18, 14}, {-10, -6, 30, 20}, {-3, 8, 20, 1}},
  };
}

// A texture of the given size, a different pattern per seed, with four levels of alpha. No texel
// is fully transparent: Skia keeps its images premultiplied, which loses the colour of such a
// texel, while the GLSL dialects and the CPU keep it.
inline PlateTexture shader_test_texture(std::uint32_t width, std::uint32_t height,
                                        std::uint32_t seed) {
  constexpr std::uint8_t kAlphas[] = {255, 200, 128, 60};
  PlateTexture texture;
  texture.width = width;
  texture.height = height;
  for (std::uint32_t i = 0; i < width * height; ++i) {
    texture.rgba.push_back(static_cast<std::uint8_t>(37 * i + 80 * seed));
    texture.rgba.push_back(static_cast<std::uint8_t>(91 * i + 13 * seed));
    texture.rgba.push_back(static_cast<std::uint8_t>(17 * i * seed + 5));
    texture.rgba.push_back(kAlphas[(i + seed) % 4]);
  }
  return texture;
}

// The bundle's textures, and the game textures every vanilla name and atlas sprite finds.
class ShaderTextures final : public TextureLookup {
 public:
  const PlateTexture* find_texture(const TextureKey& key) const override {
    return key.kind == TextureKey::Kind::vanilla ? &vanilla : &atlas;
  }

  // The texture that entry e of the graph samples.
  const PlateTexture& entry(const MaterialGraph& graph, std::size_t e) const {
    const MaterialTexture& texture = graph.textures.at(e);
    if (const auto* own = std::get_if<BundleTextureIndex>(&texture.source)) {
      return bundle.at(own->index);
    }
    if (std::holds_alternative<VanillaTextureId>(texture.source)) return vanilla;
    return atlas;
  }

  std::vector<PlateTexture> bundle = {shader_test_texture(8, 4, 1), shader_test_texture(2, 4, 2)};
  PlateTexture vanilla = shader_test_texture(4, 8, 5);
  PlateTexture atlas = shader_test_texture(16, 2, 6);
};

// Tone colours of 8 palette slots, tone 2 of slot 4 half transparent.
inline std::vector<std::uint32_t> shader_tone_colors() {
  std::vector<std::uint32_t> tones;
  for (std::uint32_t i = 0; i < 16 * 8; ++i) {
    tones.push_back(0xFF000000u | (i * 0x2F1D37u & 0xFFFFFFu));
  }
  tones[16 * 4 + 2] = 0x80FF4020u;
  return tones;
}

// The uniform input a shader receives in a scene. The atlas rectangle of each texture entry is
// its whole texture, as the CPU samples whole textures. `tones` must outlive the input.
inline MaterialUniformInput shader_uniform_input(const MaterialGraph& graph,
                                                 const ShaderScene& scene,
                                                 const ShaderTextures& textures,
                                                 const std::vector<std::uint32_t>& tones) {
  MaterialUniformInput input;
  input.tone_colors = tones;
  input.area = scene.area;
  input.body = scene.body;
  input.clock = scene.clock;
  for (std::size_t i = 0; i < kMaterialLaneCount; ++i) input.lanes[i] = 0.75 + 0.5 * i;
  for (std::size_t e = 0; e < std::min<std::size_t>(4, graph.textures.size()); ++e) {
    const PlateTexture& texture = textures.entry(graph, e);
    input.atlas[4 * e + 2] = static_cast<float>(texture.width);
    input.atlas[4 * e + 3] = static_cast<float>(texture.height);
  }
  return input;
}

// The same input as the CPU evaluator takes it: it renders the frame it is given, where a shader
// wraps the clock into the loop itself (unless the material changes without a known loop).
inline MaterialUniformInput cpu_uniform_input(const MaterialGraph& graph,
                                              MaterialUniformInput input) {
  const std::int32_t length = input.clock[1];
  if (graph.loop_kind != 2 && length > 0) {
    input.clock[0] = (input.clock[0] % length + length) % length;
  }
  return input;
}

// Whether a material's pixels can be compared with the CPU: screen positions depend on where the
// target lies on the screen, which the CPU does not know.
inline bool compared_with_cpu(const MaterialGraph& graph) {
  return std::none_of(graph.ops.begin(), graph.ops.end(), [](const MaterialOp& op) {
    return op.kind == NodeKind::ScreenPos || op.kind == NodeKind::PixelScreenPos;
  });
}

}  // namespace brisklume::testing
