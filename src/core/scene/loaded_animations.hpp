#pragma once
// What a slot keeps from loose animation and controller documents (load_animations.hpp): the
// animations and controllers with the names they were compiled against, how their channels bind
// to the slot's part model, the Molang values the frame evaluates them with, the query ids the
// frame feeds, the seed words and the row areas of the slot's wearer record.
#include <cstdint>
#include <optional>
#include <vector>

#include "animation/animation.hpp"
#include "asset/part_bones.hpp"
#include "asset/record_counts.hpp"
#include "controller/controller_set.hpp"
#include "molang/eval_scope.hpp"
#include "molang/names.hpp"
#include "scene/owner_query_binding.hpp"

namespace brisklume {

struct LoadedAnimations {
  std::vector<Animation> animations;
  // Per animation, into the part model's bones; empty while the slot has no part model.
  std::vector<AnimationBoneMapping> channel_bones;
  std::vector<std::uint64_t> flag_offsets;   // per animation, into the row's flag bits
  std::optional<ControllerSet> controllers;  // present only with at least one controller
  MolangNames names;                         // the slot's own: no bundle holds these programs
  // The Molang values: one per variable name (all 0), then temps and queries sized by the names.
  std::vector<double> variable_values;
  MolangScope scope;
  std::optional<std::uint16_t> anim_time_query;  // "anim_time" in the query names
  std::optional<std::uint16_t> life_time_query;  // "life_time"
  std::vector<OwnerQueryBinding> owner_queries;  // bound against `names`
  // The row areas; sizing.counts were registered when the slot has a wearer table.
  WearerRecordSizing sizing;
  std::uint64_t seed = 0;
  std::uint64_t seed_stream = 0;
};

}  // namespace brisklume
