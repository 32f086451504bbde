#pragma once
// The visible slots as a flat picture: every face seen through a camera orbiting the model,
// projected to the screen with a texture coordinate and a grey shade per vertex, sorted back to
// front so that the host paints the triangles in index order without a depth buffer.
//
//   const OrbitCamera camera{yaw, pitch, distance, look_height, width, height};
//   const std::uint32_t indices = build_posed_mesh(scene, camera, time);
//   for (const PosedRun& run : scene.posed.runs)   // run.slot's texture
//     paint(scene.posed.indices, run.first_index, run.index_count);
//
// Faces are sorted by a binary space partition (model/bsp_order.hpp), which splits faces that
// straddle a plane, and then cut by depth until none spans more than kBspDepthRatio, so that the
// host's affine texturing stays close to the perspective one. Both passes inherit the partition's
// bounds for hostile geometry. The lists keep their capacity and the partition reuses its lists,
// so a repeated build allocates almost nothing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/bsp_order.hpp"
#include "scene/skin/visible_slots.hpp"

namespace brisklume {

struct Scene;

// Consecutive triangles of one slot: `index_count` index entries from `first_index`.
struct PosedRun {
  std::int32_t slot = 0;
  std::int32_t first_index = 0;
  std::int32_t index_count = 0;
};
static_assert(sizeof(PosedRun) == 3 * sizeof(std::int32_t));

struct PosedMesh {
  // Per vertex.
  std::vector<float> positions;  // screen x to the right, y downward, in pixels
  std::vector<float> uvs;
  std::vector<std::uint32_t> colors;   // 0xFFgggggg
  std::vector<std::uint16_t> indices;  // 3 per triangle
  std::vector<PosedRun> runs;
  // Working lists: the faces in camera space and the pieces the passes cut from them, and the
  // drawing order before and after the depth cuts.
  BspBuffers bsp;
  std::vector<std::uint32_t> sorted;
  std::vector<std::uint32_t> drawn;
};

// The camera orbits (0, look_height, 0) at `distance` (model pixels), turned by yaw about y and
// then pitch about x (degrees, with their own sign), looking along -z with a vertical field of
// view of 45 degrees into a viewport of width x height pixels.
struct OrbitCamera {
  float yaw = 0.0f;
  float pitch = 0.0f;
  float distance = 0.0f;
  float look_height = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

// 16-bit indices reach this many vertices; the faces that would pass it are left out.
inline constexpr std::size_t kMostPosedVertices = 65536;
// A face with any corner at or in front of this camera z is left out; nothing is clipped.
inline constexpr float kPosedNearZ = -0.1f;
// 1 / tan(22.5 degrees): half the viewport height over the focal length.
inline constexpr float kPosedFocalScale = 2.4142134f;
// The light, fixed in camera space: up, slightly left, towards the viewer. A face lit head-on
// gets kPosedAmbient + kPosedDiffuse, one facing away kPosedAmbient, both times the bone's
// brightness.
inline constexpr std::array<float, 3> kPosedLight{-0.26363525f, 0.6025949f, 0.75324357f};
inline constexpr float kPosedAmbient = 0.62f;
inline constexpr float kPosedDiffuse = 0.38f;
inline constexpr float kBrightestLightLevel = 15.0f;
// A face whose Newell normal is shorter than this has no plane to split others by.
inline constexpr float kPosedShortestNormal = 1e-9f;

// Replaces the mesh by the faces of `visible` seen through `camera` and lit for `light_level`,
// back to front; returns the number of index entries.
std::uint32_t fill_posed_mesh(std::span<const VisibleSlot> visible, const OrbitCamera& camera,
                              float light_level, PosedMesh& mesh);

// Advances the scene to `time` exactly as a frame of the host's own player does (advance_frame:
// the clock, the owner queries, the frame update, which hands the player's fired effects to
// its effects), poses every slot and fills scene.posed; returns the number of index entries.
// The game parts and host query values stay as the last frame or setter left them.
std::uint32_t build_posed_mesh(Scene& scene, const OrbitCamera& camera, double time);

}  // namespace brisklume
