/*
 * Turns a material graph into the full source of one fragment shader. Statements and result
 * expressions are generated first, which fills the request's sets of helpers, sprites and slot
 * types; the text is then written from those sets. Every append function adds to the end of the
 * same string, so the order of calls is the order of declaration in the shader. In the result,
 * main calls material for the pixel's colour, and either drops the pixel or passes the colour to
 * nameplateEmit.
 */
#include "nameplate/material/glsl/fragment_shader.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "nameplate/material/glsl/dialect_texts.hpp"
#include "nameplate/material/glsl/shader_expression.hpp"
#include "nameplate/material/glsl/shader_literals.hpp"
#include "nameplate/material/glsl/shader_prelude.hpp"
#include "nameplate/material/glsl/shader_text.hpp"
#include "nameplate/material/uniforms/uniform_layout.hpp"
#include "util/fault.hpp"

namespace brisklume {

namespace {

constexpr std::size_t kShaderTextReserve = 16384;
// The single-precision value nearest 0.5 / 255: below it a pixel counts as uncovered.
constexpr std::string_view kMinAlpha = "0.0019607844";

// One generated nBody function. The defaults matter: type 0 stays in force for a body without a
// usable result.
struct BodyFunction {
  std::string statements;  // the body's lines
  std::uint8_t return_type = 0;
  std::string result;
};

// The dialects that take their uniforms as one std140 block; the others declare them one by one.
bool block_dialect(ShaderDialect dialect) {
  return dialect == ShaderDialect::core_330 || dialect == ShaderDialect::core_330_ubo ||
         dialect == ShaderDialect::es_300;
}

void append_uniforms(std::string& out, const ShaderRequest& request, std::uint64_t tones) {
  const std::string tone_count = std::to_string(tones);
  const std::size_t groups = request.graph->tone_groups.size();
  if (block_dialect(request.dialect)) {
    // Tones go last, so that their count does not move the rest: area, body and clock are at bytes
    // 0, 16 and 32, lanes at 48, atlas at 112, and tones start at 176.
    append_filled(out,
                  "layout(std140) uniform {} {\n    vec4 {};\n    vec4 {};\n    ivec4 {};\n    "
                  "vec4 {}[{}];\n    vec4 {}[{}];\n",
                  {"NameplateMaterial", "NameplateArea", "NameplateBody", "NameplateClock",
                   "NameplateLanes", "4", "NameplateAtlas", "4"});
    // Left out when there are none, since GLSL has no arrays of length 0.
    if (tones > 0) append_filled(out, "    vec4 {}[{}];\n", {"NameplateTones", tone_count});
    out += "};\n\n";
    return;
  }
  if (request.dialect == ShaderDialect::legacy_150) {
    // Names and types come from the shared uniform layout, so the declarations follow it without a
    // second list here.
    for (const UniformEntry& entry :
         write_uniform_layout(static_cast<std::uint32_t>(groups), request.dialect)) {
      append_filled(out, "uniform {} {};\n", {entry.ints ? "ivec4" : "vec4", entry.name});
    }
    out += '\n';
    return;
  }
  append_filled(out,
                "uniform vec4 {};\nuniform vec4 {};\nuniform ivec4 {};\nuniform vec4 "
                "{}[{}];\nuniform vec4 {}[{}];\n",
                {"NameplateArea", "NameplateBody", "NameplateClock", "NameplateLanes", "4",
                 "NameplateAtlas", "4"});
  if (tones > 0) append_filled(out, "uniform vec4 {}[{}];\n", {"NameplateTones", tone_count});
  if (request.dialect == ShaderDialect::sksl) {
    // Read by nameplateEmit, which in this dialect has no vertex colour to use.
    append_filled(out, "uniform vec4 {};\n", {"NameplateColor"});
    if (request.screen) append_filled(out, "uniform mat3 {};\n", {"NameplateScreen"});
  }
  out += '\n';
}

void append_samplers(std::string& out, const ShaderRequest& request) {
  const std::size_t textures = request.graph->textures.size();
  const std::string_view type = request.dialect == ShaderDialect::sksl ? "shader" : "sampler2D";
  for (std::size_t e = 0; e < std::min(kShaderTextures, textures); ++e) {
    append_filled(out, "uniform {} {};\n", {type, sampler_name(request.dialect, e)});
  }
  if (textures != 0) out += '\n';
}

// This dialect gets its tones as separate uniforms, NameplateTone0 and on, and copies them into an
// array that can be indexed by a computed number. nameplateLoad is written even without tones,
// because main calls it regardless.
void append_tone_copy(std::string& out, std::uint64_t tones) {
  if (tones > 0) {
    append_filled(out, "vec4 {}[{}];\n\n", {"NameplateTones", std::to_string(tones)});
  }
  out += "void nameplateLoad() {\n";
  for (std::uint64_t i = 0; i < tones; ++i) {
    const std::string index = std::to_string(i);
    append_filled(out, "    {}[{}] = {}{};\n", {"NameplateTones", index, "NameplateTone", index});
  }
  out += "}\n\n";
}

void append_main(std::string& out, const ShaderRequest& request) {
  const MaterialGraph& graph = *request.graph;
  const bool sksl = request.dialect == ShaderDialect::sksl;
  // An SkSL main returns its colour, so a dropped pixel returns transparent black instead.
  const std::string_view discard = sksl ? "return half4(0.0);" : "discard;";
  if (sksl) {
    out += "half4 main(float2 coord) {\n    vec2 pixelPos = coord;\n";
  } else {
    out += "void main() {\n";
    // Must come before material, which may read the tone array this fills.
    if (request.dialect == ShaderDialect::legacy_150) out += "    nameplateLoad();\n";
    if (request.screen) {
      // The derivatives give plate pixels per screen pixel; the inverse turns a plate offset into
      // screen pixels. At 4 screen pixels to a plate pixel the derivative is 0.25 and its inverse
      // 4.
      append_filled(out, "    nScreenJ = {};\n",
                    {"nInverse(mat2(dFdx(pixelPos), dFdy(pixelPos)))"});
      append_filled(out, "    nFrag = pixelPos - {}.xy;\n", {"NameplateBody"});
    }
  }
  // Resolution 1 keeps the exact position. Otherwise it snaps to the centre of the plate pixel,
  // 7.3 becoming 7.5, so that the whole pixel gets one colour.
  append_filled(out,
                graph.resolution == 1 ? "    vec2 pos = pixelPos - {}.xy;\n"
                                      : "    vec2 pos = floor(pixelPos) + 0.5 - {}.xy;\n",
                {"NameplateBody"});
  // Loop kind 2 takes the clock's x as it is; other kinds wrap it by y. The numbered placeholder
  // lets one argument fill both places.
  append_filled(out,
                graph.loop_kind == 2 ? "    float frame = float({}.x);\n"
                                     : "    float frame = float(nWrap({0}.x, {0}.y));\n",
                {"NameplateClock"});
  out += "    vec4 color = material(pos, frame);\n    if (color.a < nMinAlpha) {\n";
  // An uncovered pixel becomes outline if one of its four direct neighbours is covered; diagonals
  // do not count. Such a pixel can evaluate the material five times.
  if (graph.outline) {
    out +=
        "        if (!(nCovered(pos + vec2(1.0, 0.0), frame) || nCovered(pos - vec2(1.0, 0.0), "
        "frame)\n            || nCovered(pos + vec2(0.0, 1.0), frame) || nCovered(pos - "
        "vec2(0.0, 1.0), frame))) {\n            ";
    out += discard;
    out += "\n        }\n";
    append_filled(out, "        color = nTone({});\n",
                  {int_literal(shader_tone_number(*graph.outline, graph.tone_groups))});
  } else {
    append_filled(out, "        {}\n", {discard});
  }
  out += sksl ? "    }\n    return half4(nameplateEmit(color));\n}\n"
              : "    }\n    nameplateEmit(color);\n}\n";
}

}  // namespace

// Takes the request by value, because generating the statements fills its sets; the caller's copy
// stays as it was. The graph is only pointed to and must outlive the call.
std::string generate_fragment_shader(ShaderRequest request) {
  check(static_cast<std::uint8_t>(request.dialect) < kShaderDialectCount, "no shader dialect");
  check(request.graph != nullptr, "shader request without a graph");
  const MaterialGraph& graph = *request.graph;
  const ShaderDialect dialect = request.dialect;
  const std::uint64_t tones = 16 * std::uint64_t{graph.tone_groups.size()};

  // Phase 1: every statement, so that the sets are complete before any text is written.
  require_prelude(request, prelude_wrap);
  // Both helpers are required whatever the ops use, since append_main itself can write calls to
  // nWrap and nTone.
  require_prelude(request, prelude_tone);
  const std::size_t range_count = request.repeat_ranges.size();
  std::vector<BodyFunction> bodies(range_count);
  for (std::size_t k = 0; k < range_count; ++k) {
    // Number 0 means the main body here, so range k is passed as k + 1.
    append_shader_statements(request, k + 1, bodies[k].statements);
  }
  std::string main_body;
  append_shader_statements(request, 0, main_body);
  // Without a usable output the material is transparent, which main's alpha test treats as
  // uncovered.
  std::string result = usable_slot(request, graph.output)
                           ? slot_expression(request, graph.output, 3)
                           : std::string("vec4(0.0)");
  // Coverage of 0 or below replaces the colour by transparent black, so the same alpha test
  // handles both.
  if (graph.coverage && usable_slot(request, *graph.coverage)) {
    const std::string coverage = slot_expression(request, *graph.coverage, 0);
    result = filled("{} > 0.0 ? {} : vec4(0.0)", {coverage, result});
  }
  for (std::size_t k = 0; k < range_count; ++k) {
    // The first op naming range k defines it; its body result is what the function returns.
    std::optional<std::uint16_t> source;
    for (const MaterialOp& op : graph.ops) {
      if (op.kind != NodeKind::SampleAt && op.kind != NodeKind::Repeat) continue;
      if (find_repeat_range(request, op) == k) {
        source = op.inputs[body_result_input(op.kind)];
        break;
      }
    }
    if (source && usable_slot(request, *source)) {
      bodies[k].return_type = request.slot_types[*source];
      bodies[k].result = slot_expression(request, *source, bodies[k].return_type);
    } else {
      // An absent slot read as type 0 matches the default return type, so the function still
      // compiles.
      bodies[k].result = slot_expression(request, kNoOpSlot, 0);
    }
  }

  // Phase 2: the text, top to bottom.
  std::string out;
  // Every shader of the benchmark materials fits; larger ones grow as usual.
  out.reserve(kShaderTextReserve);
  append_fragment_header(out, dialect, request.screen);
  append_uniforms(out, request, tones);
  append_samplers(out, request);
  if (dialect == ShaderDialect::legacy_150) append_tone_copy(out, tones);
  append_filled(out, "const float nMinAlpha = {};\n\n", {kMinAlpha});
  append_prelude(out, request);
  if (dialect == ShaderDialect::sksl) {
    // Uses the same cap as append_samplers, so that each function has a uniform to read.
    for (std::size_t e = 0; e < std::min(kShaderTextures, graph.textures.size()); ++e) {
      append_texture_function(out, e);
    }
  }
  out += '\n';
  for (const std::uint64_t sprite : request.sprites) append_sprite_function(out, request, sprite);
  bool any_global = false;
  for (std::size_t s = 0; s < request.slot_types.size(); ++s) {
    // A slot written in one function and read in another must be a global, as locals are not
    // visible across functions. The length test comes first because crossing_slots may be shorter
    // than slot_types.
    if (s < request.crossing_slots.size() && request.crossing_slots[s] == 1 &&
        request.slot_types[s] != kNoSlotType) {
      append_filled(out, "{} r{};\n", {glsl_type_name(request.slot_types[s]), std::to_string(s)});
      any_global = true;
    }
  }
  if (any_global) out += '\n';
  // Prototypes come before all bodies, so that one body can call another defined further down.
  for (std::size_t k = 0; k < range_count; ++k) {
    append_filled(out, "{} nBody{}(vec2 pos, float frame, float index);\n",
                  {glsl_type_name(bodies[k].return_type), std::to_string(k)});
  }
  if (range_count > 0) out += '\n';
  for (std::size_t k = 0; k < range_count; ++k) {
    append_filled(out, "{} nBody{}(vec2 pos, float frame, float index) {\n",
                  {glsl_type_name(bodies[k].return_type), std::to_string(k)});
    out += bodies[k].statements;
    append_filled(out, "    return {};\n}\n\n", {bodies[k].result});
  }
  // Statements may refer to `index`, which nBody functions receive as a parameter; outside a
  // repeat it is 0.
  out += "vec4 material(vec2 pos, float frame) {\n    float index = 0.0;\n";
  out += main_body;
  append_filled(out, "    return {};\n}\n\n", {result});
  append_emit_function(out, dialect, graph.emissive == 1, graph.blend == 1);
  if (dialect != ShaderDialect::sksl) out += "}\n\n";
  // Placed after material, which it calls, and before main. It tests the material's own alpha, so
  // an outline pixel never counts as covered and the outline stays one pixel wide.
  if (graph.outline) {
    out +=
        "bool nCovered(vec2 pos, float frame) {\n    return material(pos, frame).a >= "
        "nMinAlpha;\n}\n\n";
  }
  append_main(out, request);
  return out;
}

}  // namespace brisklume
