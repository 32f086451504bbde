/*
 * Loads the palettes when the manifest asks for them and checks that they fit the index images of
 * the textures. Each index byte packs a slot and a tone, which limits how many slots a palette set
 * may have and how many tones fit in a slot. load_palettes_section checks these limits first, then
 * each indexed texture, and finally moves the palettes into the bundle. The textures must be
 * loaded before it runs.
 */
#include "asset/sections/palettes.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "asset/bundle_load.hpp"
#include "asset/reader_context.hpp"
#include "asset/sections/textures.hpp"
#include "container/bundle_names.hpp"
#include "issues/issue_location.hpp"
#include "palette/palettes_file.hpp"
#include "palette/tone_table.hpp"

namespace brisklume {
namespace {

// Index byte v > 0 names slot (v - 1) / 16 and tone (v - 1) % 16.
constexpr std::size_t kIndexSlots = 16;
// Byte 18, for example, names slot 17 / 16 = 1 and tone 17 % 16 = 1.
constexpr std::size_t kIndexTones = 16;
constexpr std::size_t kIndexValues = 256;

std::string palettes_location() {
  return path_text({std::string(kManifestFileName), "palettes"});
}

Issue palette_issue(std::string path) {
  return new_issue(IssueCode::palette, Severity::error, std::move(path));
}

// Whether palettes are asked for: "palettes" true.
bool palettes_asked(BundleLoad& load) {
  const std::optional<JsonValue> member = load.manifest().find("palettes");
  if (!member) return false;
  if (!member->is_bool()) {
    push_issue(load.sections, palette_issue(palettes_location()));
    return false;
  }
  // bool_value() is optional; comparing it with true makes an empty result count as false.
  return member->bool_value() == true;
}

// The reader context lives only for this call, so the palette set is moved out of it.
PaletteSet read_palettes(BundleLoad& load) {
  ReaderContext reader = new_load_context(load.container);
  read_palettes_file(reader.container, reader.palettes);
  return std::move(reader.palettes);
}

std::size_t tone_count(const PaletteSet& palettes, std::size_t slot, ColorwayChoice choice) {
  return slot_ramp(palettes, slot, choice).size();
}

void check_palette_room(BundleLoad& load, const PaletteSet& palettes) {
  const std::size_t slots = palettes.slots.size();
  if (slots > kIndexSlots) {
    push_issue(load.sections,
               with_value_detail(with_value_detail(palette_issue(palettes_location()), "count",
                                                   static_cast<double>(slots)),
                                 "limit", kIndexSlots));
  }
  // Colorway choices carry a 16-bit index.
  const std::size_t colorways = std::min<std::size_t>(palettes.colorways.size(), 65536);
  // Further slots were reported above and no index byte can name them, so only the first 16 are
  // measured.
  for (std::size_t slot = 0; slot < std::min(slots, kIndexSlots); ++slot) {
    // Index bytes stay the same whichever colorway is chosen, so the longest ramp among the
    // default choice and all colorways measured has to fit.
    std::size_t most = tone_count(palettes, slot, {});
    for (std::size_t c = 0; c < colorways; ++c) {
      const ColorwayChoice choice{.use = true, .index = static_cast<std::uint16_t>(c)};
      most = std::max(most, tone_count(palettes, slot, choice));
    }
    // Byte 0 names no slot, which leaves 255 values for 16 slots. The highest byte, 255, is slot
    // 15 and tone 14, so the last slot has room for 15 tones instead of 16.
    const std::size_t room = slot + 1 == kIndexSlots ? kIndexTones - 1 : kIndexTones;
    if (most <= room) continue;
    push_issue(
        load.sections,
        with_value_detail(
            with_value_detail(with_value_detail(palette_issue(palettes_location()), "slot", slot),
                              "count", static_cast<double>(most)),
            "limit", room));
  }
}

void check_indices(BundleLoad& load, const CosmeticTexture& texture, const PaletteSet& palettes) {
  const std::vector<std::uint8_t>& indices = *texture.indices;
  const std::string path = index_image_path(texture.name);
  // Widened before multiplying, so large dimensions do not overflow a 32-bit product.
  const std::uint64_t pixels = std::uint64_t{texture.width} * texture.height;
  // The loop below reads one index per pixel, so a list of another length has to stop here.
  if (indices.size() != pixels) {
    push_issue(
        load.sections,
        with_value_detail(
            with_value_detail(with_name_detail(new_issue(IssueCode::texture, Severity::error, path),
                                               "file", path),
                              "pixels", static_cast<double>(pixels)),
            "index", static_cast<double>(indices.size())));
    return;
  }
  // Remembers where each byte value first occurs, so a bad value gives one issue at its first
  // pixel, however many pixels repeat it.
  std::array<std::optional<std::uint64_t>, kIndexValues> first_pixel{};
  for (std::uint64_t i = 0; i < pixels; ++i) {
    std::optional<std::uint64_t>& first = first_pixel[indices[i]];
    if (!first) first = i;
  }
  // Starts at 1 because byte 0 names no slot and needs no check.
  for (std::size_t value = 1; value < kIndexValues; ++value) {
    if (!first_pixel[value]) continue;
    const std::size_t slot = (value - 1) / kIndexTones;
    const std::size_t tone = (value - 1) % kIndexTones;
    // The slot is tested first, so tone_count is not asked about a slot that does not exist. With
    // a single slot of 4 tones, bytes 1 to 4 pass, 5 fails on its tone and 17 fails on its slot.
    if (slot < palettes.slots.size() && tone < tone_count(palettes, slot, {})) continue;
    const std::uint64_t at = *first_pixel[value];
    Issue issue = with_name_detail(palette_issue(path), "file", path);
    issue = with_value_detail(with_value_detail(std::move(issue), "index", value), "slot", slot);
    issue = with_value_detail(std::move(issue), "tone", tone);
    // Pixels are numbered row by row: at width 8, pixel 19 is x = 3, y = 2. A width of zero cannot
    // reach this division, since there would be no pixels and no first position.
    issue = with_value_detail(std::move(issue), "x", static_cast<double>(at % texture.width));
    push_issue(load.sections,
               with_value_detail(std::move(issue), "y", static_cast<double>(at / texture.width)));
  }
}

}  // namespace

void load_palettes_section(BundleLoad& load) {
  const bool asked = palettes_asked(load);
  // Without a request the set is empty, so the room check finds nothing and the bundle ends up
  // with an empty palette.
  PaletteSet palettes = asked ? read_palettes(load) : PaletteSet{};
  check_palette_room(load, palettes);
  for (const CosmeticTexture& texture : load.bundle.textures) {
    if (!texture.indices) continue;
    if (asked) {
      check_indices(load, texture, palettes);
    } else {
      // An index image has nothing to refer to when palettes are not asked for, so the error
      // points at the manifest key and names the texture.
      push_issue(load.sections, with_name_detail(new_issue(IssueCode::texture_index_invalid,
                                                           Severity::error, palettes_location()),
                                                 "texture", texture.name));
    }
  }
  // Moved last, because the checks above still read the set.
  load.bundle.palette = std::move(palettes);
}

}  // namespace brisklume
