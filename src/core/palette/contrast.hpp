#pragma once
// Readable colours: the WCAG contrast ratio between colours, the best of a list of candidates, a
// lightness correction that keeps a colour's hue, and the text and badge colour choices of a
// nameplate. Every colour reference is resolved against the nameplate tone table and the
// wearer's custom colours, without ramps, and made opaque. Alpha never affects luminance.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "palette/tone_table.hpp"
#include "util/shared_list.hpp"

namespace brisklume {

inline constexpr double kContrastReadable = 4.5;  // readability class 0 from here on
inline constexpr double kContrastLegible = 3.0;   // class 1 from here on, else class 2
inline constexpr double kContrastMax = 21.0;

inline constexpr std::uint32_t kOpaque = 0xFF000000u;
// Used wherever a candidate list is empty.
inline constexpr std::uint32_t kDefaultCandidates[] = {0xFFFFFFFFu, 0xFF1A1A1Au};
// The tint assumed for a badge without one.
inline constexpr std::uint32_t kDefaultBadgeTint = 0xFFD6D6D6u;

// WCAG relative luminance of each colour.
std::vector<double> relative_luminances(std::span<const std::uint32_t> colors);

// The smallest contrast ratio between `color` and any background; 21 for none.
double min_contrast(std::uint32_t color, std::span<const std::uint32_t> backgrounds);

// The candidate contrasting most with `color` (ties keep the earlier one).
std::uint32_t max_contrast_color(std::uint32_t color, std::span<const std::uint32_t> candidates);

struct ContrastPick {
  std::uint32_t color = 0;
  double contrast = 0.0;
};

// The candidate whose smallest ratio against the backgrounds is largest, with that ratio.
ContrastPick best_contrast_color(std::span<const std::uint32_t> candidates,
                                 std::span<const std::uint32_t> backgrounds);

// `color` itself when it reaches 4.5 against every background; otherwise the colour with its
// OKLCh lightness moved as little as possible to reach 4.5 (or as close as it gets), keeping the
// hue, chroma and `color`'s alpha.
std::uint32_t ensure_contrast(std::uint32_t color, std::span<const std::uint32_t> backgrounds);

// A text colour, shadow or outline setting: 0 none, 1 chosen here, 2 the given reference.
struct TextColorSetting {
  std::uint32_t kind = 0;
  ColorRef color = 0;
};

// The colour fields of a nameplate's text settings. The lists are shared: every variant that
// keeps the bundle's list holds the bundle's own.
struct TextColorSettings {
  SharedList<ColorRef> candidates{};
  SharedList<ColorRef> backdrop_hint{};
  TextColorSetting color{};  // kind 0: the game's own colour, 1: the best candidate, 2: given
  TextColorSetting shadow{};
  TextColorSetting outline{};
};

// The colour fields of a nameplate's badge settings.
struct BadgeColorSettings {
  SharedList<ColorRef> candidates{};
  std::optional<ColorRef> tint{};
  std::uint32_t decoration = 0;  // 0 none, 1 automatic, 2 shadow, 3 outline
  std::optional<ColorRef> decoration_color{};
};

enum ShadowUse : std::uint8_t {
  shadow_leave = 0,
  shadow_remove = 1,
  shadow_always = 2,
  shadow_with_drop = 3,
};

struct TextColorChoice {
  std::uint32_t text_color = 0;     // 0: the game's own text colour
  std::uint32_t shadow_color = 0;   // 0: none
  std::uint32_t outline_color = 0;  // 0: none
  std::uint32_t readability = 0;    // 0 readable, 1 legible, 2 poor
  std::uint8_t shadow_use = shadow_leave;
  bool operator==(const TextColorChoice&) const = default;
};

enum DecorationKind : std::uint32_t {
  decoration_none = 0,
  decoration_shadow = 1,
  decoration_outline = 2,
};

struct AccentColorChoice {
  std::uint32_t tint = 0;  // 0: the badge keeps its own colours
  std::uint32_t decoration_kind = decoration_none;
  std::uint32_t decoration_color = 0;
  bool operator==(const AccentColorChoice&) const = default;
};

// `external_color` (when `has_external_color`) is the host's own text colour.
TextColorChoice choose_text_colors(const TextColorSettings& text, ToneTableView table,
                                   std::span<const std::uint32_t> custom_colors,
                                   std::span<const std::uint32_t> backgrounds,
                                   bool has_external_color, std::uint32_t external_color);

AccentColorChoice choose_accent_colors(const BadgeColorSettings& badge, ToneTableView table,
                                       std::span<const std::uint32_t> custom_colors,
                                       std::span<const std::uint32_t> backgrounds);

// The key of a cached colour choice: the external text colour (if any), the palette identity, the
// hash of the resolved colours and the layout entry.
struct ColorChoiceKey {
  std::optional<std::uint32_t> external_color{};
  std::uint64_t palette_identity = 0;
  std::uint64_t color_hash = 0;
  std::uint32_t layout_id = 0;
  bool operator==(const ColorChoiceKey&) const = default;
};

// The next record from `cursor` on whose `key` equals `key`, or null; the cursor moves past it.
template <class Record>
const Record* next_matching_record(std::span<const Record> records, std::size_t& cursor,
                                   const ColorChoiceKey& key) {
  while (cursor < records.size()) {
    const Record& record = records[cursor++];
    if (record.key == key) return &record;
  }
  return nullptr;
}

}  // namespace brisklume
