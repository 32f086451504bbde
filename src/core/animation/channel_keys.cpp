#include "animation/channel_keys.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "util/float_math.hpp"

namespace brisklume {

namespace {

// Equal in every bit, so that taking one for the other changes no result (0 and -0 differ).
bool same_bits(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

// What sampling takes of a keyframe value without running it: all three components when they
// are constants, else the components that are lone constants (zeros for the others).
std::array<float, 3> laid_out_value(const KeyframeValue& value) {
  if (value.constants) return *value.constants;
  std::array<float, 3> v{};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    const std::optional<double> constant = value.components[axis].constant_value();
    if (constant) v[axis] = narrow_to_float(*constant);
  }
  return v;
}

// The components of an evaluated value that sampling runs: all three for one program that
// answers for all (it runs once), else those that are not lone constants.
std::uint8_t components_to_run(const KeyframeValue& value) {
  if (value.constants) return 0;
  if (value.one_pure_program) return 0b111;
  std::uint8_t runs = 0;
  for (std::size_t axis = 0; axis < 3; ++axis) {
    if (!value.components[axis].constant_value()) runs |= static_cast<std::uint8_t>(1u << axis);
  }
  return runs;
}

}  // namespace

ChannelKeys lay_out_channel_keys(std::span<const Keyframe> keyframes) {
  ChannelKeys keys;
  keys.times.reserve(keyframes.size());
  keys.values.reserve(2 * keyframes.size());
  keys.forms.reserve(keyframes.size());
  for (const Keyframe& keyframe : keyframes) {
    keys.times.push_back(keyframe.time);
    keys.values.push_back(laid_out_value(keyframe.pre));
    keys.values.push_back(laid_out_value(keyframe.post));
    keys.forms.push_back({.lerp_mode = keyframe.lerp_mode,
                          .pre_evaluated = !keyframe.pre.constants,
                          .post_evaluated = !keyframe.post.constants,
                          .bezier = keyframe.bezier.has_value(),
                          .pre_runs = components_to_run(keyframe.pre),
                          .post_runs = components_to_run(keyframe.post)});
  }
  keys.all_constant = std::none_of(keys.forms.begin(), keys.forms.end(), [](const KeyForm& form) {
    return form.pre_evaluated || form.post_evaluated;
  });
  std::size_t begin = 0;
  std::size_t end = keys.times.size();
  while (begin < end && std::isnan(keys.times[begin])) ++begin;
  while (end > begin && std::isnan(keys.times[end - 1])) --end;
  keys.numeric_begin = begin;
  keys.numeric_end = end;
  // The last key's mode shapes no segment.
  keys.linear =
      keys.all_constant && begin == 0 && end == keys.times.size() &&
      std::all_of(keys.forms.begin(), keys.forms.end() - (keys.forms.empty() ? 0 : 1),
                  [](const KeyForm& form) { return form.lerp_mode == LerpMode::kLinear; });
  keys.unchanging = keyframes.size() == 1 && keyframes[0].pre.constants &&
                    keyframes[0].post.constants &&
                    same_bits(*keyframes[0].pre.constants, *keyframes[0].post.constants);
  return keys;
}

}  // namespace brisklume
