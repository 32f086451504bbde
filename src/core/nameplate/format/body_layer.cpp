/*
 * Turns one body layer object from JSON into a BodyLayerRead, member by member, pushing an issue
 * for each problem and going on with a default. read_body_layer drives the work, and every helper
 * gets the same context, which collects the issues and holds the loaded sprites. Padding and
 * corners share one reader of four bounded values. Art is read in two stages, because the cut can
 * only be checked once the sprite is loaded and its pixel size is known.
 */
#include "nameplate/format/body_layer.hpp"

#include "nameplate/format/load_context.hpp"

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "json/json_members.hpp"
#include "nameplate/format/field_readers.hpp"
#include "nameplate/format/sprite_sheet_reader.hpp"

namespace brisklume {

namespace {

// Exactly four integers, each in 0..limit; none for anything else.
std::optional<std::array<std::uint8_t, 4>> read_four_bytes(JsonValue value, std::int64_t limit) {
  if (!value.is_array() || value.size() != 4) return std::nullopt;
  // The size test above is what lets the loop below index four values without a further check.
  const std::optional<std::vector<std::int64_t>> values = integer_list(value.elements());
  if (!values) return std::nullopt;
  std::array<std::uint8_t, 4> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::int64_t v = (*values)[i];
    if (v < 0 || v > limit) return std::nullopt;
    // The range test runs on the 64-bit value, since a narrowed 256 would wrap to 0 and pass. The
    // cast keeps the value only for limits up to 255; the callers here pass 32 and 16.
    bytes[i] = static_cast<std::uint8_t>(v);
  }
  return bytes;
}

// The four values of a bounded member, or none after `code` at it with "limit".
std::optional<std::array<std::uint8_t, 4>> read_four_member(NameplateLoadContext& context,
                                                            JsonValue value, const LazyLocation& at,
                                                            IssueCode code, std::int64_t limit) {
  std::optional<std::array<std::uint8_t, 4>> bytes = read_four_bytes(value, limit);
  // One issue covers the whole member, however many of its four values are wrong.
  if (!bytes) {
    push_error(context,
               with_value_detail(new_error_issue(at, code), "limit", static_cast<double>(limit)));
  }
  return bytes;
}

LayerTarget read_of(NameplateLoadContext& context, JsonValue object, const LazyLocation& location) {
  const std::optional<JsonValue> of = object.find("of");
  if (!of) return {};
  // Comparing optionals lets a value that is not a string fall through to the error below, as a
  // wrong string does.
  if (of->string_value() == std::optional<std::string_view>("$name")) {
    return {.kind = LayerTargetKind::name};
  }
  push_error(context, new_error_issue(location.member("of"), IssueCode::name_target));
  return {};
}

CornerRadii read_corners(NameplateLoadContext& context, JsonValue object,
                         const LazyLocation& location) {
  // Read even when "corners" is present, because it is the fallback if that member is refused.
  const auto radius = static_cast<std::uint8_t>(read_bounded_int(
      context, object, "radius", location, IssueCode::corners, 0, kMaxCornerRadius, 0));
  const CornerRadii even{radius, radius, radius, radius};
  const std::optional<JsonValue> corners = object.find("corners");
  if (!corners) return even;
  // Writing both members is an error, but reading goes on and "corners" wins: radius 4 with
  // corners [1, 2, 3, 4] gives 1, 2, 3, 4. With corners [1, 2, 3] the count is wrong, so all four
  // radii become 4.
  if (object.find("radius")) {
    push_error(context, new_error_issue(location.member("radius"), IssueCode::corners_both));
  }
  const std::optional<std::array<std::uint8_t, 4>> radii = read_four_member(
      context, *corners, location.member("corners"), IssueCode::corners, kMaxCornerRadius);
  if (!radii) return even;
  return {(*radii)[0], (*radii)[1], (*radii)[2], (*radii)[3]};
}

std::vector<FillRef> read_rings(NameplateLoadContext& context, JsonValue object,
                                const LazyLocation& location) {
  std::vector<FillRef> rings;
  const std::optional<JsonValue> value = object.find("rings");
  if (!value) return rings;
  const LazyLocation at = location.member("rings");
  if (!value->is_array()) {
    push_error(context, new_error_issue(at, IssueCode::layer));
    return rings;
  }
  // Going over the limit is reported but does not cut the list, so the result can hold more than
  // kMaxBodyRings entries.
  if (value->size() > kMaxBodyRings) {
    Issue issue = new_error_issue(at, IssueCode::layer);
    issue = with_value_detail(std::move(issue), "count", static_cast<double>(value->size()));
    push_error(context,
               with_value_detail(std::move(issue), "limit", static_cast<double>(kMaxBodyRings)));
  }
  // Every ring is read so that each reports its problems; the JSON size limit bounds them.
  for (std::size_t i = 0; i < value->size(); ++i) {
    const FillRef ring = read_fill_layer(context, value->at(i), at.element(i));
    // Rings that read as none are dropped, so positions in the result can differ from those in the
    // file. If the second of three is dropped, the third lands at index 1, while its issues still
    // point at element 2.
    if (ring.kind() != FillKind::none) rings.push_back(ring);
  }
  return rings;
}

// An empty detail leaves the value out of the issue, so a plain refusal needs only the location.
void push_art_issue(NameplateLoadContext& context, const LazyLocation& at,
                    std::string_view detail = {}, double value = 0) {
  Issue issue = new_error_issue(at, IssueCode::body_art);
  if (!detail.empty()) issue = with_value_detail(std::move(issue), detail, value);
  push_error(context, std::move(issue));
}

// The cut of a loaded single-frame sprite of w x h pixels.
void read_art_cut(NameplateLoadContext& context, JsonValue art, const LazyLocation& at,
                  const SpriteSheet& sheet, BodyArt& out) {
  // Both sizes are bytes and serve as the upper bounds of the reads below, which is why the cuts
  // are narrowed to bytes at the end.
  const std::uint8_t w = sheet.frame_width;
  const std::uint8_t h = sheet.frame_height;
  const std::int64_t left =
      read_bounded_int(context, art, "left", at, IssueCode::body_art, 0, w, 0);
  std::int64_t right = read_bounded_int(context, art, "right", at, IssueCode::body_art, 0, w, 0);
  const bool mirror =
      get_bool_member(context.report(), art, "mirror", at, IssueCode::body_art, false);
  // Caps may meet exactly (left + right == w). This runs before mirror clears right, so a mirrored
  // sprite 10 wide with left 6 and right 6 gets both this issue and the mirror one.
  if (left + right > w) push_art_issue(context, at, "width", w);
  if (mirror) {
    // Mirroring needs a left cap to flip and no right cap of its own. Clearing right afterwards
    // keeps the rule that a mirrored art has right 0, even when the file broke it.
    if (left == 0 || right != 0) push_art_issue(context, at.member("mirror"));
    right = 0;
  }
  out.left = static_cast<std::uint8_t>(left);
  out.right = static_cast<std::uint8_t>(right);
  out.segment = read_art_span(context, art, w, at, "segment");
  out.center = read_art_span(context, art, w, at, "center");
  // The default segment is every column between the caps: width 12 with left 4 and right 3 gives
  // {4, 9}. The test asks whether "center" was written, not whether it was read, so a refused
  // center does not bring in a segment.
  if (!out.segment && !art.find("center")) {
    // Caps wider than the sprite (reported above) leave an inverted span; the art is refused.
    out.segment = ArtSpan{out.left, static_cast<std::uint8_t>(w - right)};
  }
  // The defaults leave exactly one row between top and bottom: height 9 gives 4 and 4, height 8
  // gives 3 and 4. The bottom default follows the top that was read, so top 6 of 8 gives bottom 1.
  const std::int64_t top =
      read_bounded_int(context, art, "top", at, IssueCode::body_art, 0, h, (h - 1) / 2);
  // A top part of the whole height leaves no rows below it rather than a negative count.
  const std::int64_t bottom_default = top < h ? h - 1 - top : 0;
  const std::int64_t bottom =
      read_bounded_int(context, art, "bottom", at, IssueCode::body_art, 0, h, bottom_default);
  // Unlike the widths, the two heights may not add up to the whole sprite: at least one row must
  // stay between them.
  if (top + bottom >= h) push_art_issue(context, at, "height", h);
  out.top = static_cast<std::uint8_t>(top);
  out.bottom = static_cast<std::uint8_t>(bottom);
  // Setting the mode is what turns the art on; the early returns in read_art leave it at none.
  out.mode = mirror ? BodyArtMode::mirrored : BodyArtMode::plain;
}

BodyArt read_art(NameplateLoadContext& context, JsonValue object, const LazyLocation& location) {
  BodyArt out;
  const std::optional<JsonValue> art = object.find("art");
  if (!art) return out;
  const LazyLocation at = location.member("art");
  if (!art->is_object()) {
    push_art_issue(context, at);
    return out;
  }
  check_unknown_keys(context.report(), at, *art,
                     {"sprite", "left", "right", "mirror", "segment", "center", "top", "bottom"});
  const LazyLocation sprite_at = at.member("sprite");
  const std::optional<std::string> name =
      get_string_member(context.report(), *art, "sprite", at, IssueCode::body_art);
  if (!name) {
    push_art_issue(context, sprite_at);
    return out;
  }
  const SpriteSheetRef ref = read_sprite_sheet(context, *name, sprite_at);
  // No issue is added here for a sheet that did not load. The index must be present too, because
  // it is dereferenced next.
  if (!ref.loaded || !ref.index) return out;
  const SpriteSheet& sheet = context.sprites.at(*ref.index);
  if (sheet.frames.size() != 1) {
    push_art_issue(context, sprite_at, "frames", static_cast<double>(sheet.frames.size()));
    return out;
  }
  out.sprite = *ref.index;
  read_art_cut(context, *art, at, sheet, out);
  return out;
}

}  // namespace

BodyLayerRead read_body_layer(NameplateLoadContext& context, JsonValue object,
                              const LazyLocation& location) {
  check_unknown_keys(context.report(), location, object,
                     {"kind", "of", "padding", "minWidth", "radius", "corners", "rings", "fill",
                      "art", "breakpoints"});
  BodyLayerRead read;
  read.target = read_of(context, object, location);
  // "breakpoints" is in the list of known keys above so that it gets this issue of its own instead
  // of being treated as an unknown key.
  if (object.find("breakpoints")) {
    push_error(context, new_error_issue(location.member("breakpoints"), IssueCode::widths));
  }
  BodyLayer& body = read.body;
  if (const std::optional<JsonValue> padding = object.find("padding")) {
    // A refused padding leaves all four sides at 0; no single side is taken over from it.
    if (const auto sides = read_four_member(context, *padding, location.member("padding"),
                                            IssueCode::layer, kMaxBodyPadding)) {
      body.padding = {(*sides)[0], (*sides)[1], (*sides)[2], (*sides)[3]};
    }
  }
  // The limit of 256 does not fit a byte, hence the 16-bit field.
  body.min_width = static_cast<std::uint16_t>(read_bounded_int(
      context, object, "minWidth", location, IssueCode::layer, 0, kMaxBodyMinWidth, 0));
  body.corners = read_corners(context, object, location);
  body.rings = read_rings(context, object, location);
  if (const std::optional<JsonValue> fill = object.find("fill")) {
    body.fill = read_fill_layer(context, *fill, location.member("fill"));
  }
  body.art = read_art(context, object, location);
  return read;
}

}  // namespace brisklume
