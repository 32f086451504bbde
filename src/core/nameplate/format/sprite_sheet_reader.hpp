#pragma once
// Sprites drawn as text: sprites/<name>.json gives up to 32 colours, each under a one-character
// key, and one frame ("rows") or several ("frames") of rows of those characters, "." for a
// transparent pixel. Layers name sprites; each name is read once per parse and keeps its place
// in the context's sprite list, so every reference to it gets the same index.
//
//   const SpriteSheetRef sheet = read_sprite_sheet(context, name, member_location);
//   if (sheet.loaded) layer.sprite = *sheet.index;
//
// A sheet whose file fails keeps its place, not loaded and empty, and reports its problems
// once. Sizes are checked against the limits before anything is allocated for them, and a frame
// is laid out only once its rows have the expected count and widths.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "issues/issue_location.hpp"
#include "issues/lazy_location.hpp"
#include "json/json_value.hpp"
#include "nameplate/format/load_context.hpp"
#include "nameplate/sprite_sheet.hpp"
#include "palette/tone_table.hpp"

namespace brisklume {

// Published as sprite_colors, sprite_frames and sprite_size.
inline constexpr std::size_t kSpriteMaxColors = 32;
inline constexpr std::size_t kSpriteMaxFrames = 120;
inline constexpr std::size_t kSpriteMaxSize = 64;  // frame width and height, each
// Layers keep 16-bit sheet indices.
inline constexpr std::size_t kMaxSpriteSheets = 65536;

inline constexpr char32_t kSpriteTransparentKey = U'.';

struct SpriteSheetRef {
  bool loaded = false;
  std::optional<std::uint16_t> index{};  // none for a name that is no valid id
  bool operator==(const SpriteSheetRef&) const = default;
};

// The sheet of this name, read now unless it was read before. An invalid name is an id_invalid
// at `location` each time and is not remembered. A new name once the list is full is a sprite
// error at `location` with the "limit", whatever the name.
SpriteSheetRef read_sprite_sheet(NameplateLoadContext& context, std::string_view name,
                                 const LazyLocation& location);

// Appends the entry of a name not read before: the name, its empty sheet (not loaded) and its
// position, which it gives. The list must have room (below kMaxSpriteSheets).
std::uint16_t add_sprite_entry(NameplateLoadContext& context, std::string_view name);

// The texts of an array of strings; none for any other value.
std::optional<std::vector<std::string_view>> read_string_rows(JsonValue value);

// A loaded sheet of these parts; each frame holds width * height cells.
SpriteSheet assemble_sprite_sheet(std::string name, std::vector<ColorRef> colors,
                                  std::vector<std::vector<std::uint8_t>> frames, std::uint8_t width,
                                  std::uint8_t height);

}  // namespace brisklume
