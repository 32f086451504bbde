// The bucketed twin search against the plain one that compares every right pivot with every
// pivot, on random sets built to sit on the tolerance's edges: twins a few float steps inside
// and outside it in each coordinate, coordinates around zero, huge and non-finite ones, and
// clusters that fill a cell.
#include "model/mirror_twins.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

std::vector<bool> pairwise_twins(const std::vector<ModelVec3>& pivots) {
  const auto mirrors = [](const ModelVec3& right, const ModelVec3& left) {
    return left[0] < 0.0f && std::fabs(-left[0] - right[0]) < kMirrorTwinTolerance &&
           std::fabs(left[1] - right[1]) < kMirrorTwinTolerance &&
           std::fabs(left[2] - right[2]) < kMirrorTwinTolerance;
  };
  std::vector<bool> twinned(pivots.size(), false);
  for (std::size_t i = 0; i < pivots.size(); ++i) {
    if (!(pivots[i][0] > 0.0f)) continue;
    for (const ModelVec3& other : pivots) twinned[i] = twinned[i] || mirrors(pivots[i], other);
  }
  return twinned;
}

// A value near `base`: a few float steps from it, or from it plus or minus the tolerance.
float near(std::mt19937& random, float base) {
  const int pick = static_cast<int>(random() % 3);
  float value = pick == 0   ? base
                : pick == 1 ? base + kMirrorTwinTolerance
                            : base - kMirrorTwinTolerance;
  const int steps = static_cast<int>(random() % 7) - 3;
  for (int s = 0; s < std::abs(steps); ++s) {
    value = std::nextafter(value, steps > 0 ? std::numeric_limits<float>::infinity()
                                            : -std::numeric_limits<float>::infinity());
  }
  return value;
}

std::vector<ModelVec3> edge_set(std::mt19937& random, std::size_t count) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float anchors[] = {0.0f,
                           0.005f,
                           0.01f,
                           1.0f,
                           -1.0f,
                           4.995f,
                           16.0f,
                           1e6f,
                           -1e6f,
                           3e38f,
                           kInf,
                           -kInf,
                           std::numeric_limits<float>::quiet_NaN()};
  std::vector<ModelVec3> pivots;
  while (pivots.size() < count) {
    ModelVec3 right{};
    for (float& v : right) v = anchors[random() % std::size(anchors)];
    right[0] = std::fabs(right[0]);
    pivots.push_back(right);
    // Its would-be twins, each coordinate on or near an edge of the tolerance.
    for (std::size_t k = random() % 3; k > 0; --k) {
      pivots.push_back({-near(random, right[0]), near(random, right[1]), near(random, right[2])});
    }
  }
  return pivots;
}

TEST(MirrorTwins, AgreesWithThePairwiseSearchOnTheEdges) {
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    const std::vector<ModelVec3> pivots = edge_set(random, 1 + random() % 40);
    ASSERT_EQ(find_mirror_twins(pivots), pairwise_twins(pivots)) << "round " << round;
  }
}

TEST(MirrorTwins, AgreesWithThePairwiseSearchInDenseClusters) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> spread(-0.03f, 0.03f);
  for (int round = 0; round < 200; ++round) {
    std::vector<ModelVec3> pivots;
    const float centre = static_cast<float>(random() % 5);
    for (std::size_t i = 0, n = 2 + random() % 60; i < n; ++i) {
      const float side = i % 2 == 0 ? 1.0f : -1.0f;
      pivots.push_back({side * (centre + spread(random)), spread(random), spread(random)});
    }
    ASSERT_EQ(find_mirror_twins(pivots), pairwise_twins(pivots)) << "round " << round;
  }
}

TEST(MirrorTwins, NeedsEveryCoordinateStrictlyWithinTheTolerance) {
  const float t = kMirrorTwinTolerance;
  const float inside = std::nextafter(t, 0.0f);
  struct Case {
    ModelVec3 right;
    ModelVec3 left;
    bool twin;
  };
  const Case cases[] = {
      {{2, 3, 4}, {-2, 3, 4}, true},
      {{2 + inside, 3, 4}, {-2, 3, 4}, true},
      {{1, 0, 0}, {-1, 0, t}, false},
      {{1, 0, 0}, {-1, -t, 0}, false},
      {{1, inside, 0}, {-1, 0, -inside}, true},
      {{t, 0, 0}, {-0.0f, 0, 0}, false},  // -0 is not left of the centre line
      {{inside, 0, 0}, {-0.0f, 0, 0}, false},
      {{0.0f, 0, 0}, {-0.001f, 0, 0}, false},  // 0 is not right of it either
      {{1, std::numeric_limits<float>::infinity(), 0},
       {-1, std::numeric_limits<float>::infinity(), 0},
       false},
  };
  for (const Case& c : cases) {
    const std::vector<ModelVec3> pivots = {c.right, c.left};
    const std::vector<bool> found = find_mirror_twins(pivots);
    EXPECT_EQ(found, pairwise_twins(pivots));
    EXPECT_EQ(found[0], c.twin) << c.right[0] << " " << c.right[1] << " " << c.right[2];
    EXPECT_FALSE(found[1]);
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
