/*
 * Resolves a variant_param call by matching the argument's name id against the binding's packed
 * parameter words.
 */
#include "nameplate/motion/query_host.hpp"

#include "nameplate/format/program_names.hpp"

namespace brisklume {

std::optional<double> param_query(const QueryBindings& binding, std::span<const double> params,
                                  std::uint16_t query, std::span<const MolangArg> arguments) {
  const std::optional<std::uint16_t> slot = binding.layout[kVariantParamQuery];
  if (!slot || *slot != query || arguments.size() != 1 || arguments[0].is_name != 1) {
    return std::nullopt;
  }
  // The low 16 bits hold the name id, the high 16 the param index: 0x00020005 maps name 5 to
  // params[2].
  for (const std::uint32_t word : binding.parameters) {
    if ((word & 0xFFFFu) != arguments[0].name_id) continue;
    const std::size_t param = word >> 16;
    if (param < params.size()) return params[param];
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace brisklume
