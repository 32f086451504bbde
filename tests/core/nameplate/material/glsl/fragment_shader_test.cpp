/*
 * Generates shader text from small hand-built graphs and compares it with expected text, either
 * whole, by section or by searching for a fragment. Graphs go through one path, from a shader
 * request for a dialect to the generated string, and nothing is compiled or run on a GPU. Op slots
 * become variables in the text, slot 3 being r3, so the order in which a test adds its ops fixes
 * the names it expects. Because matches are exact, a change of spacing or line breaks in the
 * generator fails these tests too.
 */
#include "nameplate/material/glsl/fragment_shader.hpp"

#include <string>

#include <gtest/gtest.h>

#include "../cpu/op_graph.hpp"
#include "expected_shader_texts.hpp"
#include "nameplate/material/glsl/dialect_texts.hpp"
#include "util/fault.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::OpGraph;

// The order matters: the position here is also the index into the tables of expected shaders and
// headers, and the loops below run over exactly these six.
constexpr ShaderDialect kDialects[] = {ShaderDialect::core_330,   ShaderDialect::core_330_ubo,
                                       ShaderDialect::legacy_150, ShaderDialect::compat_130,
                                       ShaderDialect::es_300,     ShaderDialect::sksl};

// Building the request and generating the text are separate steps; going through both here lets a
// test name just a graph and a dialect.
std::string generate(const MaterialGraph& graph, ShaderDialect dialect) {
  return generate_fragment_shader(build_shader_request(graph, dialect));
}

// The text between the first line starting with `from` and the next line starting with `to`.
std::string section(const std::string& text, std::string_view from, std::string_view to) {
  // The first match anywhere in the text counts, so `from` must be specific enough not to occur
  // earlier.
  const std::size_t start = text.find(from);
  // A missing start gives a readable marker instead of an exception from substr, so the comparison
  // fails with the name of what was not found.
  if (start == std::string::npos) return "<no " + std::string(from) + ">";
  // The search starts behind `from`, so the start marker cannot be taken for its own end. If `to`
  // is missing, the section runs to the end of the text.
  const std::size_t end = text.find(to, start + from.size());
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The empty graph shows the fixed frame of each dialect, compared as a whole, so later tests can
// look at just the parts that their ops change.
TEST(FragmentShader, EmptyGraphInEveryDialect) {
  const MaterialGraph graph;
  for (std::size_t d = 0; d < 6; ++d) {
    EXPECT_EQ(generate(graph, kDialects[d]), testing::kEmptyGraphShaders[d]) << "dialect " << d;
  }
  // An outline changes nothing but the discard: no pixel is covered.
  MaterialGraph outlined;
  // This graph has no tone groups, so the outline colour has no place in the tone array and is
  // expected as nTone(-1), which the prelude function turns into transparent black.
  outlined.outline = 0x10u;
  const std::string text = generate(outlined, ShaderDialect::core_330);
  EXPECT_NE(text.find("        color = nTone(-1);\n"), std::string::npos);
  EXPECT_NE(text.find("bool nCovered(vec2 pos, float frame) {\n    return material(pos, "
                      "frame).a >= nMinAlpha;\n}\n\nvoid main() {\n"),
            std::string::npos);
}

// The vertex shader depends on the dialect alone; no graph is passed, so one expected text per
// dialect is enough.
TEST(FragmentShader, VertexShadersAreFixed) {
  for (std::size_t d = 0; d < 6; ++d) {
    EXPECT_EQ(vertex_shader(kDialects[d]), testing::kVertexShaders[d]) << "dialect " << d;
  }
}

// A ScreenPos op anywhere in the graph has to bring extra inputs into the header, and in the GLSL
// dialects also the setup of nScreenJ and nFrag in main.
TEST(FragmentShader, ScreenFlagAddsTheScreenInputs) {
  OpGraph g;
  // The nested add calls run from the inside out, since arguments are evaluated before the call:
  // ScreenPos gets slot 0, Component slot 1 and Combine slot 2.
  g.output(g.add(
      NodeKind::Combine, ValueType::vec4,
      {g.add(NodeKind::Component, ValueType::scalar, {g.add(NodeKind::ScreenPos, ValueType::vec2)}),
       kNoOpSlot, kNoOpSlot, kNoOpSlot}));
  for (std::size_t d = 0; d < 6; ++d) {
    const std::string text = generate(g.graph, kDialects[d]);
    // Cutting the text to the length of the expected header makes this a prefix check, so the
    // header must stand at the very start.
    EXPECT_EQ(text.substr(0, testing::kScreenHeaders[d].size()), testing::kScreenHeaders[d])
        << "dialect " << d;
    const bool sksl = kDialects[d] == ShaderDialect::sksl;
    // The derivatives of pixelPos tell how it changes per screen pixel, and the inverse tells how
    // far on screen a step in pixelPos goes, which is what nScreen needs for any other point. The
    // sksl text must lack these lines, as its nScreen uses a matrix uniform instead.
    EXPECT_EQ(text.find("    nScreenJ = nInverse(mat2(dFdx(pixelPos), dFdy(pixelPos)));\n    "
                        "nFrag = pixelPos - NameplateBody.xy;\n") != std::string::npos,
              !sksl)
        << "dialect " << d;
  }
}

// The same 16 tones reach the shader in different forms: a block member, a plain uniform array, or
// loose uniforms that are copied into an array so that nTone can index them.
TEST(FragmentShader, ToneGroupsDeclareTonesAndTheLegacyCopy) {
  OpGraph g;
  g.graph.tone_groups = {3};
  // Reference 48 is 3 * 16 + 0, the first tone of group 3. That group is the first in tone_groups,
  // so the shader's array holds it at 0 * 16 + 0, and nTone(0) is expected below.
  g.output(g.add(NodeKind::Slot, ValueType::vec4, testing::kNoInputs, {48, 0, 0, 0}));
  const std::string legacy = generate(g.graph, ShaderDialect::legacy_150);
  EXPECT_NE(legacy.find("uniform vec4 NameplateTone15;\n\nvec4 NameplateTones[16];\n\nvoid "
                        "nameplateLoad() {\n    NameplateTones[0] = NameplateTone0;\n"),
            std::string::npos);
  // The last copy must be followed directly by the closing brace, so the array is filled exactly
  // up to index 15.
  EXPECT_NE(legacy.find("    NameplateTones[15] = NameplateTone15;\n}\n\nconst float"),
            std::string::npos);
  EXPECT_NE(legacy.find("    vec4 r0 = nTone(0);\n"), std::string::npos);
  // In this dialect the array is the last member of a uniform block, which the closing brace and
  // semicolon confirm.
  EXPECT_NE(generate(g.graph, ShaderDialect::core_330).find("    vec4 NameplateTones[16];\n};\n"),
            std::string::npos);
  EXPECT_NE(
      generate(g.graph, ShaderDialect::compat_130).find("uniform vec4 NameplateTones[16];\n\n"),
      std::string::npos);
  EXPECT_NE(generate(g.graph, ShaderDialect::sksl)
                .find("uniform vec4 NameplateTones[16];\nuniform vec4 NameplateColor;\n\n"),
            std::string::npos);
}

// Two dialects skip number 2, so their third texture becomes Sampler3, while the others count on
// without a gap. In sksl the wrap is written out with floor: at a width of 16, uv.x = -0.25 gives
// t = -4, and -4 - 16 * -1 = 12. The lower bound of 1 on size avoids dividing by zero for an empty
// rect, and adding 0.5 samples the middle of a texel.
TEST(FragmentShader, SamplersSkipTheLightMapNumber) {
  OpGraph g;
  // Bundle and vanilla textures are mixed because the sampler number follows the position in this
  // list and not the kind of texture or its own id.
  g.graph.textures = {{BundleTextureIndex{0}}, {BundleTextureIndex{1}}, {VanillaTextureId{2}}};
  const struct {
    ShaderDialect dialect;
    const char* samplers;
  } cases[] = {
      {ShaderDialect::core_330,
       "uniform sampler2D NameplateSampler0;\nuniform sampler2D NameplateSampler1;\nuniform "
       "sampler2D NameplateSampler2;\n\n"},
      {ShaderDialect::core_330_ubo,
       "uniform sampler2D Sampler0;\nuniform sampler2D Sampler1;\nuniform sampler2D Sampler3;\n\n"},
      {ShaderDialect::legacy_150,
       "uniform sampler2D Sampler0;\nuniform sampler2D Sampler1;\nuniform sampler2D "
       "Sampler3;\n\nvoid nameplateLoad"},
      {ShaderDialect::sksl,
       "uniform shader NameplateTexture0;\nuniform shader NameplateTexture1;\nuniform shader "
       "NameplateTexture2;\n\n"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(generate(g.graph, c.dialect).find(c.samplers), std::string::npos)
        << static_cast<int>(c.dialect);
  }
  // sksl samples through one function per texture, after the prelude.
  EXPECT_NE(generate(g.graph, ShaderDialect::sksl)
                .find("}\nvec4 nTexture0(vec2 uv) {\n    vec4 rect = NameplateAtlas[0];\n    vec2 "
                      "size = max(rect.zw, vec2(1.0));\n    vec2 t = floor(uv * rect.zw);\n    t "
                      "-= size * floor(t / size);\n    return "
                      "vec4(unpremul(NameplateTexture0.eval(rect.xy + t + 0.5)));\n}\nvec4 "
                      "nTexture1"),
            std::string::npos);
}

// Coverage acts as a switch and not as a factor: r1 = 0.5 is above zero, so the colour passes
// unchanged, and at zero or below the result is transparent black.
TEST(FragmentShader, CoverageGuardsTheColour) {
  OpGraph g;
  const std::uint16_t colour = g.constant(ValueType::vec4, {1, 0, 0, 1});
  const std::uint16_t coverage = g.number(0.5);
  g.output(colour);
  // Coverage names a slot just as output does. Here it is slot 1 and the colour slot 0, which
  // gives the r1 and r0 in the expected return.
  g.graph.coverage = coverage;
  // With these two settings main is expected to use pixelPos without snapping it to a grid and to
  // read the frame directly from NameplateClock.x.
  g.graph.resolution = 1;
  g.graph.loop_kind = 2;
  const std::string text = generate(g.graph, ShaderDialect::es_300);
  EXPECT_EQ(section(text, "vec4 material", "void nameplateEmit"),
            "vec4 material(vec2 pos, float frame) {\n    float index = 0.0;\n    vec4 r0 = "
            "vec4(1.0, 0.0, 0.0, 1.0);\n    float r1 = 0.5;\n    return r1 > 0.0 ? r0 : "
            "vec4(0.0);\n}\n\n");
  EXPECT_NE(text.find("    vec2 pos = pixelPos - NameplateBody.xy;\n    float frame = "
                      "float(NameplateClock.x);\n"),
            std::string::npos);
}

// With both settings on, the fog colour keeps its alpha but has black as its rgb, so fog fades the
// emitted colour toward zero instead of toward the fog's own colour. The es_300 text applies no
// fog at all.
TEST(FragmentShader, EmitFollowsEmissionAndBlend) {
  MaterialGraph graph;
  graph.emissive = 1;
  graph.blend = 1;
  // Two entries for compat_130 check the start and the end of its function separately, and the
  // legacy_150 entry covers just the beginning; the other texts reach the closing brace.
  const struct {
    ShaderDialect dialect;
    const char* emit;
  } cases[] = {
      {ShaderDialect::core_330,
       "void nameplateEmit(vec4 color) {\n    color *= vertexColor * ColorModulator;\n#ifdef "
       "OIT_ALPHA_ONLY\n    executeAlphaOnlyPhase(gl_FragCoord.z, color.a);\n#else\n#ifdef "
       "OIT_ACCUMULATE\n    color = sampleColorForAccumulation(color);\n#endif\n    vec4 fogColor "
       "= vec4(0.0, 0.0, 0.0, FogColor.a);\n    fragColor = apply_fog(color, "
       "sphericalVertexDistance, cylindricalVertexDistance, FogEnvironmentalStart,\n        "
       "FogEnvironmentalEnd, FogRenderDistanceStart, FogRenderDistanceEnd, "
       "fogColor);\n#endif\n}\n\n"},
      {ShaderDialect::core_330_ubo,
       "void nameplateEmit(vec4 color) {\n    color *= vertexColor * ColorModulator;\n    "
       "fragColor = nFog(color, vec4(0.0, 0.0, 0.0, FogColor.a));\n}\n\n"},
      {ShaderDialect::legacy_150,
       "void nameplateEmit(vec4 color) {\n    color *= vertexColor * ColorModulator;\n    vec4 "
       "fogColor = vec4(0.0, 0.0, 0.0, FogColor.a);\n"},
      {ShaderDialect::compat_130,
       "void nameplateEmit(vec4 color) {\n    color *= vertexColor;\n    float fog = 1.0;\n"},
      {ShaderDialect::compat_130,
       "    gl_FragColor = vec4(mix(vec3(0.0), color.rgb, fog), color.a);\n}\n\n"},
      {ShaderDialect::es_300,
       "void nameplateEmit(vec4 color) {\n    fragColor = color * vertexColor * "
       "ColorModulator;\n}\n\n"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(generate(graph, c.dialect).find(c.emit), std::string::npos)
        << static_cast<int>(c.dialect);
  }
}

// A GLSL function cannot see the locals of another, so a value computed in `material` and read in
// the body has to be declared outside both.
TEST(FragmentShader, RepeatBodiesBecomeFunctionsWithGlobals) {
  // r0 = 2.0 read inside the body (a global); body [1, 3): r1 = index, r2 = r1 * r0; r3 repeats.
  OpGraph g;
  const std::uint16_t two = g.number(2.0);
  const std::uint16_t index = g.add(NodeKind::RepeatIndex, ValueType::scalar);
  const std::uint16_t product =
      g.add(NodeKind::mul, ValueType::scalar, {index, two, kNoOpSlot, kNoOpSlot});
  // The first three values are the body's first slot, the slot after its last, and the number of
  // passes. Input 0 names the slot whose value each pass returns. Over the passes the sum is 0 * 2
  // + 1 * 2 + 2 * 2 = 6.
  const std::uint16_t repeat = g.add(NodeKind::Repeat, ValueType::scalar,
                                     {product, kNoOpSlot, kNoOpSlot, kNoOpSlot}, {1, 3, 3, 0});
  g.output(g.add(NodeKind::Combine, ValueType::vec4, {repeat, repeat, repeat, repeat}));
  // r0 is declared at file level and assigned without a type inside `material`, ahead of the loop.
  // A second declaration there would hide the global and leave the body reading an unset value.
  const std::string text = generate(g.graph, ShaderDialect::core_330);
  EXPECT_EQ(section(text, "float r0;", "void nameplateEmit"),
            "float r0;\n\n"
            "float nBody0(vec2 pos, float frame, float index);\n\n"
            "float nBody0(vec2 pos, float frame, float index) {\n"
            "    float r1 = index;\n"
            "    float r2 = (r1 * r0);\n"
            "    return r2;\n}\n\n"
            "vec4 material(vec2 pos, float frame) {\n    float index = 0.0;\n"
            "    r0 = 2.0;\n"
            "    float r3 = 0.0;\n"
            "    for (int i = 0; i < 3; i++) {\n"
            "        float r3r = nBody0(pos, frame, float(i));\n"
            "        r3 += r3r;\n"
            "    }\n"
            "    vec4 r4 = vec4(r3, r3, r3, r3);\n"
            "    return r4;\n}\n\n");
}

// The lowering hoists a body whose nodes do not read the rebound position or index, leaving an
// empty range: the op then reads the hoisted result instead of a zero.
TEST(FragmentShader, FullyHoistedBodiesReadTheHoistedResult) {
  // The first graph covers SampleAt and the second one Repeat, because the two ops take their body
  // result from different inputs.
  OpGraph sample;
  const std::uint16_t source = sample.constant(ValueType::vec4, {0.25, 0.5, 0.75, 1});
  const std::uint16_t offset = sample.vec2(1, 0);
  // Input 2 names the body's result and the values give its range. From 2 to 2 is empty, so no
  // body function is expected and r2 simply takes r0.
  sample.output(sample.add(NodeKind::SampleAt, ValueType::vec4,
                           {offset, kNoOpSlot, source, kNoOpSlot}, {2, 2, 0, 0}));
  EXPECT_EQ(section(generate(sample.graph, ShaderDialect::core_330), "vec4 material",
                    "void nameplateEmit"),
            "vec4 material(vec2 pos, float frame) {\n    float index = 0.0;\n"
            "    vec4 r0 = vec4(0.25, 0.5, 0.75, 1.0);\n    vec2 r1 = vec2(1.0, 0.0);\n"
            "    vec4 r2 = r0;\n    return r2;\n}\n\n");

  OpGraph repeat;
  // PixelPos is added first and takes slot 0, Noise slot 1. The first value is the seed and the
  // next two are the periods, which gives the expected nNoise(r0, ivec2(0, 0), 7).
  const std::uint16_t noise =
      repeat.add(NodeKind::Noise, ValueType::scalar,
                 {repeat.add(NodeKind::PixelPos, ValueType::vec2), kNoOpSlot, kNoOpSlot, kNoOpSlot},
                 {7, 0, 0, 1});
  // The body range from 2 to 2 is empty, but the 4 passes remain. The loop must still add r1 four
  // times; dropping it along with the body would give r1 instead of 4 * r1.
  const std::uint16_t summed = repeat.add(NodeKind::Repeat, ValueType::scalar,
                                          {noise, kNoOpSlot, kNoOpSlot, kNoOpSlot}, {2, 2, 4, 0});
  repeat.output(repeat.add(NodeKind::Combine, ValueType::vec4, {summed, summed, summed, summed}));
  EXPECT_EQ(
      section(generate(repeat.graph, ShaderDialect::es_300), "vec4 material", "void nameplateEmit"),
      "vec4 material(vec2 pos, float frame) {\n    float index = 0.0;\n"
      "    vec2 r0 = pos;\n    float r1 = nNoise(r0, ivec2(0, 0), 7);\n"
      "    float r2 = 0.0;\n    for (int i = 0; i < 4; i++) {\n        float r2r = r1;\n"
      "        r2 += r2r;\n    }\n    vec4 r3 = vec4(r2, r2, r2, r2);\n    return r3;\n}\n\n");
}

// The need for a global must also be noticed in this direction, from a body out to `material`, and
// through an empty range that reads a slot belonging to another op's body.
TEST(FragmentShader, HoistedBodyResultOfAnotherRegionIsAGlobal) {
  // A Repeat's body [0, 2) computes r1; a SampleAt in `material` whose own body is empty reads
  // that r1 as its result, so r1 must be a global that the body function assigns.
  OpGraph g;
  const std::uint16_t index = g.add(NodeKind::RepeatIndex, ValueType::scalar);
  const std::uint16_t inner =
      g.add(NodeKind::Combine, ValueType::vec4, {index, index, index, index});
  // The range from 0 to 2 puts both earlier ops into the body, so r0 and r1 are computed in nBody0
  // and not in `material`.
  const std::uint16_t repeat = g.add(NodeKind::Repeat, ValueType::vec4,
                                     {inner, kNoOpSlot, kNoOpSlot, kNoOpSlot}, {0, 2, 2, 2});
  // The range from 4 to 4 is empty, so the op takes its value from input 2, slot 1. Its own slot 3
  // comes after the Repeat at slot 2, so the body has assigned r1 by the time it is read.
  const std::uint16_t hoisted = g.add(NodeKind::SampleAt, ValueType::vec4,
                                      {kNoOpSlot, kNoOpSlot, inner, kNoOpSlot}, {4, 4, 0, 0});
  g.output(g.add(NodeKind::max, ValueType::vec4, {repeat, hoisted, kNoOpSlot, kNoOpSlot}));
  const std::string text = generate(g.graph, ShaderDialect::core_330);
  // The declaration must come before nBody0, since GLSL needs a name declared ahead of its use.
  EXPECT_NE(text.find("\nvec4 r1;\n\nvec4 nBody0"), std::string::npos);
  // The line has no type in front of r1: it assigns the global. With a type it would create a
  // local of the body, and `material` would not see the value.
  EXPECT_NE(text.find("    r1 = vec4(r0, r0, r0, r0);\n"), std::string::npos);
  EXPECT_NE(text.find("    vec4 r3 = r1;\n"), std::string::npos);
}

// Equal graphs must give equal text.
TEST(FragmentShader, GenerationIsRepeatableAndRefusesUnknownDialects) {
  OpGraph g;
  g.output(
      g.add(NodeKind::Hsv, ValueType::vec4,
            {g.add(NodeKind::SteppedTime, ValueType::scalar), kNoOpSlot, kNoOpSlot, kNoOpSlot}));
  // Both calls build their own request from the same graph, so the comparison covers the request
  // as well as the generator.
  EXPECT_EQ(generate(g.graph, ShaderDialect::compat_130),
            generate(g.graph, ShaderDialect::compat_130));
  // The cast makes a value beyond the six listed dialects; it must end in a Fault and not in text
  // for some other dialect.
  EXPECT_THROW(generate(g.graph, static_cast<ShaderDialect>(6)), Fault);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa". An empty `what` would match at each position and once more at the end.
std::size_t count_of(const std::string& text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// GL 3.x promises a fragment shader 1024 uniform components, 256 vec4s. The loose uniforms of
// legacy_150 (11 + 16 per tone group) pass that bound from 16 tone groups on, and so does the
// tone array of compat_130 with the other 13 vec4s: such a material may not link on a driver
// at the minimum. Materials keep their tone groups; the bound is documented here.
TEST(FragmentShader, LooseUniformCountsPerToneGroups) {
  // The three counts cover no tones at all and both sides of the bound: 15 groups give 11 + 240 +
  // 2 = 253 uniforms, 16 groups give 11 + 256 + 2 = 269.
  for (const std::size_t groups : {std::size_t{0}, std::size_t{15}, std::size_t{16}}) {
    MaterialGraph graph;
    // Each group gets its own number, so there are no duplicates and the tone count is exactly 16
    // per group.
    for (std::size_t k = 0; k < groups; ++k)
      graph.tone_groups.push_back(static_cast<std::uint8_t>(k));
    const std::string legacy =
        generate_fragment_shader(build_shader_request(graph, ShaderDialect::legacy_150));
    // The leading newline ties a match to the start of a line, so uniforms named elsewhere in the
    // text are not counted. An ivec4 has four components as well and therefore counts the same as
    // a vec4.
    const std::size_t loose =
        count_of(legacy, "\nuniform vec4 ") + count_of(legacy, "\nuniform ivec4 ");
    // The material's 11 + 16 G, plus ColorModulator and FogColor of the header.
    EXPECT_EQ(loose, 11 + 16 * groups + 2);
    EXPECT_EQ(loose > 256, groups >= 16) << groups;
    const std::string compat =
        generate_fragment_shader(build_shader_request(graph, ShaderDialect::compat_130));
    // Without tone groups the array must be absent, since GLSL does not allow an array of size 0.
    // With 15 groups the declared size is 240, and with 16 it is 256, which fills the bound before
    // any other uniform is added.
    EXPECT_EQ(compat.find("uniform vec4 NameplateTones[" + std::to_string(16 * groups) + "];") !=
                  std::string::npos,
              groups > 0);
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
