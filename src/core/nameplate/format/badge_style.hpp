#pragma once
// Where a nameplate's badge goes (room reserved for it, carried, or placed at an anchor of the
// plate, optionally following the edge of a body layer) and how it is decorated. The badge's
// colours live beside the style in the variant's BadgeColorSettings, the form the runtime's
// accent choice reads.
//
//   BadgeStyle style{};
//   BadgeColorSettings colors{};
//   read_badge(context, collect_members(badge_object, at), style, colors,
//              BadgeRead::placement_and_colors);
//
// A member without a location (one a variant takes over from the bundle's "badge") is read like
// the others but reported never.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "nameplate/format/anchor.hpp"
#include "nameplate/format/anchor_fields.hpp"
#include "nameplate/format/load_context_fwd.hpp"
#include "nameplate/format/member_list.hpp"
#include "palette/contrast.hpp"

namespace brisklume {

enum class BadgePlacement : std::uint8_t {
  placed = 0,     // at an anchor
  placed_at = 1,  // at an edge anchor, at the position "at" along the edge
  reserve = 2,    // the plate keeps room for the badge
  carried = 3,
};

enum class BadgeFollow : std::uint8_t { outside = 0, line = 1, none = 255 };

// The decoration kinds of BadgeColorSettings::decoration; only shadow and outline take a colour.
enum class BadgeDecoration : std::uint32_t { none = 0, automatic = 1, shadow = 2, outline = 3 };

// Offsets of the badge reach this many pixels either way.
inline constexpr std::int64_t kMaxBadgeOffset = 32;

// The fields after `placement` are used only by the placed placements; the others keep whatever
// was read.
struct BadgeStyle {
  BadgePlacement placement = BadgePlacement::reserve;
  std::optional<double> at{};        // 0..1 along the anchor's edge
  std::optional<std::uint8_t> of{};  // the followed body layer's position
  AnchorOffset offset{};             // -32..32 each
  BadgeFollow follow = BadgeFollow::none;
  std::uint8_t anchor = kNoAnchor;  // an Anchor
  bool operator==(const BadgeStyle&) const = default;
};

// The keys a "badge" object may hold, for check_unknown_keys.
inline constexpr std::array<std::string_view, 10> kBadgeKeys = {
    "placement",       "anchor",     "offset", "tint",   "decoration",
    "decorationColor", "candidates", "of",     "follow", "at"};

// The members read together: the placement (read again as a whole when a variant writes one of
// its members) and the decoration with its colour. A variant's badge is read from its own members
// and the bundle's of these; the tint and the candidates are each read alone, so a variant that
// does not write them keeps the bundle's as they were read.
inline constexpr std::array<std::string_view, 8> kBadgeJointKeys = {
    "placement", "anchor", "offset", "follow", "of", "at", "decoration", "decorationColor"};

// Which members read_badge reads: a variant that overrides none of the placement members keeps
// the bundle's placement exactly.
enum class BadgeRead : std::uint8_t { colors_only, placement_and_colors };

// placement_and_colors when a member that carries a location (one the variant writes itself) is
// "placement", "anchor", "offset", "follow", "of" or "at"; else colors_only.
BadgeRead badge_read_for(const MemberList& members);

// Reads the members over `style` and `colors`. With placement_and_colors the whole placement is
// read again from the list (an absent member gives its default, not the old value); the tint,
// the decoration and the candidates replace their fields only when their members are present.
void read_badge(NameplateLoadContext& context, const MemberList& members, BadgeStyle& style,
                BadgeColorSettings& colors, BadgeRead read);

}  // namespace brisklume
