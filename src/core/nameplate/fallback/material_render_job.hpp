#pragma once
// An effect-fallback job: one material region the nameplate runtime queued for CPU rendering,
// handed to the host, rendered on any thread with render_fallback_region and handed back. A job
// owns its tone colours, lanes and clip list, and shares the bundle and the game texture map
// read-only through reference counts; nothing here takes a lock.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "nameplate/format/nameplate_bundle.hpp"
#include "nameplate/material/cpu/job_textures.hpp"
#include "nameplate/material/uniforms/material_uniforms.hpp"

namespace brisklume {

struct MaterialRenderJob {
  std::vector<std::uint32_t> tone_colors{};  // 0xAARRGGBB, 16 per palette slot
  // Rectangles in plate pixels; none means no clipping, an empty list clips everything.
  std::optional<std::vector<PlateRect>> clips{};
  std::int32_t mirror = 0;  // 1: the clip test mirrors columns about mirror_base
  std::int32_t mirror_base = 0;
  std::shared_ptr<const NameplateBundle> bundle{};
  // The runtime's fallback cache fields, carried back unchanged in the result.
  std::uint64_t cache_key = 0;
  std::array<std::uint64_t, 2> bookkeeping{};
  std::uint64_t bookkeeping_extra = 0;
  std::shared_ptr<const JobTextureMap> textures{};
  std::uint64_t material = 0;  // index into the bundle's materials
  PlateRect area{};
  PlateRect body{};
  std::array<std::int32_t, 4> clock{};
  std::array<double, kMaterialLaneCount> lanes{};
  std::array<std::int32_t, 2> clip_offset{};  // from area pixels to clip pixels
};

// The pixels of a job's area (width x height, 0xAARRGGBB, empty for an empty area or a material
// the bundle does not have) and the job's cache fields. A render that faulted gives zeros and
// says so: its pixels are no render, and the runtime never caches them.
struct RegionResult {
  std::vector<std::uint32_t> pixels{};
  std::uint64_t cache_key = 0;
  std::array<std::uint64_t, 2> bookkeeping{};
  std::uint64_t bookkeeping_extra = 0;
  bool faulted = false;
};

}  // namespace brisklume
