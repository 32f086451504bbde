/*
 * Compares the number of tones each colorway gives a slot with the slot's own count, for the slots
 * whose tones are walked in full. The slot lists are moved out of the context, so the check has to
 * run after the fills and cycles have filled them, and a second run finds nothing to compare.
 * Mismatches are gathered in one loop and turned into issues in the next, in colorway order.
 */
#include "nameplate/format/colorway_tones.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "nameplate/format/field_readers.hpp"

namespace brisklume {

namespace {

// The slots whose whole tone list is walked: the fills' gradient slots, then the cycled slots
// not among them, each once. Both lists are taken out of the context.
std::vector<std::uint8_t> take_used_slots(NameplateLoadContext& context) {
  std::vector<std::uint8_t> used = std::exchange(context.gradient_slots, {});
  for (const std::uint8_t slot : std::exchange(context.cycled_slots, {})) {
    if (std::find(used.begin(), used.end(), slot) == used.end()) used.push_back(slot);
  }
  return used;
}

struct Finding {
  const Colorway* colorway = nullptr;
  const ColorwayTones* tones = nullptr;
  std::uint8_t base = 0;
};

}  // namespace

void check_colorway_tones(NameplateLoadContext& context) {
  const std::vector<std::uint8_t> used = take_used_slots(context);
  const PaletteSet& palettes = context.reader.palettes;
  std::vector<Finding> findings;
  for (const Colorway& colorway : palettes.colorways) {
    for (const ColorwayTones& tones : colorway.entries) {
      // A slot beyond the counts has base 0, so any tones given for it are a mismatch and an empty
      // list is not.
      const std::uint8_t base =
          tones.slot < palettes.tone_counts.size() ? palettes.tone_counts[tones.slot] : 0;
      if (std::find(used.begin(), used.end(), tones.slot) != used.end() &&
          tones.tones.size() != base) {
        // Both pointers reach into the reader's palettes, so the colorways must not change before
        // the second loop is done.
        findings.push_back({&colorway, &tones, base});
      }
    }
  }
  const IssueLocation colorways{"palettes.json", "colorways"};
  for (const Finding& finding : findings) {
    const std::uint8_t slot = finding.tones->slot;
    // The same bounds guard as for the count: a slot beyond the list is reported with an empty id.
    const std::string_view slot_id =
        slot < palettes.slots.size() ? std::string_view(palettes.slots[slot].id) : "";
    const IssueLocation at =
        child_location(child_location(colorways, finding.colorway->name), slot_id);
    Issue issue = with_name_detail(new_error_issue(at, IssueCode::colorway_tones), "slot", slot_id);
    issue = with_value_detail(std::move(issue), "tones",
                              static_cast<double>(finding.tones->tones.size()));
    raise_excused(context, with_value_detail(std::move(issue), "base", finding.base));
  }
}

}  // namespace brisklume
