// The material object: its settings, and the "nodes" array the node pass reads.
#include <cmath>

#include "issues/issue_location.hpp"
#include "json/json_members.hpp"
#include "nameplate/material/material_reader.hpp"
#include "nameplate/material/slot_ref.hpp"
#include "palette/palettes_file.hpp"

namespace brisklume {

namespace {

// Order of the four numbers is kept as written; a "margins" array of another length is refused
// whole.
constexpr std::size_t kMarginCount = 4;

// A missing "resolution" and "pixel" both give 0, and "smooth" gives 1. A value that is no string
// leaves `text` empty, which equals neither word, so it reaches the issue like an unknown word
// does.
std::uint8_t read_resolution(MaterialContext& context, JsonValue document) {
  const std::optional<JsonValue> value = document.find("resolution");
  if (!value) return 0;
  const std::optional<std::string_view> text = value->string_value();
  if (text == "pixel") return 0;
  if (text == "smooth") return 1;
  push_material_issue(context, IssueCode::material, "resolution");
  return 0;
}

std::optional<std::uint8_t> margin_value(JsonValue value) {
  const std::optional<double> number = value.number_value();
  // Written as a negated >= so that NaN fails too. 0 and 32 pass; -1, 2.5 and 33 do not. The
  // narrowing cast below relies on these tests, as it only ever sees a whole number from 0 to
  // kMaterialMaxMargin.
  if (!number || !(*number >= 0.0) || *number > kMaterialMaxMargin ||
      *number != std::floor(*number)) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(*number);
}

// All four margins are taken or none: a wrong shape or one bad number gives a single issue at
// "margins" and four zeros.
std::array<std::uint8_t, 4> read_margins(MaterialContext& context, JsonValue document) {
  std::array<std::uint8_t, 4> margins{};
  const std::optional<JsonValue> value = document.find("margins");
  if (!value) return margins;
  bool sound = value->is_array() && value->size() == kMarginCount;
  // `sound` starts with the array and size checks, so at(i) is reached only for an array of
  // exactly four, and the loop ends at the first bad number.
  for (std::size_t i = 0; sound && i < kMarginCount; ++i) {
    const std::optional<std::uint8_t> margin = margin_value(value->at(i));
    sound = margin.has_value();
    margins[i] = margin.value_or(0);
  }
  if (sound) return margins;
  push_issue(context.report,
             with_value_detail(material_issue(IssueCode::material_margins, context.file, "margins"),
                               "limit", kMaterialMaxMargin));
  // Fresh zeros rather than `margins`, which may be partly filled: [4, 8, -1, 2] has left 4, 8, 0,
  // 0 in it by now.
  return {};
}

// An absent or null "outline" means none and pushes nothing. A value that is no string or no slot
// reference also gives none, but with an issue, so the two cases differ only in the report.
std::optional<std::uint32_t> read_outline(MaterialContext& context, JsonValue document) {
  const std::optional<JsonValue> value = document.find("outline");
  if (!value || value->is_null()) return std::nullopt;
  const std::optional<std::string_view> text = value->string_value();
  const std::optional<SlotRef> ref =
      text ? parse_slot_ref(context.lookup.palettes, *text) : std::nullopt;
  if (ref) return packed_tone(*ref);
  push_material_issue(context, IssueCode::material, "outline");
  return std::nullopt;
}

// Sorts the elements into two lists, trying each string as a hex colour first and as a slot
// reference second. Order is kept within each list but not between colours and slots. A bad
// element gets an issue of its own and the rest are still read.
void read_tone_hint(MaterialContext& context, JsonValue document, MaterialSettings& settings) {
  const std::optional<JsonValue> value = document.find("toneHint");
  if (!value) return;
  if (!value->is_array()) {
    push_material_issue(context, IssueCode::material, "toneHint");
    return;
  }
  for (std::size_t i = 0; i < value->size(); ++i) {
    const std::optional<std::string_view> text = value->at(i).string_value();
    if (text) {
      if (const std::optional<std::uint32_t> color = parse_hex_color(*text)) {
        settings.tone_hint_colors.push_back(*color);
        continue;
      }
      if (const std::optional<SlotRef> ref = parse_slot_ref(context.lookup.palettes, *text)) {
        settings.tone_hint_slots.push_back(packed_tone(*ref));
        continue;
      }
    }
    // Reached only when neither parse took the element, since both successes continue the loop
    // above.
    push_material_issue(context, IssueCode::material,
                        element_location({context.file, "toneHint"}, i).pointer);
  }
}

}  // namespace

// The settings are read before "nodes" is looked at, so their problems are reported even when the
// node array is then refused.
std::optional<MaterialObject> read_material_object(MaterialContext& context, JsonValue document) {
  if (!document.is_object()) {
    push_material_issue(context, IssueCode::material, "");
    return std::nullopt;
  }
  check_unknown_keys(context.report, context.file, "", document,
                     {"resolution", "margins", "outline", "emissive", "toneHint", "nodes"});
  MaterialObject object;
  MaterialSettings& settings = object.settings;
  settings.resolution = read_resolution(context, document);
  settings.margins = read_margins(context, document);
  settings.emissive = get_bool_member(context.report, document, "emissive",
                                      IssueLocation{context.file, ""}, IssueCode::material, false);
  settings.outline = read_outline(context, document);
  read_tone_hint(context, document, settings);

  const std::optional<JsonValue> nodes = document.find("nodes");
  // Without "nodes" the settings still go back; read_stages then works on an empty node list and
  // ends at its output count.
  if (!nodes) return object;
  if (!nodes->is_array()) {
    push_material_issue(context, IssueCode::material, "nodes");
    return object;
  }
  // Tested before any element is read: 64 elements pass, 65 give an issue holding both the size
  // and the limit.
  if (nodes->size() > kMaterialMaxNodes) {
    push_issue(context.report,
               with_value_detail(with_value_detail(material_issue(IssueCode::material_nodes,
                                                                  context.file, "nodes"),
                                                   "nodes", static_cast<double>(nodes->size())),
                                 "limit", static_cast<double>(kMaterialMaxNodes)));
    return std::nullopt;
  }
  object.nodes = nodes;
  return object;
}

}  // namespace brisklume
