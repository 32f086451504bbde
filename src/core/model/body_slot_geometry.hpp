#pragma once
// A plain Bedrock geometry worn on one of the eleven body slots, without a bundle. Preparing it
// hangs each piece on the player bone it belongs to, splits a pair of boots into a right and a
// left part, mirrors the box-UV textures of symmetric parts, recognises a vertical texture sheet
// and marks glowing bones:
//
//   std::optional<BodySlot> slot = parse_body_slot(name);     // else unknown_body_slot_message
//   auto parsed = parse_baked_geometry(text);                  // else format_geometry_error
//   BodySlotGeometry worn = prepare_body_slot_geometry(std::move(model), *slot, follow,
//                                                      width != 0 && height != 0, width, height);
//   // then install worn.model as the slot's part model: built-in 0, worn.sheet_frames,
//   // worn.sheet_frame_time.
//
// Preparing never fails on what parse_baked_geometry gives. A model whose parent indices do not
// precede their bones breaks the model's own invariant and raises a Fault.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/geometry_model.hpp"

namespace brisklume {

enum class BodySlot : std::uint8_t {
  cape = 0,
  backpack = 1,
  glasses = 2,
  wings = 3,
  left_hand = 4,
  right_hand = 5,
  hat = 6,
  aura = 7,
  boots = 8,
  shoulder = 9,
  pet = 10,
};
inline constexpr std::size_t kBodySlotCount = 11;

// The slot whose name is exactly `name` (case-sensitive, "hat" but not "Hat"); none otherwise.
std::optional<BodySlot> parse_body_slot(std::string_view name);

// "unknown body slot `<name>`", for a name parse_body_slot refused.
std::string unknown_body_slot_message(std::string_view name);

// A texture is a sheet of frames from this many frames of the model's own height up; a texture
// twice the model's height is more often a texture drawn at double size than a two-frame sheet.
inline constexpr std::uint32_t kMinSheetFrames = 3;
inline constexpr float kBodySlotFrameTime = 0.2f;  // seconds per sheet frame
inline constexpr std::uint8_t kMaxGlowLevel = 15;

struct BodySlotGeometry {
  GeometryModel model;
  std::uint32_t sheet_frames = 1;  // never 0
  float sheet_frame_time = kBodySlotFrameTime;
};

// Prepares `model` for `slot`. `follow_name` names the player bone the pieces follow in place of
// the slot's own choice; a name that is no rig bone name (rig_bones.hpp) counts as absent.
// `sheet` is true when the host gave both texture sizes: the model then takes the texture as a
// sheet of frames or takes over its size.
BodySlotGeometry prepare_body_slot_geometry(GeometryModel model, BodySlot slot,
                                            std::optional<std::string_view> follow_name, bool sheet,
                                            std::uint32_t texture_width,
                                            std::uint32_t texture_height);

}  // namespace brisklume
