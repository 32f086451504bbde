#pragma once
// The InstalledAsset fields that an installed bundle and loose animation documents derive alike:
// the Molang values and query ids from the names the animations were compiled against, the
// flag offsets of the animations, and the slot's random seed.
//
//   InstalledAsset asset;
//   bind_asset_names(asset, names);
//   asset.flag_offsets = animation_flag_offsets(asset.animation_list);
//   asset.seed = slot_seed(bundle.id);
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "animation/animation.hpp"
#include "molang/names.hpp"
#include "scene/record/asset_slot.hpp"

namespace brisklume {

// The stream word of every slot's random seed.
inline constexpr std::uint64_t kSlotSeedStream = 0x5b46c2f8dff4b931ULL;

// The random seed of a slot named by these bytes (a bundle id, an animation's name): FNV-1a,
// then the SplitMix64 finaliser.
std::uint64_t slot_seed(std::string_view bytes);

// Per animation, where its channel flags start in a wearer's flag bits: 3 flags per bone channel
// of the animations before it.
std::vector<std::uint64_t> animation_flag_offsets(std::span<const Animation> animations);

// Sizes the slot's Molang values by `names` (all 0), finds the anim_time and life_time queries
// and binds the owner-query timers.
void bind_asset_names(InstalledAsset& asset, const MolangNames& names);

}  // namespace brisklume
