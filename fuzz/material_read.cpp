// Any bytes read as a nameplate material against a fixed bundle (two palette slots of 4 and 16
// tones, two parameters, one texture, one sprite sheet) through settings, typing, lowering and
// loop analysis: no crash, only error issues with valid UTF-8 paths and details, nodes whose links
// stay in the node list and an order with every node after its feeders, and any graph keeping the
// rules every produced graph keeps. Every produced graph is then rendered on the CPU over an 8 x 8
// region at two frames, with lanes, tones and placement drawn from the input's hash, the same in
// blocks of pixels and pixel by pixel, and its fragment shader generated in all six dialects;
// where the opacity test calls the output opaque, no rendered pixel may be transparent. Each
// stage's checks are a function of their own, so that a later stage adds one call.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/core/nameplate/material_graph_check.hpp"
#include "../tests/core/nameplate/material_test_bundle.hpp"
#include "json/json_limited.hpp"
#include "nameplate/material/cpu/job_textures.hpp"
#include "nameplate/material/cpu/material_region.hpp"
#include "nameplate/material/glsl/fragment_shader.hpp"
#include "nameplate/material/glsl/op_value_class.hpp"
#include "nameplate/material/material_reader.hpp"
#include "nameplate/material/material_typing.hpp"
#include "util/hash.hpp"
#include "util/utf8.hpp"

namespace {

using namespace brisklume;

void require(bool condition) {
  if (!condition) std::abort();
}

void check_issues(const IssueReport& report) {
  for (const Issue& issue : report.issues()) {
    require(issue.level == Severity::error);
    require(is_valid_utf8(issue.path));
    for (const IssueName& name : issue.names) require(is_valid_utf8(name.text));
  }
}

// The passes one by one, to look at the nodes they leave.
void check_passes(JsonValue root, const MaterialLookup& lookup) {
  IssueReport report(true);
  MaterialContext context("materials/fuzz.json", lookup, report);
  const std::optional<MaterialObject> object = read_material_object(context, root);
  if (!object || !object->nodes) return;
  const std::vector<NodeObject> kept = read_material_nodes(context, *object->nodes);
  require(kept.size() <= kMaterialMaxNodes && kept.size() == context.nodes.size());
  link_material_nodes(context, kept);
  // At most one implicit source node per kept node.
  require(context.nodes.size() <= 2 * kept.size());
  for (const MaterialNode& node : context.nodes) {
    for (const NodeInput& input : node.inputs) {
      require(!input.linked || input.node < context.nodes.size());
      require(!(input.linked && input.literal));
      require(!input.literal || (input.value.components >= 1 && input.value.components <= 4));
    }
    require(!node.source || *node.source < context.nodes.size());
  }
  const std::optional<std::vector<std::uint32_t>> order = order_material_nodes(context);
  if (order) {
    require(order->size() == context.nodes.size());
    for (std::uint32_t position = 0; position < order->size(); ++position) {
      const MaterialNode& node = context.nodes.at(order->at(position));
      require(node.order == position);
      for (const NodeInput& input : node.inputs) {
        require(!input.linked || context.nodes.at(input.node).order < position);
      }
      require(!node.source || context.nodes.at(*node.source).order < position);
    }
    // Typing gives every typed node a type, and only feeders that are typed feed it.
    type_material_nodes(context, *order);
    for (const MaterialNode& node : context.nodes) {
      if (!node.typed) continue;
      require(node.value_type <= static_cast<std::uint8_t>(ValueType::slot));
      for (const NodeInput& input : node.inputs) {
        require(!input.linked || context.nodes.at(input.node).typed);
      }
    }
  }
  check_issues(report);
}

// Lane values: mostly ordinary, sometimes NaN, an infinity or huge.
double random_lane(std::uint64_t& state) {
  const std::uint64_t r = splitmix64_next(state);
  switch (r % 8) {
    case 0:
      return std::numeric_limits<double>::quiet_NaN();
    case 1:
      return -std::numeric_limits<double>::infinity();
    case 2:
      return static_cast<double>(static_cast<std::int64_t>(r)) * 1e300;
    default:
      return static_cast<double>(static_cast<std::int32_t>(r >> 32)) / 65536.0;
  }
}

// Every dialect's fragment shader, the same text when generated again.
void check_shaders(const MaterialGraph& graph) {
  for (std::uint8_t d = 0; d < kShaderDialectCount; ++d) {
    const auto dialect = static_cast<ShaderDialect>(d);
    const std::string text = generate_fragment_shader(build_shader_request(graph, dialect));
    require(!text.empty());
    require(text == generate_fragment_shader(build_shader_request(graph, dialect)));
  }
}

// The depth pre-pass flag as the shaders report asks it: not for an additive blend, a coverage
// or a missing output (sksl, also skipped there, asks nothing else).
bool claimed_opaque(const MaterialGraph& graph) {
  if (graph.blend == 1 || graph.coverage || graph.output == kNoOpSlot) return false;
  std::vector<std::uint8_t> memo(graph.ops.size(), kOpClassUndecided);
  return op_value_class(graph, memo, graph.output, 0);
}

// Renders the graph over an 8 x 8 area at two frames: the right size, the same pixels when
// rendered again and pixel by pixel, and every pixel opaque when the opacity test says so.
void check_render(const MaterialGraph& graph, std::string_view text) {
  const bool opaque = claimed_opaque(graph);
  std::uint64_t state = fnv1a64(text);
  std::vector<std::uint32_t> tones(splitmix64_next(state) % 48);
  for (std::uint32_t& tone : tones) tone = static_cast<std::uint32_t>(splitmix64_next(state));
  MaterialUniformInput uniforms;
  uniforms.tone_colors = tones;
  const auto x0 = static_cast<std::int32_t>(splitmix64_next(state) % 64) - 32;
  const auto y0 = static_cast<std::int32_t>(splitmix64_next(state) % 64) - 32;
  uniforms.area = {x0, y0, x0 + 8, y0 + 8};
  uniforms.body = {0, 0, static_cast<std::int32_t>(splitmix64_next(state) % 40), 16};
  uniforms.clock = {0, 60, static_cast<std::int32_t>(splitmix64_next(state) % 3), 1};
  for (double& lane : uniforms.lanes) lane = random_lane(state);

  // The test bundle's one texture, its bytes sometimes cut short, and one game texture.
  std::vector<PlateTexture> textures(1, PlateTexture{{}, 4, 4});
  textures[0].rgba.resize(splitmix64_next(state) % 2 == 0 ? 64 : 20, 0x80);
  JobTextureMap map;
  map["end_portal"] = PlateTexture{std::vector<std::uint8_t>(16, 0xFF), 2, 2};
  const JobTextureLookup lookup(map);
  for (const std::int32_t frame : {static_cast<std::int32_t>(splitmix64_next(state)), 7}) {
    uniforms.clock[0] = frame;
    const std::vector<std::uint32_t> pixels =
        render_material_region(graph, uniforms, textures, lookup);
    require(pixels.size() == 64);
    require(pixels == render_material_region(graph, uniforms, textures, lookup));
    // Pixel by pixel gives the same pixels as blocks of pixels.
    MaterialRegion region = plan_material_region(graph, uniforms, textures, lookup);
    region.blocks.lanes = 0;
    std::vector<std::uint32_t> one_by_one(pixels.size());
    render_region_pixels(region, one_by_one);
    require(pixels == one_by_one);
    if (opaque) {
      for (const std::uint32_t pixel : pixels) require(pixel >> 24 == 255);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  IssueReport parse_report(false);
  const std::optional<JsonDocument> document =
      parse_json_limited(text, "materials/fuzz.json", parse_report);
  if (!document) return 0;
  // A fresh bundle per input: Expr nodes add names and programs to it.
  testing::MaterialBundle bundle;
  const MaterialLookup lookup = bundle.lookup();

  bool plain_built = false;
  for (const bool keep_all : {false, true}) {
    IssueReport report(keep_all);
    MaterialContext context("materials/fuzz.json", lookup, report);
    const std::optional<MaterialGraph> graph = read_material(context, document->root());
    require(context.nodes.empty() && context.ids.empty());
    // Only what a full report alone looks for may stand beside a graph, and the report mode never
    // changes whether one is built.
    require(!graph || report.plain_error_count() == 0);
    if (keep_all) require(graph.has_value() == plain_built);
    plain_built = graph.has_value();
    if (graph) {
      require(testing::material_graph_violations(*graph).empty());
      if (!keep_all) {
        check_render(*graph, text);
        check_shaders(*graph);
      }
      // Every lane of an expression names a program the read compiled.
      for (const MaterialLane& lane : graph->lanes) {
        require(lane.source != static_cast<std::uint8_t>(LaneSource::expression) ||
                lane.expression < bundle.programs.size());
      }
    }
    check_issues(report);
  }
  check_passes(document->root(), lookup);
  return 0;
}
