#include "nameplate/material/cpu/material_region.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "nameplate/material/cpu/eval_material_node.hpp"
#include "nameplate/material/cpu/op_varies.hpp"
#include "util/fault.hpp"

namespace brisklume {

namespace {

// A pixel is drawn only from this alpha on: half of one alpha step.
constexpr double kLeastAlpha = 0.5 / 255.0;
// Tone references from here on are literal colours, which an outline never names.
constexpr std::uint32_t kFirstLiteralColor = 0x10000000u;

// Splits the unowned ops into those run once per region and those run per pixel.
void list_ops(MaterialRegion& region, const OpVaries& varies) {
  const EvalContext& context = region.context;
  const std::vector<MaterialOp>& ops = context.graph->ops;
  for (std::uint32_t i = 0; i < ops.size(); ++i) {
    if (context.owner[i] != kNoOwner) continue;
    const std::uint16_t slot = ops[i].slot;
    if (slot >= varies.of_slot.size() || (varies.of_slot[slot] & kVariesPixel) != 0) {
      region.pixel_ops.push_back(i);
    } else {
      region.region_ops.push_back(i);
    }
  }
}

bool writes_tone(const MaterialGraph& graph) {
  for (const MaterialOp& op : graph.ops) {
    if (op.slot == graph.output) return op.value_type == static_cast<std::uint8_t>(ValueType::slot);
  }
  return false;
}

// A colour packed, or 0 when it is too transparent to draw.
std::uint32_t visible_color(const MaterialValue& color) {
  if (!(color.w() >= kLeastAlpha)) return 0;
  return pack_rgba8(color);
}

// The colour of one pixel from its coverage (null without one) and output values. The output is
// read where it lies, not copied: a copy stored whole and read back a number at a time stalls.
std::uint32_t pixel_color(const MaterialRegion& region, const MaterialValue* coverage,
                          const MaterialValue& output) {
  if (coverage != nullptr && !(coverage->x() > 0.0)) return 0;
  if (region.output_is_tone) {
    return visible_color(resolve_tone(region.context.uniforms->tone_colors, output.x()));
  }
  return visible_color(output);
}

std::uint32_t pixel_color(const MaterialRegion& region) {
  const EvalContext& context = region.context;
  const MaterialGraph& graph = *context.graph;
  const MaterialValue* coverage = graph.coverage ? &slot_value(context, *graph.coverage) : nullptr;
  return pixel_color(region, coverage, slot_value(context, graph.output));
}

// The colour of the last output value packed: neighbouring pixels often share their value, and
// a value equal bit for bit packs to the same colour.
class LastColor {
 public:
  std::uint32_t of(const MaterialRegion& region, const MaterialValue& output) {
    if (std::memcmp(&output, &value_, sizeof value_) != 0) {
      value_ = output;
      color_ = pixel_color(region, nullptr, output);
    }
    return color_;
  }

 private:
  // NaN bits no output starts as, so the first pixel is always packed.
  MaterialValue value_{{kNeverOutput, kNeverOutput, kNeverOutput, kNeverOutput}};
  std::uint32_t color_ = 0;
  static constexpr double kNeverOutput = std::numeric_limits<double>::quiet_NaN();
};

// The two colours of a planned output choice, packed once the region's values are in.
struct ChosenColors {
  std::uint32_t above = 0;
  std::uint32_t otherwise = 0;
};

ChosenColors chosen_colors(const MaterialRegion& region) {
  if (!region.choice.planned) return {};
  const MaterialValue* values = region.context.values.data();
  return {pixel_color(region, nullptr, values[region.choice.above]),
          pixel_color(region, nullptr, values[region.choice.otherwise])};
}

// The colours of one block's lanes, before coverage.
void block_colors(MaterialRegion& region, const ChosenColors& chosen, LastColor& last,
                  std::size_t n, std::uint32_t* out) {
  const MaterialValue* values = region.context.values.data();
  if (region.choice.planned) {
    const MaterialValue* condition = values + region.choice.condition.position;
    const std::size_t step = region.choice.condition.step;
    for (std::size_t l = 0; l < n; ++l) {
      out[l] = condition[l * step].x() > 0.0 ? chosen.above : chosen.otherwise;
    }
    return;
  }
  const MaterialValue* output = values + region.blocks.output.position;
  const std::size_t step = region.blocks.output.step;
  for (std::size_t l = 0; l < n; ++l) out[l] = last.of(region, output[l * step]);
}

// One row, a block of pixels at a time.
void render_row_blocks(MaterialRegion& region, const ChosenColors& chosen, const PixelInput& first,
                       std::int64_t columns, std::uint32_t* out) {
  EvalContext& context = region.context;
  LaneBlocks& blocks = region.blocks;
  const bool covered = context.graph->coverage.has_value();
  const MaterialValue* coverage = context.values.data() + blocks.coverage.position;
  LastColor last;
  for (std::int64_t c = 0; c < columns; c += blocks.lanes) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(blocks.lanes, columns - c));
    for (std::size_t l = 0; l < n; ++l) {
      blocks.pixels[l] = {first.x + static_cast<double>(c + static_cast<std::int64_t>(l)), first.y,
                          first.frame, 0.0};
    }
    run_trusted_lanes(context, blocks.ops, region.lane_ops, {blocks.pixels.data(), n});
    block_colors(region, chosen, last, n, out);
    if (covered) {
      for (std::size_t l = 0; l < n; ++l) {
        if (!(coverage[l * blocks.coverage.step].x() > 0.0)) out[l] = 0;
      }
    }
    out += n;
  }
}

// Renders `columns` x `rows` pixels whose first centre lies at `left`, `top`.
void render_rows(MaterialRegion& region, std::int64_t columns, std::int64_t rows, double left,
                 double top, std::span<std::uint32_t> out) {
  EvalContext& context = region.context;
  const double frame = static_cast<double>(context.uniforms->clock[0]);
  clear_slot_values(context);
  run_trusted_ops(context, region.region_ops, {left, top, frame, 0.0});
  if (region.pixel_ops.empty()) {
    // Nothing depends on the position: every pixel is the first.
    std::fill(out.begin(), out.end(), pixel_color(region));
    return;
  }
  const ChosenColors chosen = chosen_colors(region);
  std::size_t next = 0;
  for (std::int64_t r = 0; r < rows; ++r) {
    const double y = top + static_cast<double>(r);
    if (region.blocks.lanes != 0) {
      render_row_blocks(region, chosen, {left, y, frame, 0.0}, columns, out.data() + next);
      next += static_cast<std::size_t>(columns);
      continue;
    }
    for (std::int64_t c = 0; c < columns; ++c) {
      run_trusted_ops(context, region.pixel_ops, {left + static_cast<double>(c), y, frame, 0.0});
      out[next++] = pixel_color(region);
    }
  }
}

}  // namespace

std::size_t material_region_pixels(const PlateRect& area) {
  // Differences of caller coordinates in 64 bits: in 32 they can overflow. Each side is bounded
  // before the product, which could overflow even 64 bits.
  const std::int64_t width = std::int64_t{area.x1} - area.x0;
  const std::int64_t height = std::int64_t{area.y1} - area.y0;
  if (width <= 0 || height <= 0 || width > kMaxMaterialRegionPixels ||
      height > kMaxMaterialRegionPixels || width * height > kMaxMaterialRegionPixels) {
    return 0;
  }
  return static_cast<std::size_t>(width * height);
}

MaterialRegion plan_material_region(const MaterialGraph& graph,
                                    const MaterialUniformInput& uniforms,
                                    std::span<const PlateTexture> bundle_textures,
                                    const TextureLookup& lookup) {
  MaterialRegion region;
  if (material_region_pixels(uniforms.area) == 0) return region;
  region.context = make_eval_context(graph, uniforms, bundle_textures, lookup);
  const std::int64_t width = std::int64_t{uniforms.area.x1} - uniforms.area.x0;
  const std::int64_t height = std::int64_t{uniforms.area.y1} - uniforms.area.y0;
  region.width = width;
  region.height = height;
  const OpVaries varies = find_op_varies(graph, region.context.slot_count);
  list_ops(region, varies);
  region.output_is_tone = writes_tone(graph);
  const auto position = [&](std::uint32_t slot) {
    return std::min(slot, region.context.slot_count);
  };
  if (!region.pixel_ops.empty()) {
    region.blocks =
        plan_lane_blocks(region.context, region.pixel_ops, varies.of_op, position(graph.output),
                         position(graph.coverage.value_or(kNoOpSlot)));
    region.choice = plan_output_choice(region.blocks, region.pixel_ops, region.lane_ops);
  }
  if (graph.outline) {
    region.margin = 1;
    if (*graph.outline < kFirstLiteralColor) {
      region.outline_color = pack_rgba8(resolve_tone(uniforms.tone_colors, *graph.outline));
    }
    region.buffer.assign(static_cast<std::size_t>((width + 2) * (height + 2)), 0u);
  }
  return region;
}

std::size_t region_pixel_count(const MaterialRegion& region) {
  return static_cast<std::size_t>(region.width * region.height);
}

void render_region_pixels(MaterialRegion& region, std::span<std::uint32_t> out) {
  check(out.size() == region_pixel_count(region), "material region output of the wrong size");
  if (out.empty()) return;
  const EvalContext& context = region.context;
  const std::int64_t m = region.margin;
  const double left = context.area_origin[0] - static_cast<double>(m) + 0.5;
  const double top = context.area_origin[1] - static_cast<double>(m) + 0.5;
  if (m == 0) {
    render_rows(region, region.width, region.height, left, top, out);
    return;
  }
  const std::int64_t columns = region.width + 2;
  render_rows(region, columns, region.height + 2, left, top, region.buffer);
  // Each transparent pixel beside an opaque one (left, right, above, below) takes the outline.
  // Without a branch per pixel, so that the compiler may take several pixels at once.
  const std::uint32_t outline = region.outline_color;
  std::uint32_t* next = out.data();
  for (std::int64_t r = 1; r <= region.height; ++r) {
    const std::uint32_t* row = region.buffer.data() + r * columns + 1;
    const std::uint32_t* above = row - columns;
    const std::uint32_t* below = row + columns;
    for (std::int64_t c = 0; c < region.width; ++c) {
      const std::uint32_t pixel = row[c];
      const std::uint32_t beside = row[c - 1] | row[c + 1] | above[c] | below[c];
      next[c] = pixel != 0 ? pixel : beside != 0 ? outline : 0u;
    }
    next += region.width;
  }
}

std::vector<std::uint32_t> render_material_region(const MaterialGraph& graph,
                                                  const MaterialUniformInput& uniforms,
                                                  std::span<const PlateTexture> bundle_textures,
                                                  const TextureLookup& lookup) {
  MaterialRegion region = plan_material_region(graph, uniforms, bundle_textures, lookup);
  std::vector<std::uint32_t> pixels(region_pixel_count(region));
  render_region_pixels(region, pixels);
  return pixels;
}

std::uint32_t pack_rgba8(const MaterialValue& color) {
  // floor(q) is above 0 exactly when q >= 1 and at least 255 when q is; in between, truncating
  // the positive q is its floor. NaN fails the first test.
  const auto byte = [](double channel) -> std::uint32_t {
    const double q = channel * 255.0 + 0.5;
    if (!(q >= 1.0)) return 0;
    return q >= 255.0 ? 255u : static_cast<std::uint32_t>(q);
  };
  return byte(color.w()) << 24 | byte(color.x()) << 16 | byte(color.y()) << 8 | byte(color.z());
}

}  // namespace brisklume
