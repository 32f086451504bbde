/*
 * Cuts an optional bracketed tone off the end of the text, finds the remaining id among the
 * palette's slots and checks the tone against that slot. Refusals return nothing and push no
 * issue, so reporting is up to the caller.
 */
#include "nameplate/material/slot_ref.hpp"

#include <algorithm>

#include "container/manifest_container.hpp"
#include "util/ascii.hpp"
#include "util/fault.hpp"

namespace brisklume {

namespace {

inline constexpr std::size_t kToneMaxDigits = 2;

}  // namespace

std::optional<SlotRef> parse_slot_ref(const PaletteSet& palettes, std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string_view id = text;
  std::uint32_t tone = 0;
  if (text.back() == ']') {
    const std::size_t open = text.find('[');
    if (open == std::string_view::npos) return std::nullopt;
    // Drops both brackets: "accent[03]" has 10 characters with '[' at 6, which leaves the 2 digits
    // "03" and tone 3.
    const std::string_view digits = text.substr(open + 1, text.size() - open - 2);
    if (digits.empty() || digits.size() > kToneMaxDigits ||
        !std::all_of(digits.begin(), digits.end(), ascii_is_digit)) {
      return std::nullopt;
    }
    for (const char digit : digits) tone = tone * 10 + static_cast<std::uint32_t>(digit - '0');
    id = text.substr(0, open);
  }
  if (!is_valid_bundle_id(id)) return std::nullopt;
  const auto slot = std::find_if(palettes.slots.begin(), palettes.slots.end(),
                                 [id](const PaletteSlot& candidate) { return candidate.id == id; });
  if (slot == palettes.slots.end()) return std::nullopt;
  const auto index = static_cast<std::size_t>(slot - palettes.slots.begin());
  const std::uint32_t tone_count = checked_at(palettes.tone_counts, index);
  // A slot with no tones refuses even the implied tone 0.
  if (tone >= kTonesPerSlot || tone >= tone_count) return std::nullopt;
  return SlotRef{static_cast<std::uint32_t>(index), tone, tone_count};
}

}  // namespace brisklume
