/*
 * Works out how a material's op list varies with the frame counter by combining time classes
 * instead of running the ops. LoopPass fills one record of four component classes per op in slot
 * order, so an op's inputs have to sit in earlier slots. Rules for kinds with a known repeat turn
 * a steadily growing input into a period; the others fold their inputs with join, which gives up
 * on such growth. analyse_material_loop then joins the output and the coverage into one class and
 * translates it to a kind and period.
 */
#include "nameplate/material/material_loop.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

#include "nameplate/material/material_lowering.hpp"

namespace brisklume {

namespace {

using enum NodeKind;

// frame_linear means a value that changes by the same whole step per frame, plus a fixed offset;
// the step itself is not recorded. aperiodic also covers whatever the rules cannot prove.
enum class Time : std::uint8_t { constant = 0, frame_linear = 1, periodic = 2, aperiodic = 3 };

struct TimeClass {
  Time time = Time::constant;
  std::uint64_t period = 1;  // periodic only
};

constexpr TimeClass kConstant{};
constexpr TimeClass kFrameLinear{Time::frame_linear, 1};
constexpr TimeClass kAperiodic{Time::aperiodic, 1};

using Record = std::array<TimeClass, 4>;

// Periodic p, or aperiodic past the longest loop the runtime keys by.
TimeClass periodic(std::uint64_t period) {
  if (period < 1 || period > kMaterialMaxLoopPeriod) return kAperiodic;
  return {Time::periodic, period};
}

// lcm(p, q) of two periods within the longest loop; stops at the longest loop before
// multiplying, so nothing overflows.
TimeClass lcm_class(std::uint64_t p, std::uint64_t q) {
  // q is a divisor below and must not be 0; periodic() refuses such a period. For 4 and 6 the step
  // is 2 and the result 12.
  const std::uint64_t step = p / std::gcd(p, q);
  if (step > kMaterialMaxLoopPeriod / q) return kAperiodic;
  return periodic(step * q);
}

// Class of a value that depends on both inputs in some unknown way. A frame-linear input gives
// aperiodic even beside a constant, so rules that can do better must handle it before calling
// this.
TimeClass join(TimeClass a, TimeClass b) {
  if (a.time == Time::frame_linear || a.time == Time::aperiodic || b.time == Time::frame_linear ||
      b.time == Time::aperiodic) {
    return kAperiodic;
  }
  if (a.time == Time::constant) return b;
  if (b.time == Time::constant) return a;
  return lcm_class(a.period, b.period);
}

// Accepts whole numbers from 1 to the longest loop: 6.0 gives 6, 2.5 gives aperiodic. The negated
// test also refuses NaN, and the range test comes before the cast.
TimeClass period_from(double c) {
  if (!(c >= 1.0)) return kAperiodic;
  if (c > static_cast<double>(kMaterialMaxLoopPeriod) || c != std::floor(c)) return kAperiodic;
  return periodic(static_cast<std::uint64_t>(c));
}

// A frame-linear class replaced by `replacement`; others kept.
TimeClass unless_linear(TimeClass c, TimeClass replacement) {
  return c.time == Time::frame_linear ? replacement : c;
}

// Whole steps add up to a whole step, so two linear terms stay linear. A constant term just shifts
// the other one and keeps its class.
TimeClass add_rule(TimeClass a, TimeClass b) {
  if (a.time == Time::constant) return b;
  if (b.time == Time::constant) return a;
  if (a.time == Time::frame_linear && b.time == Time::frame_linear) return kFrameLinear;
  return join(a, b);  // linear with periodic or aperiodic, two periodic, aperiodic with any
}

// Holds views of the op, lane and sprite lists, so these must outlive the pass. run() has to come
// before component().
class LoopPass {
 public:
  LoopPass(std::span<const MaterialOp> ops, std::span<const std::uint8_t> lane_varies,
           std::span<const std::size_t> sprite_frames)
      : ops_(ops), lane_varies_(lane_varies), sprite_frames_(sprite_frames), records_(ops.size()) {}

  void run() {
    for (std::size_t slot = 0; slot < ops_.size(); ++slot) records_[slot] = record_of(ops_[slot]);
  }
  // Slots past the list, such as the kNoOpSlot of an unset input, count as constant. So does a
  // slot that run() has not visited yet.
  TimeClass component(std::uint16_t slot, std::size_t k) const {
    return slot < records_.size() && k < 4 ? records_[slot][k] : kConstant;
  }

 private:
  TimeClass input(const MaterialOp& op, std::size_t i, std::size_t k) const {
    return component(op.inputs[i], k);
  }
  Record record_of(const MaterialOp& op) const;
  Record generic(const MaterialOp& op) const {
    TimeClass all = kConstant;
    for (std::size_t i = 0; i < 4; ++i) {
      for (std::size_t k = 0; k < 4; ++k) all = join(all, input(op, i, k));
    }
    return spread(op, all);
  }
  // Components past the op's width stay constant, so rules that join four components are not
  // disturbed by them.
  static Record spread(const MaterialOp& op, TimeClass c) {
    Record record{};
    const std::size_t width = std::max<std::size_t>(value_type_components(op.value_type), 1);
    for (std::size_t k = 0; k < width && k < 4; ++k) record[k] = c;
    return record;
  }
  template <typename Rule>
  static Record per_component(const MaterialOp& op, Rule rule) {
    Record record{};
    const std::size_t width = std::max<std::size_t>(value_type_components(op.value_type), 1);
    for (std::size_t k = 0; k < width && k < 4; ++k) record[k] = rule(k);
    return record;
  }
  TimeClass sample_at(const MaterialOp& op, std::size_t k) const;

  std::span<const MaterialOp> ops_;
  std::span<const std::uint8_t> lane_varies_;
  std::span<const std::size_t> sprite_frames_;
  std::vector<Record> records_;
};

// Inputs 0, 1 and 2 are the position shift, the frame shift and the body. A body that repeats
// every 4 frames under a frame shift that repeats every 6 gives 12.
TimeClass LoopPass::sample_at(const MaterialOp& op, std::size_t k) const {
  const TimeClass offset = join(input(op, 0, 0), input(op, 0, 1));
  const TimeClass frame = input(op, 1, 0);
  const TimeClass moved = offset.time == Time::constant ? kFrameLinear : kAperiodic;
  const TimeClass c = input(op, 2, k);
  switch (frame.time) {
    case Time::constant:
    // A fixed or steadily growing frame shift maps a loop of p frames onto p frames again, so the
    // body keeps its period.
    case Time::frame_linear:
      if (c.time == Time::frame_linear) return moved;
      if (c.time == Time::aperiodic) return kAperiodic;
      return join(c, offset);
    case Time::periodic:
      if (c.time == Time::frame_linear || c.time == Time::aperiodic) return kAperiodic;
      if (c.time == Time::constant) return join(frame, offset);
      return join(lcm_class(c.period, frame.period), offset);
    case Time::aperiodic:
      return kAperiodic;
  }
  return kAperiodic;
}

Record LoopPass::record_of(const MaterialOp& op) const {
  const auto constant_at = [&](std::size_t i, std::size_t k) {
    return constant_component(ops_, op.inputs[i], k);
  };
  switch (op.kind) {
    case Frame:
      return spread(op, kFrameLinear);
    case SteppedTime:
      return spread(op, kAperiodic);
    case Expr: {
      const double lane = op.values[0];
      // A negative, fractional, NaN or unlisted lane number must not reach the cast and index
      // below; it counts as changing.
      const bool known = lane >= 0.0 && lane < static_cast<double>(lane_varies_.size()) &&
                         lane == std::floor(lane);
      const bool varies = !known || lane_varies_[static_cast<std::size_t>(lane)] != 0;
      return spread(op, varies ? kAperiodic : kConstant);
    }
    case Slot:
      return op.inputs[0] == kNoOpSlot ? Record{} : generic(op);
    // floor(n + c) is n + floor(c) for a whole n, so a linear input stays linear.
    case floor:
      return per_component(op, [&](std::size_t k) { return input(op, 0, k); });
    // frac drops the whole steps per frame and leaves a fixed fraction.
    case frac:
      return per_component(
          op, [&](std::size_t k) { return unless_linear(input(op, 0, k), kConstant); });
    case add:
    case sub:
      return per_component(
          op, [&](std::size_t k) { return add_rule(input(op, 0, k), input(op, 1, k)); });
    case mul:
      return per_component(op, [&](std::size_t k) {
        const TimeClass a = input(op, 0, k);
        const TimeClass b = input(op, 1, k);
        if (a.time == Time::frame_linear || b.time == Time::frame_linear) {
          const TimeClass other = a.time == Time::frame_linear ? b : a;
          if (other.time != Time::constant) return kAperiodic;
          // The factor's value has to be readable from the ops: 2 keeps the class linear, while
          // 0.5 or a Param gives aperiodic.
          const std::optional<double> factor = constant_at(a.time == Time::frame_linear ? 1 : 0, k);
          // A whole factor keeps whole steps per frame.
          return factor && std::isfinite(*factor) && *factor == std::floor(*factor) ? kFrameLinear
                                                                                    : kAperiodic;
        }
        return join(a, b);
      });
    case mod:
      return per_component(op, [&](std::size_t k) {
        const TimeClass a = input(op, 0, k);
        if (a.time == Time::frame_linear) {
          const std::optional<double> divisor = constant_at(1, k);
          // The step is unknown here, so the divisor itself is used: a step of 2 with divisor 6
          // repeats after 3 frames, and 6 is also a loop.
          if (divisor && *divisor > 0.0) return period_from(*divisor);
        }
        return join(a, input(op, 1, k));
      });
    case Component: {
      const auto k = static_cast<std::size_t>(std::clamp(op.values[0], 0.0, 3.0));
      Record record{};
      record[0] = input(op, 0, k);
      return record;
    }
    case Combine:
      return per_component(op, [&](std::size_t k) { return input(op, k, 0); });
    case Noise:
    case Fbm: {
      const TimeClass x = input(op, 0, 0);
      const TimeClass y = input(op, 0, 1);
      // Without a positive period the class stays linear, and the join turns it into aperiodic.
      const auto along = [](TimeClass c, double period) {
        return c.time == Time::frame_linear && period > 0.0 ? period_from(period) : c;
      };
      return spread(op, join(along(x, op.values[1]), along(y, op.values[2])));
    }
    case Bayer:
      return spread(op, join(unless_linear(input(op, 0, 0), periodic(4)),
                             unless_linear(input(op, 0, 1), periodic(4))));
    case Checker: {
      // A size of 3 gives 6 frames: two cells of 3 before the pattern is back.
      const TimeClass cells = period_from(2.0 * op.values[0]);
      return spread(
          op, join(unless_linear(input(op, 0, 0), cells), unless_linear(input(op, 0, 1), cells)));
    }
    case Stripes: {
      const auto along = [&](TimeClass c, double direction) {
        // With a direction of 0, growth along that axis does not move the pattern.
        return unless_linear(c, direction == 0.0 ? kConstant : period_from(op.values[0]));
      };
      return spread(
          op, join(along(input(op, 0, 0), op.values[2]), along(input(op, 0, 1), op.values[3])));
    }
    case DitherQuantize:
      return spread(op, join(join(unless_linear(input(op, 1, 0), periodic(4)),
                                  unless_linear(input(op, 1, 1), periodic(4))),
                             input(op, 0, 0)));
    case Cycle: {
      const TimeClass tones = period_from(op.values[1]);
      return spread(
          op, join(unless_linear(input(op, 0, 0), tones), unless_linear(input(op, 1, 0), tones)));
    }
    case Sprite: {
      // An unknown sprite or one without frames gets a period of 1, which leaves the other period
      // of a join as it is.
      TimeClass frames = periodic(1);
      const double sprite = op.values[0];
      if (sprite >= 0.0 && sprite < static_cast<double>(sprite_frames_.size()) &&
          sprite == std::floor(sprite)) {
        const std::size_t count = sprite_frames_[static_cast<std::size_t>(sprite)];
        frames =
            count > kMaterialMaxLoopPeriod ? kAperiodic : periodic(std::max<std::size_t>(count, 1));
      }
      const TimeClass frame = unless_linear(input(op, 1, 0), frames);
      return spread(op, join(join(input(op, 0, 0), input(op, 0, 1)), frame));
    }
    case SampleAt:
      return per_component(op, [&](std::size_t k) { return sample_at(op, k); });
    case Repeat:
      return per_component(
          op, [&](std::size_t k) { return unless_linear(input(op, 0, k), kAperiodic); });
    case PixelPos:
    case PixelCell:
    case TagUV:
    case AreaSize:
    case BodyRect:
    case ScreenPos:
    case PixelScreenPos:
    case Constant:
    case Param:
    case RepeatIndex:
      return Record{};
    default:
      return generic(op);
  }
}

}  // namespace

MaterialLoop analyse_material_loop(std::span<const MaterialOp> ops,
                                   std::span<const std::uint8_t> lane_varies,
                                   std::span<const std::size_t> sprite_frames, std::uint16_t output,
                                   std::optional<std::uint16_t> coverage) {
  LoopPass pass(ops, lane_varies, sprite_frames);
  pass.run();
  TimeClass result = kConstant;
  for (std::size_t k = 0; k < 4; ++k) {
    result = join(result, unless_linear(pass.component(output, k), kAperiodic));
  }
  // Coverage counts through its first component; growth there makes the whole material aperiodic.
  if (coverage) result = join(result, pass.component(*coverage, 0));
  switch (result.time) {
    case Time::constant:
      return {0, 0};
    case Time::periodic:
      return {1, static_cast<std::uint32_t>(result.period)};
    default:
      return {2, 0};
  }
}

}  // namespace brisklume
