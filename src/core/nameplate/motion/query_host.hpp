#pragma once
// The Molang host of every nameplate evaluation: it answers `variant_param("name")` with the
// active variant's value of that param and nothing else. Plain queries (width, frame, the owner
// signals) are values the caller writes into the scope by the ids of the bundle's binding.
#include <cstdint>
#include <optional>
#include <span>

#include "molang/eval_host.hpp"
#include "scene/record/owner_query_binding.hpp"

namespace brisklume {

// The value of a variant_param call: only a call of the bound variant_param query with exactly
// one string-literal argument naming a bound param within `params`; none otherwise, so that the
// query falls back to its plain value.
std::optional<double> param_query(const QueryBindings& binding, std::span<const double> params,
                                  std::uint16_t query, std::span<const MolangArg> arguments);

class NameplateQueryHost final : public MolangHost {
 public:
  NameplateQueryHost(const QueryBindings& binding, std::span<const double> params)
      : binding_(binding), params_(params) {}

  std::optional<double> query_call(std::uint16_t query,
                                   std::span<const MolangArg> arguments) const override {
    return param_query(binding_, params_, query, arguments);
  }
  const QueryBindings& binding() const { return binding_; }

 private:
  const QueryBindings& binding_;
  std::span<const double> params_;
};

}  // namespace brisklume
