#include "effects/draw/trail_sides.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Every point's vector must be the one trail_side_offset gives, to the bit, and present exactly
// where it gives one; every segment's length the one length() gives.
void expect_same_as_one_by_one(std::span<const TrailPoint> points, Vec3 camera,
                               const EffectTrail& trail, float scale) {
  TrailRunSides sides;
  trail_run_sides(points, camera, trail, scale, sides);
  for (std::size_t i = 0; i < kMostTrailRunPoints; ++i) {
    const std::optional<Vec3> one =
        i < points.size() ? trail_side_offset(points, i, camera, trail, scale) : std::nullopt;
    ASSERT_EQ(sides.has(i), one.has_value()) << "point " << i << " of " << points.size();
    if (!one) continue;
    for (std::size_t axis = 0; axis < 3; ++axis) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(sides.side(i)[axis]),
                std::bit_cast<std::uint32_t>((*one)[axis]))
          << "point " << i << " of " << points.size() << ", axis " << axis;
    }
  }
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(sides.segment[i]),
              std::bit_cast<std::uint32_t>(length(points[i + 1].position - points[i].position)))
        << "segment " << i << " of " << points.size();
  }
}

TEST(TrailRunSides, SameAsEachPointAlone) {
  EffectTrail trail;
  trail.fade = 0.75f;
  trail.width_start = 0.3f;
  trail.width_end = 0.05f;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(-3.0f, 3.0f);
  std::uniform_real_distribution<float> age(-0.2f, 1.0f);
  // Every length a block of four can end at, up to the most points of a run.
  for (std::size_t n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 31, 33, 61, 62, 63, 64}) {
    std::vector<TrailPoint> points(n);
    for (TrailPoint& p : points) {
      p = {{coordinate(random), coordinate(random), coordinate(random)}, age(random)};
    }
    expect_same_as_one_by_one(points, {1, 2, 3}, trail, 1.5f);
  }
}

TEST(TrailRunSides, DegenerateAndNonFinitePointsHaveNone) {
  EffectTrail trail;
  trail.fade = 1.0f;
  trail.width_start = 1.0f;
  trail.width_end = 0.0f;
  const Vec3 camera = {0, 10, 0};
  const std::vector<std::vector<TrailPoint>> runs = {
      // Neighbours at one place: no tangent for the point between them.
      {{{0, 0, 0}, 0.0f}, {{-1, 0, 0}, 0.5f}, {{0, 0, 0}, 0.6f}, {{-2, 0, 0}, 0.7f}},
      // A point at the camera, and a camera on the line of the trail.
      {{{0, 10, 0}, 0.1f}, {{0, 9, 0}, 0.2f}, {{0, 8, 0}, 0.3f}, {{1, 8, 0}, 0.4f}},
      // NaN and infinite coordinates and ages, and ages outside the fade.
      {{{kNaN, 0, 0}, 0.1f},
       {{1, 0, 0}, kNaN},
       {{2, kInf, 0}, 0.3f},
       {{3, 0, 0}, -kInf},
       {{4, 0, 1}, 2.0f},
       {{5, 0, 0}, -1.0f}},
      // Steps below the degenerate length.
      {{{0, 0, 0}, 0.0f}, {{1e-7f, 0, 0}, 0.1f}, {{2e-7f, 0, 0}, 0.2f}},
      // Coordinates whose squares overflow.
      {{{3e19f, 0, 0}, 0.0f}, {{-3e19f, 0, 0}, 0.1f}, {{0, 0, 1}, 0.2f}},
  };
  for (const std::vector<TrailPoint>& run : runs) {
    expect_same_as_one_by_one(run, camera, trail, 1.0f);
  }
  TrailRunSides sides;
  trail_run_sides({}, camera, trail, 1.0f, sides);
  EXPECT_EQ(sides.usable, 0u);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
