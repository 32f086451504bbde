#pragma once
// Colours as nameplate files write them: a palette slot's id with an optional tone in brackets
// ("primary", "primary[3]") or, where a reader allows it, a literal "#rrggbb"/"#aarrggbb". Each
// becomes a ColorRef: slot * 16 + tone, or 0x10000000 | the colour's index in the bundle's
// literal colour table (distinct colours, first use first).
//
//   ColorRefRead read = read_color_ref(context, text, /*literals=*/false);
//   std::optional<ColorRef> color = accept_color_ref(context.report(), read, at, IssueCode::layer);
//
// read_color_ref only says why it refused; the caller decides whether and where that is
// reported. The member readers read a MemberList: a member without a location (one taken over
// from the bundle's base object) was checked where it was written, so it is read silently.
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "issues/issue.hpp"
#include "issues/issue_location.hpp"
#include "issues/issue_report.hpp"
#include "issues/lazy_location.hpp"
#include "nameplate/format/load_context.hpp"
#include "nameplate/format/member_list.hpp"
#include "palette/contrast.hpp"
#include "palette/tone_table.hpp"
#include "util/shared_list.hpp"

namespace brisklume {

// A tone index is one or two decimal digits.
inline constexpr std::size_t kMaxToneDigits = 2;

struct IndexedTarget {
  std::string_view name;  // a part of the text read
  std::uint8_t index = 0;
};

// "name" or "name[d]"/"name[dd]" with a valid id as the name; the index is 0 without brackets.
std::optional<IndexedTarget> parse_indexed_target(std::string_view text);

// The position of the first palette slot with this id, when it fits a byte.
std::optional<std::uint8_t> find_palette_slot(const PaletteSet& palettes, std::string_view id);

// Why a colour text was refused: the details of the issue, without its code and path yet.
struct ColorRefRefusal {
  std::vector<IssueName> names{};
  std::vector<IssueValue> values{};
  bool operator==(const ColorRefRefusal&) const = default;
};

using ColorRefRead = std::variant<ColorRef, ColorRefRefusal>;

// With literals allowed a "#" text is a literal colour, added to the context's literal table
// when new. Refusals: "color" = the text (no such form), "slot" = the name (no such slot), or
// "slot" with "tone" and "tones" (the tone is past the slot's tone count).
ColorRefRead read_color_ref(NameplateLoadContext& context, std::string_view text,
                            bool literals_allowed);

// The reference, or none after pushing the refusal as an error with `code` at `location`.
std::optional<ColorRef> accept_color_ref(IssueReport& report, const ColorRefRead& read,
                                         const LazyLocation& location, IssueCode code);

// accept_color_ref at a member's location; a refusal of a member without one gives none silently.
std::optional<ColorRef> accept_member_color(IssueReport& report, const ColorRefRead& read,
                                            const std::optional<IssueLocation>& location,
                                            IssueCode code);

// The first member named `key`: an array of colour texts (literals allowed) replaces `fallback`
// with the colours that read, even when some did not (each such element is an error with `code`
// at "<member>[i]"). An empty array where not allowed, or another value, is an error at the
// member and gives `fallback`; so does an absent member, silently.
SharedList<ColorRef> read_color_ref_list(NameplateLoadContext& context, const MemberList& members,
                                         std::string_view key, IssueCode code, bool empty_allowed,
                                         SharedList<ColorRef> fallback);

// The first member named `key`: "none" and "auto" set the kind (0, 1) and keep `fallback`'s
// colour, any other text is a colour (kind 2, literals allowed). A refused text or a value that
// is not text is an error with `code` at the member and gives `fallback`.
TextColorSetting read_text_color(NameplateLoadContext& context, const MemberList& members,
                                 std::string_view key, IssueCode code, TextColorSetting fallback);

}  // namespace brisklume
