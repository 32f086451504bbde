/*
 * Bakes posed cubes into flat vertex lists, working from scene to slot to bone to cube face. The
 * scene is posed first, then its visible slots are collected, and each bone's matrix is joined
 * with the output transform before its cubes are appended. Positions, normals, uvs and glow grow
 * in step, so the glow list alone tells how many quads exist.
 */
#include "scene/build/static_mesh.hpp"

#include <algorithm>

#include "scene/frame/single_frame.hpp"
#include "scene/pose/pose_scene.hpp"
#include "scene/scene.hpp"
#include "scene/skin/cube_faces.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

// Glow holds one byte per vertex, so with four vertices to a quad 24 bytes make 6 quads.
std::uint32_t static_quad_count(const StaticMesh& mesh) {
  return saturate_cast<std::uint32_t>(mesh.glow.size() / kSkinVerticesPerQuad);
}

// What every quad of one slot shares.
struct SlotSheet {
  float texture_width = 0.0f;
  float texture_height = 0.0f;
  float frames = 1.0f;
  std::uint32_t frame = 0;
};

void append_static_cube(StaticMesh& mesh, const ModelCube& cube, const Affine& placed,
                        const SlotSheet& sheet, std::uint8_t glow) {
  const CubeBox box = cube_box(cube);
  const std::optional<Affine> turn = cube_rotation(cube);
  for (std::size_t f = 0; f < kCubeFaceCount; ++f) {
    const CubeFace face = static_cast<CubeFace>(f);
    const FaceUv& rectangle = cube.face(face);
    // An absent face adds no vertices, so a cube may yield fewer than six quads.
    if (rectangle.present == 0) continue;
    const ModelVec3 face_normal =
        turn ? transform_direction(*turn, cube_face_normal(face)) : cube_face_normal(face);
    // The bone or output matrix may scale, so the normal is brought back to unit length after both
    // turns.
    const ModelVec3 normal = unit_or_zero(transform_direction(placed, face_normal));
    const std::array<ModelVec2, kQuadCorners> uvs = face_corner_uvs(face_uv_span(
        rectangle, sheet.texture_width, sheet.texture_height, sheet.frames, sheet.frame));
    const std::array<ModelVec3, kQuadCorners> corners = cube_face_corners(box, face);
    for (std::size_t k = 0; k < kQuadCorners; ++k) {
      // The cube's own rotation about its pivot must come before the bone's matrix, because
      // corners and pivot are both in the model's unposed space.
      const ModelVec3 local = turn ? rotate_about_pivot(*turn, cube.pivot, corners[k]) : corners[k];
      const ModelVec3 p = transform_point(placed, local);
      mesh.positions.insert(mesh.positions.end(), p.begin(), p.end());
      mesh.normals.insert(mesh.normals.end(), normal.begin(), normal.end());
      mesh.uvs.insert(mesh.uvs.end(), uvs[k].begin(), uvs[k].end());
      mesh.glow.push_back(glow);
    }
  }
}

}  // namespace

void fill_static_mesh(std::span<const VisibleSlot> visible, const Affine& output,
                      StaticMesh& mesh) {
  mesh.positions.clear();
  mesh.normals.clear();
  mesh.uvs.clear();
  mesh.glow.clear();
  mesh.runs.clear();
  for (const VisibleSlot& entry : visible) {
    const GeometryModel& model = *entry.model;
    const std::uint32_t first_quad = static_quad_count(mesh);
    // A frame count of 0 is raised to 1, so the sheet is treated as a single frame.
    const SlotSheet sheet{model.texture_width, model.texture_height,
                          static_cast<float>(std::max<std::uint32_t>(entry.sheet_frames, 1)),
                          entry.sheet_frame};
    const std::size_t bones = std::min(entry.bone_matrices.size(), model.bones.size());
    for (std::size_t b = 0; b < bones; ++b) {
      const ModelBone& bone = model.bones[b];
      if (bone.cubes.empty()) continue;
      const Affine placed = compose_affine(output, entry.bone_matrices[b]);
      for (const ModelCube& cube : bone.cubes) {
        append_static_cube(mesh, cube, placed, sheet, bone.glow.value_or(0));
      }
    }
    const std::uint32_t quads = static_quad_count(mesh);
    // Runs count quads, not vertices: going from 12 to 18 quads gives first_quad 12 and a count of
    // 6. A slot that added nothing gets no run.
    if (quads > first_quad) {
      mesh.runs.push_back({entry.slot, first_quad, quads - first_quad, entry.built_in});
    }
  }
}

std::uint32_t build_static_mesh(Scene& scene, std::uint32_t space) {
  pose_scene(scene, 0);
  std::vector<VisibleSlot> visible;
  visible.reserve(scene.slots.size());  // the build's one allocation
  collect_visible_slots(scene.slots, scene.clock, scene.motion, visible);
  fill_static_mesh(visible, output_transform(space), scene.mesh);
  return static_quad_count(scene.mesh);
}

}  // namespace brisklume
