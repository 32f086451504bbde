/*
 * Pins the exact GLSL text written for one op at a time. Each test builds a small graph through
 * OpGraph, where the slot an op gets is its place in the order of adding, so the expected r0, r1
 * and so on follow from the calls before. The graph becomes a ShaderRequest, which
 * slot_expression, emit_node_expression and emit_shader_statement turn into an input read, a
 * right-hand side or whole statements. The request also gathers the prelude helpers that the text
 * calls, so it is state that changes while text is written.
 */
#include "nameplate/material/glsl/shader_expression.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../cpu/op_graph.hpp"
#include "nameplate/material/glsl/shader_prelude.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::kNoInputs;
using testing::OpGraph;

// Marks an input with no op behind it. The written text then falls back to the default of that
// input, such as nTagUv(pos) for a texture position, or to a zero.
constexpr std::uint16_t kNone = kNoOpSlot;

// The expression of the graph's last op in `dialect`.
std::string last_expression(const MaterialGraph& graph,
                            ShaderDialect dialect = ShaderDialect::core_330) {
  ShaderRequest request = build_shader_request(graph, dialect);
  // Only the last op is written, so the op under test has to be added after the ops it reads.
  return emit_node_expression(request, graph.ops.back());
}

// The last argument of slot_expression is the wanted type: 0 to 3 for float to vec4, 4 for a tone
// number.
TEST(ShaderExpression, SlotsReadAsTheWantedType) {
  OpGraph g;
  g.add(NodeKind::PixelPos, ValueType::vec2);                        // r0
  g.add(NodeKind::Slot, ValueType::slot, kNoInputs, {3, 0, 0, 0});   // r1
  g.add(NodeKind::Constant, ValueType::vec3, kNoInputs, {1, 2, 3});  // r2
  g.graph.tone_groups = {0};
  ShaderRequest request = build_shader_request(g.graph, ShaderDialect::core_330);
  EXPECT_EQ(slot_expression(request, 2, 0), "r2.x");
  EXPECT_EQ(slot_expression(request, 0, 3), "vec4(r0, 0.0, 0.0)");
  EXPECT_EQ(slot_expression(request, 1, 4), "r1");
  // Has to stand before the vec4 read below: a tone read as a number needs no helper, and only
  // turning it into a colour puts nTone in the prelude.
  EXPECT_EQ(request.prelude.count(prelude_tone), 0u);
  EXPECT_EQ(slot_expression(request, 0, 4), "int(r0.x)");
  EXPECT_EQ(slot_expression(request, 1, 3), "nTone(r1)");
  EXPECT_EQ(request.prelude.count(prelude_tone), 1u);
  // Slot 7 is past the three ops, so the read gives a zero of the wanted type. The zero of a tone
  // number is -1, since 0 is a real tone.
  EXPECT_EQ(slot_expression(request, 7, 1), "vec2(0.0)");
  EXPECT_EQ(slot_expression(request, kNone, 4), "-1");
}

TEST(ShaderExpression, KindsWithTheirInputs) {
  // Each row: the ops before the tested op (r0 float, r1 vec2, r2 vec3, r3 vec4), then the op.
  struct Row {
    NodeKind kind;
    ValueType type;
    // Slots of the ops that feed this one, in the order the kind reads them.
    std::array<std::uint16_t, 4> inputs;
    // Settings of the op, in an order that depends on the kind: for Noise and Fbm the seed, the
    // two periods, then the octaves, so {7, 4, 4, 1} gives nFbm(r1, 1, ivec2(4, 4), 7).
    std::array<double, 4> values;
    const char* text;
  };
  // Besides the plain forms, the rows hold the edges. Component 9 of a vec3 clamps to z and -2 to
  // x, while a float takes no suffix. Lane 5 is vector 5 / 4 = 1, component 1, so [1].y, and lane
  // 20 clamps to 15, so [3].w. BodyEdge reads five lanes in a row, four corners and the outer
  // distance, so a start of 14 moves back to 11 to end at lane 15. A checker size or a tone count
  // of 0 becomes 1.
  const Row rows[] = {
      {NodeKind::Select, ValueType::vec4, {0, 3, 3, kNone}, {}, "(r0 > 0.0 ? r3 : r3)"},
      {NodeKind::add, ValueType::vec2, {1, 0, kNone, kNone}, {}, "(r1 + vec2(r0))"},
      {NodeKind::mix, ValueType::vec3, {2, 2, 0, kNone}, {}, "nMix(r2, r2, vec3(r0))"},
      {NodeKind::div, ValueType::vec2, {1, 1, kNone, kNone}, {}, "nDiv(r1, r1)"},
      {NodeKind::frac, ValueType::scalar, {0, kNone, kNone, kNone}, {}, "fract(r0)"},
      {NodeKind::length, ValueType::scalar, {2, kNone, kNone, kNone}, {}, "length(r2)"},
      {NodeKind::dot, ValueType::scalar, {1, 2, kNone, kNone}, {}, "dot(vec3(r1, 0.0), r2)"},
      {NodeKind::Component, ValueType::scalar, {2, kNone, kNone, kNone}, {9, 0, 0, 0}, "r2.z"},
      {NodeKind::Component, ValueType::scalar, {3, kNone, kNone, kNone}, {-2, 0, 0, 0}, "r3.x"},
      {NodeKind::Component, ValueType::scalar, {0, kNone, kNone, kNone}, {2, 0, 0, 0}, "r0"},
      {NodeKind::Combine, ValueType::vec3, {0, 0, kNone, kNone}, {}, "vec3(r0, r0, 0.0)"},
      {NodeKind::Combine, ValueType::scalar, {0, kNone, kNone, kNone}, {}, "r0"},
      {NodeKind::Constant, ValueType::vec2, kNoInputs, {1, 0.5, 0, 0}, "vec2(1.0, 0.5)"},
      {NodeKind::Constant, ValueType::scalar, kNoInputs, {1e20, 0, 0, 0}, "1e20"},
      {NodeKind::Constant, ValueType::scalar, kNoInputs, {1e39, 0, 0, 0}, "0.0"},
      {NodeKind::Param, ValueType::scalar, kNoInputs, {5, 0, 0, 0}, "NameplateLanes[1].y"},
      {NodeKind::Expr, ValueType::scalar, kNoInputs, {20, 0, 0, 0}, "NameplateLanes[3].w"},
      {NodeKind::Noise,
       ValueType::scalar,
       {1, kNone, kNone, kNone},
       {7, 4, -2, 1},
       "nNoise(r1, ivec2(4, -2), 7)"},
      {NodeKind::Fbm,
       ValueType::scalar,
       {1, kNone, kNone, kNone},
       {7, 4, 4, 1},
       "nFbm(r1, 1, ivec2(4, 4), 7)"},
      {NodeKind::Hash, ValueType::scalar, {1, kNone, kNone, kNone}, {3, 0, 0, 0}, "nHashAt(r1, 3)"},
      {NodeKind::Checker, ValueType::scalar, kNoInputs, {0, 0, 0, 0}, "nChecker(floor(pos), 1)"},
      {NodeKind::Stripes,
       ValueType::scalar,
       kNoInputs,
       {
           4,
           2,
           1,
           -1,
       },
       "nStripes(floor(pos), 4, 2, ivec2(1, -1))"},
      {NodeKind::Gradient,
       ValueType::scalar,
       kNoInputs,
       {},
       "nGradient(nTagUv(pos), vec2(0.0), vec2(1.0, 0.0))"},
      {NodeKind::Hsv, ValueType::vec4, {0, kNone, kNone, kNone}, {}, "nHsv(r0, 1.0, 1.0)"},
      {NodeKind::Cycle,
       ValueType::slot,
       {0, kNone, kNone, kNone},
       {2, 4, 0, 0},
       "nCycle(r0, frame, 16, 4)"},
      {NodeKind::Quantize,
       ValueType::slot,
       {0, kNone, kNone, kNone},
       {2, 4, 0, 0},
       "nQuantize(r0, 16, 4)"},
      {NodeKind::Quantize, ValueType::slot, {0, kNone, kNone, kNone}, {5, 4, 0, 0}, "-1"},
      {NodeKind::DitherQuantize,
       ValueType::slot,
       {0, kNone, kNone, kNone},
       {0, 0, 0, 0},
       "nDither(r0, floor(pos), 0, 1)"},
      {NodeKind::Darken, ValueType::vec4, {3, 0, kNone, kNone}, {}, "nDarken(r3, r0)"},
      {NodeKind::Slot, ValueType::slot, kNoInputs, {35, 0, 0, 0}, "19"},
      {NodeKind::Slot, ValueType::slot, kNoInputs, {19, 0, 0, 0}, "-1"},
      {NodeKind::Slot, ValueType::vec4, {0, kNone, kNone, kNone}, {}, "nTone(int(r0))"},
      {NodeKind::Sprite, ValueType::slot, kNoInputs, {2, 0, 0, 0}, "-1"},
      {NodeKind::Sprite, ValueType::slot, {1, 0, kNone, kNone}, {1.7, 0, 0, 0}, "nSprite1(r1, r0)"},
      {NodeKind::BodyEdge,
       ValueType::scalar,
       kNoInputs,
       {14, 0, 0, 0},
       "nBodyEdge(pos, (NameplateBody.zw - NameplateBody.xy), vec4(NameplateLanes[2].w, "
       "NameplateLanes[3].x, NameplateLanes[3].y, NameplateLanes[3].z))"},
      {NodeKind::BodyEdge,
       ValueType::scalar,
       {1, kNone, kNone, kNone},
       {0, 1, 0, 0},
       "nBodyEdge(r1 + NameplateLanes[1].x, (NameplateBody.zw - NameplateBody.xy) + 2.0 * "
       "NameplateLanes[1].x, vec4(NameplateLanes[0].x, NameplateLanes[0].y, NameplateLanes[0].z, "
       "NameplateLanes[0].w) + NameplateLanes[1].x)"},
      {NodeKind::PixelScreenPos, ValueType::vec2, kNoInputs, {}, "nScreen(floor(pos) + 0.5)"},
      {NodeKind::AreaSize, ValueType::vec2, kNoInputs, {}, "(NameplateArea.zw - NameplateArea.xy)"},
  };
  for (const Row& row : rows) {
    OpGraph g;
    // Tone references are slot * 16 + tone, but the shader numbers tones by group position. Slot 2
    // is the second group, so 35 = 2 * 16 + 3 becomes 16 + 3 = 19, and Quantize on slot 2 starts
    // at 16. Slots 1 and 5 have no group and give -1.
    g.graph.tone_groups = {0, 2};
    // Two empty sheets make sprite 1 the last valid index: 1.7 truncates to it, and 2 gives -1.
    g.graph.sprites.resize(2);
    // These four calls must stay in this order, since the rows name them by slot: r0 float, r1
    // vec2, r2 vec3, r3 vec4.
    g.number(0.25);
    g.vec2(1, 2);
    g.constant(ValueType::vec3, {1, 2, 3, 0});
    g.constant(ValueType::vec4, {1, 2, 3, 4});
    g.add(row.kind, row.type, row.inputs, row.values);
    EXPECT_EQ(last_expression(g.graph), row.text) << node_kind_name(row.kind);
  }
}

// The sampler name depends on the dialect and the entry, and the numbers need not match: entry 2
// is Sampler3 in core_330_ubo but NameplateSampler2 in es_300. Outside sksl, the helper follows
// the kind of the op and not what the entry holds, so AtlasSprite on entry 0, a bundle texture,
// still writes nAtlas.
TEST(ShaderExpression, TexturesBySamplerAndEntry) {
  OpGraph g;
  g.graph.textures = {{BundleTextureIndex{0}},
                      {VanillaTextureId{1}},
                      {BundleTextureIndex{2}},
                      {AtlasSpriteName{"minecraft:x"}}};
  const struct {
    NodeKind kind;
    // Index into the four textures above; 4 is one past the end and reads as transparent black.
    double entry;
    ShaderDialect dialect;
    const char* text;
  } cases[] = {
      {NodeKind::BundleTexture, 2, ShaderDialect::core_330_ubo, "nSample(Sampler3, nTagUv(pos))"},
      {NodeKind::BundleTexture, 1, ShaderDialect::legacy_150, "nSample(Sampler1, nTagUv(pos))"},
      {NodeKind::BundleTexture, 4, ShaderDialect::core_330_ubo, "vec4(0.0)"},
      {NodeKind::BundleTexture, 2, ShaderDialect::es_300,
       "nSample(NameplateSampler2, nTagUv(pos))"},
      {NodeKind::VanillaTexture, 3, ShaderDialect::core_330,
       "nAtlas(NameplateSampler3, NameplateAtlas[3], nTagUv(pos))"},
      {NodeKind::AtlasSprite, 0, ShaderDialect::legacy_150,
       "nAtlas(Sampler0, NameplateAtlas0, nTagUv(pos))"},
      {NodeKind::AtlasSprite, 3, ShaderDialect::sksl, "nTexture3(nTagUv(pos))"},
  };
  for (const auto& c : cases) {
    // A copy for each case, so that the op is added straight after the shared texture list and not
    // after the ops of earlier cases.
    OpGraph one = g;
    one.add(c.kind, ValueType::vec4, kNoInputs, {c.entry, 0, 0, 0});
    EXPECT_EQ(last_expression(one.graph, c.dialect), c.text) << c.entry;
  }
}

TEST(ShaderExpression, RepeatLoops) {
  const struct {
    ValueType type;
    // 1 is min, 2 is max, and 3 keeps the first visible result: alpha above 0 for a colour, 0 or
    // more for a tone. With 3 the loop still runs to its end, and the r3f flag guards the kept
    // value.
    double reduce;
    std::vector<std::string> lines;
  } cases[] = {
      {ValueType::scalar,
       2,
       {"float r3 = 0.0;", "for (int i = 0; i < 3; i++) {",
        "    float r3r = nBody0(pos, frame, float(i));", "    r3 = i == 0 ? r3r : max(r3, r3r);",
        "}"}},
      {ValueType::scalar,
       1,
       {"float r3 = 0.0;", "for (int i = 0; i < 3; i++) {",
        "    float r3r = nBody0(pos, frame, float(i));", "    r3 = i == 0 ? r3r : min(r3, r3r);",
        "}"}},
      {ValueType::vec4,
       3,
       {"vec4 r3 = vec4(0.0);", "bool r3f = false;", "for (int i = 0; i < 3; i++) {",
        "    vec4 r3r = nBody0(pos, frame, float(i));", "    if (!r3f && r3r.w > 0.0) {",
        "        r3 = r3r;", "        r3f = true;", "    }", "}"}},
      {ValueType::slot,
       3,
       {"int r3 = -1;", "bool r3f = false;", "for (int i = 0; i < 3; i++) {",
        "    int r3r = nBody0(pos, frame, float(i));", "    if (!r3f && r3r >= 0) {",
        "        r3 = r3r;", "        r3f = true;", "    }", "}"}},
      // An unknown reduce code is max.
      {ValueType::vec2,
       9,
       {"vec2 r3 = vec2(0.0);", "for (int i = 0; i < 3; i++) {",
        "    vec2 r3r = nBody0(pos, frame, float(i));", "    r3 = i == 0 ? r3r : max(r3, r3r);",
        "}"}},
  };
  for (const auto& c : cases) {
    OpGraph g;
    g.add(NodeKind::PixelPos, ValueType::vec2);
    g.add(NodeKind::RepeatIndex, ValueType::scalar);
    const std::uint16_t body = g.add(NodeKind::Combine, c.type, {1, 1, 1, 1});
    // Values are the first op of the body, the op after its last, the count and the reduction. The
    // body is ops 1 and 2, which move into nBody0 and so leave no r1 or r2 statement in the main
    // text.
    g.add(NodeKind::Repeat, c.type, {body, kNone, kNone, kNone}, {1, 3, 3, c.reduce});
    ShaderRequest request = build_shader_request(g.graph, ShaderDialect::core_330);
    std::vector<std::string> lines = emit_shader_statement(request, 0);
    // Stops the test here if nothing was written, as front() and erase below need at least one
    // line.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "vec2 r0 = pos;");
    lines.erase(lines.begin());
    EXPECT_EQ(lines, c.lines) << c.reduce;
  }
}

TEST(ShaderExpression, StatementsSkipOtherRegionsAndSlotlessOps) {
  OpGraph g;
  g.number(1);
  g.number(2);
  // Without a slot there is no variable to assign, so the op writes no statement.
  g.graph.ops[1].slot = kNoOpSlot;
  ShaderRequest request = build_shader_request(g.graph, ShaderDialect::core_330);
  EXPECT_EQ(emit_shader_statement(request, 0), std::vector<std::string>{"float r0 = 1.0;"});
  // The second argument picks the region. This graph has no body, so region 1 is empty.
  EXPECT_TRUE(emit_shader_statement(request, 1).empty());
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
