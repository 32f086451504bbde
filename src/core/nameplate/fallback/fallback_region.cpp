/*
 * Renders one queued material region, clears the pixels its clip list leaves out and returns them
 * with the job's cache fields. The job is unpacked into uniforms and a texture lookup for the
 * renderer. If the renderer throws a fault or runs out of memory, a zeroed buffer takes the place
 * of its output and clipping is skipped.
 */
#include "nameplate/fallback/fallback_region.hpp"

#include <algorithm>
#include <new>

#include "util/fault.hpp"

namespace brisklume {

namespace {

// The right and bottom edges are outside: a rectangle from 0 to 4 holds 3 but not 4. An empty list
// holds nothing, so every pixel is cleared.
bool clips_hold(const std::vector<PlateRect>& clips, std::int64_t x, std::int64_t y) {
  for (const PlateRect& clip : clips) {
    if (clip.x0 <= x && x < clip.x1 && clip.y0 <= y && y < clip.y1) return true;
  }
  return false;
}

// Clears each pixel whose clip point no rectangle holds. Coordinates are 64-bit: a mirrored
// column and an offset point can leave the 32-bit range.
void clip_pixels(const MaterialRenderJob& job, std::vector<std::uint32_t>& pixels) {
  // The caller has to check that the job has a clip list.
  const std::vector<PlateRect>& clips = *job.clips;
  // At least 1, as the width is a divisor below.
  const std::int64_t width = std::max<std::int64_t>(std::int64_t{job.area.x1} - job.area.x0, 1);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const auto c = static_cast<std::int64_t>(i) % width;
    const auto r = static_cast<std::int64_t>(i) / width;
    const std::int64_t y = r + job.area.y0 + job.clip_offset[1];
    // Mirroring subtracts the plate column from the base: with base 100, no offset and an area
    // starting at 10, column 2 is tested at 88.
    const std::int64_t x =
        job.mirror == 1 ? (std::int64_t{job.clip_offset[0]} + job.mirror_base) - (c + job.area.x0)
                        : c + job.area.x0 + job.clip_offset[0];
    if (!clips_hold(clips, x, y)) pixels[i] = 0;
  }
}

}  // namespace

RegionResult render_fallback_region(MaterialRenderJob job, RegionRenderer render) {
  // Held here, the job's lists and shared references go when this call returns, whichever way.
  const MaterialRenderJob owned = std::move(job);
  // The cache fields are filled in first, so that the early return below carries them too.
  RegionResult result{{}, owned.cache_key, owned.bookkeeping, owned.bookkeeping_extra};
  if (!owned.bundle || owned.material >= owned.bundle->materials.size()) return result;

  MaterialUniformInput uniforms;
  uniforms.tone_colors = owned.tone_colors;
  uniforms.area = owned.area;
  uniforms.body = owned.body;
  uniforms.clock = owned.clock;
  uniforms.lanes = owned.lanes;
  // A named empty map lets the lookup be built from an existing object in both cases, without
  // copying the shared map.
  const JobTextureMap no_textures;
  const JobTextureLookup lookup(owned.textures ? *owned.textures : no_textures);
  const MaterialGraph& graph = owned.bundle->materials[owned.material];
  bool faulted = false;
  try {
    result.pixels = render(graph, uniforms, owned.bundle->textures, lookup);
  } catch (const Fault&) {
    faulted = true;
  } catch (const std::bad_alloc&) {
    faulted = true;
  }
  if (faulted) {
    result.pixels.assign(material_region_pixels(owned.area), 0u);
    result.faulted = true;
    return result;
  }
  if (owned.clips) clip_pixels(owned, result.pixels);
  return result;
}

}  // namespace brisklume
