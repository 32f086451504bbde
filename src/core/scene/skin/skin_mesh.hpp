#pragma once
// One skinned quad mesh of every visible slot's part model: each present cube face becomes four
// vertices in model space, tagged with the bone that moves it. The mesh does not depend on the
// pose, so it is built again only when the scene's layout_stamp moved; each frame then writes
// the bone transforms that animate it (single_frame.hpp).
//
//   build_skin_mesh(scene);                          // cheap while the layout is unchanged
//   const SkinMesh& skin = scene.skin;
//   for (const SkinRun& run : skin.runs)             // draw quads first_quad.. with the slot's
//     draw(run.slot, run.first_quad, run.quad_count); // texture
//
// Bones are numbered over all visible slots in slot order, then in model order, bones without
// cubes included, so that number n is transform n of the frame's output. A rebuild refills the
// lists in place; only the list of visible slots it walks is allocated.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace brisklume {

struct Scene;

// The floats of one vertex in each per-vertex list.
inline constexpr std::size_t kSkinPositionFloats = 3;
inline constexpr std::size_t kSkinNormalFloats = 3;
inline constexpr std::size_t kSkinUvFloats = 2;
inline constexpr std::size_t kSkinVerticesPerQuad = 4;

// The quads of one visible slot that has any, in ascending slot order and without gaps.
struct SkinRun {
  std::uint32_t slot = 0;
  std::uint32_t first_quad = 0;  // its first vertex is 4 times this
  std::uint32_t quad_count = 0;  // at least 1
  std::uint32_t built_in = 0;    // 1 for the library's own cape, elytra or player model
};
static_assert(sizeof(SkinRun) == 4 * sizeof(std::uint32_t));

struct SkinMesh {
  // Per vertex.
  std::vector<float> positions;  // x, y, z in model pixels
  std::vector<float> normals;    // unit length unless the cube's rotation flattened them
  std::vector<float> uvs;        // u of the texture width, v of one sheet frame's height
  std::vector<std::uint8_t> glow;
  std::vector<std::uint32_t> bones;
  std::vector<SkinRun> runs;
  std::uint32_t bone_count = 0;  // of every visible part model, also those without quads
  std::optional<std::uint32_t> built_stamp;  // layout_stamp of the last build; none before it
  // Written by every frame: 12 floats per bone, and per run the sheet offset as a fraction of
  // the texture height.
  std::vector<float> transforms;
  std::vector<float> offsets;
};

// Rebuilds scene.skin from the visible slots when layout_stamp moved since the last build; does
// nothing otherwise.
void build_skin_mesh(Scene& scene);

}  // namespace brisklume
