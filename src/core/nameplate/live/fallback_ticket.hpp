#pragma once
// What a CPU fallback job carries for the registry through the host and back: the cache key and
// identity of the render, the token of the asset slot that asked for it, the asset's index and
// the render's byte size. A job has three words for them (MaterialRenderJob::cache_key,
// bookkeeping and bookkeeping_extra), which come back unchanged in its RegionResult.
#include <cstdint>

#include "nameplate/fallback/material_render_job.hpp"

namespace brisklume {

struct FallbackTicket {
  std::uint64_t key = 0;
  std::uint64_t identity = 0;
  std::uint64_t token = 0;  // the slot's token: a result outliving its asset is not stored
  std::uint32_t asset = 0;  // 1-based
  std::uint32_t bytes = 0;
  bool operator==(const FallbackTicket&) const = default;
};

void stamp_fallback_job(MaterialRenderJob& job, const FallbackTicket& ticket);
FallbackTicket fallback_ticket(const MaterialRenderJob& job);
FallbackTicket fallback_ticket(const RegionResult& result);

}  // namespace brisklume
