// Any bytes after the first read by the flag, text style or badge readers over a fixed context
// (palette slots red and blue, layers body0, spark and body1). Bit 0 of the first byte chooses the
// report mode; bits 1 and 2 the reader: 0 the "flags" array of flags.json (or one element when
// the value is no array), 1 the manifest's "text" object and its letter program, 2 the "badge"
// object, 3 the same bytes as a variant's "text" and "badge" over fixed bundle objects. Every
// record stays within its bounds: flags have valid unique ids, weights, widths and overrides
// whose rows add up; styles hold only known modes and kinds; a badge placed along an edge has its
// position, edge and follow; every issue is a valid UTF-8 error.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "../tests/core/nameplate/format/nameplate_context_fixture.hpp"
#include "container/manifest_container.hpp"
#include "json/json_limited.hpp"
#include "nameplate/format/badge_style.hpp"
#include "nameplate/format/flag_reader.hpp"
#include "nameplate/format/letter_program.hpp"
#include "nameplate/format/load_context.hpp"
#include "nameplate/format/text_style.hpp"
#include "nameplate/nameplate_limits.hpp"
#include "util/utf8.hpp"

namespace {

using namespace brisklume;

// Stands in for the bundle's own "text" in reader 3. It has a mode, colours and a motion program,
// so a variant that names only one of these is merged over an object that already holds the
// others.
constexpr std::string_view kBundleText =
    R"({"mode":"motion","color":"red[1]","candidates":["blue"],"motion":"v.x = q.glyph_index;"})";
// Holds the members check_badge ties together: "of" names a body layer of set_up, and a follow
// other than none goes with it.
constexpr std::string_view kBundleBadge =
    R"({"placement":"placed","anchor":"top","follow":"line","of":"body1","at":0.5,"tint":"red"})";

// Aborts in release builds too, where an assert may be compiled out; the abort is what makes the
// fuzzer keep the input.
void require(bool condition) {
  if (!condition) std::abort();
}

// The order fixes the indices the checks rely on: body0 is layer 0, spark 1 and body1 2. The
// sprite sits between the bodies so that an index counted among bodies only (1 for body1) would
// land on spark and fail check_badge.
void set_up(NameplateLoadContext& context) {
  testing::add_palette_slot(context, "red", 4);
  testing::add_palette_slot(context, "blue", 4);
  for (const auto& [id, kind] :
       {std::pair{"body0", LayerKind::body}, std::pair{"spark", LayerKind::sprite},
        std::pair{"body1", LayerKind::body}}) {
    LayerEntry entry{};
    entry.id = id;
    entry.kind = kind;
    context.layer_entries.push_back(entry);
  }
}

// Each slot spans 16 reference numbers, so the two slots of set_up allow 0 to 31. Adding a slot
// there means raising the 2 here.
bool palette_ref(ColorRef color) {
  return color < 2 * 16;
}

void check_flags(const NameplateLoadContext& context) {
  for (std::size_t i = 0; i < context.flags.size(); ++i) {
    const NameplateFlag& flag = context.flags[i];
    require(is_valid_bundle_id(flag.id));
    // Compares with the flags before it only, which still covers each pair once: flag 2 is held
    // against 0 and 1.
    for (std::size_t j = 0; j < i; ++j) require(context.flags[j].id != flag.id);
    for (const FlagBand& band : flag.bands) {
      require(palette_ref(band.color));
      require(band.weight >= 1 && band.weight <= nameplate_band_weight);
    }
    if (flag.overlay) {
      require(static_cast<int>(flag.overlay->kind) <= 2);
      require(flag.overlay->width >= 1 && flag.overlay->width <= nameplate_overlay_width);
      for (const ColorRef color : flag.overlay->colors) require(palette_ref(color));
    }
    for (const RowsOverride& rows : flag.rows_overrides) {
      // An override replaces the bands' rows one for one, so it needs as many entries as the flag
      // has bands, and it makes sense only for a flag split along rows.
      require(rows.band_rows.size() == flag.bands.size());
      require(flag.axis == FlagAxis::rows);
      // Summed in 64 bits so that the 16-bit counts cannot wrap round to a matching total. For
      // rows 8 over three bands, 3 + 2 + 3 passes and 3 + 2 + 2 aborts.
      std::uint64_t sum = 0;
      for (const std::uint16_t band_rows : rows.band_rows) {
        require(band_rows >= 1);
        sum += band_rows;
      }
      require(sum == rows.rows);
    }
    require(flag.axis == FlagAxis::rows || flag.axis == FlagAxis::columns);
  }
}

void check_text(const NameplateLoadContext& context, const TextStyle& style,
                const TextColorSettings& colors) {
  require(static_cast<int>(style.mode) <= 2 && static_cast<int>(style.formatting) <= 2);
  // The program is held as an index into the context's list, so it must be checked against the
  // same context that read it.
  if (style.letter_program) require(*style.letter_program < context.programs.size());
  for (const TextColorSetting& setting : {colors.color, colors.shadow, colors.outline}) {
    require(setting.kind <= 2);
  }
}

void check_badge(const NameplateLoadContext& context, const BadgeStyle& style,
                 const BadgeColorSettings& colors) {
  require(static_cast<int>(style.placement) <= 3);
  // kNoAnchor is a marker outside the normal range, so it has to be let through by name.
  require(style.anchor < kAnchorCount || style.anchor == kNoAnchor);
  require(std::abs(style.offset.x) <= kMaxBadgeOffset &&
          std::abs(style.offset.y) <= kMaxBadgeOffset);
  require(style.follow == BadgeFollow::outside || style.follow == BadgeFollow::line ||
          style.follow == BadgeFollow::none);
  // With the layers of set_up only 0 and 2 pass, as 1 is the sprite. A badge tied to a body must
  // also say how it follows it.
  if (style.of) {
    require(*style.of < context.layer_entries.size());
    require(context.layer_entries[*style.of].kind == LayerKind::body);
    require(style.follow != BadgeFollow::none);
  }
  if (style.placement == BadgePlacement::placed_at) {
    // Presence is tested before the value is read. Both ends of the edge, 0.0 and 1.0, are
    // allowed, and only the first four anchors count as edges here.
    require(style.at && *style.at >= 0.0 && *style.at <= 1.0);
    require(style.anchor < 4 && style.follow != BadgeFollow::none);
  }
  if (style.placement == BadgePlacement::placed) require(style.anchor != kNoAnchor);
  require(colors.decoration <= 3);
  // A decoration colour may be held only with decorations 2 and 3; with 0 or 1 it must be absent.
  // The reverse is not demanded.
  if (colors.decoration_color) require(colors.decoration == 2 || colors.decoration == 3);
}

std::optional<std::string_view> motion_text(const MemberList& members) {
  const MemberEntry* motion = members.find("motion");
  return motion != nullptr ? motion->value.string_value() : std::nullopt;
}

// The style is read first because the letter program is read for the mode it leaves in style.mode.
// The program is assigned afresh on each call, so a second call over the same style does not keep
// the first call's index.
void read_text(NameplateLoadContext& context, const MemberList& members, TextStyle& style,
               TextColorSettings& colors) {
  read_text_style(context, members, style, colors);
  style.letter_program = read_letter_program(context, motion_text(members), style.mode,
                                             child_location(members.location, "motion"));
  check_text(context, style, colors);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool keep_all = (data[0] & 1) != 0;
  // Byte 5 (binary 101) gives a full report and reader 2, the badge.
  const int reader = (data[0] >> 1) & 3;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  testing::NameplateContextFixture fixture(keep_all);
  NameplateLoadContext& context = fixture.context;
  set_up(context);
  // Text that does not parse ends the run here, so the checks below work on a real root. The
  // document has to outlive root and the member lists taken from it.
  const std::optional<JsonDocument> document =
      parse_json_limited(text, "manifest.json", context.report());
  if (!document) return 0;
  const JsonValue root = document->root();

  if (reader == 0) {
    const IssueLocation flags_at{"flags.json", "flags"};
    if (root.is_array()) {
      read_flag_list(context, root, flags_at);
    } else if (auto flag = read_flag(context, root, flags_at, 0)) {
      // read_flag hands the flag back instead of storing it, so it is added here for check_flags
      // to find.
      context.flags.push_back(std::move(*flag));
    }
    check_flags(context);
  } else if (reader == 1) {
    // A root that is no object is passed on as an absent one, so the reader also runs with no
    // members to read.
    const MemberList members = collect_members(
        root.is_object() ? std::optional(root) : std::nullopt, {"manifest.json", "text"});
    // Bit 3 matters to this reader only: byte 10 (binary 1010) picks reader 1 with owned text.
    context.owned_text = (data[0] & 8) != 0;
    TextStyle style{};
    TextColorSettings colors{};
    read_text(context, members, style, colors);
    // Runs after read_text because it needs the mode that call filled in.
    check_letter_program_runs(context, motion_text(members), style.mode);
  } else if (reader == 2) {
    const MemberList members = collect_members(
        root.is_object() ? std::optional(root) : std::nullopt, {"manifest.json", "badge"});
    BadgeStyle style{};
    BadgeColorSettings colors{};
    read_badge(context, members, style, colors, BadgeRead::placement_and_colors);
    check_badge(context, style, colors);
  } else if (root.is_object()) {
    // Both bundle documents are named locals so that they outlive the member lists built and
    // merged from their roots.
    const JsonDocument bundle_text = testing::parse_document(std::string(kBundleText));
    const JsonDocument bundle_badge = testing::parse_document(std::string(kBundleBadge));
    TextStyle text_style{};
    TextColorSettings text_colors{};
    read_text(context, collect_members(bundle_text.root(), {"manifest.json", "text"}), text_style,
              text_colors);
    const MemberList text_members =
        merge_members(bundle_text.root(), root, {"manifest.json", "variants.v.text"});
    // Reads into the same style and colours as the bundle's pass, so the merged object is applied
    // over settings already filled, not over fresh ones.
    read_text(context, text_members, text_style, text_colors);

    BadgeStyle badge_style{};
    BadgeColorSettings badge_colors{};
    read_badge(context, collect_members(bundle_badge.root(), {"manifest.json", "badge"}),
               badge_style, badge_colors, BadgeRead::placement_and_colors);
    const MemberList badge_members =
        merge_members(bundle_badge.root(), root, {"manifest.json", "variants.v.badge"});
    // Taken between the two reads: it holds the bundle's placement, which a colours-only read of
    // the variant must leave exactly as it was.
    const BadgeStyle before = badge_style;
    const BadgeRead read = badge_read_for(badge_members);
    read_badge(context, badge_members, badge_style, badge_colors, read);
    if (read == BadgeRead::colors_only) require(badge_style == before);
    check_badge(context, badge_style, badge_colors);
  }

  // Counted for the comparison after the loop: an excused error is still a reported one, so there
  // can be no more excused than listed.
  std::size_t errors = 0;
  for (const Issue& issue : context.report().issues()) {
    require(issue.level == Severity::error);
    require(is_valid_utf8(issue.path));
    for (const IssueName& name : issue.names) require(is_valid_utf8(name.text));
    ++errors;
  }
  require(context.excused_errors <= errors);
  return 0;
}
