#pragma once
// What the animation step leaves in a slot for one wearer: the host names it found among the
// slot's Molang names, the animations that ran (play windows, the controllers' output and the
// effects of the states they entered) for the effect stage to read, and the lists it reuses.
// Every wearer's step rewrites it, so after a batched frame it describes the last wearer; an
// installation puts it back to its default.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "animation/animation_sampling.hpp"
#include "controller/controller_runtime.hpp"
#include "scene/animate/play_window.hpp"

namespace brisklume {

// Per entry of a host list (query slots or variable names), its id among the slot's names.
// Rebuilt only when the host list's length differs from `source_count`.
struct HostNameIds {
  std::size_t source_count = std::numeric_limits<std::size_t>::max();  // never built
  std::vector<std::optional<std::uint16_t>> ids;
};

struct SlotAnimationState {
  HostNameIds host_queries;
  HostNameIds host_variables;
  // Per animation, its channel bones as the sampling reads them, onto the part model and onto
  // the asset model.
  std::vector<BoneMap> bone_maps;
  std::vector<BoneMap> asset_bone_maps;
  // Per animation, the sampling plans of those maps (sampling_plan.hpp). Made on the first step
  // after an installation, or after a part model changed the mappings (`plans_current` cleared),
  // and kept while the mappings stay.
  std::vector<SamplingPlan> sampling_plans;
  std::vector<SamplingPlan> asset_sampling_plans;
  bool plans_current = false;
  std::vector<PlayWindow> play_windows;  // the played clip's and the reactions'
  bool ticked_controllers = false;       // controller_output and effect_requests are this frame's
  ControllerTickOutput controller_output;
  std::vector<EffectRequest> effect_requests;
};

}  // namespace brisklume
