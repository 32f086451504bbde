/*
 * Fills the slots of a scene with cosmetic assets, emotes, the player model, sheet parts, loose
 * geometry and animation documents. The loaders turn the slot number into an index and check their
 * arguments before they touch the slot, and those that return a status leave the text of a refused
 * argument in the scene's error text. Work on an asset or on loose files runs inside the fault
 * guard. load_player also records its slot in the scene, and load_asset reads that later to tell
 * whether an emote is going onto the player.
 */
#include "asset_loading.hpp"

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "animation/animation_read_error.hpp"
#include "common/error_text.hpp"
#include "common/guard.hpp"
#include "common/text_args.hpp"
#include "cosmetic/cosmetic_asset_handle.hpp"
#include "model/body_slot_geometry.hpp"
#include "model/builtin_models.hpp"
#include "renderer_handle.hpp"
#include "scene/load/install.hpp"
#include "scene/load/installed_asset.hpp"
#include "scene/load/load_animations.hpp"
#include "scene/load/loose_controller_files.hpp"
#include "scene/record/scene_slots.hpp"
#include "texture/texture_sheet.hpp"
#include "util/fault.hpp"
#include "util/saturate.hpp"

namespace brisklume::ffi {
namespace {

// The fixed texts that guarded reports for a caught fault, one for each kind of load, so the
// message tells which load failed.
constexpr const char* kAssetLoadFailure = "the core failed loading this asset";
constexpr const char* kEmoteLoadFailure = "the core failed loading this emote";
constexpr const char* kGeometryLoadFailure = "the core failed on this geometry";
constexpr const char* kAnimationLoadFailure = "the core failed on this animation";
constexpr const char* kControllersLoadFailure = "the core failed on these controllers";

// Returns whatever status store_error_text gives the error, so a caught fault and a refused asset
// stay distinguishable. The geometry and document loaders go through refuse_argument instead,
// because they report both alike.
std::int32_t finish(Scene& scene, const FfiResult<Unit>& result) {
  return result.ok() ? 0 : store_error_text(scene.error_text, result.error());
}

// The first checks of both asset loaders: the handle, then the slot. The asset's bundle, with
// the reference the slot will hold, or the status of the refusal.
struct CheckedAsset {
  std::size_t index = 0;
  SharedCosmeticBundle bundle;
};
// A status in the variant means the refusal is complete and the caller just returns it.
// `second_index` is filled only for a usable second slot that differs from the first.
std::variant<CheckedAsset, std::int32_t> checked_asset(Scene& scene, std::uint32_t slot,
                                                       const CosmeticAsset* asset,
                                                       std::optional<std::int32_t> second_slot,
                                                       std::optional<std::size_t>& second_index) {
  if (asset == nullptr) return refuse_argument(scene, "the asset handle is null");
  const std::optional<std::size_t> index = slot_index(scene, slot);
  if (!index) return BRISKLUME_STATUS_BAD_ARGUMENT;
  // An absent second slot and a negative one both mean there is none; the sign test also has to
  // precede the cast to unsigned.
  if (second_slot && *second_slot >= 0) {
    second_index = slot_index(scene, static_cast<std::uint32_t>(*second_slot));
    if (!second_index) return BRISKLUME_STATUS_BAD_ARGUMENT;
    // With the same slot given twice, say 3 and 3, the second is dropped; otherwise load_emote
    // would reset the slot it had just filled.
    if (*second_index == *index) second_index.reset();
  }
  // Asked after the slots, so a bad slot is reported even when the bundle did not load either.
  const FfiResult<const CosmeticBundle*> loaded = loaded_bundle(*asset);
  if (!loaded.ok()) return store_error_text(scene.error_text, loaded.error());
  // The slot's own reference, released by the shared pointer on every way out of a failed load.
  return CheckedAsset{*index, asset->bundle};
}

// An empty optional is success for install_asset; this puts its answer into the form that guarded
// and finish pass along.
FfiResult<Unit> installed(const std::optional<WearerLayoutError>& error) {
  if (error) return FfiError::bad_argument(install_error_text(*error));
  return Unit{};
}

std::string_view builtin_geometry(SheetPart part) {
  return part == SheetPart::cape ? kCapeGeometryText : kElytraGeometryText;
}

// The shared end of load_animation and load_controllers, which differ in the files, the wanted
// names and the fault text they pass.
std::int32_t load_documents(Scene& scene, std::size_t index, std::string_view animation,
                            std::span<const ControllerText> files,
                            std::span<const std::string> wanted, const char* fault_text) {
  const FfiResult<Unit> loaded = guarded(fault_text, [&]() -> FfiResult<Unit> {
    if (std::optional<AnimationLoadError> error =
            load_animations(scene, index, animation, files, wanted)) {
      return FfiError::bad_argument(animation_read_error_text(*error));
    }
    return Unit{};
  });
  // A caught fault is reported like a refused document here: -1 with the fixed text.
  if (loaded.ok()) return 0;
  return refuse_argument(scene, loaded.error().text());
}

}  // namespace

std::int32_t load_asset(Scene& scene, std::uint32_t slot, const CosmeticAsset* asset) {
  std::optional<std::size_t> no_second;
  auto checked = checked_asset(scene, slot, asset, std::nullopt, no_second);
  if (const auto* status = std::get_if<std::int32_t>(&checked)) return *status;
  CheckedAsset& target = std::get<CheckedAsset>(checked);
  // True just for an emote aimed at the slot load_player last used, so the player has to be loaded
  // before the emote. It is worked out here because the bundle is moved away in the install below.
  const bool into_player_slot = target.bundle->kind == BundleKind::emote && scene.player_slot &&
                                *scene.player_slot == target.index;
  return finish(scene, guarded(kAssetLoadFailure, [&] {
                  return installed(install_asset(scene, target.index, std::move(target.bundle),
                                                 into_player_slot));
                }));
}

std::int32_t load_emote(Scene& scene, std::uint32_t slot, std::int32_t second_slot,
                        const CosmeticAsset* asset) {
  std::optional<std::size_t> second;
  auto checked = checked_asset(scene, slot, asset, second_slot, second);
  if (const auto* status = std::get_if<std::int32_t>(&checked)) return *status;
  CheckedAsset& target = std::get<CheckedAsset>(checked);
  // Whether the second slot held anything is judged before the install may grow the list. Plain
  // values rather than the optional keep GCC's maybe-uninitialized analysis quiet.
  const bool has_second = second.has_value();
  const std::size_t second_index = second.value_or(0);
  // An index past the end names a slot that does not exist yet: with two slots and a second index
  // of 5 there is nothing to reset.
  const bool reset_second = has_second && second_index < scene.slots.size();
  return finish(
      scene, guarded(kEmoteLoadFailure, [&]() -> FfiResult<Unit> {
        // Read before the bundle is moved into install_asset, after which `target.bundle` is
        // empty.
        const bool emote = target.bundle->kind == BundleKind::emote;
        std::optional<SlotAssetModel> asset_model;
        std::optional<GeometryModel> shown;
        if (emote) {
          // Built here and not left to the install, because the second slot needs a copy of the
          // bones and the model itself is moved into the first slot.
          asset_model = build_installed_asset(*target.bundle);
          if (has_second && asset_model) shown = asset_model->bones;
        }
        const FfiResult<Unit> done = installed(install_asset(
            scene, target.index, std::move(target.bundle), emote, std::move(asset_model)));
        // Leaves before the second slot is touched, so a refused install does not clear what was
        // shown there.
        if (!done.ok()) return done;
        // Happens for a bundle of another kind too: the second slot is emptied, and with no bones
        // to show it stays so.
        if (reset_second) reset_slot(scene, second_index);
        if (shown) {
          install_part(scene, second_index, std::move(*shown), 0, kPartSheetFrames,
                       kPartSheetFrameTime);
          // Set after install_part, since the slot may not exist before that. The second slot
          // shows the same bones and names the first as the one that drives it.
          scene.slots.at(second_index).driver_slot = static_cast<std::uint32_t>(target.index);
        }
        return done;
      }));
}

void load_player(Scene& scene, std::uint32_t slot, bool slim) {
  const std::optional<std::size_t> index = slot_index(scene, slot);
  // There is no status to return, so a bad slot leaves the scene's models and its player slot as
  // they were.
  if (!index) return;
  install_part(scene, *index, baked_player_model(slim), 1, kPartSheetFrames, kPartSheetFrameTime);
  // Recorded last, once the model is in place. Loading the player into another slot moves the
  // record there, and emotes for the old slot no longer count as going onto the player.
  scene.player_slot = *index;
}

std::int32_t load_sheet_part(Scene& scene, std::uint32_t slot, SheetPart part,
                             std::uint32_t frame_width, std::uint32_t frame_height,
                             std::uint32_t texture_width, std::uint32_t texture_height,
                             std::string_view texture_name) {
  const std::optional<std::size_t> index = slot_index(scene, slot);
  if (!index) return BRISKLUME_STATUS_BAD_ARGUMENT;
  // No texture yet: one frame, whatever the name says.
  TextureSheetInfo sheet;
  // The width alone decides; the sheet is not measured without it, and the default sheet
  // information stands.
  if (texture_width != 0) {
    sheet =
        texture_sheet_info(frame_width, frame_height, texture_width, texture_height, texture_name);
  }
  auto parsed = parse_baked_geometry(builtin_geometry(part));
  // The geometry is built into the program, so a parse failure cannot come from the caller's
  // arguments and is not reported as a refused one.
  check(std::holds_alternative<GeometryModel>(parsed), "a built-in geometry does not parse");
  install_part(scene, *index, std::move(std::get<GeometryModel>(parsed)), 1, sheet.frame_count,
               sheet.frame_seconds);
  // Success returns the number of frames and not 0, so a caller must not compare the result with 0
  // to detect success.
  return saturate_cast<std::int32_t>(sheet.frame_count);
}

std::int32_t load_cosmetic(Scene& scene, std::uint32_t slot,
                           std::optional<std::string_view> geometry,
                           std::optional<std::string_view> body_slot,
                           std::optional<std::string_view> follow, std::uint32_t texture_width,
                           std::uint32_t texture_height) {
  const std::optional<std::size_t> index = slot_index(scene, slot);
  if (!index) return BRISKLUME_STATUS_BAD_ARGUMENT;
  // An empty name means the same as none, so prepare_body_slot_geometry sees a single form of
  // "follows nothing".
  if (follow && follow->empty()) follow.reset();
  // The body slot is judged before the geometry, so if both are bad the caller reads about the
  // body slot.
  if (!body_slot) return refuse_argument(scene, "body slot is not utf-8");
  const std::optional<BodySlot> worn_on = parse_body_slot(*body_slot);
  if (!worn_on) return refuse_argument(scene, unknown_body_slot_message(*body_slot));
  if (!geometry) return refuse_argument(scene, "geometry is not utf-8");
  auto parsed = parse_baked_geometry(*geometry);
  // Parsing changes nothing in the scene, so malformed geometry leaves the slot showing what it
  // did.
  if (const auto* error = std::get_if<GeometryError>(&parsed)) {
    return refuse_argument(scene, format_geometry_error(*error));
  }
  const FfiResult<Unit> loaded = guarded(kGeometryLoadFailure, [&] {
    // Both sides must be non-zero for a sheet; 64 x 0 is handled like no texture.
    const bool sheet = texture_width != 0 && texture_height != 0;
    BodySlotGeometry worn =
        prepare_body_slot_geometry(std::move(std::get<GeometryModel>(parsed)), *worn_on, follow,
                                   sheet, texture_width, texture_height);
    // Installed after the geometry is fully prepared, so a fault during the preparation leaves the
    // slot unchanged.
    install_part(scene, *index, std::move(worn.model), 0, worn.sheet_frames, worn.sheet_frame_time);
  });
  // A caught fault is -1 here, not -2.
  return loaded.ok() ? 0 : refuse_argument(scene, loaded.error().text());
}

std::int32_t load_animation(Scene& scene, std::uint32_t slot,
                            std::optional<std::string_view> animation) {
  const std::optional<std::size_t> index = slot_index(scene, slot);
  if (!index) return BRISKLUME_STATUS_BAD_ARGUMENT;
  if (!animation) return refuse_argument(scene, "animation is not utf-8");
  // Takes the same way as controllers, with no files and no wanted names.
  return load_documents(scene, *index, *animation, {}, {}, kAnimationLoadFailure);
}

std::int32_t load_controllers(Scene& scene, std::uint32_t slot,
                              std::optional<std::string_view> animation,
                              std::optional<std::string_view> names, const std::uint8_t* data,
                              std::uint32_t data_length, const std::uint32_t* sizes,
                              std::uint32_t count, std::optional<std::string_view> wanted) {
  const std::optional<std::size_t> index = slot_index(scene, slot);
  if (!index) return BRISKLUME_STATUS_BAD_ARGUMENT;
  if (!animation) return refuse_argument(scene, "animation is not utf-8");
  std::span<const std::uint32_t> file_sizes;
  std::string_view file_names;
  // Without files the names and sizes are not looked at, so both may be null or unreadable, and
  // the two views stay empty.
  if (count > 0) {
    if (!names) return refuse_argument(scene, "controller file names are not utf-8");
    // Each file needs its own name, so the list of names is compared with the count before the
    // sizes are read.
    if (auto mismatch = controller_names_mismatch(*names, count))
      return refuse_argument(scene, *mismatch);
    // Only whether the pointer is null matters; the message counts sizes, not bytes.
    const auto sizes_arg =
        check_bytes_arg(reinterpret_cast<const std::uint8_t*>(sizes), count, "sizes");
    if (!sizes_arg.ok()) return refuse_argument(scene, sizes_arg.error().text());
    file_sizes = {sizes, count};
    file_names = *names;
  }
  // Checked even when there are no files, because the length is compared with the sizes below in
  // either case.
  const FfiResult<std::span<const std::uint8_t>> bytes = check_bytes_arg(data, data_length, "data");
  if (!bytes.ok()) return refuse_argument(scene, bytes.error().text());
  // The sizes decide where the data is cut, so they are held against its length before the split
  // trusts them.
  if (auto mismatch = controller_sizes_mismatch(data_length, file_sizes)) {
    return refuse_argument(scene, *mismatch);
  }
  // A view and not a copy: the caller's buffer has to stay in place until the call returns.
  const std::string_view file_data(reinterpret_cast<const char*>(bytes.value().data()),
                                   bytes.value().size());
  ControllerFilesResult files = split_controller_files(file_names, file_data, file_sizes);
  // Both checks above passed, so the split holds the files.
  check(std::holds_alternative<std::vector<ControllerText>>(files), "controller files unsplit");
  // Unlike the file names, a missing wanted list is no error; it is split as the empty text.
  const std::vector<std::string> wanted_names = split_wanted_controllers(wanted.value_or(""));
  return load_documents(scene, *index, *animation, std::get<std::vector<ControllerText>>(files),
                        wanted_names, kControllersLoadFailure);
}

}  // namespace brisklume::ffi
