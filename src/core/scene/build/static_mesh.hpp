#pragma once
// The current pose of every visible slot baked into a plain quad mesh: positions and normals
// already moved by their bone's matrix, uvs already on the slot's current sheet frame, one glow
// byte per vertex and one run per slot with quads. Unlike the skin mesh the host needs no bone
// transforms to draw it; in exchange it is built again on every call.
//
//   const std::uint32_t quads = build_static_mesh(scene, kBlockOutputSpace);
//   for (const SkinRun& run : scene.mesh.runs)       // same run layout as the skin mesh
//     draw(run.slot, run.first_quad, run.quad_count);
//
// The clock does not move: the scene is posed at the time of its last frame. Nothing is culled
// or lit; the glow bytes leave that to the host. The lists keep their capacity, so a rebuild
// allocates only the list of visible slots it walks.
#include <cstdint>
#include <span>
#include <vector>

#include "scene/rig/affine.hpp"
#include "scene/skin/skin_mesh.hpp"
#include "scene/skin/visible_slots.hpp"

namespace brisklume {

struct Scene;

struct StaticMesh {
  // Per vertex, in quads of four.
  std::vector<float> positions;  // x, y, z in the output space
  std::vector<float> normals;    // unit length unless zero; not corrected for uneven scale
  std::vector<float> uvs;        // the slot's current sheet frame included
  std::vector<std::uint8_t> glow;
  std::vector<SkinRun> runs;
};

// Replaces `mesh` by the quads of `visible` moved by `output`·(bone matrix). A slot with fewer
// bone matrices than bones builds only the bones that have one.
void fill_static_mesh(std::span<const VisibleSlot> visible, const Affine& output, StaticMesh& mesh);

// Poses every slot at the scene's clock and rebuilds scene.mesh in `space` (kBlockOutputSpace
// for blocks, model pixels for any other value); returns the number of quads.
std::uint32_t build_static_mesh(Scene& scene, std::uint32_t space);

}  // namespace brisklume
