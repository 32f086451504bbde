/*
 * Turns the part models of the visible slots into the flat vertex lists of scene.skin.
 * build_skin_mesh leaves early while the layout stamp is unchanged; otherwise it empties the lists
 * and walks slots, bones and cubes in order, and append_cube writes one quad per present face. The
 * per-vertex lists grow in step, so the length of the glow list alone tells where each slot's run
 * starts and ends.
 */
#include "scene/skin/skin_mesh.hpp"

#include <algorithm>

#include "scene/scene.hpp"
#include "scene/skin/cube_faces.hpp"
#include "scene/skin/visible_slots.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

// Clearing keeps each vector's capacity for the refill. The transforms and offsets stay, as frames
// write them and not the build.
void clear_mesh(SkinMesh& skin) {
  skin.positions.clear();
  skin.normals.clear();
  skin.uvs.clear();
  skin.glow.clear();
  skin.bones.clear();
  skin.runs.clear();
}

std::uint32_t quad_count(const SkinMesh& skin) {
  return saturate_cast<std::uint32_t>(skin.glow.size() / kSkinVerticesPerQuad);
}

// What every vertex of one bone's quads shares.
struct QuadTags {
  std::uint8_t glow = 0;
  std::uint32_t bone = 0;
};

void append_cube(SkinMesh& skin, const ModelCube& cube, const GeometryModel& model, float frames,
                 const QuadTags& tags) {
  const CubeBox box = cube_box(cube);
  const std::optional<Affine> turn = cube_rotation(cube);
  for (std::size_t f = 0; f < kCubeFaceCount; ++f) {
    const CubeFace face = static_cast<CubeFace>(f);
    const FaceUv& rectangle = cube.face(face);
    if (rectangle.present == 0) continue;
    const ModelVec3 normal =
        turn ? rotated_normal(*turn, cube_face_normal(face)) : cube_face_normal(face);
    const std::array<ModelVec2, kQuadCorners> uvs =
        face_corner_uvs(face_uv_span(rectangle, model.texture_width, model.texture_height, frames));
    const std::array<ModelVec3, kQuadCorners> corners = cube_face_corners(box, face);
    for (std::size_t k = 0; k < kQuadCorners; ++k) {
      // The corners turn about the cube's pivot, while the normal, being a direction, turns
      // without one.
      const ModelVec3 p = turn ? rotate_about_pivot(*turn, cube.pivot, corners[k]) : corners[k];
      skin.positions.insert(skin.positions.end(), p.begin(), p.end());
      skin.normals.insert(skin.normals.end(), normal.begin(), normal.end());
      skin.uvs.insert(skin.uvs.end(), uvs[k].begin(), uvs[k].end());
      skin.glow.push_back(tags.glow);
      skin.bones.push_back(tags.bone);
    }
  }
}

}  // namespace

void build_skin_mesh(Scene& scene) {
  SkinMesh& skin = scene.skin;
  if (skin.built_stamp == scene.layout_stamp) return;
  std::vector<VisibleSlot> visible;
  visible.reserve(scene.slots.size());  // the build's one allocation
  collect_visible_slots(scene.slots, scene.clock, scene.motion, visible);
  clear_mesh(skin);
  std::uint64_t bone_base = 0;
  for (const VisibleSlot& entry : visible) {
    const GeometryModel& model = *entry.model;
    const std::uint32_t first_quad = quad_count(skin);
    // A stored count of 0 is treated as one frame.
    const float frames = static_cast<float>(std::max<std::uint32_t>(entry.sheet_frames, 1));
    for (std::size_t b = 0; b < model.bones.size(); ++b) {
      const ModelBone& bone = model.bones[b];
      const QuadTags tags{bone.glow.value_or(0), saturate_cast<std::uint32_t>(bone_base + b)};
      for (const ModelCube& cube : bone.cubes) append_cube(skin, cube, model, frames, tags);
    }
    // Bones count even when their model gave no quads, or later numbers would miss their
    // transforms. With models of 3 and 2 bones, the second model's bones are 3 and 4.
    bone_base += model.bones.size();
    const std::uint32_t quads = quad_count(skin);
    if (quads > first_quad) {
      skin.runs.push_back({entry.slot, first_quad, quads - first_quad, entry.built_in});
    }
  }
  skin.bone_count = saturate_cast<std::uint32_t>(bone_base);
  // Stamped last, so a build cut short by a failed allocation is done again on the next call.
  skin.built_stamp = scene.layout_stamp;
}

}  // namespace brisklume
