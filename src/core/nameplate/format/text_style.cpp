/*
 * Reads the text style members into a TextStyle and a TextColorSettings, starting from the values
 * the caller put there. The mode and formatting are overwritten only when their member names a
 * known choice. The colours and colour lists are passed to their readers as current values and
 * replaced by what comes back.
 */
#include "nameplate/format/text_style.hpp"

#include <array>
#include <utility>

#include "nameplate/format/color_ref.hpp"
#include "nameplate/format/load_context.hpp"

namespace brisklume {

namespace {

// Positions are cast straight to TextMode, and those of the next list to TextFormatting, so both
// orders must follow the enums.
constexpr std::array<std::string_view, 3> kModeNames = {"vanilla", "motion", "owned"};
constexpr std::array<std::string_view, 3> kFormattingNames = {"adjust", "keep", "override"};

}  // namespace

void read_text_style(NameplateLoadContext& context, const MemberList& members, TextStyle& style,
                     TextColorSettings& colors) {
  IssueReport& report = context.report();
  if (const MemberEntry* mode = members.find("mode")) {
    if (const auto index = read_member_choice(report, *mode, kModeNames, IssueCode::text)) {
      style.mode = static_cast<TextMode>(*index);
    }
  }
  if (const MemberEntry* formatting = members.find("formatting")) {
    if (const auto index =
            read_member_choice(report, *formatting, kFormattingNames, IssueCode::text)) {
      style.formatting = static_cast<TextFormatting>(*index);
    }
  }
  colors.color = read_text_color(context, members, "color", IssueCode::text, colors.color);
  colors.shadow = read_text_color(context, members, "shadow", IssueCode::text, colors.shadow);
  colors.outline = read_text_color(context, members, "outline", IssueCode::text, colors.outline);
  colors.candidates = read_color_ref_list(context, members, "candidates", IssueCode::text,
                                          /*empty_allowed=*/false, std::move(colors.candidates));
  colors.backdrop_hint =
      read_color_ref_list(context, members, "backdropHint", IssueCode::text,
                          /*empty_allowed=*/true, std::move(colors.backdrop_hint));
  if (const MemberEntry* motion = members.find("motion")) {
    // Only the type is checked: a string or null passes, and the value is not stored here.
    if (!motion->value.is_string() && !motion->value.is_null()) {
      push_at_member(report, motion->location, IssueCode::letter_program);
    }
  }
}

}  // namespace brisklume
