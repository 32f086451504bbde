/*
 * Collects the GLSL helper functions a shader needs and writes their text, along with functions
 * that read sprites and textures. require_prelude records a function and those it calls;
 * append_prelude writes what request.prelude holds by then, so requests have to come first. Sprite
 * cells become tone numbers and reach the shader as a constant array, or as a chain of comparisons
 * in sksl. Their text calls nWrap, which append_sprite_function cannot record in its const
 * request, so prelude_wrap must be required separately.
 */
#include "nameplate/material/glsl/shader_prelude.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "nameplate/material/glsl/shader_literals.hpp"
#include "nameplate/material/glsl/shader_text.hpp"

namespace brisklume {

namespace {

// What each id calls, in the order it is required.
struct PreludeNeeds {
  // Places past count hold 0, which can itself be a function id, so count alone decides how far to
  // read.
  std::array<std::uint8_t, 3> ids{};
  std::uint8_t count = 0;
};

// Indexed by id; an id not named here calls nothing. When a helper's text starts to call another,
// its entry has to grow too, or the shader may lack that function.
constexpr std::array<PreludeNeeds, kPreludeFunctionCount> kPreludeNeeds = [] {
  std::array<PreludeNeeds, kPreludeFunctionCount> needs{};
  needs[prelude_smooth] = {{prelude_div, prelude_clamp, 0}, 2};
  needs[prelude_noise] = {{prelude_wrap, prelude_hash, prelude_mix}, 3};
  needs[prelude_fbm] = {{prelude_noise, 0, 0}, 1};
  needs[prelude_bayer] = {{prelude_wrap, 0, 0}, 1};
  needs[prelude_checker] = {{prelude_wrap, 0, 0}, 1};
  needs[prelude_stripes] = {{prelude_wrap, 0, 0}, 1};
  needs[prelude_gradient] = {{prelude_div, prelude_clamp, 0}, 2};
  needs[prelude_dither] = {{prelude_bayer, 0, 0}, 1};
  needs[prelude_cycle] = {{prelude_wrap, 0, 0}, 1};
  needs[prelude_hsv] = {{prelude_wrap, 0, 0}, 1};
  needs[prelude_polar] = {{prelude_atan2, 0, 0}, 1};
  needs[prelude_sample] = {{prelude_wrap, 0, 0}, 1};
  needs[prelude_atlas] = {{prelude_wrap, 0, 0}, 1};
  needs[prelude_seconds] = {{prelude_div, 0, 0}, 1};
  needs[prelude_screen] = {{prelude_inverse, 0, 0}, 1};
  return needs;
}();

// The scalar functions that also get vec2, vec3 and vec4 forms, with their parameter names.
struct VectorForm {
  std::uint8_t id;
  std::string_view name;
  std::array<std::string_view, 3> params;
  std::size_t param_count;
};
constexpr std::array<VectorForm, 5> kVectorForms = {{
    {prelude_div, "nDiv", {"a", "b", ""}, 2},
    {prelude_mod, "nMod", {"a", "b", ""}, 2},
    {prelude_pow, "nPow", {"a", "b", ""}, 2},
    {prelude_atan2, "nAtan2", {"y", "x", ""}, 2},
    {prelude_smooth, "nSmooth", {"e0", "e1", "x"}, 3},
}};

constexpr std::array<std::string_view, 3> kVectorTypes = {"vec2", "vec3", "vec4"};

// "{type} {name}({params}) {\n    return {type}({name}(a.x, b.x), ..);\n}\n" for each vector type,
// appended piece by piece: these are many short pieces, and a pattern per piece costs more than
// the text.
void append_vector_forms(std::string& out, const VectorForm& form) {
  const std::span<const std::string_view> params(form.params.data(), form.param_count);
  for (std::size_t n = 2; n <= 4; ++n) {
    const std::string_view type = kVectorTypes[n - 2];
    out += type;
    out += ' ';
    out += form.name;
    out += '(';
    for (std::size_t p = 0; p < params.size(); ++p) {
      if (p != 0) out += ", ";
      out += type;
      out += ' ';
      out += params[p];
    }
    out += ") {\n    return ";
    out += type;
    out += '(';
    // nDiv for vec2 returns "vec2(nDiv(a.x, b.x), nDiv(a.y, b.y))"; the float arguments select the
    // scalar overload, so the form does not call itself.
    for (std::size_t c = 0; c < n; ++c) {
      if (c != 0) out += ", ";
      out += form.name;
      out += '(';
      for (std::size_t p = 0; p < params.size(); ++p) {
        if (p != 0) out += ", ";
        out += params[p];
        out += '.';
        out += kComponentNames[c];
      }
      out += ')';
    }
    out += ");\n}\n";
  }
}

// Keeps calls of nSprite<n> valid in the shader when the sheet has no cells; -1 means no tone.
constexpr std::string_view kEmptySprite =
    "int nSprite{}(vec2 at, float frame) {\n    return -1;\n}\n";
constexpr std::string_view kSpriteArray = "const int nSprite{}Cells[{}] = int[{}](";
// Cells lie frame by frame, row by row. In a sheet 4 wide and 3 high, column 1 of row 1 in frame 2
// is cell (2 * 3 + 1) * 4 + 1 = 29.
constexpr std::string_view kSpriteArrayLookup =
    "int nSprite{}(vec2 at, float frame) {\n    ivec2 c = ivec2(floor(at));\n    if (c.x < 0 || "
    "c.y < 0 || c.x >= {} || c.y >= {}) {\n        return -1;\n    }\n    int f = "
    "nWrap(int(floor(frame)), {});\n    return nSprite{}Cells[(f * {} + c.y) * {} + c.x];\n}\n";
// The text stops inside the function body; the run tests and the last return appended after it
// complete the function.
constexpr std::string_view kSpriteRuns =
    "int nSprite{}(vec2 at, float frame) {\n    ivec2 c = ivec2(floor(at));\n    if (c.x < 0 || "
    "c.y < 0 || c.x >= {} || c.y >= {}) {\n        return -1;\n    }\n    int i = "
    "(nWrap(int(floor(frame)), {}) * {} + c.y) * {} + c.x;\n";
constexpr std::string_view kSpriteRun = "    if (i < {}) {\n        return {};\n    }\n";
constexpr std::string_view kTextureFunction =
    "vec4 nTexture{}(vec2 uv) {\n    vec4 rect = {};\n    vec2 size = max(rect.zw, "
    "vec2(1.0));\n    vec2 t = floor(uv * rect.zw);\n    t -= size * floor(t / size);\n    "
    "return vec4(unpremul({}.eval(rect.xy + t + 0.5)));\n}\n";

}  // namespace

// Inserting before the recursion makes a repeated id return at once, so shared needs are followed
// once.
void require_prelude(ShaderRequest& request, std::uint8_t id) {
  if (id >= kPreludeFunctionCount || !request.prelude.insert(id).second) return;
  const PreludeNeeds& needs = kPreludeNeeds[id];
  for (std::uint8_t k = 0; k < needs.count; ++k) require_prelude(request, needs.ids[k]);
}

void append_prelude(std::string& out, const ShaderRequest& request) {
  const std::uint64_t tones = 16 * std::uint64_t{request.graph->tone_groups.size()};
  for (const std::uint8_t id : request.prelude) {
    out += prelude_text(id, request.dialect, tones);
    // The vector forms call the scalar function, so they follow its text: GLSL wants a function
    // declared before use. For the same reason the order of request.prelude matters.
    for (const VectorForm& form : kVectorForms) {
      if (form.id == id) append_vector_forms(out, form);
    }
  }
}

// Color 0x73 has top 0, slot 7 and tone 3; with groups {3, 7} that is position 1 and number 19, as
// tone_reference_number gives for 115. A top of 1 gives no tone, and the others hold a 5-bit slot
// from bit 21 and use tone 0.
std::int32_t shader_tone_number(std::uint32_t color, std::span<const std::uint8_t> tone_groups) {
  const std::uint32_t top = color >> 28;
  if (top == 1) return -1;
  const std::uint32_t slot = top == 0 ? (color >> 4) & 0xFFFFFFu : (color >> 21) & 31u;
  const std::uint32_t tone = top == 0 ? color & 15u : 0;
  const std::optional<std::size_t> position = tone_group_position(tone_groups, slot);
  if (!position) return -1;
  return static_cast<std::int32_t>(16 * *position + tone);
}

std::vector<std::int32_t> sprite_cell_values(const SpriteSheet& sprite,
                                             std::span<const std::uint8_t> tone_groups) {
  const std::size_t w = sprite.frame_width;
  const std::size_t h = sprite.frame_height;
  std::vector<std::int32_t> values;
  values.reserve(sprite.frames.size() * w * h);
  for (const std::vector<std::uint8_t>& cells : sprite.frames) {
    for (std::size_t row = 0; row < h; ++row) {
      for (std::size_t column = 0; column < w; ++column) {
        const std::size_t index = row * w + column;
        // The order of the tests matters: index is checked before cells is read, and the cell
        // before colors is. A short frame is filled up with -1, so each frame takes w * h values,
        // as the shader's index formula expects.
        const bool empty = index >= cells.size() || cells[index] == kSpriteCellTransparent ||
                           cells[index] >= sprite.colors.size();
        values.push_back(empty ? -1 : shader_tone_number(sprite.colors[cells[index]], tone_groups));
      }
    }
  }
  return values;
}

void append_sprite_function(std::string& out, const ShaderRequest& request, std::uint64_t index) {
  const std::string number = std::to_string(index);
  const std::vector<SpriteSheet>& sprites = request.graph->sprites;
  // Sheets without cells leave here, since GLSL has no arrays of length 0 and values.back() below
  // needs a value.
  if (index >= sprites.size() || sprites[index].frame_width == 0 ||
      sprites[index].frame_height == 0 || sprites[index].frames.empty()) {
    append_filled(out, kEmptySprite, {number});
    return;
  }
  const SpriteSheet& sprite = sprites[index];
  const std::string w = decimal(sprite.frame_width);
  const std::string h = decimal(sprite.frame_height);
  const std::string frames = decimal(static_cast<std::int64_t>(sprite.frames.size()));
  const std::vector<std::int32_t> values = sprite_cell_values(sprite, request.graph->tone_groups);
  if (request.dialect != ShaderDialect::sksl) {
    const std::string count = decimal(static_cast<std::int64_t>(values.size()));
    append_filled(out, kSpriteArray, {number, count, count});
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i != 0) out += i % sprite.frame_width == 0 ? ",\n    " : ", ";
      out += decimal(values[i]);
    }
    out += ");\n";
    append_filled(out, kSpriteArrayLookup, {number, w, h, frames, number, h, w});
    return;
  }
  append_filled(out, kSpriteRuns, {number, w, h, frames, h, w});
  // One comparison per run of equal values but the last, which the final return gives.
  for (std::size_t i = 0; i + 1 < values.size(); ++i) {
    // Values -1, -1, 5, 5, 5, 0 give "i < 2" returning -1, "i < 5" returning 5, then a plain
    // return of 0. The limits must ascend, since each test relies on the earlier ones having
    // failed.
    if (values[i + 1] != values[i]) {
      append_filled(out, kSpriteRun,
                    {decimal(static_cast<std::int64_t>(i + 1)), decimal(values[i])});
    }
  }
  append_filled(out, "    return {};\n}\n", {decimal(values.back())});
}

void append_texture_function(std::string& out, std::size_t entry) {
  const std::string e = decimal(static_cast<std::int64_t>(entry));
  // The body uses eval and unpremul, so it suits sksl, and its NameplateTexture<e> has to match
  // what sampler_name gives for that dialect.
  append_filled(
      out, kTextureFunction,
      {e, filled("{}[{}]", {"NameplateAtlas", e}), filled("{}{}", {"NameplateTexture", e})});
}

}  // namespace brisklume
