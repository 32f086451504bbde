#pragma once
// Palettes: named colour slots, each a short ramp of 0xAARRGGBB colours, and named colorways that
// give some slots other ramps. Textures and nameplates refer to slot tones instead of fixed
// colours, so the host can switch colorways and apply a player's custom colours at run time.
//
//   PaletteSet palettes;
//   read_palettes_file(container, palettes);           // palettes_file.hpp, while a bundle loads
//   ToneTable table = tone_table(palettes, choice);     // tone_table.hpp: 16 tones per slot
//   ToneTable mine = recolor_tone_table(palettes, choice, custom);   // recolor.hpp, OKLab
//   std::uint32_t text = ensure_contrast(colour, backdrop);          // contrast.hpp, WCAG
//
// Colour arithmetic on ramps is integer per channel; recolouring works in OKLab and readability
// with the WCAG contrast ratio. Nothing here fails: bad palettes.json content becomes issues.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brisklume {

// Slots of one palette: slot indices are one byte and nameplate tone tables have 32 rows.
inline constexpr std::size_t kPaletteMaxSlots = 32;
// Colours of one ramp as written, and tones of one slot.
inline constexpr std::size_t kPaletteMaxRampColors = 16;
inline constexpr std::size_t kTonesPerSlot = 16;

struct PaletteSlot {
  std::string id{};    // valid bundle id, unique in the file, not "auto", "none" or "base"
  std::string name{};  // the "name" member, else the id
  std::vector<std::uint32_t> tones{};  // the ramp, resampled to `steps` when interpolating
  std::vector<std::uint32_t> ramp{};   // as written, 1 to 16 colours
  bool interpolate = false;
  std::uint8_t steps = 0;  // meaningful only when interpolating
  bool customizable = false;
};

struct ColorwayTones {
  std::vector<std::uint32_t>
      tones{};  // `given`, resampled to the slot's steps when it interpolates
  std::vector<std::uint32_t> given{};  // as written, 1 to 16 colours
  std::uint8_t slot = 0;               // index into PaletteSet::slots
};

struct Colorway {
  std::string name{};  // its key in "colorways"
  std::vector<ColorwayTones> entries{};
};

struct PaletteSet {
  std::vector<PaletteSlot> slots{};  // in file order; only slots read without error
  std::vector<Colorway> colorways{};
  std::vector<std::uint8_t> tone_counts{};  // one per slot: the length of its tones
};

}  // namespace brisklume
