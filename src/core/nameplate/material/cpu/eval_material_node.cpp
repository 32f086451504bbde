/*
 * Evaluates a list of material ops over one pixel or a block of pixels, storing each result in the
 * context's value array, where later ops read it. The entry points pack their arguments into a
 * Lanes record for run_ops, which passes the ops one by one to eval_op. From there SampleAt and
 * Repeat call run_ops again on the ops they own, with changed pixels kept in the context's range
 * scratch, while the other kinds go through a table of loops, one per kind. Lists must name an op
 * after the ops it reads, or it sees whatever the slots held before.
 */
#include "nameplate/material/cpu/eval_material_node.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "nameplate/material/cpu/checker_cells.hpp"
#include "nameplate/material/cpu/eval_numbers.hpp"
#include "nameplate/material/cpu/texel_grid.hpp"
#include "nameplate/material/cpu/value_noise.hpp"
#include "util/fault.hpp"

namespace brisklume {

namespace {

using Vec4 = std::array<double, 4>;

// Negative because 0 is a valid tone reference: put_tone turns it into zeros, and a Repeat that
// looks for the first tone passes over it.
constexpr double kNoTone = -1.0;
constexpr std::uint32_t kLargestPaletteColor = 0x0FFFFFFFu;
// A 4 by 4 grid stored row by row, holding each level 0 .. 15 once; bayer divides by 16, so
// thresholds run from 0 to 0.9375.
constexpr std::array<std::uint8_t, 16> kBayerLevels = {0, 8,  2, 10, 12, 4, 14, 6,
                                                       3, 11, 1, 9,  15, 7, 13, 5};

// The pixels one evaluation runs over, each with its own lane of every lane block; `values` is
// the context's, `ops` the op list whose positions address it.
struct Lanes {
  MaterialValue* values;
  // Either the context's own ops or a caller's lane version of them, both addressed by the same op
  // positions.
  const EvalOp* ops;
  const PixelInput* pixels;
  std::size_t count;
};

// Declared early because the calls form a circle: run_ops reaches put_repeat and put_sample_at
// through eval_op, and both call run_ops.
void run_ops(EvalContext& context, std::span<const std::uint32_t> list, const Lanes& lanes);

// b / 255 for every byte b, the same doubles the division gives, without a division per texel.
constexpr std::array<double, 256> kByteUnit = [] {
  std::array<double, 256> table{};
  for (std::size_t b = 0; b < table.size(); ++b) table[b] = static_cast<double>(b) / 255.0;
  return table;
}();

// The reduce codes that decode_arguments leaves in ints[1] of a Repeat op.
enum RepeatReduce : std::int64_t {
  repeat_sum = 0,
  repeat_min = 1,
  repeat_max = 2,
  repeat_first = 3
};

// Results are stored component by component straight into their slot: a result assembled in a
// temporary and copied whole would be read back with wider loads than it was written with, which
// stalls on every op.
// Two stores of a pair each: the next op's loads, one number or a pair, then always lie within
// one earlier store, which the processor forwards without waiting.
using DoublePair = double __attribute__((vector_size(16)));

// The numbers arrive by value, so out may be the very slot they were read from.
void put(MaterialValue& out, double x, double y = 0.0, double z = 0.0, double w = 0.0) {
  const DoublePair low = {x, y};
  const DoublePair high = {z, w};
  std::memcpy(out.v.data(), &low, sizeof low);
  std::memcpy(out.v.data() + 2, &high, sizeof high);
}

void put_color(MaterialValue& out, std::uint32_t color) {
  // The word is 0xAARRGGBB and the value is red, green, blue, alpha: 0x80FF0000 becomes (1, 0, 0,
  // 128/255).
  put(out, kByteUnit[(color >> 16) & 0xFFu], kByteUnit[(color >> 8) & 0xFFu],
      kByteUnit[color & 0xFFu], kByteUnit[color >> 24]);
}

void put_tone(MaterialValue& out, std::span<const std::uint32_t> tone_colors, double reference) {
  // Tested before the conversion to an index, so that kNoTone and NaN give zeros instead of some
  // tone's colour.
  if (!std::isfinite(reference) || reference < 0.0) return put(out, 0.0);
  const std::uint64_t index = eval_index(reference);
  if (index >= tone_colors.size()) return put(out, 0.0);
  put_color(out, tone_colors[index]);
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
  // Position (-1, 2) lies in column 3 of row 2, entry 11, whose level 9 gives 0.5625.
  return static_cast<double>(kBayerLevels[static_cast<std::size_t>(row * 4 + column)]) / 16.0;
}

double lane(const MaterialUniformInput& uniforms, double index) {
  // Written as a negated range test so that NaN also reads as 0 and never becomes an index.
  if (!(index >= 0.0 && index < static_cast<double>(kMaterialLaneCount))) return 0.0;
  return uniforms.lanes[eval_index(index)];
}

// Position relative to the area, in area sizes; an empty axis gives 0.
void put_area_uv(MaterialValue& out, const EvalContext& context, double x, double y) {
  const auto axis = [](double p, double origin, double size) {
    return size == 0.0 ? 0.0 : (p - origin) / size;
  };
  // An area with origin -6 and width 20 puts x = 4 at 0.5. Positions outside the area give values
  // below 0 or above 1; nothing is clamped.
  put(out, axis(x, context.area_origin[0], context.area_size[0]),
      axis(y, context.area_origin[1], context.area_size[1]));
}

// The kinds 14..32, over the op's components; the rest are 0. Spelled out per count so that the
// components stay in registers.
template <class Formula>
void componentwise(MaterialValue& out, const EvalOp& op, const Vec4& a, const Vec4& b,
                   const Vec4& c, Formula formula) {
  switch (op.components) {
    case 1:
      return put(out, formula(a[0], b[0], c[0]));
    case 2: {
      // Every component is computed before the store, since out may also be an operand: storing r0
      // first would change what the second formula reads.
      const double r0 = formula(a[0], b[0], c[0]);
      const double r1 = formula(a[1], b[1], c[1]);
      return put(out, r0, r1);
    }
    case 3: {
      const double r0 = formula(a[0], b[0], c[0]);
      const double r1 = formula(a[1], b[1], c[1]);
      const double r2 = formula(a[2], b[2], c[2]);
      return put(out, r0, r1, r2);
    }
    case 4: {
      const double r0 = formula(a[0], b[0], c[0]);
      const double r1 = formula(a[1], b[1], c[1]);
      const double r2 = formula(a[2], b[2], c[2]);
      const double r3 = formula(a[3], b[3], c[3]);
      return put(out, r0, r1, r2, r3);
    }
    default:
      return put(out, 0.0);
  }
}

// Signed distance from a position to the edge of the body rectangle with rounded corners: negative
// inside, 0 on the edge, positive outside. On a plain 20 by 10 body, the centre (10, 5) gives -5
// and (22, 5) gives 2. values[0] names the first of five uniform lanes: four corner radii, then
// the inset.
double eval_body_edge(const EvalContext& context, const EvalOp& op, const Vec4& p) {
  const std::array<double, 4>& body = context.body;
  const double size_x = body[2] - body[0];
  const double size_y = body[3] - body[1];
  const double cx = p[0] - size_x / 2.0;
  const double cy = p[1] - size_y / 2.0;
  double corner = 0.0;
  // Each quarter of the body uses its own radius, numbered clockwise: 0 top-left, 1 top-right, 2
  // bottom-right, 3 bottom-left. The centre lines belong to the right and bottom quarters.
  if (cy < 0.0) {
    corner = cx < 0.0 ? 0.0 : 1.0;
  } else {
    corner = cx < 0.0 ? 3.0 : 2.0;
  }
  const MaterialUniformInput& uniforms = *context.uniforms;
  const double radius = lane(uniforms, op.values[0] + corner);
  const double inset = op.values[1] != 0.0 ? lane(uniforms, op.values[0] + 4.0) : 0.0;
  // The inset cancels out of qx and qy below and remains only in the final subtraction, so it
  // lowers the distance evenly: with inset 2 and radius 0, the point (22, 5) of a 20 by 10 body
  // drops from 2 to 0.
  const double r = radius + inset;
  const double qx = std::fabs(cx) - size_x / 2.0 - inset + r;
  const double qy = std::fabs(cy) - size_y / 2.0 - inset + r;
  const double ox = nan_max(qx, 0.0);
  const double oy = nan_max(qy, 0.0);
  // The root measures the way to the rounded corner from outside it; the second term is negative
  // only where both qx and qy are, deep inside, and there follows the nearer side.
  return std::sqrt(ox * ox + oy * oy) + nan_min(nan_max(qx, qy), 0.0) - r;
}

void put_hsv(MaterialValue& out, double h, double s, double v) {
  // Only the fraction of h counts, so hue repeats every 1: 1.25 and 0.25 both give 1.5, sector 1
  // with f 0.5, and at full s and v the colour (0.5, 1, 0).
  const double hue = (h - std::floor(h)) * 6.0;
  const double sector = std::floor(hue);
  const double f = hue - sector;
  const double p = v * (1.0 - s);
  const double q = v * (1.0 - s * f);
  const double t = v * (1.0 - (1.0 - f) * s);
  // The wrap is needed for a tiny negative h: its fraction rounds up to 1, giving sector 6, which
  // must act as sector 0.
  switch (eval_wrap(eval_int64(sector), 6)) {
    case 0:
      return put(out, v, t, p, 1.0);
    case 1:
      return put(out, q, v, p, 1.0);
    case 2:
      return put(out, p, v, t, 1.0);
    case 3:
      return put(out, p, q, v, 1.0);
    case 4:
      return put(out, t, p, v, 1.0);
    default:
      return put(out, v, p, q, 1.0);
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
  // Levels outside 0 .. 1 stick to the first or last tone, so the reference cannot slip into a
  // neighbouring palette slot.
  return tone_reference(op.ints[0], clamp_nan(q, 0.0, static_cast<double>(count - 1)));
}

double cycle(const EvalOp& op, double index, double shift) {
  // Index and shift are floored separately: 1.6 and 1.6 make 2, not 3, so a fractional shift moves
  // every index at the same moment.
  const double sum = std::floor(index) + std::floor(shift);
  if (!std::isfinite(sum)) return kNoTone;
  // With 4 tones in palette slot 1, index 5 and shift 1 give 6, which wraps to tone 2 and
  // reference 18.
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
  // ints holds the period, the lit width and the direction. Period 4, width 2 and direction (1, 1)
  // put cell (3, 2) at 5, which wraps to 1 and is lit; cell (2, 0) lands on 2 and is not.
  return t < op.ints[1] ? 1.0 : 0.0;
}

double checker(const EvalOp& op, const Vec4& p) {
  const double size = op.values[0];
  if (size == 0.0) return 0.0;
  const double reciprocal = op.number;
  if (reciprocal != 0.0) return checker_cells(p[0] * reciprocal, p[1] * reciprocal);
  return checker_cells(p[0] / size, p[1] / size);
}

double gradient(const Vec4& p, const Vec4& from, const Vec4& to) {
  const double dx = to[0] - from[0];
  const double dy = to[1] - from[1];
  const double dd = dx * dx + dy * dy;
  // Two equal end points span no direction, and the division below would be 0 / 0 or infinite.
  if (dd == 0.0) return 0.0;
  // Projects the position onto the line between the ends, so only the distance along it counts:
  // from (0, 0) to (10, 0), the point (4, 7) gives 40 / 100 = 0.4.
  return clamp_unit(((p[0] - from[0]) * dx + (p[1] - from[1]) * dy) / dd);
}

double sprite_cell(const EvalOp& op, const Vec4& at, const Vec4& frame) {
  const SpriteSheet* sprite = op.sprite;
  if (sprite == nullptr || sprite->frames.empty()) return kNoTone;
  const double cx = std::floor(at[0]);
  const double cy = std::floor(at[1]);
  // The negated test also turns away NaN, so the casts to a cell index below get whole numbers
  // within the frame.
  if (!(cx >= 0.0 && cx < sprite->frame_width && cy >= 0.0 && cy < sprite->frame_height)) {
    return kNoTone;
  }
  const auto frame_count = static_cast<std::int64_t>(sprite->frames.size());
  // Frames repeat in a loop: with 3 frames, frame 7.9 floors to 7 and shows frame 1. An infinite
  // or NaN frame shows frame 0.
  const std::int64_t chosen =
      std::isfinite(frame[0]) ? eval_wrap(eval_int64(std::floor(frame[0])), frame_count) : 0;
  const std::vector<std::uint8_t>& cells = sprite->frames[static_cast<std::size_t>(chosen)];
  const auto cell =
      static_cast<std::size_t>(cy) * sprite->frame_width + static_cast<std::size_t>(cx);
  // The cell list's own length is checked as well as the frame size, because a frame may hold
  // fewer cells than its width times height.
  if (cell >= cells.size() || cells[cell] == kSpriteCellTransparent) return kNoTone;
  if (cells[cell] >= sprite->colors.size()) return kNoTone;
  const std::uint32_t word = sprite->colors[cells[cell]];
  return word > kLargestPaletteColor ? kNoTone : static_cast<double>(word);
}

void put_texel(MaterialValue& out, const TexelGrid& grid, const Vec4& uv) {
  const std::uint8_t* bytes = grid.texel(uv[0], uv[1]);
  // The grid answers null where the position has no texel, and the result is then fully
  // transparent.
  if (bytes == nullptr) return put(out, 0.0);
  put(out, kByteUnit[bytes[0]], kByteUnit[bytes[1]], kByteUnit[bytes[2]], kByteUnit[bytes[3]]);
}

void put_texel(MaterialValue& out, const PlateTexture* texture, const Vec4& uv) {
  if (texture == nullptr) return put(out, 0.0);
  put_texel(out, TexelGrid(*texture), uv);
}

// The last component that the op's type has: x for a float or a tone reference, w for a vec4.
std::size_t last_component(const EvalOp& op) {
  return op.components == 0 ? 0 : op.components - 1u;
}

std::span<const std::uint32_t> range_of(const EvalContext& context, const EvalOp& op) {
  return {context.range_ops.data() + op.range_first, op.range_count};
}

// Where the range scratch of a SampleAt or Repeat op begins.
std::size_t scratch_of(const EvalContext& context, const EvalOp& op) {
  // Blocks are spaced by the capacity, not by the lanes in use: with capacity 8, scratch block 2
  // starts at 16 even when a single lane runs.
  return std::size_t{op.scratch} * context.lane_capacity;
}

// Lane l of input k: lane blocks step one value per lane, shared values none.
const MaterialValue* input_of(const Lanes& lanes, const EvalOp& op, std::size_t k) {
  return lanes.values + op.inputs[k];
}
std::size_t input_step(const EvalOp& op, std::size_t k) {
  // Either 0 or 1. With lane_inputs 5, inputs 0 and 2 step through their lane blocks while 1 and 3
  // stay on one value for all lanes.
  return (op.lane_inputs >> k) & 1u;
}

// Lane l of a value: values[l * step].
struct LaneValues {
  const MaterialValue* values;
  std::size_t step;
};

// Folds the body of repeat index k into each lane's accumulator, one loop per reduction; gives
// how many lanes found their first value now.
std::size_t fold_repeat(const EvalOp& op, std::int64_t k, LaneValues body,
                        std::span<MaterialValue> accumulator, std::uint8_t* done) {
  const std::size_t components = op.components;
  const std::int64_t reduce = op.ints[1];
  const std::size_t n = accumulator.size();
  std::size_t found = 0;
  if (reduce == repeat_sum) {
    // The accumulator starts at zeros, and components the type lacks stay 0.
    for (std::size_t l = 0; l < n; ++l) {
      const Vec4& b = body.values[l * body.step].v;
      for (std::size_t i = 0; i < components; ++i) accumulator[l].v[i] += b[i];
    }
  } else if (reduce == repeat_first) {
    const bool tone = op.value_type == static_cast<std::uint8_t>(ValueType::slot);
    const std::size_t last = last_component(op);
    for (std::size_t l = 0; l < n; ++l) {
      const Vec4& b = body.values[l * body.step].v;
      // A tone counts once it is a valid reference, 0 included; other types count once their last
      // component is above 0, which for a colour is its alpha. NaN fails both tests, so the search
      // goes on.
      if (done[l] == 0 && (tone ? b[last] >= 0.0 : b[last] > 0.0)) {
        accumulator[l].v = b;
        done[l] = 1;
        ++found;
      }
    }
  } else if (k == 0) {
    // Min and max take the first body as it is, so the starting value never takes part: bodies 3
    // and 5 have the minimum 3, not 0.
    for (std::size_t l = 0; l < n; ++l) accumulator[l].v = body.values[l * body.step].v;
  } else if (reduce == repeat_min) {
    for (std::size_t l = 0; l < n; ++l) {
      const Vec4& b = body.values[l * body.step].v;
      for (std::size_t i = 0; i < components; ++i) {
        accumulator[l].v[i] = nan_min(accumulator[l].v[i], b[i]);
      }
    }
  } else {
    for (std::size_t l = 0; l < n; ++l) {
      const Vec4& b = body.values[l * body.step].v;
      for (std::size_t i = 0; i < components; ++i) {
        accumulator[l].v[i] = nan_max(accumulator[l].v[i], b[i]);
      }
    }
  }
  // Stays 0 for sum, min and max, so those reductions always run through the full count.
  return found;
}

// Runs the range once per repeat index over all lanes and reduces the body per lane. A lane
// that found its first value keeps it; the range stops once every lane has.
[[gnu::noinline]] void put_repeat(EvalContext& context, const EvalOp& op, const Lanes& lanes) {
  const bool tone = op.value_type == static_cast<std::uint8_t>(ValueType::slot);
  const std::size_t n = lanes.count;
  // Every range op has its own block, so a Repeat or SampleAt nested in this range cannot
  // overwrite the pixels and sums kept here.
  const std::size_t at = scratch_of(context, op);
  PixelInput* moved = context.range_pixels.data() + at;
  MaterialValue* accumulator = context.range_values.data() + at;
  std::uint8_t* done = context.range_done.data() + at;
  for (std::size_t l = 0; l < n; ++l) {
    const PixelInput& pixel = lanes.pixels[l];
    moved[l] = {pixel.x, pixel.y, pixel.frame, 0.0};
    // This is the result when the count is 0 or when no body qualifies as the first.
    put(accumulator[l], tone ? kNoTone : 0.0);
    done[l] = 0;
  }
  const std::span<const std::uint32_t> range = range_of(context, op);
  // Taken once, before the loop: evaluation writes into the value array but never resizes it, so
  // the address holds and shows the new body after each run.
  const MaterialValue* body_values = input_of(lanes, op, 0);
  const std::size_t body_step = input_step(op, 0);
  const Lanes inner{lanes.values, lanes.ops, moved, n};
  std::size_t open = n;
  // Lanes that already have their value are still evaluated with the others; the loop ends early
  // only when none is left open.
  for (std::int64_t k = 0; k < op.ints[0] && open > 0; ++k) {
    // A nested Repeat sets its own index on its own copy of the pixels, so its body sees the inner
    // index and the ops around it still see this one.
    for (std::size_t l = 0; l < n; ++l) moved[l].repeat_index = static_cast<double>(k);
    run_ops(context, range, inner);
    open -= fold_repeat(op, k, {body_values, body_step}, {accumulator, n}, done);
  }
  MaterialValue* out = lanes.values + op.out;
  for (std::size_t l = 0; l < n; ++l) {
    const Vec4& sum = accumulator[l].v;
    put(out[l], sum[0], sum[1], sum[2], sum[3]);
  }
}

[[gnu::noinline]] void put_sample_at(EvalContext& context, const EvalOp& op, const Lanes& lanes) {
  const std::size_t n = lanes.count;
  // Inputs 0 and 1, the offsets, come from ops that ran at the original pixel. Only the owned
  // range, which produces input 2, runs at the moved one.
  PixelInput* moved = context.range_pixels.data() + scratch_of(context, op);
  const MaterialValue* offset = input_of(lanes, op, 0);
  const MaterialValue* frame_offset = input_of(lanes, op, 1);
  const std::size_t offset_step = input_step(op, 0);
  const std::size_t frame_step = input_step(op, 1);
  for (std::size_t l = 0; l < n; ++l) {
    const PixelInput& pixel = lanes.pixels[l];
    const Vec4& d = offset[l * offset_step].v;
    // Pixel (5, 3) at frame 10 with offset (-1, 2) and frame offset 4 becomes (4, 5) at frame 14.
    // The repeat index is carried over, so a SampleAt inside a Repeat still knows which round it
    // is in.
    moved[l] = {pixel.x + d[0], pixel.y + d[1], pixel.frame + frame_offset[l * frame_step].v[0],
                pixel.repeat_index};
  }
  run_ops(context, range_of(context, op), {lanes.values, lanes.ops, moved, n});
  // Read only after the run above has filled it for the moved pixels; before that it holds an
  // older result.
  const MaterialValue* source = input_of(lanes, op, 2);
  const std::size_t source_step = input_step(op, 2);
  MaterialValue* out = lanes.values + op.out;
  for (std::size_t l = 0; l < n; ++l) {
    const Vec4& v = source[l * source_step].v;
    put(out[l], v[0], v[1], v[2], v[3]);
  }
}

// One lane of every kind but SampleAt and Repeat. Every case reads its inputs before it stores,
// so an op may even name its own slot as input.
[[gnu::always_inline]] inline void eval_lane(const EvalContext& context, const EvalOp& op,
                                             NodeKind kind, MaterialValue& out, const Vec4& in0,
                                             const Vec4& in1, const Vec4& in2, const Vec4& in3,
                                             const PixelInput& pixel) {
  switch (kind) {
    case NodeKind::PixelPos:
      return put(out, pixel.x, pixel.y);
    case NodeKind::PixelCell:
      return put(out, std::floor(pixel.x), std::floor(pixel.y));
    case NodeKind::TagUV:
    case NodeKind::ScreenPos:
      return put_area_uv(out, context, pixel.x, pixel.y);
    case NodeKind::AreaSize:
      return put(out, context.area_size[0], context.area_size[1]);
    case NodeKind::BodyRect:
      return put(out, context.body[0], context.body[1], context.body[2], context.body[3]);
    case NodeKind::Frame:
      return put(out, pixel.frame);
    case NodeKind::SteppedTime: {
      const std::array<std::int32_t, 4>& clock = context.uniforms->clock;
      // Guards the division by clock[2]. With clock[2] = 20 and clock[3] = 3, frame 10 gives 1.5.
      if (clock[2] == 0) return put(out, 0.0);
      return put(out, pixel.frame * static_cast<double>(clock[3]) / static_cast<double>(clock[2]));
    }
    case NodeKind::PixelScreenPos:
      // Uses the centre of the pixel's cell, so all positions within one cell agree: x = 4.1 and x
      // = 4.9 both count as 4.5.
      return put_area_uv(out, context, std::floor(pixel.x) + 0.5, std::floor(pixel.y) + 0.5);
    case NodeKind::Slot:
      // As a vec4 the op turns the reference in input 0 into its colour; with any other type it
      // passes its own number on unresolved.
      if (op.value_type == static_cast<std::uint8_t>(ValueType::vec4)) {
        return put_tone(out, context.uniforms->tone_colors, in0[0]);
      }
      return put(out, op.values[0]);
    case NodeKind::Constant: {
      const std::array<double, 4>& v = op.values;
      const std::uint8_t n = op.components;
      return put(out, n > 0 ? v[0] : 0.0, n > 1 ? v[1] : 0.0, n > 2 ? v[2] : 0.0,
                 n > 3 ? v[3] : 0.0);
    }
    case NodeKind::Param:
    case NodeKind::Expr:
      // Already looked up by decode_arguments, so a changed uniform lane shows only after the
      // context is built again.
      return put(out, op.number);
    case NodeKind::BodyEdge:
      return put(out, eval_body_edge(context, op, in0));
    case NodeKind::abs:
      return componentwise(out, op, in0, in1, in2,
                           [](double a, double, double) { return std::fabs(a); });
    case NodeKind::floor:
      return componentwise(out, op, in0, in1, in2,
                           [](double a, double, double) { return std::floor(a); });
    case NodeKind::frac:
      return componentwise(out, op, in0, in1, in2,
                           [](double a, double, double) { return a - std::floor(a); });
    case NodeKind::sin:
      return componentwise(out, op, in0, in1, in2,
                           [](double a, double, double) { return std::sin(a); });
    case NodeKind::cos:
      return componentwise(out, op, in0, in1, in2,
                           [](double a, double, double) { return std::cos(a); });
    case NodeKind::exp:
      return componentwise(out, op, in0, in1, in2,
                           [](double a, double, double) { return std::exp(a); });
    case NodeKind::add:
      return componentwise(out, op, in0, in1, in2,
                           [](double a, double b, double) { return a + b; });
    case NodeKind::sub:
      return componentwise(out, op, in0, in1, in2,
                           [](double a, double b, double) { return a - b; });
    case NodeKind::mul:
      return componentwise(out, op, in0, in1, in2,
                           [](double a, double b, double) { return a * b; });
    case NodeKind::div:
      // Dividing by zero gives 0, which keeps infinities and NaN out of the ops that follow.
      return componentwise(out, op, in0, in1, in2,
                           [](double a, double b, double) { return b == 0.0 ? 0.0 : a / b; });
    case NodeKind::mod:
      return componentwise(out, op, in0, in1, in2, [](double a, double b, double) {
        // The result takes the sign of the divisor, unlike std::fmod: -1 mod 4 is -1 - 4 *
        // floor(-0.25) = 3, so patterns continue evenly across 0.
        return b == 0.0 ? 0.0 : a - b * std::floor(a / b);
      });
    case NodeKind::min:
      return componentwise(out, op, in0, in1, in2,
                           [](double a, double b, double) { return nan_min(a, b); });
    case NodeKind::max:
      return componentwise(out, op, in0, in1, in2,
                           [](double a, double b, double) { return nan_max(a, b); });
    case NodeKind::step:
      // Input 0 is the threshold and input 1 the value; a value equal to the threshold gives 1.
      return componentwise(out, op, in0, in1, in2,
                           [](double a, double b, double) { return b < a ? 0.0 : 1.0; });
    case NodeKind::pow:
      return componentwise(out, op, in0, in1, in2, [](double a, double b, double) {
        // A base of 0 or below gives 0 whatever the exponent, so 0 to the power 0 is 0 here, where
        // std::pow gives 1.
        return a > 0.0 ? std::pow(a, b) : 0.0;
      });
    case NodeKind::atan2:
      return componentwise(out, op, in0, in1, in2, [](double a, double b, double) {
        // Zeros carry a sign, and std::atan2(0, -0) would be pi; the test makes every such pair 0.
        return a == 0.0 && b == 0.0 ? 0.0 : std::atan2(a, b);
      });
    case NodeKind::clamp:
      // The upper bound is applied last and wins when the bounds cross: 5 between 7 and 3 gives 3.
      return componentwise(out, op, in0, in1, in2,
                           [](double a, double b, double c) { return nan_min(nan_max(a, b), c); });
    case NodeKind::mix:
      return componentwise(out, op, in0, in1, in2,
                           [](double a, double b, double c) { return a * (1.0 - c) + b * c; });
    case NodeKind::smoothstep:
      return componentwise(out, op, in0, in1, in2, [](double a, double b, double c) {
        const double span = b - a;
        // Equal edges give 0 for every input rather than a division by zero. With edges 2 and 6,
        // input 3 has t = 0.25 and the result 0.0625 * 2.5 = 0.15625.
        const double t = clamp_unit(span == 0.0 ? 0.0 : (c - a) / span);
        return t * t * (3.0 - 2.0 * t);
      });
    case NodeKind::length: {
      double sum = 0.0;
      for (std::int64_t i = 0; i < op.ints[0]; ++i) sum += in0[i] * in0[i];
      return put(out, std::sqrt(sum));
    }
    case NodeKind::dot: {
      double sum = 0.0;
      for (std::int64_t i = 0; i < op.ints[0]; ++i) sum += in0[i] * in1[i];
      return put(out, sum);
    }
    case NodeKind::polar: {
      const double x = in0[0];
      const double y = in0[1];
      if (x == 0.0 && y == 0.0) return put(out, 0.0);
      // Distance, then angle in radians: (0, 2) gives 2 and pi / 2.
      return put(out, std::sqrt(x * x + y * y), std::atan2(y, x));
    }
    case NodeKind::Combine: {
      const std::uint8_t n = op.components;
      const double w = in3[0];
      return put(out, n > 0 ? in0[0] : 0.0, n > 1 ? in1[0] : 0.0, n > 2 ? in2[0] : 0.0,
                 n > 3 ? w : 0.0);
    }
    case NodeKind::Component:
      // decode_arguments limited the index to 0 .. 3, so it needs no check here.
      return put(out, in0[static_cast<std::size_t>(op.ints[0])]);
    case NodeKind::Select: {
      // The choice of address compiles to a conditional move: a pattern switches too often
      // for a branch to be foreseen.
      const Vec4* chosen = in0[0] > 0.0 ? &in2 : &in1;
      return put(out, (*chosen)[0], (*chosen)[1], (*chosen)[2], (*chosen)[3]);
    }
    case NodeKind::Noise:
      // The seed is stored first in ints but passed last; the two periods come from ints[1] and
      // ints[2].
      return put(out, value_noise(in0[0], in0[1], static_cast<std::int32_t>(op.ints[1]),
                                  static_cast<std::int32_t>(op.ints[2]),
                                  static_cast<std::int32_t>(op.ints[0])));
    case NodeKind::Fbm:
      return put(out, fractal_noise(in0[0], in0[1], static_cast<std::int32_t>(op.ints[1]),
                                    static_cast<std::int32_t>(op.ints[2]),
                                    static_cast<std::int32_t>(op.ints[0]),
                                    static_cast<std::int32_t>(op.ints[3])));
    case NodeKind::Hash:
      return put(out, lattice_hash(eval_int32(std::floor(in0[0])), eval_int32(std::floor(in0[1])),
                                   static_cast<std::int32_t>(op.ints[0])));
    case NodeKind::Bayer:
      return put(out, bayer(in0));
    case NodeKind::Checker:
      return put(out, checker(op, in0));
    case NodeKind::Stripes:
      return put(out, stripes(op, in0));
    case NodeKind::Gradient:
      return put(out, gradient(in0, in1, in2));
    case NodeKind::Hsv:
      return put_hsv(out, in0[0], in1[0], in2[0]);
    case NodeKind::Quantize:
      // The bias of 0.5 rounds to the nearest tone.
      return put(out, quantize(op, in0[0], 0.5));
    case NodeKind::DitherQuantize:
      // The bias depends on the cell of input 1. A level halfway between two tones takes the upper
      // one in the 8 of 16 cells whose threshold is at least 0.5, and the lower one in the rest.
      return put(out, quantize(op, in0[0], bayer(in1)));
    case NodeKind::Cycle:
      return put(out, cycle(op, in0[0], in1[0]));
    case NodeKind::Lighten: {
      const double t = in1[0];
      // Moves each colour component towards 1 by the share t: 0.2 with t = 0.5 becomes 0.6. Alpha
      // is kept.
      return put(out, in0[0] + (1.0 - in0[0]) * t, in0[1] + (1.0 - in0[1]) * t,
                 in0[2] + (1.0 - in0[2]) * t, in0[3]);
    }
    case NodeKind::Darken: {
      const double t = in1[0];
      return put(out, in0[0] * (1.0 - t), in0[1] * (1.0 - t), in0[2] * (1.0 - t), in0[3]);
    }
    case NodeKind::Alpha:
      return put(out, in0[0], in0[1], in0[2], in0[3] * in1[0]);
    case NodeKind::SampleAt:
    case NodeKind::Repeat:
      break;  // over all lanes at once, in eval_op
    case NodeKind::RepeatIndex:
      return put(out, pixel.repeat_index);
    case NodeKind::Sprite:
      return put(out, sprite_cell(op, in0, in1));
    case NodeKind::BundleTexture:
    case NodeKind::VanillaTexture:
    case NodeKind::AtlasSprite:
      return put_texel(out, op.texture, in0);
  }
  put(out, 0.0);
}

// One kind over every lane: the switch above folds to that kind's case, so the loop holds no
// dispatch.
// The texture kinds over every lane, the texture made ready once.
void run_texels(const EvalOp& op, const Lanes& lanes) {
  MaterialValue* out = lanes.values + op.out;
  if (op.texture == nullptr) {
    for (std::size_t l = 0; l < lanes.count; ++l) put(out[l], 0.0);
    return;
  }
  const TexelGrid grid(*op.texture);
  const MaterialValue* uv = input_of(lanes, op, 0);
  const std::size_t step = input_step(op, 0);
  for (std::size_t l = 0; l < lanes.count; ++l) put_texel(out[l], grid, uv[l * step].v);
}

// x and y of a value as one pair, loaded at once.
CheckerPair position_pair(const MaterialValue& value) {
  CheckerPair pair;
  // Loads exactly the low pair that put stores at once, so the load lies within one earlier store.
  std::memcpy(&pair, value.v.data(), sizeof pair);
  return pair;
}

// Checker over every lane, with the choice between a product and a quotient made once.
void run_checker(const EvalOp& op, const Lanes& lanes) {
  MaterialValue* out = lanes.values + op.out;
  const MaterialValue* p = input_of(lanes, op, 0);
  const std::size_t step = input_step(op, 0);
  const double size = op.values[0];
  const double reciprocal = op.number;
  if (size == 0.0) {
    for (std::size_t l = 0; l < lanes.count; ++l) put(out[l], 0.0);
  } else if (reciprocal != 0.0) {
    // Used only where the reciprocal is exact, so the product has the same bits as the quotient
    // and both branches draw the same cells.
    const CheckerPair scale = {reciprocal, reciprocal};
    for (std::size_t l = 0; l < lanes.count; ++l) {
      put(out[l], checker_cells(position_pair(p[l * step]) * scale));
    }
  } else {
    const CheckerPair divisor = {size, size};
    for (std::size_t l = 0; l < lanes.count; ++l) {
      // With size 3, position (7.5, 2) falls in cell (2, 0), whose even sum gives 0; (7.5, 4)
      // falls in cell (2, 1) and gives 1.
      put(out[l], checker_cells(position_pair(p[l * step]) / divisor));
    }
  }
}

// Kind is a template argument, so that each table entry is a loop of its own; the texture kinds
// and Checker leave for loops that prepare their argument once.
template <NodeKind Kind>
void run_kind(const EvalContext& context, const EvalOp& op, const Lanes& lanes) {
  if constexpr (Kind == NodeKind::BundleTexture || Kind == NodeKind::VanillaTexture ||
                Kind == NodeKind::AtlasSprite) {
    return run_texels(op, lanes);
  }
  if constexpr (Kind == NodeKind::Checker) return run_checker(op, lanes);
  // All four addresses are formed whatever the kind reads; an operand that the graph leaves out
  // points at the zero slot and reads as zeros.
  const MaterialValue* a = input_of(lanes, op, 0);
  const MaterialValue* b = input_of(lanes, op, 1);
  const MaterialValue* c = input_of(lanes, op, 2);
  const MaterialValue* d = input_of(lanes, op, 3);
  const std::size_t sa = input_step(op, 0);
  const std::size_t sb = input_step(op, 1);
  const std::size_t sc = input_step(op, 2);
  const std::size_t sd = input_step(op, 3);
  MaterialValue* out = lanes.values + op.out;
  // The output moves on with every lane, so a shared op writes a single value only because run_ops
  // gives it a single lane.
  for (std::size_t l = 0; l < lanes.count; ++l) {
    eval_lane(context, op, Kind, out[l], a[l * sa].v, b[l * sb].v, c[l * sc].v, d[l * sd].v,
              lanes.pixels[l]);
  }
}

using RunKind = void (*)(const EvalContext&, const EvalOp&, const Lanes&);

template <std::size_t... Kinds>
constexpr std::array<RunKind, sizeof...(Kinds)> kind_table(std::index_sequence<Kinds...>) {
  // Entry n handles the kind whose byte is n, which lets eval_op index the table with the op's
  // kind directly.
  return {&run_kind<static_cast<NodeKind>(Kinds)>...};
}

constexpr std::array<RunKind, kNodeKindCount> kRunKind =
    kind_table(std::make_index_sequence<kNodeKindCount>{});

void eval_op(EvalContext& context, const EvalOp& op, const Lanes& lanes) {
  switch (static_cast<NodeKind>(op.kind)) {
    case NodeKind::SampleAt:
      return put_sample_at(context, op, lanes);
    case NodeKind::Repeat:
      return put_repeat(context, op, lanes);
    default:
      break;
  }
  // A byte past the table stores zeros in every lane, so that ops reading this slot do not see an
  // older result.
  if (op.kind < kRunKind.size()) return kRunKind[op.kind](context, op, lanes);
  MaterialValue* out = lanes.values + op.out;
  for (std::size_t l = 0; l < lanes.count; ++l) put(out[l], 0.0);
}

// The ranges and the region lists hold only indices of the op list, by construction.
// A shared op runs for the first lane alone: every lane would compute its value alike.
void run_ops(EvalContext& context, std::span<const std::uint32_t> list, const Lanes& lanes) {
  // The minimum keeps an empty block empty: with no pixels, even a shared op must not run, as
  // there is no first pixel to read.
  const Lanes first{lanes.values, lanes.ops, lanes.pixels, std::min<std::size_t>(lanes.count, 1)};
  for (const std::uint32_t index : list) {
    const EvalOp& op = lanes.ops[index];
    eval_op(context, op, op.shared != 0 ? first : lanes);
  }
}

}  // namespace

MaterialValue resolve_tone(std::span<const std::uint32_t> tone_colors, double reference) {
  // Follows the rules of the vec4 Slot op: a negative, non-finite or too large reference gives
  // zeros.
  MaterialValue color;
  put_tone(color, tone_colors, reference);
  return color;
}

void eval_material_node(EvalContext& context, std::span<const std::uint32_t> ops,
                        const PixelInput& pixel) {
  // The whole list is checked before anything runs, so a bad index raises the fault with the slots
  // unchanged.
  for (const std::uint32_t index : ops) {
    if (index >= context.ops.size()) raise_fault("material op index out of range");
  }
  run_trusted_ops(context, ops, pixel);
}

void run_trusted_ops(EvalContext& context, std::span<const std::uint32_t> ops,
                     const PixelInput& pixel) {
  // No index is checked on this path: every entry of the list must already be a position in
  // context.ops. The single pixel is lane 0 of each range scratch block.
  run_ops(context, ops, {context.values.data(), context.ops.data(), &pixel, 1});
}

void run_trusted_lanes(EvalContext& context, std::span<const EvalOp> lane_ops,
                       std::span<const std::uint32_t> ops, std::span<const PixelInput> pixels) {
  // Once per block: the range scratch holds lane_capacity lanes per op.
  check(pixels.size() <= context.lane_capacity && lane_ops.size() == context.ops.size(),
        "material lanes beyond the planned blocks");
  // The list's positions address lane_ops, while the ranges inside come from the context; equal
  // sizes let one position mean the same op in both. More pixels than lane_capacity would run into
  // the next range op's scratch.
  run_ops(context, ops, {context.values.data(), lane_ops.data(), pixels.data(), pixels.size()});
}

}  // namespace brisklume
