/*
 * Turns a material graph and its uniforms into the flat tables that the evaluator reads per pixel.
 * make_eval_context counts the slots, finds the textures, decodes every op's arguments, then
 * assigns ops to the SampleAt and Repeat ranges and sizes their scratch. The order matters: the
 * ranges read the kinds of the decoded ops, and the scratch size needs the range count. Slots,
 * operands and results all live in one value array, addressed by position.
 */
#include "nameplate/material/cpu/eval_context.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "nameplate/material/cpu/eval_numbers.hpp"

namespace brisklume {

namespace {

// The ops start .. end - 1 that the SampleAt or Repeat at position op evaluates.
struct Range {
  std::uint32_t start;
  std::uint32_t end;
  std::uint32_t op;
};

bool owns_range(NodeKind kind) {
  return kind == NodeKind::SampleAt || kind == NodeKind::Repeat;
}

// Three ops of which one reads slot 7 need 8 slots, so a slot may exist that no op writes; it
// stays zero.
std::uint32_t count_slots(const MaterialGraph& graph) {
  std::uint32_t count =
      static_cast<std::uint32_t>(std::min<std::size_t>(graph.ops.size(), kNoOpSlot));
  auto see = [&count](std::uint16_t slot) {
    if (slot != kNoOpSlot) count = std::max<std::uint32_t>(count, std::uint32_t{slot} + 1);
  };
  for (const MaterialOp& op : graph.ops) {
    see(op.slot);
    for (const std::uint16_t input : op.inputs) see(input);
  }
  return count;
}

// The texture each entry of the graph's list names, null when there is none to sample.
std::vector<const PlateTexture*> find_textures(const MaterialGraph& graph,
                                               std::span<const PlateTexture> bundle_textures,
                                               const TextureLookup& lookup) {
  std::vector<const PlateTexture*> found;
  found.reserve(graph.textures.size());
  for (const MaterialTexture& texture : graph.textures) {
    const PlateTexture* source = nullptr;
    if (const auto* bundle = std::get_if<BundleTextureIndex>(&texture.source)) {
      if (bundle->index < bundle_textures.size()) source = &bundle_textures[bundle->index];
    } else if (const auto* vanilla = std::get_if<VanillaTextureId>(&texture.source)) {
      source = lookup.find_texture(TextureKey::vanilla_texture(vanilla->id));
    } else {
      source = lookup.find_texture(
          TextureKey::custom_texture(std::get<AtlasSpriteName>(texture.source).name));
    }
    // An empty texture counts as missing, so a non-null entry has at least one texel on each axis.
    if (source != nullptr && (source->width == 0 || source->height == 0)) source = nullptr;
    found.push_back(source);
  }
  return found;
}

// 1 / d when that is a double exactly (d a power of two whose reciprocal neither overflows nor
// loses bits), else 0. x * (1 / d) is then x / d for every x: both round the same real number.
double exact_reciprocal(double d) {
  if (!std::isfinite(d) || d == 0.0) return 0.0;
  int exponent = 0;
  // frexp gives a mantissa in [0.5, 1), and only powers of two give exactly 0.5: 8 is 0.5 * 2^4
  // and passes, 6 is 0.75 * 2^3 and does not.
  if (std::fabs(std::frexp(d, &exponent)) != 0.5) return 0.0;
  const double reciprocal = 1.0 / d;
  // The smallest powers of two fail here: the reciprocal of 2^-1074 is infinite.
  return std::isfinite(reciprocal) && reciprocal * d == 1.0 ? reciprocal : 0.0;
}

// The whole-number arguments each kind reads, converted once for the region.
void decode_arguments(EvalOp& op, const MaterialGraph& graph,
                      const std::vector<const PlateTexture*>& textures,
                      const MaterialUniformInput& uniforms) {
  const std::array<double, 4>& v = op.values;
  switch (static_cast<NodeKind>(op.kind)) {
    case NodeKind::Param:
    case NodeKind::Expr:
      // The negated comparison also catches NaN, which would pass a plain test for below zero.
      op.number = !(v[0] >= 0.0) || eval_index(v[0]) >= kMaterialLaneCount
                      ? 0.0
                      : uniforms.lanes[eval_index(v[0])];
      break;
    case NodeKind::Noise:
    case NodeKind::Fbm:
      op.ints = {eval_int32(v[0]), eval_int32(v[1]), eval_int32(v[2]),
                 std::max(eval_int32(v[3]), std::int32_t{1})};
      break;
    case NodeKind::Hash:
      op.ints[0] = eval_int32(v[0]);
      break;
    case NodeKind::Checker:
      op.number = exact_reciprocal(v[0]);
      break;
    case NodeKind::length:
    case NodeKind::dot: {
      // Components summed: 0 counts as 1, more than 4 as 4.
      const std::uint64_t count = eval_index(v[0]);
      op.ints[0] = count == 0 ? 1 : static_cast<std::int64_t>(std::min<std::uint64_t>(count, 4));
      break;
    }
    case NodeKind::Component:
      op.ints[0] = static_cast<std::int64_t>(std::min<std::uint64_t>(eval_index(v[0]), 3));
      break;
    case NodeKind::Stripes:
      op.ints = {std::max(eval_int64(v[0]), std::int64_t{1}), eval_int64(v[1]), eval_int64(v[2]),
                 eval_int64(v[3])};
      break;
    case NodeKind::Quantize:
    case NodeKind::DitherQuantize:
    case NodeKind::Cycle:
      op.ints[0] = eval_int64(v[0]);
      // A count of at least 1 keeps count - 1 in quantize from going negative and the modulus in
      // cycle positive.
      op.ints[1] = std::max(eval_int64(v[1]), std::int64_t{1});
      break;
    case NodeKind::Repeat: {
      // A count that is no finite number repeats nothing; the reduce code is 0 sum, 1 min,
      // 2 max, 3 first, and every other number means max.
      op.ints[0] = std::isfinite(v[2]) ? saturate_cast<std::int64_t>(eval_index(v[2])) : 0;
      op.ints[1] = v[3] == 0.0 ? 0 : v[3] == 1.0 ? 1 : v[3] == 3.0 ? 3 : 2;
      break;
    }
    case NodeKind::Sprite: {
      const std::uint64_t index = eval_index(v[0]);
      // An index past the list leaves the sheet null, which sprite_cell turns into no tone.
      if (index < graph.sprites.size()) op.sprite = &graph.sprites[index];
      break;
    }
    case NodeKind::BundleTexture:
    case NodeKind::VanillaTexture:
    case NodeKind::AtlasSprite: {
      const std::uint64_t index = eval_index(v[0]);
      if (index < textures.size()) op.texture = textures[index];
      break;
    }
    default:
      break;
  }
}

// Owners and range lists of the SampleAt and Repeat ops.
void build_ranges(EvalContext& context) {
  const std::vector<MaterialOp>& ops = context.graph->ops;
  std::vector<Range> ranges;
  for (std::uint32_t i = 0; i < ops.size(); ++i) {
    if (!owns_range(ops[i].kind)) continue;
    const std::uint64_t a = eval_index(ops[i].values[0]);
    const std::uint64_t b = eval_index(ops[i].values[1]);
    // Stopping at i means a range holds only earlier ops, so no op can run itself. Op 5 with
    // values 2 and 9 owns ops 2, 3 and 4; with values 4 and 1 it owns nothing.
    const auto end = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::max(a, b), i));
    const auto start = static_cast<std::uint32_t>(std::min<std::uint64_t>(a, end));
    ranges.push_back({start, end, i});
  }
  // Longest first, so that a shorter (inner) range overwrites the owner an outer one set.
  std::stable_sort(ranges.begin(), ranges.end(), [](const Range& left, const Range& right) {
    return left.end - left.start > right.end - right.start;
  });
  // An inner range op belongs to the outer range while its own ops do not. With op 9 over 0 .. 8
  // and op 5 over 2 .. 4, op 5 owns 2, 3, 4 and op 9 owns 0, 1, 5, 6, 7, 8, so running op 9
  // reaches 2 .. 4 only through op 5.
  context.owner.assign(ops.size(), kNoOwner);
  for (const Range& range : ranges) {
    for (std::uint32_t op = range.start; op < range.end; ++op) context.owner[op] = range.op;
  }
  for (const std::uint32_t owner : context.owner) {
    if (owner != kNoOwner) ++context.ops[owner].range_count;
  }
  std::uint32_t first = 0;
  std::uint32_t scratch = 0;
  // Running sums give each list its place in range_ops: counts 2, 0, 3 start at 0, 2, 2 and fill 5
  // entries. Each count goes back to 0 to serve as the fill position below, which ends at the
  // count again.
  for (EvalOp& op : context.ops) {
    if (owns_range(static_cast<NodeKind>(op.kind))) op.scratch = scratch++;
    op.range_first = first;
    first += op.range_count;
    op.range_count = 0;
  }
  context.range_ops.resize(first);
  // Walking the ops upwards leaves every list ascending, which is the order its ops run in.
  for (std::uint32_t i = 0; i < ops.size(); ++i) {
    const std::uint32_t owner = context.owner[i];
    if (owner == kNoOwner) continue;
    EvalOp& range = context.ops[owner];
    context.range_ops[range.range_first + range.range_count++] = i;
  }
  context.scratch_count = scratch;
}

// Widened first, because the difference of two 32-bit coordinates can overflow 32 bits.
double coordinate_difference(std::int32_t a, std::int32_t b) {
  return static_cast<double>(std::int64_t{a} - std::int64_t{b});
}

}  // namespace

EvalContext make_eval_context(const MaterialGraph& graph, const MaterialUniformInput& uniforms,
                              std::span<const PlateTexture> bundle_textures,
                              const TextureLookup& lookup) {
  EvalContext context;
  context.graph = &graph;
  context.uniforms = &uniforms;
  context.bundle_textures = bundle_textures;
  context.slot_count = count_slots(graph);
  // With 12 slots, values 0 .. 11 are the slots, 12 is the zero slot and 13 the spill slot. No op
  // built here writes the zero slot, and no input points to the spill slot.
  const std::uint32_t zero_slot = context.slot_count;
  const std::uint32_t spill_slot = context.slot_count + 1;
  context.values.assign(std::size_t{context.slot_count} + 2, MaterialValue{});

  const std::vector<const PlateTexture*> textures = find_textures(graph, bundle_textures, lookup);
  context.ops.resize(graph.ops.size());
  for (std::size_t i = 0; i < graph.ops.size(); ++i) {
    const MaterialOp& source = graph.ops[i];
    EvalOp& op = context.ops[i];
    op.values = source.values;
    for (std::size_t k = 0; k < op.inputs.size(); ++k) {
      const std::uint16_t input = source.inputs[k];
      op.inputs[k] = input == kNoOpSlot || input >= context.slot_count ? zero_slot : input;
    }
    op.out = source.slot == kNoOpSlot ? spill_slot : source.slot;
    op.kind = static_cast<std::uint8_t>(source.kind);
    op.value_type = source.value_type;
    op.components = value_type_components(source.value_type);
    decode_arguments(op, graph, textures, uniforms);
  }
  build_ranges(context);
  reserve_range_lanes(context, 1);

  const PlateRect& area = uniforms.area;
  const PlateRect& body = uniforms.body;
  // Pixel positions count from the body's top-left corner, so the area origin is expressed the
  // same way: an area starting at x 4 around a body starting at x 10 has origin -6.
  context.area_origin = {coordinate_difference(area.x0, body.x0),
                         coordinate_difference(area.y0, body.y0)};
  context.area_size = {coordinate_difference(area.x1, area.x0),
                       coordinate_difference(area.y1, area.y0)};
  context.body = {static_cast<double>(body.x0), static_cast<double>(body.y0),
                  static_cast<double>(body.x1), static_cast<double>(body.y1)};
  return context;
}

const MaterialValue& slot_value(const EvalContext& context, std::uint32_t slot) {
  // Every slot at or past the count, 0xFFFF included, lands on the zero slot.
  return context.values[std::min(slot, context.slot_count)];
}

void reserve_range_lanes(EvalContext& context, std::uint32_t lanes) {
  // The blocks lie one after another, one per range op: 3 range ops and 8 lanes take 24 entries. A
  // new size moves the blocks, so earlier scratch contents are wiped.
  const std::size_t size = std::size_t{context.scratch_count} * lanes;
  context.lane_capacity = lanes;
  context.range_pixels.assign(size, PixelInput{});
  context.range_values.assign(size, MaterialValue{});
  context.range_done.assign(size, 0);
}

void clear_slot_values(EvalContext& context) {
  // Covers the zero and spill slots too, and stops before any lane blocks appended behind them.
  const std::size_t slots =
      std::min<std::size_t>(context.values.size(), std::size_t{context.slot_count} + 2);
  std::fill_n(context.values.begin(), slots, MaterialValue{});
}

}  // namespace brisklume
