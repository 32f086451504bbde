/*
 * Compares the helper functions that generated shaders can carry, and the lookup functions written
 * for sprites, with expected source text. A request collects the ids of the helpers a shader
 * needs, where requiring one also brings in the helpers it calls, and the text is then appended
 * from that set. Palette colours appear in sprite functions as tone numbers: the position of their
 * slot in the graph's tone groups times 16, plus the tone, or -1 where there is no such tone. Most
 * comparisons are on whole strings, so a change of whitespace or line breaks in the generator
 * fails them too.
 */
#include "nameplate/material/glsl/shader_prelude.hpp"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_prelude_texts.hpp"
#include "nameplate/material/glsl/fragment_shader.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

ShaderRequest request_for(const MaterialGraph& graph, ShaderDialect dialect) {
  return build_shader_request(graph, dialect);
}

// An empty graph, for tests whose helpers come from explicit require_prelude calls rather than
// from ops.
const MaterialGraph kNoOps;

TEST(ShaderPrelude, EveryFunctionTextInBothFamilies) {
  for (std::uint8_t id = 0; id < kPreludeFunctionCount; ++id) {
    EXPECT_EQ(prelude_text(id, ShaderDialect::core_330, 16), testing::kGlslPreludeTexts[id])
        << "id " << int{id};
    EXPECT_EQ(prelude_text(id, ShaderDialect::sksl, 16), testing::kSkslPreludeTexts[id])
        << "id " << int{id};
  }
  // With a last argument of 0 there are no tones to look up, so nTone keeps its signature and
  // returns transparent black; callers still compile.
  EXPECT_EQ(prelude_text(prelude_tone, ShaderDialect::es_300, 0),
            "vec4 nTone(int ref) {\n    return vec4(0.0);\n}\n");
}

TEST(ShaderPrelude, RequiringAddsWhatAFunctionCalls) {
  const MaterialGraph graph;
  // Each expected set holds the function's own id and whatever it calls, directly or through
  // another helper. Lighten calls nothing, so its set is just its own id. The sets are compared
  // whole, which also shows that the empty graph contributes no ids.
  const struct {
    std::uint8_t id;
    std::set<std::uint8_t> set;
  } cases[] = {
      {prelude_fbm, {0, 6, 9, 10, 11}}, {prelude_dither, {0, 12, 19}}, {prelude_screen, {8, 30}},
      {prelude_smooth, {1, 5, 7}},      {prelude_polar, {4, 25}},      {prelude_seconds, {1, 29}},
      {prelude_lighten, {22}},
  };
  for (const auto& c : cases) {
    ShaderRequest request = request_for(graph, ShaderDialect::core_330);
    require_prelude(request, c.id);
    EXPECT_EQ(request.prelude, c.set) << "id " << int{c.id};
    // Requiring the same id again must change nothing, since several ops of one graph may need the
    // same helper.
    require_prelude(request, c.id);
    EXPECT_EQ(request.prelude, c.set) << "id " << int{c.id} << " twice";
  }
}

TEST(ShaderPrelude, VectorFormsFollowTheScalarFunction) {
  ShaderRequest request = request_for(kNoOps, ShaderDialect::core_330);
  require_prelude(request, prelude_atan2);
  std::string text;
  append_prelude(text, request);
  // The scalar function has to come first: the vector overloads call it once per component, and
  // GLSL needs a function declared before it is called.
  EXPECT_EQ(text,
            "float nAtan2(float y, float x) {\n    return x == 0.0 && y == 0.0 ? 0.0 : atan(y, "
            "x);\n}\n"
            "vec2 nAtan2(vec2 y, vec2 x) {\n    return vec2(nAtan2(y.x, x.x), nAtan2(y.y, "
            "x.y));\n}\n"
            "vec3 nAtan2(vec3 y, vec3 x) {\n    return vec3(nAtan2(y.x, x.x), nAtan2(y.y, x.y), "
            "nAtan2(y.z, x.z));\n}\n"
            "vec4 nAtan2(vec4 y, vec4 x) {\n    return vec4(nAtan2(y.x, x.x), nAtan2(y.y, x.y), "
            "nAtan2(y.z, x.z), nAtan2(y.w, x.w));\n}\n");
  ShaderRequest smooth = request_for(kNoOps, ShaderDialect::sksl);
  require_prelude(smooth, prelude_smooth);
  std::string smooth_text;
  append_prelude(smooth_text, smooth);
  // The edges are vectors as well, so each component is smoothed between its own pair of edges.
  EXPECT_NE(smooth_text.find("vec2 nSmooth(vec2 e0, vec2 e1, vec2 x) {\n    return "
                             "vec2(nSmooth(e0.x, e1.x, x.x), nSmooth(e0.y, e1.y, x.y));\n}\n"),
            std::string::npos);
  // nDiv is never required by name here; it arrives through nSmooth, and its vector forms come
  // with it.
  EXPECT_NE(smooth_text.find("vec2 nDiv(vec2 a, vec2 b) {\n"), std::string::npos);
}

TEST(ShaderPrelude, SkslLeavesOutWhatItCannotCompile) {
  ShaderRequest request = request_for(kNoOps, ShaderDialect::sksl);
  for (const std::uint8_t id : {8, 9, 10, 11, 26, 27}) require_prelude(request, id);
  std::string text;
  append_prelude(text, request);
  // Only what those require in turn and sksl can write: nWrap and nMix.
  EXPECT_EQ(text, std::string(testing::kSkslPreludeTexts[prelude_wrap]) +
                      std::string(testing::kSkslPreludeTexts[prelude_mix]));
}

// Two frames of 3 by 2 cells that between them cover the cases of a cell: a palette tone (0x21 is
// slot 2, tone 1), a literal colour, a tone whose slot has no group (0x35 is slot 3), and a
// gradient of slot 2. Cell values 255 and 7 lie past the four colours and count as empty.
SpriteSheet sprite_3x2x2() {
  SpriteSheet sprite;
  sprite.loaded = true;
  sprite.frame_width = 3;
  sprite.frame_height = 2;
  sprite.colors = {0x21, 0x10000000u, 0x35, 0x40000000u | (2u << 21)};
  // Frame 1 is one cell short: its last cell is empty.
  sprite.frames = {{0, 1, 2, 3, 255, 7}, {2, 2, 0, 0, 3}};
  return sprite;
}

TEST(ShaderPrelude, SpriteFunctionsInBothForms) {
  MaterialGraph graph;
  // Slot 2 stands at position 1 of the groups, so its tones are numbered from 16 and 0x21 becomes
  // 1 * 16 + 1 = 17.
  graph.tone_groups = {0, 2};
  graph.sprites = {sprite_3x2x2()};
  ShaderRequest request = request_for(graph, ShaderDialect::core_330);
  std::string text;
  append_sprite_function(text, request, 0);
  // Slot 2 tone 1 is 17; a literal colour and the empty cells -1; slot 3 tone 5 has no group;
  // the gradient of slot 2 is its group's first tone.
  EXPECT_EQ(
      text,
      "const int nSprite0Cells[12] = int[12](17, -1, -1,\n    16, -1, -1,\n    -1, -1, "
      "17,\n    17, 16, -1);\n"
      "int nSprite0(vec2 at, float frame) {\n    ivec2 c = ivec2(floor(at));\n    if (c.x "
      "< 0 || c.y < 0 || c.x >= 3 || c.y >= 2) {\n        return -1;\n    }\n    int f = "
      "nWrap(int(floor(frame)), 2);\n    return nSprite0Cells[(f * 2 + c.y) * 3 + c.x];\n}\n");
  // The same graph in sksl has no constant array; equal neighbouring cells are merged into runs,
  // and each test gives the index just past its run. Cell 8 fails i < 8 and passes i < 10, giving
  // 17 as the table does. The last run needs no test because the bounds check keeps i below 12.
  request.dialect = ShaderDialect::sksl;
  std::string runs;
  append_sprite_function(runs, request, 0);
  EXPECT_EQ(runs,
            "int nSprite0(vec2 at, float frame) {\n    ivec2 c = ivec2(floor(at));\n    if (c.x < "
            "0 || c.y < 0 || c.x >= 3 || c.y >= 2) {\n        return -1;\n    }\n    int i = "
            "(nWrap(int(floor(frame)), 2) * 2 + c.y) * 3 + c.x;\n"
            "    if (i < 1) {\n        return 17;\n    }\n"
            "    if (i < 3) {\n        return -1;\n    }\n"
            "    if (i < 4) {\n        return 16;\n    }\n"
            "    if (i < 8) {\n        return -1;\n    }\n"
            "    if (i < 10) {\n        return 17;\n    }\n"
            "    if (i < 11) {\n        return 16;\n    }\n"
            "    return -1;\n}\n");
}

// A sprite of one tone is a single run, so its function returns that tone without comparing the
// index.
TEST(ShaderPrelude, UniformAndEmptySprites) {
  MaterialGraph graph;
  graph.tone_groups = {0};
  SpriteSheet same;
  same.frame_width = 2;
  same.frame_height = 2;
  same.colors = {0x04};
  same.frames = {{0, 0, 0, 0}};
  SpriteSheet empty = same;
  empty.frames.clear();
  graph.sprites = {same, empty};
  ShaderRequest request = request_for(graph, ShaderDialect::sksl);
  std::string text;
  append_sprite_function(text, request, 0);
  EXPECT_EQ(text,
            "int nSprite0(vec2 at, float frame) {\n    ivec2 c = ivec2(floor(at));\n    if (c.x < "
            "0 || c.y < 0 || c.x >= 2 || c.y >= 2) {\n        return -1;\n    }\n    int i = "
            "(nWrap(int(floor(frame)), 1) * 2 + c.y) * 2 + c.x;\n    return 4;\n}\n");
  // Index 1 is the sprite without frames and index 9 lies past the list. Both still get a
  // function, so a shader that calls it compiles, and it returns before any wrap by a frame count
  // of zero.
  for (const std::uint64_t index : {std::uint64_t{1}, std::uint64_t{9}}) {
    std::string none;
    append_sprite_function(none, request, index);
    EXPECT_EQ(none, "int nSprite" + std::to_string(index) +
                        "(vec2 at, float frame) {\n    return -1;\n}\n");
  }
}

// The groups are slots 4 and 9, so 0x4F is 0 * 16 + 15 = 15 and 0x93 is 1 * 16 + 3 = 19. The last
// case shows that the low bits of such a reference are ignored: the 7 does not move it off the
// first tone of slot 4.
TEST(ShaderPrelude, ToneNumbersOfColourReferences) {
  const std::uint8_t groups[] = {4, 9};
  EXPECT_EQ(shader_tone_number(0x4Fu, groups), 15);
  EXPECT_EQ(shader_tone_number(0x93u, groups), 19);
  EXPECT_EQ(shader_tone_number(0x53u, groups), -1);                     // slot 5 has no group
  EXPECT_EQ(shader_tone_number(0x10000004u, groups), -1);               // a literal colour
  EXPECT_EQ(shader_tone_number(0x20000000u | (9u << 21), groups), 16);  // a ramp of slot 9
  EXPECT_EQ(shader_tone_number(0xF0000000u | (4u << 21) | 7u, groups), 0);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
