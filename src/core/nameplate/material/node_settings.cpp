// The settings of each kind, read in the order of the kind's settings table, and the things they
// name resolved against the material's lookup.
#include <algorithm>
#include <cstdint>

#include "nameplate/material/material_expression.hpp"
#include "nameplate/material/material_literal.hpp"
#include "nameplate/material/node_kinds.hpp"
#include "nameplate/material/node_settings_reader.hpp"
#include "nameplate/material/slot_ref.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

using enum NodeKind;

// A Sprite's sheet holds at most this many pixels over all its frames.
constexpr std::uint64_t kSpriteMaxPixels = 4096;
// An atlas sprite id is namespace:path.
constexpr std::size_t kAtlasNamespaceMax = 64;
constexpr std::size_t kAtlasPathMax = 128;

bool is_lower_digit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The length limit is inclusive and an empty part fails. `extra` lists the punctuation allowed
// besides lower-case letters and digits.
bool atlas_part_is_valid(std::string_view part, std::size_t max, std::string_view extra) {
  return !part.empty() && part.size() <= max && std::all_of(part.begin(), part.end(), [&](char c) {
    return is_lower_digit(c) || extra.find(c) != std::string_view::npos;
  });
}

bool is_atlas_sprite_id(std::string_view text) {
  // Splits at the first colon. A second one falls into the path, where it is not an allowed
  // character, so "a:b:c" is refused. "minecraft:block/stone" passes, because the slash is in the
  // path; in the namespace it would fail.
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  return atlas_part_is_valid(text.substr(0, colon), kAtlasNamespaceMax, "-._") &&
         atlas_part_is_valid(text.substr(colon + 1), kAtlasPathMax, "-./_");
}

void push_named_setting(NodeSettingsReader& reader, IssueCode code, std::string_view key,
                        std::string_view detail, std::string_view text) {
  push_issue(reader.context().report,
             with_name_detail(reader.setting_issue(code, key), detail, text));
}

void read_slot_setting(NodeSettingsReader& reader, MaterialNode& node, std::string_view key) {
  const std::optional<std::string> text = reader.read_required_text_setting(key);
  if (!text) return;
  const std::optional<SlotRef> ref = parse_slot_ref(reader.context().lookup.palettes, *text);
  // The slot fields are written together after a successful parse, so a refused reference leaves
  // all three at their defaults.
  if (!ref) {
    push_named_setting(reader, IssueCode::node_setting, key, "slot", *text);
    return;
  }
  node.slot = ref->slot;
  node.tone = ref->tone;
  // The parser accepts slots with more than 16 tones but no tone above 15. A slot of 20 tones is
  // stored as 16, and the tone stays below the stored count.
  node.tone_count = std::clamp<std::uint32_t>(ref->tone_count, 1, 16);
}

void read_constant(NodeSettingsReader& reader, MaterialNode& node, std::string_view key) {
  // A literal need not be text, so the raw value is fetched here and the missing case is reported
  // by hand instead of through the required-text helper.
  const std::optional<JsonValue> value = reader.mark_setting_used(key);
  if (!value) {
    reader.push_at(IssueCode::node_required, key);
    return;
  }
  node.literal = read_literal(*value);
  if (!node.literal) reader.push_at(IssueCode::node_setting, key);
}

void read_node_param(NodeSettingsReader& reader, MaterialNode& node, std::string_view key) {
  const std::optional<std::string> text = reader.read_required_text_setting(key);
  if (!text) return;
  const std::span<const NameplateParam> params = reader.context().lookup.params;
  // The first parameter with the name wins. The node stores its position in lookup.params, so that
  // list must keep its order for as long as the node is used.
  const auto found = std::find_if(params.begin(), params.end(),
                                  [&](const NameplateParam& param) { return param.name == *text; });
  if (found == params.end()) {
    push_named_setting(reader, IssueCode::node_param, key, "param", *text);
    return;
  }
  node.param = static_cast<std::uint32_t>(found - params.begin());
}

void read_sprite(NodeSettingsReader& reader, MaterialNode& node, std::string_view key) {
  const std::optional<std::string> text = reader.read_required_text_setting(key);
  if (!text) return;
  const std::span<const SpriteSheet> sheets = reader.context().lookup.sprites;
  const auto found = std::find_if(sheets.begin(), sheets.end(), [&](const SpriteSheet& sheet) {
    // A sheet that has the right name but is not loaded is passed over, which makes it the same as
    // an unknown name.
    return sheet.loaded && sheet.name == *text;
  });
  std::uint64_t pixels = 0;
  if (found != sheets.end()) {
    // The products saturate rather than wrap, so huge dimensions cannot come out as a small number
    // that fits under the limit.
    pixels = saturating_mul<std::uint64_t>(
        saturating_mul<std::uint64_t>(found->frames.size(), found->frame_width),
        found->frame_height);
  }
  // One test covers an unknown name, a sheet without pixels (both give 0) and an oversized sheet.
  // Sixteen frames of 16 by 16 make 4096 and pass; a seventeenth makes 4352 and is refused.
  if (pixels < 1 || pixels > kSpriteMaxPixels) {
    push_issue(reader.context().report,
               with_value_detail(with_name_detail(reader.setting_issue(IssueCode::node_sprite, key),
                                                  "sprite", *text),
                                 "limit", static_cast<double>(kSpriteMaxPixels)));
    return;
  }
  // `found` cannot be the end here, since an unknown name left the pixel count at 0 and returned
  // above.
  node.sprite = static_cast<std::uint32_t>(found - sheets.begin());
}

// BundleTexture, VanillaTexture and AtlasSprite: each names its texture by text.
void read_texture(NodeSettingsReader& reader, MaterialNode& node, std::string_view key) {
  const std::optional<std::string> text = reader.read_required_text_setting(key);
  if (!text) return;
  // The kind decides how the text is resolved, so node.kind has to be set before the settings are
  // read.
  const auto kind = static_cast<NodeKind>(node.kind);
  if (kind == BundleTexture) {
    const std::span<const std::string> names = reader.context().lookup.textures;
    const auto found = std::find(names.begin(), names.end(), *text);
    if (found != names.end()) {
      node.texture =
          MaterialTexture{BundleTextureIndex{saturate_cast<std::uint16_t>(found - names.begin())}};
      return;
    }
  } else if (kind == VanillaTexture) {
    const std::uint8_t id = compare_vanilla_texture_name(*text);
    if (id != kNoVanillaTexture) {
      node.texture = MaterialTexture{VanillaTextureId{id}};
      return;
    }
  } else if (is_atlas_sprite_id(*text)) {
    // Only the form of the id is checked; the text itself is stored, with no lookup in an atlas.
    node.texture = MaterialTexture{AtlasSpriteName{*text}};
    return;
  }
  // A failed lookup in any of the three branches falls through to this single issue, with
  // node.texture untouched.
  push_named_setting(reader, IssueCode::node_texture, key, "texture", *text);
}

void read_integer(NodeSettingsReader& reader, MaterialNode& node, const NodeSetting& setting) {
  // Repeat's "count" is required, yet read with its default after the issue.
  if (setting.required && !reader.mark_setting_used(setting.name)) {
    reader.push_at(IssueCode::node_required, setting.name);
  }
  // The cast to unsigned keeps the number only if it is not negative, so the minimum and default
  // of an integer setting in the table must be zero or more.
  const auto value = static_cast<std::uint64_t>(
      reader.read_int_setting(setting.name, setting.min, setting.max, setting.default_value[0]));
  // Fields are picked by setting name. A new integer setting without a branch of its own would end
  // up in node.size.
  if (setting.name == "seed") {
    node.seed = value;
  } else if (setting.name == "octaves") {
    node.octaves = value;
  } else if (setting.name == "count") {
    node.count = value;
  } else if (setting.name == "width") {
    node.width = value;
  } else {  // the Checker "size" and the Stripes "period"
    node.size = value;
  }
}

void read_pair(NodeSettingsReader& reader, MaterialNode& node, const NodeSetting& setting) {
  const std::array<std::int64_t, 2> value =
      reader.read_pair_setting(setting.name, setting.min, setting.max, setting.default_value);
  // The direction stays signed, so negative components are kept. The period is cast to unsigned
  // and relies on its table bounds for that.
  if (setting.name == "direction") {
    node.direction = value;
  } else {  // the Noise and Fbm "period", never negative
    node.period = {static_cast<std::uint64_t>(value[0]), static_cast<std::uint64_t>(value[1])};
  }
}

void read_choice(NodeSettingsReader& reader, MaterialNode& node, const NodeSetting& setting) {
  // For a choice, the first default value is an index into `choices`, not a number the node uses
  // directly.
  const std::size_t index = reader.read_choice_setting(
      setting.name, setting.choices, static_cast<std::size_t>(setting.default_value[0]));
  // The results are positions in the table's choice list: the second entry sets edge_outer or
  // additive. Reordering the choices would change what existing materials mean.
  if (setting.name == "edge") {
    node.edge_outer = index == 1;
  } else if (setting.name == "component") {
    node.component = static_cast<std::uint8_t>(index);
  } else if (setting.name == "reduce") {
    node.reduce = static_cast<std::uint8_t>(index);
  } else {  // the output's "blend"
    node.additive = index == 1;
  }
}

void read_setting(NodeSettingsReader& reader, MaterialNode& node, const NodeSetting& setting) {
  switch (setting.type) {
    case SettingType::integer:
      return read_integer(reader, node, setting);
    case SettingType::pair:
      return read_pair(reader, node, setting);
    case SettingType::choice:
      // The vanilla texture names are a choice in the published table, but a name outside
      // them is a missing texture.
      if (node.kind == static_cast<std::uint8_t>(VanillaTexture)) {
        return read_texture(reader, node, setting.name);
      }
      return read_choice(reader, node, setting);
    case SettingType::literal:
      return read_constant(reader, node, setting.name);
    case SettingType::slot:
      return read_slot_setting(reader, node, setting.name);
    case SettingType::param:
      return read_node_param(reader, node, setting.name);
    case SettingType::molang:
      // Absent or non-text input has been reported by the reader at this point, so the expression
      // is read only when there is text.
      if (const std::optional<std::string> text = reader.read_required_text_setting(setting.name)) {
        read_expression(reader, node, *text);
      }
      return;
    case SettingType::node:
      // The id is kept as text and not looked up, because nodes are read in list order and the one
      // it names may come later.
      node.source_id = reader.read_required_text_setting(setting.name);
      return;
    case SettingType::sprite:
      return read_sprite(reader, node, setting.name);
    case SettingType::texture:
    case SettingType::atlas:
      return read_texture(reader, node, setting.name);
  }
}

}  // namespace

void read_node_settings(MaterialContext& context, MaterialNode& node,
                        std::optional<JsonValue> set) {
  // The reader holds a view of node.id, so the id must be set before this line and stay unchanged
  // while the reader is in use.
  NodeSettingsReader reader(context, node.id, set);
  // The output's kind byte is tested before the cast, and its settings come from a table of their
  // own.
  const std::span<const NodeSetting> settings =
      node.kind == kOutputNodeKind ? output_node_settings()
                                   : node_settings(static_cast<NodeKind>(node.kind));
  for (const NodeSetting& setting : settings) read_setting(reader, node, setting);
  // Has to follow the loop: the check compares against the keys asked for so far, and earlier it
  // would report valid settings.
  if (context.report.keep_all()) reader.check_unasked_keys();
}

}  // namespace brisklume
