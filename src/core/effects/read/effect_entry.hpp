#pragma once
// Effect entries of the "emitters" and "effects" sections, and the places and palette tints that
// entries, trails and particle items name.
#include <optional>
#include <string>
#include <string_view>

#include "effects/read/effect_sections.hpp"
#include "json/json_value.hpp"

namespace brisklume {

// The text when it holds a colon, else "minecraft:" and the text.
std::string namespaced_id(std::string_view text);

// One effect entry at `pointer`, or none after its issue (or silently, for a particle file that
// was refused).
std::optional<EffectEntry> read_emitter_entry(EffectSectionReader& reader, JsonValue value,
                                              std::string_view pointer);

// Where a member names a place: a model locator first, then an attach point; no member gives
// `fallback`. Failure pushes locator_missing (a name of neither) or effect_invalid (not a text).
std::optional<AnchorKey> resolve_effect_locator(EffectSectionReader& reader,
                                                std::optional<JsonValue> member,
                                                AttachSlot fallback, std::string_view pointer);

// {"slot": 0..255, "tone": 0..255} as a palette tint; anything else pushes effect_invalid and
// gives the white colour.
EffectTint read_tint_palette(EffectSectionReader& reader, JsonValue value,
                             std::string_view pointer);

}  // namespace brisklume
