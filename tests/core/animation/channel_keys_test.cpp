// Channel keys: what the reader lays out beside each channel's keyframes, key by key, and the
// two shortcuts (a channel of constants only, a channel that never changes) with their limits.
#include "animation/channel_keys.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animation_test_support.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::channel_ok;

TEST(ChannelKeys, EachKeyMirrorsItsKeyframe) {
  MolangNames names;
  const std::vector<Keyframe> keyframes = channel_ok(R"({
      "1": {"pre": [1, 2, 3], "post": "q.a", "lerp_mode": "catmullrom"},
      "0": {"post": [4, 5, 6], "lerp_mode": "bezier"},
      "2": {"pre": "v.b", "post": [7, 8, 9], "lerp_mode": "step"}})",
                                                     names);
  ASSERT_EQ(keyframes.size(), 3u);
  const ChannelKeys keys = lay_out_channel_keys(keyframes);
  ASSERT_EQ(keys.times.size(), 3u);
  ASSERT_EQ(keys.values.size(), 6u);
  ASSERT_EQ(keys.forms.size(), 3u);
  for (std::size_t k = 0; k < keyframes.size(); ++k) {
    const Keyframe& keyframe = keyframes[k];
    EXPECT_EQ(keys.times[k], keyframe.time) << k;
    EXPECT_EQ(keys.forms[k].lerp_mode, keyframe.lerp_mode) << k;
    EXPECT_EQ(keys.forms[k].bezier, keyframe.bezier.has_value()) << k;
    EXPECT_EQ(keys.forms[k].pre_evaluated, !keyframe.pre.constants) << k;
    EXPECT_EQ(keys.forms[k].post_evaluated, !keyframe.post.constants) << k;
    const std::array<float, 3> none{};
    EXPECT_EQ(keys.values[2 * k], keyframe.pre.constants.value_or(none)) << k;
    EXPECT_EQ(keys.values[2 * k + 1], keyframe.post.constants.value_or(none)) << k;
  }
  // Sorted as the keyframes are: the key at 0 comes first.
  EXPECT_EQ(keys.values[1], (std::array<float, 3>{4, 5, 6}));
  EXPECT_FALSE(keys.all_constant);
  EXPECT_FALSE(keys.unchanging);
}

// Of a value that runs, the components that are lone constants are laid out (with their sign)
// and left out of the runs; one program for all three runs once for all.
TEST(ChannelKeys, ConstantComponentsOfAValueThatRuns) {
  const struct {
    const char* json;
    std::array<float, 3> value;
    std::uint8_t runs;
  } cases[] = {
      {R"([1, "q.a", -0.0])", {1, 0, -0.0f}, 0b010},
      {R"(["v.x = 1; return 2;", 2, 3])", {0, 2, 3}, 0b001},
      {R"(["q.a", "q.b", "0.5"])", {0, 0, 0.5f}, 0b011},
      {R"("q.a")", {0, 0, 0}, 0b111},
      {R"("v.x = 1; return 2;")", {0, 0, 0}, 0b111},
      {"[1, 2, 3]", {1, 2, 3}, 0},
  };
  for (const auto& c : cases) {
    MolangNames names;
    const ChannelKeys keys = lay_out_channel_keys(channel_ok(c.json, names));
    ASSERT_EQ(keys.forms.size(), 1u) << c.json;
    EXPECT_EQ(keys.forms[0].pre_runs, c.runs) << c.json;
    EXPECT_EQ(keys.forms[0].post_runs, c.runs) << c.json;
    for (std::size_t side = 0; side < 2; ++side) {
      EXPECT_EQ(std::memcmp(&keys.values[side], &c.value, sizeof c.value), 0) << c.json;
    }
  }
}

TEST(ChannelKeys, ShortcutsAndTheKeysTheSearchVisits) {
  const struct {
    const char* json;
    bool all_constant;
    bool unchanging;
    std::size_t numeric_begin;
    std::size_t numeric_end;
  } cases[] = {
      {"[1, 2, 3]", true, true, 0, 1},
      {"null", true, true, 0, 1},
      {R"({"0.5": {"pre": 2, "post": 2}})", true, true, 0, 1},
      // 0 and -0 compare equal but are not the same value to hand on.
      {R"({"0": {"pre": 0, "post": -0.0}})", true, false, 0, 1},
      {R"({"0": {"pre": 1, "post": 2}})", true, false, 0, 1},
      // The same value at two keys still takes the search.
      {R"({"0": 1, "1": 1})", true, false, 0, 2},
      {R"("q.a")", false, false, 0, 1},
      {R"({"0": 1, "1": [1, "q.a", 1]})", false, false, 0, 2},
      // Keys at not-a-number times sit at the ends, outside the searched range.
      {R"({"nan": 4, "0": 2, "-nan": 1, "1": 3})", true, false, 1, 3},
      {R"({"nan": 1, "-nan": 2})", true, false, 2, 2},
      // One key: its pre or its post value, wherever its time is.
      {R"({"nan": 1})", true, true, 1, 1},
      {R"({"-inf": 1, "inf": 2})", true, false, 0, 2},
  };
  for (const auto& c : cases) {
    MolangNames names;
    const ChannelKeys keys = lay_out_channel_keys(channel_ok(c.json, names));
    EXPECT_EQ(keys.all_constant, c.all_constant) << c.json;
    EXPECT_EQ(keys.unchanging, c.unchanging) << c.json;
    EXPECT_EQ(keys.numeric_begin, c.numeric_begin) << c.json;
    EXPECT_EQ(keys.numeric_end, c.numeric_end) << c.json;
  }
  EXPECT_TRUE(lay_out_channel_keys({}).empty());
}

// Only a channel of constants at number times whose segments all interpolate linearly may skip
// the forms; the last key starts no segment, so its mode does not count.
TEST(ChannelKeys, WhichChannelsAreLinear) {
  const struct {
    const char* json;
    bool linear;
  } cases[] = {
      {"[1, 2, 3]", true},
      {R"({"0": 1, "1": {"pre": 2, "post": 3}, "2": 4})", true},
      {R"({"0": 1, "1": {"post": 2, "lerp_mode": "step"}})", true},
      {R"({"0": 1, "1": {"post": 2, "lerp_mode": "catmullrom"}})", true},
      {R"({"0": {"post": 1, "lerp_mode": "step"}, "1": 2})", false},
      {R"({"0": {"post": 1, "lerp_mode": "catmullrom"}, "1": 2})", false},
      {R"({"0": {"post": 1, "lerp_mode": "bezier"}, "1": 2})", false},
      {R"({"0": 1, "1": {"post": 2, "lerp_mode": "step"}, "2": 3})", false},
      {R"({"0": 1, "1": [1, "q.a", 1]})", false},
      {R"({"0": {"pre": "q.a", "post": 1}, "1": 2})", false},
      {R"({"nan": 1, "0": 2})", false},
      {R"({"0": 2, "-nan": 1})", false},
      {R"({"-inf": 1, "0": 2, "inf": 3})", true},
  };
  for (const auto& c : cases) {
    MolangNames names;
    const ChannelKeys keys = lay_out_channel_keys(channel_ok(c.json, names));
    EXPECT_EQ(keys.linear, c.linear) << c.json;
  }
}

TEST(ChannelKeys, TheReaderLaysOutEveryChannelItReads) {
  MolangNames names;
  const Animation animation = testing::read_one(
      R"({"bones": {"b": {"rotation": {"0": 1, "2": "q.a"}, "scale": [2, 2, 2]}}})", names);
  ASSERT_EQ(animation.bones.size(), 1u);
  const BoneChannels& bone = animation.bones[0];
  for (std::size_t c = 0; c < kBoneChannelCount; ++c) {
    const std::vector<Keyframe>& keyframes = bone.channel(static_cast<BoneChannel>(c));
    ASSERT_EQ(bone.keys[c].times.size(), keyframes.size()) << c;
    for (std::size_t k = 0; k < keyframes.size(); ++k) {
      EXPECT_EQ(bone.keys[c].times[k], keyframes[k].time) << c;
    }
  }
  EXPECT_TRUE(bone.keys[static_cast<std::size_t>(BoneChannel::kPosition)].empty());
  EXPECT_TRUE(bone.keys[static_cast<std::size_t>(BoneChannel::kScale)].unchanging);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
