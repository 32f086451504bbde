/*
 * Reads a badge's members into a BadgeStyle and a BadgeColorSettings. A caller asks badge_read_for
 * whether the placement has to be read again and passes the answer to read_badge, which then runs
 * read_placement, the tint, read_decoration and the candidates in turn. The placement members are
 * judged in a fixed order because later ones depend on earlier ones: "follow" on the placement,
 * "of" on "follow", and "at" on the anchor and "follow". A bad member is reported and replaced by
 * a fallback, so reading goes on to the end.
 */
#include "nameplate/format/badge_style.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "nameplate/format/color_ref.hpp"
#include "nameplate/format/field_readers.hpp"
#include "nameplate/format/load_context.hpp"

namespace brisklume {

namespace {

// The three constants below are positions in this list and must change with it.
constexpr std::array<std::string_view, 3> kPlacementNames = {"placed", "reserve", "carried"};
constexpr std::size_t kPlaced = 0;
constexpr std::size_t kReserve = 1;
constexpr std::size_t kCarried = 2;

// The positions equal the values of BadgeFollow, because read_placement casts the index straight
// to it; "none" is not a word a manifest can write.
constexpr std::array<std::string_view, 2> kBadgeFollowNames = {"outside", "line"};
// The positions equal the values of BadgeDecoration, so "auto" at 1 becomes automatic.
// read_decoration depends on this in its cast.
constexpr std::array<std::string_view, 4> kDecorationNames = {"none", "auto", "shadow", "outline"};
constexpr std::array<std::string_view, 6> kPlacementKeys = {"placement", "anchor", "offset",
                                                            "follow",    "of",     "at"};

// Only the plate's four edges have a length to place the badge along.
constexpr std::uint8_t kEdgeAnchors = 4;

// Only layers whose position fits the `of` byte can be followed.
constexpr std::size_t kFollowableLayers = 256;

// A tint or decoration colour: "none" or a colour text; a refused colour or another value gives
// none, not the old colour.
std::optional<ColorRef> read_badge_color(NameplateLoadContext& context, const MemberEntry& member) {
  const std::optional<std::string_view> text = member.value.string_value();
  if (!text) {
    push_at_member(context.report(), member.location, IssueCode::badge);
    return std::nullopt;
  }
  if (*text == "none") return std::nullopt;
  return accept_member_color(context.report(), read_color_ref(context, *text, true),
                             member.location, IssueCode::badge);
}

// The position of the body layer named by `of`, among the first 256 entries.
std::optional<std::uint8_t> followed_body(const NameplateLoadContext& context, JsonValue of) {
  const std::optional<std::string_view> id = of.string_value();
  if (!id) return std::nullopt;
  const std::vector<LayerEntry>& entries = context.layer_entries;
  const std::size_t count = std::min(entries.size(), kFollowableLayers);
  for (std::size_t i = 0; i < count; ++i) {
    // The first entry with the id decides: if it is not a body the search ends with none, even if
    // a later entry has the same id.
    if (entries[i].id != *id) continue;
    if (entries[i].kind != LayerKind::body) return std::nullopt;
    return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

void read_placement(NameplateLoadContext& context, const MemberList& members, BadgeStyle& style) {
  IssueReport& report = context.report();
  // An absent placement and a refused one both mean reserve.
  std::size_t placement = kReserve;
  if (const MemberEntry* member = members.find("placement")) {
    placement =
        read_member_choice(report, *member, kPlacementNames, IssueCode::badge).value_or(kReserve);
  }

  const MemberEntry* anchor_member = members.find("anchor");
  style.anchor = kNoAnchor;
  if (anchor_member != nullptr) {
    const std::optional<std::string_view> text = anchor_member->value.string_value();
    style.anchor = text ? compare_anchor_name(*text) : kNoAnchor;
    if (style.anchor == kNoAnchor)
      push_at_member(report, anchor_member->location, IssueCode::badge);
  }

  style.offset = {};
  if (const MemberEntry* member = members.find("offset")) {
    if (const std::optional<AnchorOffset> offset = offset_pair(member->value, kMaxBadgeOffset)) {
      style.offset = *offset;
    } else if (member->location) {
      push_issue(report, with_value_detail(new_error_issue(*member->location, IssueCode::badge),
                                           "limit", static_cast<double>(kMaxBadgeOffset)));
    }
  }

  // "outside" and "line" keep their value under another placement, which does not use it.
  style.follow = BadgeFollow::none;
  if (const MemberEntry* member = members.find("follow")) {
    if (const auto index =
            read_member_choice(report, *member, kBadgeFollowNames, IssueCode::follow)) {
      style.follow = static_cast<BadgeFollow>(*index);
      // A refused "follow" leaves none in the style, which makes an "of" that is present wrong as
      // well and so reported too.
      if (placement != kPlaced) push_at_member(report, member->location, IssueCode::follow);
    }
  }

  style.of = std::nullopt;
  if (const MemberEntry* member = members.find("of")) {
    // "of" has a meaning only beside a "follow", so without one it is reported even when it names
    // a real body layer. The opposite case, a "follow" without "of", is reported below at the
    // place where "of" would be.
    if (style.follow != BadgeFollow::none) style.of = followed_body(context, member->value);
    if (!style.of) push_at_member(report, member->location, IssueCode::badge);
  } else if (style.follow != BadgeFollow::none) {
    push_issue(report, new_error_issue(child_location(members.location, "of"), IssueCode::badge));
  }

  bool along_edge = false;
  style.at = std::nullopt;
  if (const MemberEntry* member = members.find("at")) {
    style.at = member->value.number_value();
    // All conditions must hold together. An "at" of 0.5 with anchor 2 and a "follow" is accepted;
    // the same 0.5 with anchor 5 is reported, and the badge is then plainly placed at its anchor
    // instead of along an edge.
    along_edge = style.at && std::isfinite(*style.at) && *style.at >= 0.0 && *style.at <= 1.0 &&
                 style.anchor < kEdgeAnchors && style.follow != BadgeFollow::none;
    if (!along_edge) push_at_member(report, member->location, IssueCode::anchor);
  }

  // Chosen last, since placed needs to know both whether there is an anchor and whether "at" was
  // accepted. Without a usable anchor the badge falls back to reserve.
  if (placement == kCarried) {
    style.placement = BadgePlacement::carried;
  } else if (placement == kReserve) {
    style.placement = BadgePlacement::reserve;
  } else if (style.anchor != kNoAnchor) {
    style.placement = along_edge ? BadgePlacement::placed_at : BadgePlacement::placed;
  } else {
    // A rejected "anchor" was reported already; a missing one is reported even when the rest of
    // the list came from the bundle.
    style.placement = BadgePlacement::reserve;
    if (anchor_member == nullptr) {
      push_issue(report,
                 new_error_issue(child_location(members.location, "anchor"), IssueCode::badge));
    }
  }
}

void read_decoration(NameplateLoadContext& context, const MemberList& members,
                     BadgeColorSettings& colors) {
  const MemberEntry* decoration = members.find("decoration");
  const MemberEntry* color_member = members.find("decorationColor");
  // With neither member present the old decoration and colour stay. If only one is present both
  // fields are still rewritten, so a new kind never keeps the previous colour.
  if (decoration == nullptr && color_member == nullptr) return;
  const std::optional<ColorRef> color =
      color_member != nullptr ? read_badge_color(context, *color_member) : std::nullopt;
  BadgeDecoration kind = BadgeDecoration::none;
  if (decoration != nullptr) {
    kind = static_cast<BadgeDecoration>(
        read_member_choice(context.report(), *decoration, kDecorationNames, IssueCode::badge)
            .value_or(0));
  }
  colors.decoration = static_cast<std::uint32_t>(kind);
  // "shadow" without a colour stores none as its colour. "none" and "auto" clear the colour, and
  // one written beside them is reported, as is a colour with no "decoration" at all.
  if (kind == BadgeDecoration::shadow || kind == BadgeDecoration::outline) {
    colors.decoration_color = color;
    return;
  }
  colors.decoration_color = std::nullopt;
  if (color_member != nullptr) {
    push_at_member(context.report(), color_member->location, IssueCode::badge);
  }
}

}  // namespace

// The list may mix members a variant writes with ones taken over from the bundle, and only the
// former have a location. A variant that writes just "tint" gets colors_only even if an inherited
// "anchor" is in its list.
BadgeRead badge_read_for(const MemberList& members) {
  for (const MemberEntry& entry : members.entries) {
    if (entry.location && std::find(kPlacementKeys.begin(), kPlacementKeys.end(), entry.key) !=
                              kPlacementKeys.end()) {
      return BadgeRead::placement_and_colors;
    }
  }
  return BadgeRead::colors_only;
}

// The style and colours passed in are the starting values, so for a variant they must already hold
// what was read for the bundle.
void read_badge(NameplateLoadContext& context, const MemberList& members, BadgeStyle& style,
                BadgeColorSettings& colors, BadgeRead read) {
  if (read == BadgeRead::placement_and_colors) read_placement(context, members, style);
  if (const MemberEntry* tint = members.find("tint"))
    colors.tint = read_badge_color(context, *tint);
  read_decoration(context, members, colors);
  // The present candidates are moved in as the fallback and the result is assigned back, so the
  // assignment must stay for the list to survive when the member is absent.
  colors.candidates = read_color_ref_list(context, members, "candidates", IssueCode::badge,
                                          /*empty_allowed=*/false, std::move(colors.candidates));
}

}  // namespace brisklume
