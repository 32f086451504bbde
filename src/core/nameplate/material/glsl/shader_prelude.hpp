#pragma once
// The prelude of a material's fragment shader: small functions written only when a statement
// asks for them (require_prelude), in id order, each calling only functions of lower id. Also the
// per-sprite lookups nSprite<i>, the sksl texture functions nTexture<e>, and the shader tone
// number of a colour reference (an index into NameplateTones, 16 per tone group).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "nameplate/material/glsl/shader_request.hpp"

namespace brisklume {

// Prelude function ids; the order is the order of emission.
enum PreludeFunction : std::uint8_t {
  prelude_wrap = 0,
  prelude_div = 1,
  prelude_mod = 2,
  prelude_pow = 3,
  prelude_atan2 = 4,
  prelude_clamp = 5,
  prelude_mix = 6,
  prelude_smooth = 7,
  prelude_inverse = 8,
  prelude_hash = 9,
  prelude_noise = 10,
  prelude_fbm = 11,
  prelude_bayer = 12,
  prelude_checker = 13,
  prelude_stripes = 14,
  prelude_gradient = 15,
  prelude_body_edge = 16,
  prelude_tone = 17,
  prelude_quantize = 18,
  prelude_dither = 19,
  prelude_cycle = 20,
  prelude_hsv = 21,
  prelude_lighten = 22,
  prelude_darken = 23,
  prelude_alpha = 24,
  prelude_polar = 25,
  prelude_sample = 26,
  prelude_atlas = 27,
  prelude_tag_uv = 28,
  prelude_seconds = 29,
  prelude_screen = 30,
};
inline constexpr std::uint8_t kPreludeFunctionCount = 31;

// Adds the id and, when it was new, what it calls.
void require_prelude(ShaderRequest& request, std::uint8_t id);

// The functions of the request's prelude set, ascending, for its dialect.
void append_prelude(std::string& out, const ShaderRequest& request);

// The text of one prelude function (with its vector forms), empty where the dialect has none.
// `tones` is 16 x the number of tone groups.
std::string prelude_text(std::uint8_t id, ShaderDialect dialect, std::uint64_t tones);

// nSprite<index> for the request's dialect; an index outside the graph's sprites writes the form
// that returns -1.
void append_sprite_function(std::string& out, const ShaderRequest& request, std::uint64_t index);

// nTexture<entry>, the sksl sampling of one texture entry inside its atlas rectangle.
void append_texture_function(std::string& out, std::size_t entry);

// The NameplateTones index of a colour reference, or -1 when it has none.
std::int32_t shader_tone_number(std::uint32_t color, std::span<const std::uint8_t> tone_groups);

// The cell values of a sprite, frame by frame, row by row: shader tone numbers, -1 for empty.
std::vector<std::int32_t> sprite_cell_values(const SpriteSheet& sprite,
                                             std::span<const std::uint8_t> tone_groups);

}  // namespace brisklume
