/*
 * Walks an animation in a fixed order and lists its Molang programs that came from text, each with
 * a dotted path to where it was written. The helper class gathers the entries, extending the path
 * at each level from bone to channel, key and axis, and hands the list over at the end. Entries
 * point at the animation's own programs rather than at copies.
 */
#include "animation/animation_expressions.hpp"

#include <array>
#include <cstddef>
#include <string_view>

namespace brisklume {

namespace {

// An empty left part adds no dot, while an empty right part leaves a trailing one.
std::string join(std::string_view left, std::string_view right) {
  std::string path;
  if (!left.empty()) {
    path.reserve(left.size() + 1 + right.size());
    path += left;
    path += '.';
  }
  path += right;
  return path;
}

class Listing {
 public:
  void add(std::string path, const MolangProgram& program) {
    if (program.node_count() == 0) return;  // a constant built by the reader, not text
    entries_.push_back(ExpressionEntry{std::move(path), &program});
  }

  void add_scripts(std::string_view key, const std::vector<ScriptEntry>& scripts) {
    for (const ScriptEntry& script : scripts) {
      // An array element gives "initialize.0", a single text just "initialize".
      add(script.index ? join(key, std::to_string(*script.index)) : std::string(key),
          script.program);
    }
  }

  // A scalar holds three copies of one program, so only the first is listed. A null shape matches
  // neither branch and adds nothing.
  void add_value(const std::string& path, const KeyframeValue& value, ValueShape shape) {
    if (shape == ValueShape::kScalar) {
      add(path, value.components[0]);
    } else if (shape == ValueShape::kVector) {
      for (std::size_t axis = 0; axis < value.components.size(); ++axis) {
        add(join(path, std::to_string(axis)), value.components[axis]);
      }
    }
  }

  void add_keyframe(const std::string& channel_path, const Keyframe& keyframe) {
    const std::string key_path =
        keyframe.key_text.empty() ? channel_path : join(channel_path, keyframe.key_text);
    // A plain value is listed once, from post and without a suffix: key "0.50" gives
    // "bones.head.rotation.0.50", where an object gives that path with ".pre" and ".post".
    if (keyframe.pre_shape == ValueShape::kPlain) {
      add_value(key_path, keyframe.post, keyframe.post_shape);
      return;
    }
    add_value(join(key_path, "pre"), keyframe.pre, keyframe.pre_shape);
    add_value(join(key_path, "post"), keyframe.post, keyframe.post_shape);
  }

  // Moves the entries out, so it is to be called last.
  std::vector<ExpressionEntry> take() { return std::move(entries_); }

 private:
  std::vector<ExpressionEntry> entries_;
};

}  // namespace

std::vector<ExpressionEntry> list_animation_expressions(const Animation& animation) {
  Listing listing;
  listing.add("start_delay", animation.start_delay);
  listing.add("loop_delay", animation.loop_delay);
  listing.add("blend_weight", animation.blend_weight);
  if (animation.anim_time_update) listing.add("anim_time_update", *animation.anim_time_update);
  listing.add_scripts("initialize", animation.initialize);
  listing.add_scripts("pre_animation", animation.pre_animation);
  for (const AnimationEvent& event : animation.events) {
    if (const TimelineScriptEvent* script = event.script()) {
      listing.add(join("timeline", event.path), script->program);
    }
  }
  // Must follow the order of BoneChannel, as one index picks both the name and the channel.
  static constexpr std::array<std::string_view, kBoneChannelCount> kChannelKeys = {
      "rotation", "position", "scale"};
  for (const BoneChannels& bone : animation.bones) {
    const std::string bone_path = join("bones", bone.name);
    for (std::size_t c = 0; c < kBoneChannelCount; ++c) {
      const std::string channel_path = join(bone_path, kChannelKeys[c]);
      for (const Keyframe& keyframe : bone.channel(static_cast<BoneChannel>(c))) {
        listing.add_keyframe(channel_path, keyframe);
      }
    }
  }
  return listing.take();
}

}  // namespace brisklume
