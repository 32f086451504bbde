/*
 * Packs a ticket into a job's bookkeeping fields and reads it back from the job or its result;
 * stamp_fallback_job and ticket_of must agree on the layout.
 */
#include "nameplate/live/fallback_ticket.hpp"

namespace brisklume {
namespace {

FallbackTicket ticket_of(std::uint64_t key, const std::array<std::uint64_t, 2>& bookkeeping,
                         std::uint64_t extra) {
  return {key, bookkeeping[0], bookkeeping[1], static_cast<std::uint32_t>(extra >> 32),
          static_cast<std::uint32_t>(extra)};
}

}  // namespace

void stamp_fallback_job(MaterialRenderJob& job, const FallbackTicket& ticket) {
  job.cache_key = ticket.key;
  job.bookkeeping = {ticket.identity, ticket.token};
  // The asset takes the high 32 bits: asset 2 with 100 bytes gives 0x200000064.
  job.bookkeeping_extra = std::uint64_t{ticket.asset} << 32 | ticket.bytes;
}

FallbackTicket fallback_ticket(const MaterialRenderJob& job) {
  return ticket_of(job.cache_key, job.bookkeeping, job.bookkeeping_extra);
}

FallbackTicket fallback_ticket(const RegionResult& result) {
  return ticket_of(result.cache_key, result.bookkeeping, result.bookkeeping_extra);
}

}  // namespace brisklume
