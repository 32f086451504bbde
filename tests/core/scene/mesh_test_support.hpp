#pragma once
// Cubes and part models for the tests of the meshes the scene builds from part models.
#include <string>
#include <utility>
#include <vector>

#include "model/geometry_model.hpp"
#include "pose_test_support.hpp"

namespace brisklume::test {

inline ModelCube full_cube(const ModelVec3& origin, const ModelVec3& size) {
  ModelCube cube;
  cube.origin = origin;
  cube.size = size;
  for (FaceUv& face : cube.faces) face = {1, 0, 0, 1, 1};
  return cube;
}

// A unit cube with only its south face.
inline ModelCube one_face(const FaceUv& south = {1, 0, 0, 1, 1}) {
  ModelCube cube = full_cube({0, 0, 0}, {1, 1, 1});
  for (FaceUv& face : cube.faces) face.present = 0;
  cube.faces[0] = south;
  return cube;
}

// One bone per entry, named b0, b1, ..., holding the entry's cubes.
inline GeometryModel model_with(std::vector<std::vector<ModelCube>> bones) {
  std::vector<BoneSpec> specs;
  for (std::size_t b = 0; b < bones.size(); ++b) specs.emplace_back("b" + std::to_string(b));
  GeometryModel model = model_of(specs);
  for (std::size_t b = 0; b < bones.size(); ++b) model.bones[b].cubes = std::move(bones[b]);
  return model;
}

// Vertex v of a list of 3 floats per vertex.
inline ModelVec3 vertex(const std::vector<float>& list, std::size_t v) {
  return {list.at(3 * v), list.at(3 * v + 1), list.at(3 * v + 2)};
}

}  // namespace brisklume::test
