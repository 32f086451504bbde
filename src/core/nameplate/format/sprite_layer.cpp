/*
 * Turns one layer's JSON object into a SpriteLayerRead, putting problems in the context's report
 * and reading on so that one pass shows as many as it can. read_sprite_layer builds a one-use
 * SpriteLayerReader, whose read() calls the member readers in a fixed order while they fill read_.
 * Later steps check themselves against what earlier ones stored: the anchor, the follow mode and
 * whether a path exists. The frame count of the sheet, found first, bounds the frames named by the
 * timeline and is handed to the path and breakpoint readers.
 */
#include "nameplate/format/sprite_layer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "json/json_members.hpp"
#include "nameplate/format/anchor.hpp"
#include "nameplate/format/field_readers.hpp"
#include "nameplate/format/layer_entries.hpp"
#include "nameplate/format/load_context.hpp"
#include "nameplate/format/sprite_sheet_reader.hpp"
#include "util/fault.hpp"

namespace brisklume {

namespace {

// The position of a name here is stored as the SpriteFollow value, so the order must match that
// enum: "line" is 1.
constexpr std::array<std::string_view, 2> kSpriteFollowNames = {"outside", "line"};

bool is_name_anchor(std::uint8_t anchor) {
  return anchor == static_cast<std::uint8_t>(Anchor::name_left) ||
         anchor == static_cast<std::uint8_t>(Anchor::name_right);
}

// Relies on Anchor numbering its edge anchors up to right with the others after it; a new
// enumerator placed before right would be accepted for "at".
bool is_edge_anchor(std::uint8_t anchor) {
  return anchor <= static_cast<std::uint8_t>(Anchor::right);
}

class SpriteLayerReader {
 public:
  SpriteLayerReader(NameplateLoadContext& context, std::size_t layer_index, JsonValue object,
                    const LazyLocation& location)
      : context_(context), index_(layer_index), object_(object), location_(location) {}

  std::optional<SpriteLayerRead> read();

 private:
  LazyLocation at(std::string_view key) const { return location_.member(key); }
  void push(const LazyLocation& location, IssueCode code) {
    push_issue(context_.report(), new_error_issue(location, code));
  }

  // The sheet's frame count, 0 when it did not load; sets loaded_.
  std::size_t read_sprite();
  void read_of();
  void read_anchor();
  void read_at();
  void read_timeline(std::size_t frame_count);
  void read_follow();
  void read_repeat();

  NameplateLoadContext& context_;
  std::size_t index_;
  JsonValue object_;
  // Only a reference is kept, so the location given to the constructor must outlive the reader.
  const LazyLocation& location_;
  SpriteLayerRead read_{};
  bool loaded_ = false;
  // Set in read() before any member reader that tests it, by the mere presence of "path", even
  // when its value turns out bad.
  bool has_path_ = false;
};

std::size_t SpriteLayerReader::read_sprite() {
  const std::optional<std::string> name =
      get_string_member(context_.report(), object_, "sprite", location_, IssueCode::sprite);
  if (!name) {
    push(at("sprite"), IssueCode::sprite);
    return 0;
  }
  const SpriteSheetRef sheet = read_sprite_sheet(context_, *name, at("sprite"));
  LayerEntry& entry = checked_at(context_.layer_entries, index_);
  if (!sheet.loaded || !sheet.index) {
    // A sheet can have an index and still not be loaded, so the entry is cleared rather than left
    // pointing at an empty sheet.
    entry.sprite.reset();
    return 0;
  }
  entry.sprite = sheet.index;
  loaded_ = true;
  read_.sprite.sprite = *sheet.index;
  return checked_at(context_.sprites, *sheet.index).frames.size();
}

void SpriteLayerReader::read_of() {
  const std::optional<JsonValue> of = object_.find("of");
  if (!of) return;
  const std::optional<std::string_view> text = of->string_value();
  if (text == std::optional<std::string_view>("$name")) {
    read_.target = {.kind = LayerTargetKind::name};
    if (has_path_) push(at("of"), IssueCode::name_target);
    return;
  }
  if (text) {
    const std::optional<std::uint8_t> position = find_target_layer(context_.layer_entries, *text);
    // A name that finds a layer of another kind fails like an unknown one: only body layers can be
    // targets.
    if (position && context_.layer_entries[*position].kind == LayerKind::body) {
      read_.target = {.kind = LayerTargetKind::body, .index = *position};
      return;
    }
  }
  push(at("of"), IssueCode::layer);
}

void SpriteLayerReader::read_anchor() {
  const std::optional<JsonValue> member = object_.find("anchor");
  if (!member) return;
  const std::optional<std::string_view> text = member->string_value();
  const std::uint8_t anchor = text ? compare_anchor_name(*text) : kNoAnchor;
  if (anchor < kAnchorCount) {
    read_.sprite.anchor = anchor;
    if (is_name_anchor(anchor) && object_.find("of")) push(at("of"), IssueCode::anchor);
    return;
  }
  Issue issue = new_error_issue(at("anchor"), IssueCode::anchor);
  if (text) issue = with_name_detail(std::move(issue), "value", *text);
  push_issue(context_.report(), std::move(issue));
}

void SpriteLayerReader::read_at() {
  const std::optional<JsonValue> member = object_.find("at");
  if (!member) return;
  const std::optional<double> value = member->number_value();
  // The anchor tested is the stored one, so after a bad "anchor" member this judges the default.
  // Both ends, 0 and 1, are allowed.
  if (value && std::isfinite(*value) && *value >= 0.0 && *value <= 1.0 &&
      is_edge_anchor(read_.sprite.anchor)) {
    read_.sprite.at = *value;
    return;
  }
  push(at("at"), IssueCode::anchor);
}

void SpriteLayerReader::read_timeline(std::size_t frame_count) {
  const std::optional<JsonValue> timeline = object_.find("timeline");
  if (!timeline) return;
  const LazyLocation location = at("timeline");
  if (!timeline->is_array()) {
    push(location, IssueCode::animation);
    return;
  }
  const std::uint16_t steps =
      steps_per_loop(context_.loop_frames, checked_at(context_.layer_entries, index_).step);
  // Without a loaded sheet frame_count is 0 and the last frame is 0 as well, which keeps the range
  // from becoming 0..-1.
  const std::int64_t last_frame = frame_count == 0 ? 0 : static_cast<std::int64_t>(frame_count) - 1;
  std::int64_t holds = 0;
  for (std::size_t i = 0; i < timeline->size(); ++i) {
    const JsonValue element = timeline->at(i);
    const LazyLocation element_at = location.element(i);
    if (element.is_object()) {
      check_unknown_keys(context_.report(), element_at, element, {"frame", "hold"});
    }
    if (!element.is_object() || !element.find("frame") || !element.find("hold")) {
      push(element_at, IssueCode::animation);
      continue;
    }
    const auto frame = static_cast<std::uint16_t>(read_bounded_int(
        context_, element, "frame", element_at, IssueCode::animation, 0, last_frame, 0));
    // The inner max keeps the range at least 1..1 when the loop has no steps.
    const auto hold = static_cast<std::uint16_t>(
        read_bounded_int(context_, element, "hold", element_at, IssueCode::animation, 1,
                         std::max<std::int64_t>(steps, 1), 1));
    read_.sprite.timeline.push_back({frame, hold});
    holds += hold;
  }
  // The holds must fill the loop exactly. With 12 steps, holds of 5 and 4 add up to 9 and give an
  // issue with "holds" 9 and "cycle" 12. Skipped elements add nothing, so a malformed one can
  // cause this issue as well as its own.
  if (holds != steps) {
    Issue issue = new_error_issue(location, IssueCode::animation);
    issue = with_value_detail(std::move(issue), "holds", static_cast<double>(holds));
    push_issue(context_.report(), with_value_detail(std::move(issue), "cycle", steps));
  }
}

void SpriteLayerReader::read_follow() {
  const std::optional<JsonValue> member = object_.find("follow");
  if (!member) return;
  const std::optional<std::string_view> text = member->string_value();
  const std::optional<std::uint8_t> follow =
      text ? name_index(kSpriteFollowNames, *text) : std::optional<std::uint8_t>{};
  // A recognised mode is kept even when it clashes with a path or a name anchor, so read_repeat
  // can still test it.
  if (follow) read_.sprite.follow = *follow;
  if (!follow || has_path_ || is_name_anchor(read_.sprite.anchor)) {
    push(at("follow"), IssueCode::follow);
  }
}

void SpriteLayerReader::read_repeat() {
  const std::optional<JsonValue> repeat = object_.find("repeat");
  if (!repeat) return;
  const LazyLocation location = at("repeat");
  if (!repeat->is_object()) {
    push(location, IssueCode::repeat);
  } else {
    check_unknown_keys(context_.report(), location, *repeat, {"edge", "spacing", "min", "max"});
    if (!repeat->find("edge") || !repeat->find("spacing")) push(location, IssueCode::repeat);
    const PlateEdge edge = read_edge_field(context_, *repeat, location, IssueCode::repeat);
    RepeatSpec& spec = read_.sprite.repeat;
    read_.sprite.repeat_edge = static_cast<std::uint8_t>(edge);
    spec.spacing = static_cast<std::uint16_t>(read_bounded_int(
        context_, *repeat, "spacing", location, IssueCode::repeat, 1, kMaxRepeatSpacing, 1));
    // min is both the lower bound and the fallback of max: a min of 3 without a max gives exactly
    // 3 copies, and a max of 2 is then out of range.
    const std::int64_t min = read_bounded_int(context_, *repeat, "min", location, IssueCode::repeat,
                                              1, kMaxRepeatCopies, 1);
    spec.min = static_cast<std::uint8_t>(min);
    spec.max = static_cast<std::uint8_t>(read_bounded_int(
        context_, *repeat, "max", location, IssueCode::repeat, min, kMaxRepeatCopies, min));
  }
  if (has_path_) push(location, IssueCode::repeat);
  const std::uint8_t edge = read_.sprite.repeat_edge;
  // When "repeat" was no object the edge is still kNoRepeatEdge, which matches neither side, so
  // this adds no further issue.
  if (read_.sprite.follow != kNoFollow && (edge == static_cast<std::uint8_t>(PlateEdge::left) ||
                                           edge == static_cast<std::uint8_t>(PlateEdge::right))) {
    push(location.member("edge"), IssueCode::follow);
  }
}

std::optional<SpriteLayerRead> SpriteLayerReader::read() {
  check_unknown_keys(
      context_.report(), location_, object_,
      {"kind", "sprite", "of", "anchor", "at", "pivot", "offset", "mirror", "mirrorDelay",
       "mirrorSeed", "timeline", "follow", "path", "repeat", "breakpoints"});
  const std::size_t frame_count = read_sprite();
  has_path_ = object_.find("path").has_value();
  read_of();
  read_anchor();
  read_at();
  SpriteLayer& sprite = read_.sprite;
  // By default the sprite's own point matches the anchor, but for the name anchors it is the
  // opposite side: name_left takes right, so the sprite ends where the name begins instead of
  // covering it.
  std::uint8_t pivot = sprite.anchor;
  if (sprite.anchor == static_cast<std::uint8_t>(Anchor::name_left)) {
    pivot = static_cast<std::uint8_t>(Anchor::right);
  } else if (sprite.anchor == static_cast<std::uint8_t>(Anchor::name_right)) {
    pivot = static_cast<std::uint8_t>(Anchor::left);
  }
  sprite.pivot = read_anchor_field(context_, object_, "pivot", location_, IssueCode::anchor, pivot);
  sprite.offset = read_offset_field(context_, object_, location_, IssueCode::layer);
  read_.mirror = read_mirror(context_, context_.loop_frames, object_, location_);
  // The mirror stays in read_ despite the issue. For "repeat" its presence alone counts, whatever
  // its value.
  if (read_.mirror && (has_path_ || object_.find("repeat"))) push(at("mirror"), IssueCode::layer);
  read_timeline(frame_count);
  read_follow();
  if (const std::optional<JsonValue> path = object_.find("path")) {
    sprite.path = read_path_layer(context_, *path, at("path"), index_, frame_count);
  }
  read_repeat();
  if (const std::optional<JsonValue> breakpoints = object_.find("breakpoints")) {
    read_.breakpoints =
        read_sprite_widths(context_, *breakpoints, at("breakpoints"), true, frame_count);
  }
  if (!loaded_) return std::nullopt;
  // read_ is a member, so without the move its vectors would be copied; the reader is spent
  // afterwards.
  return std::move(read_);
}

}  // namespace

std::optional<SpriteLayerRead> read_sprite_layer(NameplateLoadContext& context,
                                                 std::size_t layer_index, JsonValue object,
                                                 const LazyLocation& location) {
  return SpriteLayerReader(context, layer_index, object, location).read();
}

}  // namespace brisklume
