#pragma once
// The letter program: an expression in the "text" object's "motion" that the runtime evaluates
// once per letter of the name. Only a style that moves or owns the letters runs it.
//
//   style.letter_program = read_letter_program(context, motion, style.mode, motion_at);
//   check_letter_program_runs(context, motion, style.mode);   // the bundle's own style only
//
// Both findings here (a motion program writing outputs only an owned style draws, and a program
// no style runs) are advice: excused errors, recorded only when the report keeps all issues.
#include <cstdint>
#include <optional>
#include <string_view>

#include "issues/issue_location.hpp"
#include "json/json_value.hpp"
#include "nameplate/format/load_context_fwd.hpp"
#include "nameplate/format/text_style.hpp"

namespace brisklume {

// The text of member "motion" of a "text" object, or none when it is absent or no text.
std::optional<std::string_view> motion_text(std::optional<JsonValue> text_object);

// None for no text, a blank text or the vanilla mode (nothing reported); else the index of the
// compiled program, or none after its compile issues at `location`.
std::optional<std::uint32_t> read_letter_program(NameplateLoadContext& context,
                                                 std::optional<std::string_view> text,
                                                 TextMode mode, const IssueLocation& location);

// A non-blank `motion` under the vanilla mode while no "text" object of the bundle or its variants
// asks for motion or owned letters (the context's owned_text): the excused letter_program error at
// manifest.json#text.motion.
void check_letter_program_runs(NameplateLoadContext& context,
                               std::optional<std::string_view> motion, TextMode mode);

}  // namespace brisklume
