#include "effects/draw/effect_rings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr float kInf = std::numeric_limits<float>::infinity();

// A set of `points.size()` slots with those requested points, flags and gates.
EffectSet slots(std::vector<std::uint16_t> points, std::vector<std::uint8_t> flags = {},
                std::vector<std::uint8_t> gated = {}, std::size_t count = 0) {
  EffectSet set;
  set.anchor_keys.resize(std::max(points.size(), count));
  for (std::size_t i = 0; i < set.anchor_keys.size(); ++i) {
    set.anchor_keys[i] = AnchorKey::model_locator(static_cast<std::uint16_t>(i));
  }
  set.anchor_points = std::move(points);
  set.anchor_flags = std::move(flags);
  set.anchor_gated = std::move(gated);
  return set;
}

// One slot of `points` points with rotations, over its own cleared area.
struct TestRing {
  explicit TestRing(std::uint16_t points, std::uint8_t rotations = 1)
      : set(slots({points}, {rotations})), area(effect_area_floats(set)) {
    clear_ring_header(view().header);
  }
  EffectSlotView view() { return *effect_output_view(set, area, 0); }
  float& header(std::size_t i) { return area[i]; }
  // Pushes samples at x = 1, 2, ... and marks the newest one as sampled at `newest_time`.
  void fill(int samples, float newest_time) {
    for (int i = 1; i <= samples; ++i) {
      push_ring_sample(view(), {static_cast<float>(i), 0, 0}, kIdentityQuat, 0, false);
    }
    header(kRingSampledUntil) = newest_time;
  }

  EffectSet set;
  std::vector<float> area;
};

TEST(EffectSlotLayout, PointCountsBlocksAndOffsets) {
  // Slot 0 asks for 0 points, slot 1 for 100, slot 2 lies past the points list.
  const EffectSet set = slots({0, 100}, {1, 0, 1}, {0, 1}, 3);
  const EffectSlotLayout expected[] = {{0, 60, 63, 64, 64},      // 1 point and its rotation
                                       {20, 64, 256, 256, 320},  // 64 points and their signal masks
                                       {40, 320, 512, 576, 576}};  // 64 points and 64 rotations
  for (std::size_t slot = 0; slot < 3; ++slot) {
    EXPECT_EQ(effect_slot_layout(set, slot), expected[slot]) << slot;
  }
  EXPECT_FALSE(effect_slot_layout(set, 3));
  EXPECT_EQ(effect_area_floats(set), 576u);

  std::vector<float> area(576);
  ASSERT_TRUE(effect_output_view(set, area, 2));
  EXPECT_EQ(effect_output_view(set, area, 2)->rotations.size(), 64u);
  EXPECT_EQ(effect_output_view(set, area, 1)->capacity(), 64u);
  EXPECT_FALSE(effect_output_view(set, std::span(area).first(575), 2));
  EXPECT_TRUE(effect_output_view(set, std::span(area).first(575), 1));
  const EffectSlotReadView missing = effect_slot_view(set, std::span(area).first(575), 2);
  EXPECT_TRUE(missing.header.empty() && missing.ring.empty() && missing.rotations.empty() &&
              missing.signals.empty());
}

TEST(EffectRing, WriteCountFoldsOnceFull) {
  TestRing ring(4);
  for (int pushes = 1; pushes <= 8; ++pushes) {
    push_ring_sample(ring.view(), {static_cast<float>(pushes), 0, 0}, kIdentityQuat, 0, false);
    const float expected_count = pushes == 8 ? 4.0f : static_cast<float>(pushes);
    EXPECT_EQ(ring.header(kRingWriteCount), expected_count) << pushes;
    // The newest sample is always at storage index (count - 1) mod capacity.
    const std::size_t newest = (static_cast<std::size_t>(expected_count) - 1) % 4;
    EXPECT_EQ(ring.view().ring[3 * newest], static_cast<float>(pushes)) << pushes;
  }
  EXPECT_EQ(ring.view().ring[0], 5.0f);  // push 5 went to index 0
  for (std::size_t age = 0; age < 4; ++age) {
    EXPECT_EQ(ring_point(ring.view(), age), (Vec3{8.0f - static_cast<float>(age), 0, 0}));
  }
  EXPECT_FALSE(ring_point(ring.view(), 4));
}

TEST(EffectRing, ReadsNothingFromAnUnusableHeader) {
  TestRing ring(4);
  ring.fill(2, 1.0f);
  EXPECT_FALSE(ring_point(ring.view(), 2));  // only two stored
  for (float count : {0.0f, -3.0f, kInf, std::numeric_limits<float>::quiet_NaN()}) {
    ring.header(kRingWriteCount) = count;
    EXPECT_FALSE(ring_point(ring.view(), 0)) << count;
    EXPECT_EQ(locate_in_ring(ring.view(), 2.0f, 0.5f).kind, RingLocationKind::none) << count;
    EXPECT_FALSE(break_ring(ring.view())) << count;
  }
  // A huge count is clamped below twice the capacity, never used as an index.
  ring.header(kRingWriteCount) = 1e30f;
  EXPECT_TRUE(ring_point(ring.view(), 3));
  push_ring_sample(ring.view(), {9, 9, 9}, kIdentityQuat, 0, false);
  EXPECT_EQ(ring.header(kRingWriteCount), 4.0f);
}

TEST(EffectRing, BreakMarksAndSignalMasksFollowTheirSample) {
  EffectSet set = slots({30}, {0}, {1});
  std::vector<float> area(effect_area_floats(set));
  EffectSlotView view = *effect_output_view(set, area, 0);
  clear_ring_header(view.header);
  for (std::uint32_t i = 0; i < 30; ++i) {
    push_ring_sample(view, {0, 0, 0}, kIdentityQuat, i * 0x10001u, i == 27);
  }
  EXPECT_TRUE(ring_break_mark(view, 2));
  EXPECT_FALSE(ring_break_mark(view, 1));
  EXPECT_FALSE(ring_break_mark(view, 3));
  EXPECT_EQ(area[kRingBreakMarks + 1], static_cast<float>(1u << 3));  // index 27 = 24 + 3
  EXPECT_EQ(ring_signal_mask(view, 0), 29u * 0x10001u);
  // Writing over a marked index without a break clears its mark.
  for (std::uint32_t i = 0; i < 30; ++i) push_ring_sample(view, {0, 0, 0}, kIdentityQuat, 0, false);
  EXPECT_EQ(area[kRingBreakMarks + 1], 0.0f);
}

TEST(EffectRing, BreakRecordsTheEndOfThePathOnce) {
  TestRing ring(8);
  ring.fill(3, 2.0f);
  ring.view().rotations[2] = encode_smallest_three({0, 1, 0, 0});
  EXPECT_TRUE(break_ring(ring.view()));
  EXPECT_TRUE(break_ring(ring.view()));
  // No live record: the break is the newest sample, with its rotation.
  EXPECT_EQ(ring.header(kRingBreak), 2.0f);
  EXPECT_EQ(ring.header(kRingBreak + 1), 3.0f);
  EXPECT_EQ(ring.header(kRingBreak + 4), encode_smallest_three({0, 1, 0, 0}));
  EXPECT_EQ(ring.header(kRingPreviousBreak), -kInf);

  // A live record newer than the newest sample becomes the next break; the old one moves back.
  ring.header(kRingSampledUntil) = 3.0f;
  const float live[] = {3.02f, 7, 8, 9, 123};
  std::copy(std::begin(live), std::end(live), ring.area.begin() + kRingLive);
  EXPECT_TRUE(break_ring(ring.view()));
  EXPECT_EQ(std::vector<float>(ring.area.begin() + kRingBreak, ring.area.begin() + 12),
            std::vector<float>(std::begin(live), std::end(live)));
  EXPECT_EQ(ring.header(kRingPreviousBreak), 2.0f);
  EXPECT_EQ(ring.header(kRingPreviousBreak + 1), 3.0f);
}

TEST(EffectRing, LocatesPastMoments) {
  TestRing ring(16);
  ring.fill(10, 10.0f);

  const RingLocation back = locate_in_ring(ring.view(), 10.01f, 10.0f - 0.12f);
  EXPECT_EQ(back.kind, RingLocationKind::between_points);
  EXPECT_EQ(back.age, 2u);
  EXPECT_NEAR(back.fraction, 0.4f, 1e-4f);

  const RingLocation live = locate_in_ring(ring.view(), 10.04f, 10.01f);
  EXPECT_EQ(live.kind, RingLocationKind::toward_live);
  EXPECT_NEAR(live.fraction, 0.25f, 1e-4f);
  EXPECT_EQ(locate_in_ring(ring.view(), 10.0f, 10.0f).kind, RingLocationKind::at_point);

  const RingLocation oldest = locate_in_ring(ring.view(), 10.0f, 1.0f);
  EXPECT_EQ(oldest.kind, RingLocationKind::at_point);
  EXPECT_EQ(oldest.age, 9u);

  // A break after the newest sample: times beyond it show nothing, times before it head there.
  ring.header(kRingBreak) = 10.04f;
  ring.header(kRingBreak + 1) = 50.0f;
  EXPECT_EQ(locate_in_ring(ring.view(), 10.1f, 10.05f).kind, RingLocationKind::none);
  const RingLocation toward = locate_in_ring(ring.view(), 10.1f, 10.01f);
  EXPECT_EQ(toward.kind, RingLocationKind::toward_break);
  EXPECT_EQ(toward.age, 0u);
  EXPECT_NEAR(toward.fraction, 0.25f, 1e-4f);
  EXPECT_EQ(toward.break_position, (Vec3{50, 0, 0}));
}

TEST(EffectRing, LocatesAcrossAnOlderBreak) {
  // Samples 1..4 up to 3.05 s, a break at 3.07 s, then samples 5 and 6 (5 carries the mark), the
  // newest at 3.15 s.
  TestRing ring(16);
  for (int i = 1; i <= 6; ++i) {
    push_ring_sample(ring.view(), {static_cast<float>(i), 0, 0}, kIdentityQuat, 0, i == 5);
    if (i == 4) {
      ring.header(kRingSampledUntil) = 3.05f;
      ring.header(kRingLive) = 3.07f;
      ring.header(kRingLive + 1) = 40.0f;
      ASSERT_TRUE(break_ring(ring.view()));
    }
  }
  ring.header(kRingSampledUntil) = 3.15f;
  // Age 1 (sample 5) carries the mark: between it and sample 4 the path stops at the break.
  const RingLocation before_break = locate_in_ring(ring.view(), 3.15f, 3.06f);
  EXPECT_EQ(before_break.kind, RingLocationKind::toward_break);
  EXPECT_EQ(before_break.age, 2u);
  EXPECT_EQ(before_break.break_position, (Vec3{40, 0, 0}));
  EXPECT_NEAR(before_break.fraction, 0.5f, 1e-3f);
  const RingLocation after_break = locate_in_ring(ring.view(), 3.15f, 3.08f);
  EXPECT_EQ(after_break.kind, RingLocationKind::at_point);
  EXPECT_EQ(after_break.age, 1u);
  // Without the record the nearer sample is taken.
  ring.header(kRingBreak) = -kInf;
  EXPECT_EQ(locate_in_ring(ring.view(), 3.15f, 3.08f).age, 1u);
  EXPECT_EQ(locate_in_ring(ring.view(), 3.15f, 3.06f).age, 2u);
}

TEST(PackedRotation, KnownValuesAndBadInput) {
  EXPECT_EQ(encode_smallest_three({0, 0, 0, -1}), 14606483.0f);
  EXPECT_EQ(encode_smallest_three({0, 0, 0, 1}), 14606483.0f);
  // Degenerate input packs the identity; the largest component ties go to the first.
  EXPECT_EQ(encode_smallest_three({0, 0, 0, 0}), 14606483.0f);
  EXPECT_EQ(encode_smallest_three({kInf, 0, 0, 0}), 14606483.0f);
  // Equal magnitudes: x is the largest; a negative largest component turns the others.
  EXPECT_EQ(encode_smallest_three({0.5f, -0.5f, 0.5f, 0.5f}), 23.0f * 25921 + 137 * 161 + 137);
  EXPECT_EQ(encode_smallest_three({-0.5f, 0.5f, 0.5f, 0.5f}), 23.0f * 25921 + 23 * 161 + 23);
  EXPECT_LE(encode_smallest_three({0.6f, 0.6f, 0.6f, -0.6f}), 16693123.0f);
  for (float bad : {-1.0f, -kInf, kInf, std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_EQ(decode_smallest_three(bad), kIdentityQuat) << bad;
  }
  EXPECT_EQ(decode_smallest_three(-0.0f), decode_smallest_three(0.0f));
}

TEST(PackedRotation, RandomRotationsSurviveUpToSign) {
  std::mt19937 random(7);
  std::normal_distribution<float> normal;
  for (int i = 0; i < 2000; ++i) {
    const Quat q =
        normalised_or_identity({normal(random), normal(random), normal(random), normal(random)});
    const Quat back = decode_smallest_three(encode_smallest_three(q));
    const float sign =
        q[0] * back[0] + q[1] * back[1] + q[2] * back[2] + q[3] * back[3] < 0 ? -1.0f : 1.0f;
    // The three stored components are within half a level of 2 / sqrt(2) / 160 (before the
    // final renormalisation); the rebuilt largest one makes the whole rotation this close.
    std::size_t largest = 0;
    for (std::size_t c = 1; c < 4; ++c) {
      if (std::fabs(q[c]) > std::fabs(q[largest])) largest = c;
    }
    for (std::size_t c = 0; c < 4; ++c) {
      if (c != largest) {
        EXPECT_NEAR(back[c] * sign, q[c], 0.0046f) << i << " " << c;
      }
    }
    const float agreement =
        std::fabs(q[0] * back[0] + q[1] * back[1] + q[2] * back[2] + q[3] * back[3]);
    EXPECT_GT(agreement, 0.9998f) << i;
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
