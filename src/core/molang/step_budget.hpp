#pragma once
// The shared step budget of one-shot Molang evaluations, owned by the caller and possibly
// shared by many evaluations (the effect engine gives one to each event).
#include <cstdint>

#include "molang/eval_context.hpp"

namespace brisklume {

struct MolangStepBudget {
  std::uint32_t remaining = kMolangStepsPerCall;
  std::uint8_t exhausted = 0;
};

}  // namespace brisklume
