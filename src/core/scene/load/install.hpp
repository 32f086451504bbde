#pragma once
// Filling a slot: an asset (item, pet, emote or effect bundle) with its animations, controllers,
// Molang state and per-wearer record, or a part model (the built-in player, cape or elytra, a
// cosmetic's body-slot geometry, an asset's own model).
//
//   if (auto error = install_asset(scene, slot, bundle, false)) return install_error_text(*error);
//   install_part(scene, slot, baked_player_model(slim), 1, 1, 0.2f);
//
// install_asset plans first and changes after: the one failure it reports, the wearer record
// plan, leaves the slot, its table and the store as they were. Installing an asset keeps the
// slot's part model only when the asset brings no model of its own or drives the player model
// already in the slot; installing a part keeps the slot's animations and binds them to the new
// model. Both bump layout_stamp and rig_stamp once.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "asset/cosmetic_bundle.hpp"
#include "model/geometry_model.hpp"
#include "scene/load/slot_asset_fields.hpp"
#include "scene/record/asset_slot.hpp"
#include "scene/scene.hpp"
#include "wearer/record_layout.hpp"

namespace brisklume {

// The sheet of a part without frames of its own.
inline constexpr std::uint32_t kPartSheetFrames = 1;
inline constexpr float kPartSheetFrameTime = 0.2f;
// The texture size of the placeholder part of an asset that brings no model.
inline constexpr float kPlaceholderTextureSize = 16.0f;

// Installs the bundle into slot `index` (below kMostSceneSlots, checked by the caller; a Fault
// otherwise, before anything changes). With `into_player_slot` the bundle drives the model the
// slot holds instead of bringing its own; an emote then hangs its own bones on it, as
// `asset_model` when given, else as build_installed_asset makes them. None on success, else the
// record plan's error with everything unchanged.
std::optional<WearerLayoutError> install_asset(Scene& scene, std::size_t index,
                                               SharedCosmeticBundle bundle, bool into_player_slot,
                                               std::optional<SlotAssetModel> asset_model = {});

// Makes `model` the slot's part model with fresh poses, binds the slot's animations to it and
// resizes the channel entries of its wearer table. Clears player_slot when it names this slot
// and the slot's driver. A frame count of 0 is stored as 1.
void install_part(Scene& scene, std::size_t index, GeometryModel model, std::uint8_t built_in,
                  std::uint32_t sheet_frames, float sheet_frame_time);

// The message of a failed plan: "the asset declares 65 variables, the limit is 64".
std::string install_error_text(const WearerLayoutError& error);

}  // namespace brisklume
