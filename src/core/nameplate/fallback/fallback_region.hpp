#pragma once
// Runs one effect-fallback job: renders its material region on the CPU, clips it, and gives the
// pixels back with the job's cache fields.
//
//   RegionResult result = render_fallback_region(std::move(job));
//
// Never fails from the caller's view: an internal fault or running out of memory during the
// render gives width x height zeros (fully transparent) with the result's faulted flag set, so
// that the runtime does not keep them as the material's render. The job is consumed: its lists and
// its bundle and texture map references are released before the call returns, on every path.
#include <span>
#include <vector>

#include "nameplate/fallback/material_render_job.hpp"
#include "nameplate/material/cpu/material_region.hpp"

namespace brisklume {

// The render a job runs; tests pass one that faults to see the containment.
using RegionRenderer = std::vector<std::uint32_t> (*)(const MaterialGraph& graph,
                                                      const MaterialUniformInput& uniforms,
                                                      std::span<const PlateTexture> textures,
                                                      const TextureLookup& lookup);

RegionResult render_fallback_region(MaterialRenderJob job,
                                    RegionRenderer render = render_material_region);

}  // namespace brisklume
