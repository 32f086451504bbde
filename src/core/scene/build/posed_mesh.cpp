/*
 * Builds a flat list of shaded triangles for a picture of the posed scene, ordered by a BSP tree
 * in place of a depth buffer. Cube faces become camera-space polygons with one shade each, the
 * tree sorts and may split them, and emit projects them and writes vertices, indices and runs per
 * slot. All working lists live in the PosedMesh and are cleared at the start of each fill, so a
 * result lasts until the next one.
 */
#include "scene/build/posed_mesh.hpp"

#include <algorithm>
#include <cmath>

#include "scene/frame/frame_clock.hpp"
#include "scene/pose/pose_scene.hpp"
#include "scene/rig/pose_math.hpp"
#include "scene/scene.hpp"
#include "scene/skin/cube_faces.hpp"
#include "util/fault.hpp"
#include "util/float_math.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

// The face table lists corners in the skin's order; the picture takes them as V1, V0, V3, V2.
constexpr std::array<std::size_t, kQuadCorners> kPosedCornerOrder{1, 0, 3, 2};

struct Screen {
  float cx = 0.0f;
  float cy = 0.0f;
  float focal = 0.0f;
};

Screen screen_of(const OrbitCamera& camera) {
  return {camera.width * 0.5f, camera.height * 0.5f, camera.height * kPosedFocalScale * 0.5f};
}

// The camera looks along negative z, so depth is -z and must not be 0; collect_cube drops faces
// that come too near before anything is projected. Screen y grows downward, hence the minus.
std::array<float, 2> project(const Screen& screen, const ModelVec3& p) {
  const float depth = -p[2];
  return {screen.cx + screen.focal * p[0] / depth, screen.cy - screen.focal * p[1] / depth};
}

// Bone space to camera space: V·(w - (0, look height, 0)) - (0, 0, distance), V =
// Rx(pitch)·Ry(yaw).
Affine camera_transform(const OrbitCamera& camera) {
  const float yaw = camera.yaw * kDegreesToRadiansF;
  const float pitch = camera.pitch * kDegreesToRadiansF;
  const float sy = std::sin(yaw);
  const float cy = std::cos(yaw);
  const float sp = std::sin(pitch);
  const float cp = std::cos(pitch);
  const Affine rx{1, 0, 0, 0, 0, cp, -sp, 0, 0, sp, cp, 0};
  const Affine ry{cy, 0, sy, 0, 0, 1, 0, 0, -sy, 0, cy, 0};
  const Affine view = compose_affine(rx, ry);
  // Read from right to left: lower the world by the look height, turn it, then push it away by the
  // distance. Another order would make the camera orbit a different point.
  return compose_affine(translation({0, 0, -camera.distance}),
                        compose_affine(view, translation({0, -camera.look_height, 0})));
}

// b / (4 - 3b) for b the larger of the light level and the glow over 15, at most 1.
float brightness(float light_level, std::uint8_t glow) {
  const float b =
      nan_min(nan_max(light_level, static_cast<float>(glow)) / kBrightestLightLevel, 1.0f);
  return b / (4.0f - 3.0f * b);
}

// Whether the corners go clockwise on the screen (y downward): a positive shoelace sum.
bool faces_the_camera(const Screen& screen, const std::array<ModelVec3, kQuadCorners>& corners) {
  float area = 0.0f;
  for (std::size_t k = 0; k < kQuadCorners; ++k) {
    const std::array<float, 2> a = project(screen, corners[k]);
    const std::array<float, 2> b = project(screen, corners[(k + 1) % kQuadCorners]);
    area += a[0] * b[1] - b[0] * a[1];
  }
  return area > 0.0f;
}

// The plane of the corners by Newell's method, through their mean.
void set_plane(BspPolygon& polygon, const std::array<ModelVec3, kQuadCorners>& corners) {
  ModelVec3 n{0, 0, 0};
  ModelVec3 sum{0, 0, 0};
  for (std::size_t i = 0; i < kQuadCorners; ++i) {
    const ModelVec3& a = corners[i];
    const ModelVec3& b = corners[(i + 1) % kQuadCorners];
    n[0] += (a[1] - b[1]) * (a[2] + b[2]);
    n[1] += (a[2] - b[2]) * (a[0] + b[0]);
    n[2] += (a[0] - b[0]) * (a[1] + b[1]);
    sum[0] += a[0];
    sum[1] += a[1];
    sum[2] += a[2];
  }
  const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // Written as a negated test so that a NaN length is caught too; such a polygon gets no plane and
  // is not marked planar.
  if (!(length >= kPosedShortestNormal)) return;
  polygon.planar = true;
  polygon.normal = {n[0] / length, n[1] / length, n[2] / length};
  const float count = static_cast<float>(kQuadCorners);
  polygon.offset = -(polygon.normal[0] * (sum[0] / count) + polygon.normal[1] * (sum[1] / count) +
                     polygon.normal[2] * (sum[2] / count));
}

// What every face of one bone shares.
struct BoneFaces {
  Affine placed;  // bone space to camera space
  float brightness = 0.0f;
  float texture_width = 0.0f;
  float texture_height = 0.0f;
  float frames = 1.0f;
  std::uint32_t frame = 0;
  std::uint32_t slot = 0;
  bool cull_back_faces = false;
};

// Adds up to one polygon per face, in camera space. The depth test has to come before the culling
// test, since faces_the_camera divides by depth.
void collect_cube(PosedMesh& mesh, const Screen& screen, const ModelCube& cube,
                  const BoneFaces& bone) {
  BspBuffers& bsp = mesh.bsp;
  const CubeBox box = cube_box(cube);
  const std::optional<Affine> turn = cube_rotation(cube);
  for (std::size_t f = 0; f < kCubeFaceCount; ++f) {
    const CubeFace face = static_cast<CubeFace>(f);
    const FaceUv& rectangle = cube.face(face);
    if (rectangle.present == 0) continue;
    const std::array<ModelVec3, kQuadCorners> table = cube_face_corners(box, face);
    std::array<ModelVec3, kQuadCorners> corners{};
    bool too_near = false;
    for (std::size_t k = 0; k < kQuadCorners; ++k) {
      const ModelVec3& corner = table[kPosedCornerOrder[k]];
      // The cube's own rotation about its pivot happens in bone space, before the bone and the
      // camera are applied.
      corners[k] = transform_point(bone.placed,
                                   turn ? rotate_about_pivot(*turn, cube.pivot, corner) : corner);
      too_near = too_near || corners[k][2] >= kPosedNearZ;
    }
    // One corner too near drops the whole face; nothing is clipped here.
    if (too_near) continue;
    if (bone.cull_back_faces && !faces_the_camera(screen, corners)) continue;
    const ModelVec3 turned =
        turn ? transform_direction(*turn, cube_face_normal(face)) : cube_face_normal(face);
    // Made unit length again because a scaled bone would otherwise change the shade.
    const ModelVec3 n = unit_or_zero(transform_direction(bone.placed, turned));
    // A face turned away from the light gets 0 here and keeps only the ambient part of the shade.
    const float light =
        nan_max(0.0f, n[0] * kPosedLight[0] + n[1] * kPosedLight[1] + n[2] * kPosedLight[2]);
    const std::array<ModelVec2, kQuadCorners> uvs = face_corner_uvs(
        face_uv_span(rectangle, bone.texture_width, bone.texture_height, bone.frames, bone.frame));
    BspPolygon polygon;
    // Taken before the corners are pushed, so it is the index of the polygon's first vertex.
    polygon.first = saturate_cast<std::uint32_t>(bsp.vertices.size());
    polygon.count = kQuadCorners;
    polygon.shade = (light * kPosedDiffuse + kPosedAmbient) * bone.brightness;
    polygon.tag = bone.slot;
    set_plane(polygon, corners);
    for (std::size_t k = 0; k < kQuadCorners; ++k) {
      // The same reordering as for the corners keeps each texture coordinate on its own corner.
      const ModelVec2& uv = uvs[kPosedCornerOrder[k]];
      bsp.vertices.push_back({uv[0], uv[1], corners[k][0], corners[k][1], corners[k][2]});
    }
    bsp.polygons.push_back(polygon);
  }
}

void collect_faces(PosedMesh& mesh, std::span<const VisibleSlot> visible, const Affine& camera,
                   const Screen& screen, float light_level) {
  for (const VisibleSlot& entry : visible) {
    const GeometryModel& model = *entry.model;
    BoneFaces faces;
    faces.texture_width = model.texture_width;
    faces.texture_height = model.texture_height;
    // At least one frame, so an entry with a count of 0 is treated as a single picture.
    faces.frames = static_cast<float>(std::max<std::uint32_t>(entry.sheet_frames, 1));
    faces.frame = entry.sheet_frame;
    faces.slot = entry.slot;
    faces.cull_back_faces = entry.built_in == 1;
    // The shorter of the two lists bounds the loop, so a bone without a matrix is not drawn.
    const std::size_t bones = std::min(entry.bone_matrices.size(), model.bones.size());
    for (std::size_t b = 0; b < bones; ++b) {
      const ModelBone& bone = model.bones[b];
      if (bone.cubes.empty()) continue;
      faces.placed = compose_affine(camera, entry.bone_matrices[b]);
      faces.brightness = brightness(light_level, bone.glow.value_or(0));
      for (const ModelCube& cube : bone.cubes) collect_cube(mesh, screen, cube, faces);
    }
  }
}

// The added 0.5 rounds to nearest: a shade of 0.5 gives 128, packed as the opaque 0xFF808080.
std::uint32_t grey(float shade) {
  const auto g = saturate_cast<std::uint8_t>(clamp_nan(shade, 0.0f, 1.0f) * 255.0f + 0.5f);
  return 0xFF000000u | std::uint32_t{g} << 16 | std::uint32_t{g} << 8 | g;
}

// Writes the polygons in the order of mesh.drawn, which is also the painting order, so nothing
// here may regroup them.
void emit(PosedMesh& mesh, const Screen& screen) {
  const BspBuffers& bsp = mesh.bsp;
  for (const std::uint32_t index : mesh.drawn) {
    const BspPolygon& polygon = checked_at(bsp.polygons, index);
    if (polygon.count < 3) continue;
    const std::size_t base = mesh.colors.size();
    // Stops before a polygon that would pass the limit, so none is half written; all later ones
    // are left out as well. The indices are 16-bit, so the limit has to stay within their range.
    if (base + polygon.count > kMostPosedVertices) break;
    if (std::size_t{polygon.first} + polygon.count > bsp.vertices.size()) {
      raise_fault("posed polygon vertices out of range");
    }
    const std::uint32_t color = grey(polygon.shade);
    for (std::uint32_t k = 0; k < polygon.count; ++k) {
      const BspVertex& v = bsp.vertices[polygon.first + k];
      const std::array<float, 2> p = project(screen, {v.x, v.y, v.z});
      mesh.positions.insert(mesh.positions.end(), p.begin(), p.end());
      mesh.uvs.push_back(v.u);
      mesh.uvs.push_back(v.v);
      mesh.colors.push_back(color);
    }
    const std::size_t first_index = mesh.indices.size();
    // A fan around the first vertex: five vertices from base 10 give (10,11,12), (10,12,13) and
    // (10,13,14). It needs convex polygons, which flat quads remain when planes split them.
    for (std::uint32_t k = 1; k + 1 < polygon.count; ++k) {
      mesh.indices.push_back(static_cast<std::uint16_t>(base));
      mesh.indices.push_back(static_cast<std::uint16_t>(base + k));
      mesh.indices.push_back(static_cast<std::uint16_t>(base + k + 1));
    }
    const auto slot = saturate_cast<std::int32_t>(polygon.tag);
    const auto added = saturate_cast<std::int32_t>(mesh.indices.size() - first_index);
    // Only neighbours in drawing order share a run: slots 2, 2, 5, 2 give three runs, because
    // merging the last with the first would change what covers what.
    if (!mesh.runs.empty() && mesh.runs.back().slot == slot) {
      mesh.runs.back().index_count += added;
    } else {
      mesh.runs.push_back({slot, saturate_cast<std::int32_t>(first_index), added});
    }
  }
}

void clear_posed_mesh(PosedMesh& mesh) {
  mesh.positions.clear();
  mesh.uvs.clear();
  mesh.colors.clear();
  mesh.indices.clear();
  mesh.runs.clear();
  mesh.bsp.vertices.clear();
  mesh.bsp.polygons.clear();
  mesh.sorted.clear();
  mesh.drawn.clear();
}

}  // namespace

// Returns the number of indices, three per triangle, and 0 when no face is left to draw.
std::uint32_t fill_posed_mesh(std::span<const VisibleSlot> visible, const OrbitCamera& camera,
                              float light_level, PosedMesh& mesh) {
  clear_posed_mesh(mesh);
  const Screen screen = screen_of(camera);
  collect_faces(mesh, visible, camera_transform(camera), screen, light_level);
  std::vector<std::uint32_t> all = take_bsp_list(mesh.bsp);
  // The tree starts from every collected polygon by index; sorting works on these indices and emit
  // looks the polygons up again.
  for (std::size_t p = 0; p < mesh.bsp.polygons.size(); ++p) {
    all.push_back(static_cast<std::uint32_t>(p));
  }
  build_bsp(mesh.bsp, std::move(all), mesh.sorted);
  for (const std::uint32_t polygon : mesh.sorted) bsp_depth_bounds(mesh.bsp, polygon, mesh.drawn);
  emit(mesh, screen);
  return saturate_cast<std::uint32_t>(mesh.indices.size());
}

// The order matters: the clock moves first, the pose is made for that time, and only then are the
// visible slots collected. Their entries point at their models, so the scene's slots must not
// change until the mesh is filled.
std::uint32_t build_posed_mesh(Scene& scene, const OrbitCamera& camera, double time) {
  advance_frame(scene, time);
  pose_scene(scene, 0);
  std::vector<VisibleSlot> visible;
  visible.reserve(scene.slots.size());
  collect_visible_slots(scene.slots, scene.clock, scene.motion, visible);
  return fill_posed_mesh(visible, camera, scene.light_level, scene.posed);
}

}  // namespace brisklume
