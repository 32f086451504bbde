/*
 * Builds small geometry models from bone specs and compares points and transforms coordinate by
 * coordinate within a tolerance. A test lists its bones as BoneSpec values, turns them into a
 * model with model_of, and checks the transforms it gets either directly or by sending a point
 * through move_point first.
 */
#pragma once
// Small models, game parts and point checks for the pose tests of the scene.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/geometry_model.hpp"
#include "scene/rig/affine.hpp"

namespace brisklume::test {

inline constexpr float kNear = 1e-5f;

// M·p + t.
inline ModelVec3 move_point(const Affine& m, const ModelVec3& p) {
  ModelVec3 out;
  // The affine is read row by row, three rows of four floats with the offset last: for r = 1 the
  // factors are m[4] to m[6] and the offset is m[7].
  for (std::size_t r = 0; r < 3; ++r) {
    out[r] = m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + m[4 * r + 3];
  }
  return out;
}

inline void expect_near(const ModelVec3& actual, const ModelVec3& expected,
                        const std::string& what) {
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(actual[i], expected[i], kNear) << what << ", coordinate " << i;
  }
}

inline void expect_near(const Affine& actual, const Affine& expected, const std::string& what,
                        float tolerance = kNear) {
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_NEAR(actual[i], expected[i], tolerance) << what << ", entry " << i;
  }
}

// A bone by name, pivot, parent in the model, parent name outside it and rotation.
struct BoneSpec {
  BoneSpec(std::string name, const ModelVec3& pivot = {},
           std::optional<std::uint32_t> parent = std::nullopt,
           std::optional<std::string> parent_name = std::nullopt, const ModelVec3& rotation = {})
      : name(std::move(name)),
        pivot(pivot),
        parent(parent),
        parent_name(std::move(parent_name)),
        rotation(rotation) {}

  std::string name;
  ModelVec3 pivot;
  std::optional<std::uint32_t> parent;
  std::optional<std::string> parent_name;
  ModelVec3 rotation;
};

// Bones keep the order of the specs, so spec i becomes bone i and a parent index counts in the
// spec list. Parents are copied without a check.
inline GeometryModel model_of(const std::vector<BoneSpec>& specs) {
  GeometryModel model;
  for (const BoneSpec& spec : specs) {
    ModelBone bone;
    bone.name = spec.name;
    bone.pivot = spec.pivot;
    bone.parent = spec.parent;
    bone.parent_name = spec.parent_name;
    bone.rotation = spec.rotation;
    model.bones.push_back(std::move(bone));
  }
  return model;
}

}  // namespace brisklume::test
