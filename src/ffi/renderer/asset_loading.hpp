#pragma once
// Filling a renderer's slots from the host: parsed assets and emotes, the built-in player, cape
// and elytra, a plain geometry worn on a body slot, and loose animation and controller documents.
// The C functions and the Renderer natives share these and differ only in how their arguments
// arrive:
//
//   std::int32_t status = load_asset(scene, slot, asset_of(handle));
//   // status 0, or -1 / -2 with the message in scene.error_text
//
// Every check runs before anything changes, in the order the host's arguments come, so that a
// refused call leaves the scene exactly as it was. A text given as std::nullopt is one the host
// passed as null or not as UTF-8.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "asset/cosmetic_asset.hpp"
#include "scene/scene.hpp"

namespace brisklume::ffi {

enum class SheetPart : std::uint8_t { cape, elytra };

// Installs the asset's bundle into the slot; an emote into the player's slot drives the player.
// 0, or -1 for a null handle, a bad slot, a handle without a bundle or a plan over the limits, or
// -2 when the core failed.
std::int32_t load_asset(Scene& scene, std::uint32_t slot, const CosmeticAsset* asset);

// Installs an emote driving the model of `slot`; its own model is shown on `second_slot` too,
// driven by `slot`, when that is another slot (a negative number is none). Other assets install
// as load_asset does. A second slot that held something before the call is emptied only once the
// install has succeeded.
std::int32_t load_emote(Scene& scene, std::uint32_t slot, std::int32_t second_slot,
                        const CosmeticAsset* asset);

// The built-in player with slim or wide arms, which becomes the scene's player slot.
void load_player(Scene& scene, std::uint32_t slot, bool slim);

// The built-in cape or elytra with a texture sheet of frames `frame_width` x `frame_height`
// stacked in a texture of the given size; the name may set the frame time ("cape.120ms.sheet").
// The sheet's frame count (1 or more), or -1 for a bad slot.
std::int32_t load_sheet_part(Scene& scene, std::uint32_t slot, SheetPart part,
                             std::uint32_t frame_width, std::uint32_t frame_height,
                             std::uint32_t texture_width, std::uint32_t texture_height,
                             std::string_view texture_name);

// A geometry text worn on the named body slot, following the named rig bone when one is given.
// 0, or -1 with the message (a caught fault too).
std::int32_t load_cosmetic(Scene& scene, std::uint32_t slot,
                           std::optional<std::string_view> geometry,
                           std::optional<std::string_view> body_slot,
                           std::optional<std::string_view> follow, std::uint32_t texture_width,
                           std::uint32_t texture_height);

// One animation document. 0, or -1 with the message (a caught fault too).
std::int32_t load_animation(Scene& scene, std::uint32_t slot,
                            std::optional<std::string_view> animation);

// An animation document with controller files: `names` names them one a line, `data` holds them
// back to back, `sizes` (null while `count` is 0 means none) gives each one's length; `wanted`
// names the controllers to keep, one a line (all when empty). 0, or -1 with the message.
std::int32_t load_controllers(Scene& scene, std::uint32_t slot,
                              std::optional<std::string_view> animation,
                              std::optional<std::string_view> names, const std::uint8_t* data,
                              std::uint32_t data_length, const std::uint32_t* sizes,
                              std::uint32_t count, std::optional<std::string_view> wanted);

}  // namespace brisklume::ffi
