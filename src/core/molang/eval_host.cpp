/*
 * Fallback answers for hosts that override only one lookup or neither: an empty optional, whatever
 * the id or arguments.
 */
#include "molang/eval_host.hpp"

namespace brisklume {

std::optional<double> MolangHost::query_call(std::uint16_t, std::span<const MolangArg>) const {
  return std::nullopt;
}

std::optional<std::uint16_t> MolangHost::query_text(std::uint16_t,
                                                    std::span<const MolangArg>) const {
  return std::nullopt;
}

}  // namespace brisklume
