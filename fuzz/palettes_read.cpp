// Any text read as palettes.json: no crash, at most 32 slots whose tone counts match their tones,
// colorway entries that point at existing slots, and every colour lookup of the result in bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "palette/palettes_file.hpp"
#include "palette/recolor.hpp"
#include "util/utf8.hpp"

namespace {

using namespace brisklume;

// Aborts directly instead of using assert, so a broken rule still ends the run in a build with
// NDEBUG defined.
void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  IssueReport report(true);
  PaletteSet palettes;
  const bool complete = read_palettes_text(text, report, palettes);
  // The implication goes one way only: an incomplete read may still leave slots behind, and every
  // check below runs on whatever was left.
  require(!complete || !palettes.slots.empty());
  require(palettes.slots.size() <= kPaletteMaxSlots);
  require(palettes.tone_counts.size() == palettes.slots.size());
  for (std::size_t i = 0; i < palettes.slots.size(); ++i) {
    require(palettes.tone_counts[i] == palettes.slots[i].tones.size());
    require(palettes.slots[i].tones.size() <= kTonesPerSlot);
  }
  for (const Colorway& colorway : palettes.colorways) {
    for (const ColorwayTones& entry : colorway.entries) require(entry.slot < palettes.slots.size());
  }
  for (const Issue& issue : report.issues()) {
    require(issue.level == Severity::error);
    require(is_valid_utf8(issue.path));
    for (const IssueName& name : issue.names) require(is_valid_utf8(name.text));
  }

  const std::uint16_t colorways = static_cast<std::uint16_t>(palettes.colorways.size());
  // The index runs one past the last colorway, so a choice that names no colorway is tried too.
  // With 2 colorways it takes 0, 1 and 2; with none, just 0. The bound of 4 caps the work per
  // input.
  for (std::uint16_t index = 0; index <= colorways && index < 4; ++index) {
    const ColorwayChoice choice{true, index};
    const CustomColor custom[] = {{0, 0x3366CC}, {1, 0x808080}, {31, 0xFF0000}};
    const ToneTable table = recolor_tone_table(palettes, choice, custom);
    // Each slot takes a full stride of kTonesPerSlot entries however few tones it has, which is
    // why the real tone counts are passed on separately below.
    require(table.size() == palettes.slots.size() * kTonesPerSlot);
    const NameplateToneTable nameplate = nameplate_tone_table(table, palettes.tone_counts);
    const auto ramps = slot_ramps(palettes, choice);
    // Slots 0 to 31 are asked for even when the palette has fewer, and the counts include zero.
    // The colours are discarded because only the memory accesses matter here.
    for (std::uint32_t slot = 0; slot < 32; ++slot) {
      for (std::uint32_t count : {0u, 1u, 2u, 7u, 2047u}) {
        (void)resolve_color_ref(ramp_sample_ref(slot, 1023, count), nameplate, {}, ramps);
      }
    }
  }
  return 0;
}
