#include "nameplate/material/cpu/eval_material_node.hpp"

#include <cmath>

#include "nameplate/material/cpu/eval_numbers.hpp"
#include "nameplate/material/cpu/value_noise.hpp"
#include "util/fault.hpp"

namespace brisklume {

namespace {

using Vec4 = std::array<double, 4>;

constexpr double kNoTone = -1.0;
constexpr std::uint32_t kLargestPaletteColor = 0x0FFFFFFFu;
constexpr std::array<std::uint8_t, 16> kBayer = {0, 8,  2, 10, 12, 4, 14, 6,
                                                 3, 11, 1, 9,  15, 7, 13, 5};

enum Reduce : std::int64_t { reduce_sum = 0, reduce_min = 1, reduce_max = 2, reduce_first = 3 };

MaterialValue color_value(std::uint32_t color) {
  return {{static_cast<double>((color >> 16) & 0xFFu) / 255.0,
           static_cast<double>((color >> 8) & 0xFFu) / 255.0,
           static_cast<double>(color & 0xFFu) / 255.0, static_cast<double>(color >> 24) / 255.0}};
}

// 1 above 1, itself above 0, else 0 (NaN too).
double clamp_unit(double t) {
  if (t > 1.0) return 1.0;
  return t > 0.0 ? t : 0.0;
}

double bayer(const Vec4& p) {
  // Two's complement keeps the low two bits of a negative cell as mod 4 would.
  const std::int32_t row = eval_int32(std::floor(p[1])) & 3;
  const std::int32_t column = eval_int32(std::floor(p[0])) & 3;
  return static_cast<double>(kBayer[static_cast<std::size_t>(row * 4 + column)]) / 16.0;
}

double lane(const MaterialUniformInput& uniforms, double index) {
  if (!(index >= 0.0 && index < static_cast<double>(kMaterialLaneCount))) return 0.0;
  return uniforms.lanes[eval_index(index)];
}

// Position relative to the area, in area sizes; an empty axis gives 0.
MaterialValue area_uv(const EvalContext& context, double x, double y) {
  const auto axis = [](double p, double origin, double size) {
    return size == 0.0 ? 0.0 : (p - origin) / size;
  };
  return {{axis(x, context.area_origin[0], context.area_size[0]),
           axis(y, context.area_origin[1], context.area_size[1]), 0.0, 0.0}};
}

template <class Formula>
MaterialValue componentwise(const EvalOp& op, const MaterialValue* values, Formula formula) {
  const Vec4& a = values[op.inputs[0]].v;
  const Vec4& b = values[op.inputs[1]].v;
  const Vec4& c = values[op.inputs[2]].v;
  MaterialValue result;
  for (std::size_t i = 0; i < op.components; ++i) result.v[i] = formula(a[i], b[i], c[i]);
  return result;
}

MaterialValue body_edge(const EvalContext& context, const EvalOp& op, const Vec4& p) {
  const std::array<double, 4>& body = context.body;
  const double size_x = body[2] - body[0];
  const double size_y = body[3] - body[1];
  const double cx = p[0] - size_x / 2.0;
  const double cy = p[1] - size_y / 2.0;
  double corner = 0.0;
  if (cy < 0.0) {
    corner = cx < 0.0 ? 0.0 : 1.0;
  } else {
    corner = cx < 0.0 ? 3.0 : 2.0;
  }
  const MaterialUniformInput& uniforms = *context.uniforms;
  const double radius = lane(uniforms, op.values[0] + corner);
  const double inset = op.values[1] != 0.0 ? lane(uniforms, op.values[0] + 4.0) : 0.0;
  const double r = radius + inset;
  const double qx = std::fabs(cx) - size_x / 2.0 - inset + r;
  const double qy = std::fabs(cy) - size_y / 2.0 - inset + r;
  const double ox = nan_max(qx, 0.0);
  const double oy = nan_max(qy, 0.0);
  return {{std::sqrt(ox * ox + oy * oy) + nan_min(nan_max(qx, qy), 0.0) - r, 0.0, 0.0, 0.0}};
}

MaterialValue hsv(double h, double s, double v) {
  const double hue = (h - std::floor(h)) * 6.0;
  const double sector = std::floor(hue);
  const double f = hue - sector;
  const double p = v * (1.0 - s);
  const double q = v * (1.0 - s * f);
  const double t = v * (1.0 - (1.0 - f) * s);
  switch (eval_wrap(eval_int64(sector), 6)) {
    case 0:
      return {{v, t, p, 1.0}};
    case 1:
      return {{q, v, p, 1.0}};
    case 2:
      return {{p, v, t, 1.0}};
    case 3:
      return {{p, q, v, 1.0}};
    case 4:
      return {{t, p, v, 1.0}};
    default:
      return {{v, p, q, 1.0}};
  }
}

// Palette slot * 16 + tone, computed in doubles so that no slot number overflows.
double tone_reference(std::int64_t palette_slot, double tone) {
  return 16.0 * static_cast<double>(palette_slot) + tone;
}

double quantize(const EvalOp& op, double level, double bias) {
  const std::int64_t count = op.ints[1];
  const double q = std::floor(level * static_cast<double>(count - 1) + bias);
  if (!std::isfinite(q)) return kNoTone;
  return tone_reference(op.ints[0], clamp_nan(q, 0.0, static_cast<double>(count - 1)));
}

double cycle(const EvalOp& op, double index, double shift) {
  const double sum = std::floor(index) + std::floor(shift);
  if (!std::isfinite(sum)) return kNoTone;
  return tone_reference(op.ints[0], static_cast<double>(eval_wrap(eval_int64(sum), op.ints[1])));
}

double stripes(const EvalOp& op, const Vec4& p) {
  // Unsigned arithmetic wraps where a huge direction would overflow.
  const std::uint64_t s =
      static_cast<std::uint64_t>(op.ints[2]) *
          static_cast<std::uint64_t>(std::int64_t{eval_int32(std::floor(p[0]))}) +
      static_cast<std::uint64_t>(op.ints[3]) *
          static_cast<std::uint64_t>(std::int64_t{eval_int32(std::floor(p[1]))});
  const std::int64_t t = eval_wrap(static_cast<std::int64_t>(s), op.ints[0]);
  return t < op.ints[1] ? 1.0 : 0.0;
}

double checker(double size, const Vec4& p) {
  if (size == 0.0) return 0.0;
  const double sum = std::floor(p[0] / size) + std::floor(p[1] / size);
  return static_cast<double>(eval_int64(sum) & 1);
}

double gradient(const Vec4& p, const Vec4& from, const Vec4& to) {
  const double dx = to[0] - from[0];
  const double dy = to[1] - from[1];
  const double dd = dx * dx + dy * dy;
  if (dd == 0.0) return 0.0;
  return clamp_unit(((p[0] - from[0]) * dx + (p[1] - from[1]) * dy) / dd);
}

double sprite_cell(const EvalOp& op, const Vec4& at, const Vec4& frame) {
  const SpriteSheet* sprite = op.sprite;
  if (sprite == nullptr || sprite->frames.empty()) return kNoTone;
  const double cx = std::floor(at[0]);
  const double cy = std::floor(at[1]);
  if (!(cx >= 0.0 && cx < sprite->frame_width && cy >= 0.0 && cy < sprite->frame_height)) {
    return kNoTone;
  }
  const auto frame_count = static_cast<std::int64_t>(sprite->frames.size());
  const std::int64_t chosen =
      std::isfinite(frame[0]) ? eval_wrap(eval_int64(std::floor(frame[0])), frame_count) : 0;
  const std::vector<std::uint8_t>& cells = sprite->frames[static_cast<std::size_t>(chosen)];
  const auto cell =
      static_cast<std::size_t>(cy) * sprite->frame_width + static_cast<std::size_t>(cx);
  if (cell >= cells.size() || cells[cell] == kSpriteCellTransparent) return kNoTone;
  if (cells[cell] >= sprite->colors.size()) return kNoTone;
  const std::uint32_t word = sprite->colors[cells[cell]];
  return word > kLargestPaletteColor ? kNoTone : static_cast<double>(word);
}

MaterialValue texel(const PlateTexture* texture, const Vec4& uv) {
  if (texture == nullptr) return {};
  const std::int64_t width = texture->width;
  const std::int64_t height = texture->height;
  const std::int64_t tx =
      eval_wrap(eval_int64(std::floor(uv[0] * static_cast<double>(width))), width);
  const std::int64_t ty =
      eval_wrap(eval_int64(std::floor(uv[1] * static_cast<double>(height))), height);
  // Both below 2^32, so the texel number fits; comparing texels, not bytes, cannot overflow.
  const auto number = static_cast<std::uint64_t>(ty) * static_cast<std::uint64_t>(width) +
                      static_cast<std::uint64_t>(tx);
  if (number >= texture->rgba.size() / 4) return {};
  const std::uint8_t* bytes = texture->rgba.data() + number * 4;
  return {{bytes[0] / 255.0, bytes[1] / 255.0, bytes[2] / 255.0, bytes[3] / 255.0}};
}

// The last component that the op's type has: x for a float or a tone reference, w for a vec4.
std::size_t last_component(const EvalOp& op) {
  return op.components == 0 ? 0 : op.components - 1u;
}

MaterialValue repeat(EvalContext& context, const EvalOp& op, const PixelInput& pixel) {
  const bool tone = op.value_type == static_cast<std::uint8_t>(ValueType::slot);
  MaterialValue accumulator;
  if (tone) accumulator.v[0] = kNoTone;
  const std::span<const std::uint32_t> range(context.range_ops.data() + op.range_first,
                                             op.range_count);
  const std::int64_t reduce = op.ints[1];
  for (std::int64_t k = 0; k < op.ints[0]; ++k) {
    eval_material_node(context, range, {pixel.x, pixel.y, pixel.frame, static_cast<double>(k)});
    const Vec4& body = context.values[op.inputs[0]].v;
    switch (reduce) {
      case reduce_sum:
        for (std::size_t i = 0; i < op.components; ++i) accumulator.v[i] += body[i];
        break;
      case reduce_first: {
        const double last = body[last_component(op)];
        if (tone ? last >= 0.0 : last > 0.0) return {body};
        break;
      }
      default:
        if (k == 0) {
          accumulator.v = body;
        } else if (reduce == reduce_min) {
          for (std::size_t i = 0; i < op.components; ++i) {
            accumulator.v[i] = nan_min(accumulator.v[i], body[i]);
          }
        } else {
          for (std::size_t i = 0; i < op.components; ++i) {
            accumulator.v[i] = nan_max(accumulator.v[i], body[i]);
          }
        }
        break;
    }
  }
  return accumulator;
}

MaterialValue sample_at(EvalContext& context, const EvalOp& op, const PixelInput& pixel) {
  const Vec4 offset = context.values[op.inputs[0]].v;
  const double frame_offset = context.values[op.inputs[1]].v[0];
  const std::span<const std::uint32_t> range(context.range_ops.data() + op.range_first,
                                             op.range_count);
  eval_material_node(
      context, range,
      {pixel.x + offset[0], pixel.y + offset[1], pixel.frame + frame_offset, pixel.repeat_index});
  return context.values[op.inputs[2]];
}

MaterialValue eval_op(EvalContext& context, const EvalOp& op, const PixelInput& pixel) {
  const MaterialValue* values = context.values.data();
  const Vec4& in0 = values[op.inputs[0]].v;
  const Vec4& in1 = values[op.inputs[1]].v;
  const Vec4& in2 = values[op.inputs[2]].v;
  switch (static_cast<NodeKind>(op.kind)) {
    case NodeKind::PixelPos:
      return {{pixel.x, pixel.y, 0.0, 0.0}};
    case NodeKind::PixelCell:
      return {{std::floor(pixel.x), std::floor(pixel.y), 0.0, 0.0}};
    case NodeKind::TagUV:
    case NodeKind::ScreenPos:
      return area_uv(context, pixel.x, pixel.y);
    case NodeKind::AreaSize:
      return {{context.area_size[0], context.area_size[1], 0.0, 0.0}};
    case NodeKind::BodyRect:
      return {context.body};
    case NodeKind::Frame:
      return {{pixel.frame, 0.0, 0.0, 0.0}};
    case NodeKind::SteppedTime: {
      const std::array<std::int32_t, 4>& clock = context.uniforms->clock;
      if (clock[2] == 0) return {};
      return {{pixel.frame * static_cast<double>(clock[3]) / static_cast<double>(clock[2]), 0.0,
               0.0, 0.0}};
    }
    case NodeKind::PixelScreenPos:
      return area_uv(context, std::floor(pixel.x) + 0.5, std::floor(pixel.y) + 0.5);
    case NodeKind::Slot:
      if (op.value_type == static_cast<std::uint8_t>(ValueType::vec4)) {
        return resolve_tone(context.uniforms->tone_colors, in0[0]);
      }
      return {{op.values[0], 0.0, 0.0, 0.0}};
    case NodeKind::Constant: {
      MaterialValue result;
      for (std::size_t i = 0; i < op.components; ++i) result.v[i] = op.values[i];
      return result;
    }
    case NodeKind::Param:
    case NodeKind::Expr:
      return {{op.number, 0.0, 0.0, 0.0}};
    case NodeKind::BodyEdge:
      return body_edge(context, op, in0);
    case NodeKind::abs:
      return componentwise(op, values, [](double a, double, double) { return std::fabs(a); });
    case NodeKind::floor:
      return componentwise(op, values, [](double a, double, double) { return std::floor(a); });
    case NodeKind::frac:
      return componentwise(op, values, [](double a, double, double) { return a - std::floor(a); });
    case NodeKind::sin:
      return componentwise(op, values, [](double a, double, double) { return std::sin(a); });
    case NodeKind::cos:
      return componentwise(op, values, [](double a, double, double) { return std::cos(a); });
    case NodeKind::exp:
      return componentwise(op, values, [](double a, double, double) { return std::exp(a); });
    case NodeKind::add:
      return componentwise(op, values, [](double a, double b, double) { return a + b; });
    case NodeKind::sub:
      return componentwise(op, values, [](double a, double b, double) { return a - b; });
    case NodeKind::mul:
      return componentwise(op, values, [](double a, double b, double) { return a * b; });
    case NodeKind::div:
      return componentwise(op, values,
                           [](double a, double b, double) { return b == 0.0 ? 0.0 : a / b; });
    case NodeKind::mod:
      return componentwise(op, values, [](double a, double b, double) {
        return b == 0.0 ? 0.0 : a - b * std::floor(a / b);
      });
    case NodeKind::min:
      return componentwise(op, values, [](double a, double b, double) { return nan_min(a, b); });
    case NodeKind::max:
      return componentwise(op, values, [](double a, double b, double) { return nan_max(a, b); });
    case NodeKind::step:
      return componentwise(op, values,
                           [](double a, double b, double) { return b < a ? 0.0 : 1.0; });
    case NodeKind::pow:
      return componentwise(
          op, values, [](double a, double b, double) { return a > 0.0 ? std::pow(a, b) : 0.0; });
    case NodeKind::atan2:
      return componentwise(op, values, [](double a, double b, double) {
        return a == 0.0 && b == 0.0 ? 0.0 : std::atan2(a, b);
      });
    case NodeKind::clamp:
      return componentwise(op, values,
                           [](double a, double b, double c) { return nan_min(nan_max(a, b), c); });
    case NodeKind::mix:
      return componentwise(op, values,
                           [](double a, double b, double c) { return a * (1.0 - c) + b * c; });
    case NodeKind::smoothstep:
      return componentwise(op, values, [](double a, double b, double c) {
        const double span = b - a;
        const double t = clamp_unit(span == 0.0 ? 0.0 : (c - a) / span);
        return t * t * (3.0 - 2.0 * t);
      });
    case NodeKind::length: {
      double sum = 0.0;
      for (std::int64_t i = 0; i < op.ints[0]; ++i) sum += in0[i] * in0[i];
      return {{std::sqrt(sum), 0.0, 0.0, 0.0}};
    }
    case NodeKind::dot: {
      double sum = 0.0;
      for (std::int64_t i = 0; i < op.ints[0]; ++i) sum += in0[i] * in1[i];
      return {{sum, 0.0, 0.0, 0.0}};
    }
    case NodeKind::polar:
      if (in0[0] == 0.0 && in0[1] == 0.0) return {};
      return {{std::sqrt(in0[0] * in0[0] + in0[1] * in0[1]), std::atan2(in0[1], in0[0]), 0.0, 0.0}};
    case NodeKind::Combine: {
      const Vec4 parts = {in0[0], in1[0], in2[0], values[op.inputs[3]].v[0]};
      MaterialValue result;
      for (std::size_t i = 0; i < op.components; ++i) result.v[i] = parts[i];
      return result;
    }
    case NodeKind::Component:
      return {{in0[static_cast<std::size_t>(op.ints[0])], 0.0, 0.0, 0.0}};
    case NodeKind::Select:
      return in0[0] > 0.0 ? MaterialValue{in2} : MaterialValue{in1};
    case NodeKind::Noise:
      return {{value_noise(in0[0], in0[1], static_cast<std::int32_t>(op.ints[1]),
                           static_cast<std::int32_t>(op.ints[2]),
                           static_cast<std::int32_t>(op.ints[0])),
               0.0, 0.0, 0.0}};
    case NodeKind::Fbm:
      return {{fractal_noise(in0[0], in0[1], static_cast<std::int32_t>(op.ints[1]),
                             static_cast<std::int32_t>(op.ints[2]),
                             static_cast<std::int32_t>(op.ints[0]),
                             static_cast<std::int32_t>(op.ints[3])),
               0.0, 0.0, 0.0}};
    case NodeKind::Hash:
      return {{lattice_hash(eval_int32(std::floor(in0[0])), eval_int32(std::floor(in0[1])),
                            static_cast<std::int32_t>(op.ints[0])),
               0.0, 0.0, 0.0}};
    case NodeKind::Bayer:
      return {{bayer(in0), 0.0, 0.0, 0.0}};
    case NodeKind::Checker:
      return {{checker(op.values[0], in0), 0.0, 0.0, 0.0}};
    case NodeKind::Stripes:
      return {{stripes(op, in0), 0.0, 0.0, 0.0}};
    case NodeKind::Gradient:
      return {{gradient(in0, in1, in2), 0.0, 0.0, 0.0}};
    case NodeKind::Hsv:
      return hsv(in0[0], in1[0], in2[0]);
    case NodeKind::Quantize:
      return {{quantize(op, in0[0], 0.5), 0.0, 0.0, 0.0}};
    case NodeKind::DitherQuantize:
      return {{quantize(op, in0[0], bayer(in1)), 0.0, 0.0, 0.0}};
    case NodeKind::Cycle:
      return {{cycle(op, in0[0], in1[0]), 0.0, 0.0, 0.0}};
    case NodeKind::Lighten: {
      const double t = in1[0];
      return {{in0[0] + (1.0 - in0[0]) * t, in0[1] + (1.0 - in0[1]) * t,
               in0[2] + (1.0 - in0[2]) * t, in0[3]}};
    }
    case NodeKind::Darken: {
      const double t = in1[0];
      return {{in0[0] * (1.0 - t), in0[1] * (1.0 - t), in0[2] * (1.0 - t), in0[3]}};
    }
    case NodeKind::Alpha:
      return {{in0[0], in0[1], in0[2], in0[3] * in1[0]}};
    case NodeKind::SampleAt:
      return sample_at(context, op, pixel);
    case NodeKind::Repeat:
      return repeat(context, op, pixel);
    case NodeKind::RepeatIndex:
      return {{pixel.repeat_index, 0.0, 0.0, 0.0}};
    case NodeKind::Sprite:
      return {{sprite_cell(op, in0, in1), 0.0, 0.0, 0.0}};
    case NodeKind::BundleTexture:
    case NodeKind::VanillaTexture:
    case NodeKind::AtlasSprite:
      return texel(op.texture, in0);
  }
  return {};
}

}  // namespace

MaterialValue resolve_tone(std::span<const std::uint32_t> tone_colors, double reference) {
  if (!std::isfinite(reference) || reference < 0.0) return {};
  const std::uint64_t index = eval_index(reference);
  return index < tone_colors.size() ? color_value(tone_colors[index]) : MaterialValue{};
}

void eval_material_node(EvalContext& context, std::span<const std::uint32_t> ops,
                        const PixelInput& pixel) {
  for (const std::uint32_t index : ops) {
    if (index >= context.ops.size()) raise_fault("material op index out of range");
    const EvalOp& op = context.ops[index];
    const MaterialValue result = eval_op(context, op, pixel);
    context.values[op.out] = result;
  }
}

}  // namespace brisklume
