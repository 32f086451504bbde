#pragma once
// The asset model of an emote: its own bones that hang on the player model of the slot it plays
// in, bound to its animations and ready to pose.
//
//   std::optional<SlotAssetModel> asset_model = build_installed_asset(*bundle);
//   install_asset(scene, slot, bundle, true, std::move(asset_model));  // install.hpp
#include <optional>

#include "asset/cosmetic_bundle.hpp"
#include "scene/record/asset_slot.hpp"

namespace brisklume {

// None when the bundle has no model or nothing of it hangs on the rig.
std::optional<SlotAssetModel> build_installed_asset(const CosmeticBundle& bundle);

}  // namespace brisklume
