#pragma once
// How a nameplate draws the player's name: who draws it (the game, the game with letters moved by
// the library, or the library alone), how the name's own formatting is treated, and the letter
// program. The colours of the text live beside the style in the variant's TextColorSettings, the
// form the runtime's colour choice reads.
//
//   TextStyle style{};
//   TextColorSettings colors{};
//   read_text_style(context, collect_members(text_object, at), style, colors);
//   style.letter_program = read_letter_program(context, motion, style.mode, motion_at);
//
// A member without a location (one a variant takes over from the bundle's "text") is read like
// the others but reported never: its problems were reported with the bundle's own style.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "nameplate/format/load_context_fwd.hpp"
#include "nameplate/format/member_list.hpp"
#include "palette/contrast.hpp"

namespace brisklume {

enum class TextMode : std::uint8_t { vanilla = 0, motion = 1, owned = 2 };

enum class TextFormatting : std::uint8_t { adjust = 0, keep = 1, override = 2 };

struct TextStyle {
  std::optional<std::uint32_t> letter_program{};  // index into the bundle's programs
  TextMode mode = TextMode::vanilla;
  TextFormatting formatting = TextFormatting::adjust;
  bool operator==(const TextStyle&) const = default;
};

// The keys a "text" object may hold, for check_unknown_keys.
inline constexpr std::array<std::string_view, 8> kTextStyleKeys = {
    "mode", "color", "shadow", "outline", "formatting", "candidates", "backdropHint", "motion"};

// Replaces every field of `style` and `colors` that a valid member sets; a rejected or absent
// member leaves its field. "motion" is only checked for its type (text or null) here; the letter
// program passes through.
void read_text_style(NameplateLoadContext& context, const MemberList& members, TextStyle& style,
                     TextColorSettings& colors);

}  // namespace brisklume
