/*
 * Derives the slot values that depend on animations and compiled names: a seed hashed from bytes,
 * the start of each animation's flags, and zeroed Molang storage with its query ids. The functions
 * are independent of one another, and only the binding writes to the asset.
 */
#include "scene/load/slot_asset_fields.hpp"

#include "util/hash.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

constexpr std::string_view kAnimTimeQuery = "anim_time";
constexpr std::string_view kLifeTimeQuery = "life_time";
constexpr std::uint64_t kFlagsPerBoneChannel = 3;

}  // namespace

std::uint64_t slot_seed(std::string_view bytes) {
  return splitmix64_mix(fnv1a64(bytes));
}

std::vector<std::uint64_t> animation_flag_offsets(std::span<const Animation> animations) {
  std::vector<std::uint64_t> offsets;
  offsets.reserve(animations.size());
  std::uint64_t next = 0;
  for (const Animation& animation : animations) {
    offsets.push_back(next);
    // The running total becomes the next animation's offset, so bone counts 2, 0 and 4 give 0, 6
    // and 6. Both operations saturate, so a huge total stays at the maximum instead of wrapping
    // round onto earlier flags.
    next = saturating_add<std::uint64_t>(
        next, saturating_mul<std::uint64_t>(kFlagsPerBoneChannel, animation.bones.size()));
  }
  return offsets;
}

void bind_asset_names(InstalledAsset& asset, const MolangNames& names) {
  asset.slot_runtime.variables.assign(names.count(MolangNameTable::kVariables), 0.0);
  asset.slot_runtime.scope =
      MolangScope(names.count(MolangNameTable::kTemps), names.count(MolangNameTable::kQueries));
  asset.anim_time_query = names.find(MolangNameTable::kQueries, kAnimTimeQuery);
  asset.life_time_query = names.find(MolangNameTable::kQueries, kLifeTimeQuery);
  asset.timer_queries = bind_slot_owner_queries(names);
}

}  // namespace brisklume
