/*
 * Turns JSON key lists into vectors of timed keys, or into nothing once a key fails. One shared
 * walk tests the shape, order and range of each element and hands the well-formed ones to a
 * callback, which stores them. Plain and speed keys are finished in that single walk. Numeric
 * channel values take a second pass over the plain keys, where text is compiled and constants are
 * converted; it starts only when the whole list passed the first. Issues go to the report as they
 * are found, while the partly filled vector is dropped at the end.
 */
#include "nameplate/format/keyframes.hpp"

#include "nameplate/format/load_context.hpp"

#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "nameplate/format/expr_compiler.hpp"
#include "nameplate/format/field_readers.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

constexpr std::size_t kMinKeyElements = 2;
constexpr std::size_t kMaxKeyElements = 3;
constexpr double kOpacityScale = 255.0;

// The match is exact and case-sensitive. A name not listed here makes the whole key malformed in
// key_shape.
std::optional<KeyEase> ease_named(std::string_view text) {
  if (text == "step") return KeyEase::step;
  if (text == "linear") return KeyEase::linear;
  if (text == "ease") return KeyEase::ease;
  return std::nullopt;
}

// The frame and ease of a key of the right shape; none for any other element.
struct KeyShape {
  // Kept at 64 bits so that the order and range checks see the written number, not the clamped
  // one.
  std::int64_t frame = 0;
  // A key of two elements keeps this default.
  KeyEase ease = KeyEase::step;
};

// Looks at the frame and the ease only. The value at position 1 is left to the caller, since what
// is acceptable there depends on the channel.
std::optional<KeyShape> key_shape(JsonValue key, bool step_only) {
  if (!key.is_array() || key.size() < kMinKeyElements || key.size() > kMaxKeyElements) {
    return std::nullopt;
  }
  const std::optional<std::int64_t> frame = key.at(0).i64_value();
  if (!frame) return std::nullopt;
  KeyShape shape{.frame = *frame};
  if (key.size() == kMaxKeyElements) {
    const std::optional<std::string_view> text = key.at(2).string_value();
    const std::optional<KeyEase> ease = text ? ease_named(*text) : std::nullopt;
    // With `step_only` an explicit "linear" is refused rather than turned into step, while an
    // explicit "step" passes.
    if (!ease || (step_only && *ease != KeyEase::step)) return std::nullopt;
    shape.ease = *ease;
  }
  return shape;
}

// 70000 becomes 65535 and -5 becomes 0. walk_keys checks the unclamped frame, so clamping cannot
// hide a frame that is out of order.
std::uint16_t clamped_frame(std::int64_t frame) {
  return saturate_cast<std::uint16_t>(frame);
}

void push_key_issue(IssueReport& report, const LazyLocation& at, IssueCode code) {
  push_issue(report, new_error_issue(at, code));
}

// Walks the keys of a list in order. An element of the wrong shape, or whose value `value_ok`
// refuses, is an animation issue and leaves the previous frame alone; any other key has its
// frame checked, goes to `take` (value, frame, ease, index, location), which answers whether the
// key passed, and becomes the previous frame. True when the list was a non-empty array and every
// key passed.
template <class ValueOk, class Take>
bool walk_keys(IssueReport& report, JsonValue list, const LazyLocation& location,
               std::uint32_t cycle_length, bool step_only, ValueOk value_ok, Take take) {
  if (!list.is_array() || list.size() == 0) {
    push_key_issue(report, location, IssueCode::animation);
    return false;
  }
  bool passed = true;
  // Matters when element 0 is malformed: element 1 is then compared with -1, so a frame of 0 or
  // more passes the order test, and key_start is not raised because the index is not 0.
  std::int64_t previous = -1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const JsonValue key = list.at(i);
    const LazyLocation at = location.element(i);
    const std::optional<KeyShape> shape = key_shape(key, step_only);
    // The shape test comes first because it establishes that element 1 exists.
    if (!shape || !value_ok(key.at(1))) {
      push_key_issue(report, at, IssueCode::animation);
      passed = false;
      continue;
    }
    // The frame check and `take` both run whatever the other answers, so one key can report a
    // frame issue and a value issue.
    if (!check_key_frame(report, at, i, shape->frame, previous, cycle_length)) passed = false;
    if (!take(key.at(1), clamped_frame(shape->frame), shape->ease, i, at)) passed = false;
    // Set even after a failed check. In a cycle of 100, frames 0, 50, 20, 30 give one key_order
    // issue, at 20; 30 is then compared with 20 and passes.
    previous = shape->frame;
  }
  return passed;
}

// The constant a value gives in `mode`, or none when the mode does not accept it.
std::optional<std::int32_t> key_constant(JsonValue value, ValueKeyMode mode,
                                         std::size_t frame_count) {
  switch (mode) {
    case ValueKeyMode::opacity: {
      const std::optional<double> v = value.number_value();
      // -0.0 passes as 0; NaN fails both comparisons.
      if (!v || !(*v >= 0.0 && *v <= 1.0)) return std::nullopt;
      // Rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives floor(255.5) = 255,
      // so the result stays within 0..255.
      return static_cast<std::int32_t>(std::floor(*v * kOpacityScale + 0.5));
    }
    case ValueKeyMode::visible: {
      const std::optional<bool> on = value.bool_value();
      if (!on) return std::nullopt;
      return *on ? 1 : 0;
    }
    case ValueKeyMode::frame: {
      const std::optional<std::int64_t> index = value.i64_value();
      // A `frame_count` of 0 refuses every constant index.
      if (!index || *index < 0 || static_cast<std::uint64_t>(*index) >= frame_count) {
        return std::nullopt;
      }
      return static_cast<std::int32_t>(*index);
    }
  }
  return std::nullopt;
}

}  // namespace

// The first matching rule wins. With a cycle of 60, a first key at 5 is key_start, a 10 after a 10
// is key_order and a later 60 is key_range.
bool check_key_frame(IssueReport& report, const LazyLocation& key_location, std::size_t key_index,
                     std::int64_t frame, std::int64_t previous, std::uint32_t cycle_length) {
  IssueCode code{};
  if (key_index == 0 && frame != 0) {
    code = IssueCode::key_start;
  } else if (key_index > 0 && frame <= previous) {
    code = IssueCode::key_order;
  } else if (static_cast<std::uint64_t>(frame) >= cycle_length) {
    // The unsigned cast makes a negative frame huge, so -3 after a refused -5 ends here. A cycle
    // length of 0 brings even a first key at 0 here.
    code = IssueCode::key_range;
  } else {
    return true;
  }
  push_issue(report, with_value_detail(with_value_detail(new_error_issue(key_location, code),
                                                         "frame", static_cast<double>(frame)),
                                       "length", static_cast<double>(cycle_length)));
  return false;
}

std::optional<std::vector<ParsedKey>> read_keys(IssueReport& report, JsonValue list,
                                                const LazyLocation& location,
                                                std::uint32_t cycle_length, bool step_only) {
  std::vector<ParsedKey> keys;
  keys.reserve(list.size());
  const bool passed = walk_keys(
      report, list, location, cycle_length, step_only, [](JsonValue) { return true; },
      [&](JsonValue value, std::uint16_t frame, KeyEase ease, std::size_t index,
          const LazyLocation&) {
        keys.push_back(ParsedKey{.value = value, .frame = frame, .ease = ease, .index = index});
        return true;
      });
  if (!passed) return std::nullopt;
  return keys;
}

std::optional<std::vector<TrackKey>> read_value_keys(NameplateLoadContext& context, JsonValue list,
                                                     const LazyLocation& location,
                                                     std::uint32_t cycle_length, ValueKeyMode mode,
                                                     std::size_t frame_count) {
  // Only opacity may blend between keys; frame indices and booleans have to hold. The rule covers
  // keys whose value is an expression too.
  const bool step_only = mode != ValueKeyMode::opacity;
  const std::optional<std::vector<ParsedKey>> parsed =
      read_keys(context.report(), list, location, cycle_length, step_only);
  if (!parsed) return std::nullopt;
  std::vector<TrackKey> keys;
  keys.reserve(parsed->size());
  bool failed = false;
  for (const ParsedKey& key : *parsed) {
    const LazyLocation key_at = location.element(key.index);
    TrackKey out{.frame = key.frame, .ease = key.ease};
    // Text is tried before the mode's constant, so in visible mode the text "true" is compiled as
    // an expression and not read as a boolean.
    if (const std::optional<std::string_view> text = key.value.string_value()) {
      const std::optional<std::uint32_t> program =
          compile_param_expr(context, *text, ProgramKind::number_expr, key_at);
      if (!program) {
        // The loop goes on after a failure so that later keys still report theirs.
        failed = true;
        continue;
      }
      out.kind = TrackKeyValue::program;
      // The program list cannot reach 2^31 entries within a bundle's size limits.
      out.value = saturate_cast<std::int32_t>(*program);
    } else if (const std::optional<std::int32_t> constant =
                   key_constant(key.value, mode, frame_count)) {
      out.value = *constant;
    } else {
      push_key_issue(context.report(), key_at, IssueCode::animation);
      failed = true;
      continue;
    }
    keys.push_back(out);
  }
  // After a failure `keys` lacks the refused entries, so it must not be returned.
  if (failed) return std::nullopt;
  return keys;
}

// Halves go towards positive infinity: 1.5 pixels give 384, while -1.5 units become -1, not -2.
std::int32_t speed_units(double pixels_per_step) {
  return saturate_cast<std::int32_t>(std::floor(pixels_per_step * kSpeedUnitsPerPixel + 0.5));
}

std::optional<std::vector<TrackKey>> read_speed_keys(IssueReport& report, JsonValue list,
                                                     const LazyLocation& location,
                                                     std::uint32_t cycle_length, double minimum) {
  std::vector<TrackKey> keys;
  keys.reserve(list.size());
  const bool passed = walk_keys(
      report, list, location, cycle_length, false,
      [](JsonValue value) { return value.is_number(); },
      [&](JsonValue value, std::uint16_t frame, KeyEase ease, std::size_t, const LazyLocation& at) {
        // The dereference relies on the is_number test above, which walk_keys runs before this
        // callback.
        const double speed = *value.number_value();
        // Stored before the range test; returning false below makes the walk fail, and the whole
        // vector is then dropped.
        keys.push_back(TrackKey{
            .kind = TrackKeyValue::constant,
            .value = speed_units(speed),
            .frame = frame,
            .ease = ease,
        });
        // Both ends are included, so a speed equal to `minimum` or to path_speed passes.
        if (speed >= minimum && speed <= path_speed) return true;
        Issue issue = new_error_issue(at, IssueCode::speed_range);
        issue = with_value_detail(std::move(issue), "value", speed);
        issue = with_value_detail(std::move(issue), "min", minimum);
        push_issue(report, with_value_detail(std::move(issue), "max", path_speed));
        return false;
      });
  if (!passed) return std::nullopt;
  return keys;
}

}  // namespace brisklume
