/*
 * Turns the "tracks" member of one animation object into a NameplateAnimation: tracks for layers,
 * groups, the badge and the plate, palette tracks and a letter program. read_tracks is the way in;
 * it sorts the members by key and passes each to the palette, text or target reader, and the
 * target reader passes each channel on in turn. A TrackScope carries the shared state down, and
 * problems go to the context's report while reading goes on with the next member. Keys are
 * resolved against the layers, groups, sprites and palette slots already in the context, so those
 * must be filled in first. The claims outlive one call: the schedule checks compare each animation
 * with those read before it.
 */
#include "nameplate/format/animation_tracks.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "json/json_members.hpp"
#include "nameplate/format/color_ref.hpp"
#include "nameplate/format/expr_compiler.hpp"
#include "nameplate/format/field_readers.hpp"
#include "nameplate/format/layer_entries.hpp"
#include "nameplate/format/load_context.hpp"
#include "nameplate/nameplate_limits.hpp"
#include "palette/palettes_file.hpp"
#include "util/saturate.hpp"
#include "util/white_space.hpp"

namespace brisklume {

namespace {

// Its length is also what read_tracks cuts off to get the slot id: "palette.trim" asks for the
// slot "trim".
constexpr std::string_view kPalettePrefix = "palette.";
constexpr std::size_t kPositionComponents = 2;  // [x, y]
constexpr std::size_t kBurstKeyElements = 2;    // [frame, count]
constexpr std::int64_t kMaxOffset = nameplate_offset;
constexpr std::int64_t kMinBurstCount = 1;
// Must stay at 255 or below: an accepted count is narrowed to 8 bits with no further check.
constexpr std::int64_t kMaxBurstCount = nameplate_burst;
// A cycle of at least one frame per step keeps the period used as a divisor in read_palette_cycle
// above zero.
constexpr std::int64_t kMinCycleEvery = 1;
// Must fit 16 bits, because PaletteCycle::every is narrowed to that.
constexpr std::int64_t kMaxCycleEvery = nameplate_loop_frames;
// A reaction or one-shot may slow its path walkers down to walking backwards this fast.
constexpr double kMinTrackSpeed = -path_speed;
// Group positions past this cannot be a track's target index.
constexpr std::size_t kMaxTargetGroup = 255;

// The position in this list is cast straight to CycleMode, so the order must match that enum.
constexpr std::array<std::string_view, 3> kCycleModes = {"forward", "backward", "ping_pong"};

// Reports an error that carries the offending text as a detail under `key`, such as "slot" with
// the slot id that was not found.
void push_named(NameplateLoadContext& context, const LazyLocation& at, IssueCode code,
                std::string_view key, std::string_view text) {
  push_issue(context.report(), with_name_detail(new_error_issue(at, code), key, text));
}

// What the whole read shares: the animation's driver, its cycle and the bundle's claims.
struct TrackScope {
  // The references are borrowed from the arguments of read_tracks, so a scope must not outlive
  // that call.
  NameplateLoadContext& context;
  const AnimationKind& kind;
  // Frames in the animation; a key frame is valid from 0 to length - 1.
  std::uint16_t length;
  TrackClaims& claims;

  bool scheduled() const { return kind.driver == AnimationDriver::schedule; }
};

// What a track key resolved to. The index is a position among the layers or groups and stays 0 for
// the badge and the plate, which lets claims compare kind and index alike for every target.
struct Target {
  TrackTargetKind kind;
  std::uint8_t index = 0;
};

// The first group with this exact name wins.
std::optional<std::uint8_t> find_target_group(const std::vector<std::string>& groups,
                                              std::string_view name) {
  // Looks at no more than 256 groups, positions 0 to 255, so the cast below cannot wrap round to
  // another group's index.
  const std::size_t count = std::min(groups.size(), kMaxTargetGroup + 1);
  for (std::size_t i = 0; i < count; ++i) {
    if (groups[i] == name) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

// Resolves a key in a fixed order: the two reserved names, then layers, then groups. A name shared
// by a layer and a group therefore means the layer, and the group cannot be reached by it.
std::optional<Target> find_target(const NameplateLoadContext& context, std::string_view key) {
  if (key == "$badge") return Target{TrackTargetKind::badge};
  if (key == "$plate") return Target{TrackTargetKind::plate};
  if (const auto layer = find_target_layer(context.layer_entries, key)) {
    return Target{TrackTargetKind::layer, *layer};
  }
  if (const auto group = find_target_group(context.group_ids, key)) {
    return Target{TrackTargetKind::group, *group};
  }
  return std::nullopt;
}

// A schedule claims what it animates; a later schedule's track on the same target, or a layer
// whose step differs from the schedule's other layers, is reported and read all the same.
void claim_target(TrackScope& scope, const Target& target, const LazyLocation& at) {
  const std::string& schedule = scope.kind.schedule;
  // A linear search over every claim made so far in the bundle. A schedule may animate the same
  // target from several of its animations, since only a claim under another schedule's id is a
  // conflict.
  const auto claim = std::find_if(
      scope.claims.claims.begin(), scope.claims.claims.end(), [&](const TrackClaim& c) {
        return c.target_kind == target.kind && c.target_index == target.index;
      });
  if (claim == scope.claims.claims.end()) {
    scope.claims.claims.push_back({target.kind, target.index, schedule});
  } else if (claim->schedule != schedule) {
    // The detail names the schedule that holds the target. The claim is not replaced, so a third
    // schedule is also told about the first.
    push_named(scope.context, at, IssueCode::animation, "schedule", claim->schedule);
  }
  // Only layers have a step to compare; groups and the plate are done once claimed.
  if (target.kind != TrackTargetKind::layer) return;
  const std::uint16_t step = scope.context.layer_entries[target.index].step;
  const auto shared = std::find_if(scope.claims.steps.begin(), scope.claims.steps.end(),
                                   [&](const ScheduleStep& s) { return s.schedule == schedule; });
  if (shared == scope.claims.steps.end()) {
    // The first layer a schedule animates sets the step for its others. If that layer has step 2
    // and a later one has step 3, the issue below reports step 3 and shared 2, and the shared step
    // stays 2.
    scope.claims.steps.push_back({schedule, step});
  } else if (shared->step != step) {
    Issue issue = new_error_issue(at, IssueCode::animation);
    issue = with_value_detail(std::move(issue), "step", step);
    push_issue(scope.context.report(), with_value_detail(std::move(issue), "shared", shared->step));
  }
}

// One of x and y: a constant offset within the published limit, or a number expression.
std::optional<TrackKey> position_component(NameplateLoadContext& context, JsonValue value,
                                           const ParsedKey& key, const LazyLocation& key_at) {
  // Frame and ease come from the key, so the x and y made from one key always agree on both.
  TrackKey out{.frame = key.frame, .ease = key.ease};
  if (const std::optional<std::int64_t> offset = value.i64_value();
      offset && *offset >= -kMaxOffset && *offset <= kMaxOffset) {
    out.value = static_cast<std::int32_t>(*offset);
    return out;
  }
  // An integer outside the limit also gets here; it is not a string, so it falls through to the
  // "limit" issue at the end.
  if (const std::optional<std::string_view> text = value.string_value()) {
    const std::optional<std::uint32_t> program =
        compile_param_expr(context, *text, ProgramKind::number_expr, key_at);
    // The compile has reported its own issue, so nothing is added here.
    if (!program) return std::nullopt;
    out.kind = TrackKeyValue::program;
    // For a program key the value is the program's index, not an offset; `kind` tells the sampler
    // which of the two it holds.
    out.value = saturate_cast<std::int32_t>(*program);
    return out;
  }
  push_issue(context.report(), with_value_detail(new_error_issue(key_at, IssueCode::animation),
                                                 "limit", static_cast<double>(kMaxOffset)));
  return std::nullopt;
}

// Splits each [x, y] key into one key for x and one for y. It is all or nothing: a single bad key
// leaves both channels unset, so x and y are either both absent or equally long with matching
// frames.
void read_position(TrackScope& scope, JsonValue list, const LazyLocation& at, TargetTrack& track) {
  const std::optional<std::vector<ParsedKey>> keys =
      read_keys(scope.context.report(), list, at, scope.length, false);
  if (!keys) return;
  std::vector<TrackKey> xs;
  std::vector<TrackKey> ys;
  xs.reserve(keys->size());
  ys.reserve(keys->size());
  bool failed = false;
  for (const ParsedKey& key : *keys) {
    // Uses the key's own index in the list, so the issue points at the element as written.
    const LazyLocation key_at = at.element(key.index);
    if (!key.value.is_array() || key.value.size() != kPositionComponents) {
      push_error(scope.context, key_at, IssueCode::animation);
      failed = true;
      continue;
    }
    // Both components are read, so that one read reports every bad one.
    const std::optional<TrackKey> x =
        position_component(scope.context, key.value.at(0), key, key_at);
    const std::optional<TrackKey> y =
        position_component(scope.context, key.value.at(1), key, key_at);
    if (!x || !y) {
      failed = true;
      continue;
    }
    xs.push_back(*x);
    ys.push_back(*y);
  }
  // Checked only after the whole loop, so that every bad key is reported before the channel is
  // dropped.
  if (failed) return;
  track.x = std::move(xs);
  track.y = std::move(ys);
}

// Speed keys are accepted only where a path walker can follow them: in a reaction or one-shot, on
// a sprite layer that has a path and does not use path_laps. The driver is checked first, so a
// wrong driver hides a wrong layer.
void read_speed(TrackScope& scope, const LayerEntry& entry, JsonValue list, const LazyLocation& at,
                TargetTrack& track) {
  const AnimationDriver driver = scope.kind.driver;
  if (driver != AnimationDriver::reaction && driver != AnimationDriver::one_shot) {
    push_error(scope.context, at, IssueCode::speed_trigger);
    return;
  }
  if (entry.kind != LayerKind::sprite || !entry.has_path || entry.path_laps) {
    push_error(scope.context, at, IssueCode::speed_path);
    return;
  }
  track.speed = read_speed_keys(scope.context.report(), list, at, scope.length, kMinTrackSpeed);
}

// Bursts have no first-key rule. A refused key that was well formed still moves the previous
// frame on, as in every other key list.
void read_burst(TrackScope& scope, JsonValue list, const LazyLocation& at, TargetTrack& track) {
  if (!list.is_array() || list.size() == 0) {
    push_error(scope.context, at, IssueCode::animation);
    return;
  }
  // Starts at -1 so that a first key at frame 0 passes the order check, while a first key at -1 or
  // lower fails it.
  std::int64_t previous = -1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const JsonValue element = list.at(i);
    const LazyLocation element_at = at.element(i);
    std::optional<std::int64_t> frame;
    std::optional<std::int64_t> count;
    if (element.is_array() && element.size() == kBurstKeyElements) {
      frame = element.at(0).i64_value();
      count = element.at(1).i64_value();
    }
    // A malformed element leaves `previous` alone, since it may have no frame to compare with.
    if (!frame || !count) {
      push_error(scope.context, element_at, IssueCode::animation);
      continue;
    }
    const auto refuse = [&](IssueCode code) { return new_error_issue(element_at, code); };
    // Order is checked before range, and each key gets one issue at most. With length 20, the keys
    // [5, 3], [30, 2], [25, 4] keep the first, refuse 30 for its range and then refuse 25 for its
    // order, because 25 comes after 30.
    if (*frame <= previous) {
      push_issue(scope.context.report(), with_value_detail(refuse(IssueCode::key_order), "frame",
                                                           static_cast<double>(*frame)));
    } else if (*frame < 0 || *frame >= scope.length) {
      // A negative frame can only follow a refused negative one; it is out of range all the same.
      Issue issue =
          with_value_detail(refuse(IssueCode::key_range), "frame", static_cast<double>(*frame));
      push_issue(scope.context.report(),
                 with_value_detail(std::move(issue), "length", scope.length));
    } else if (*count < kMinBurstCount || *count > kMaxBurstCount) {
      Issue issue =
          with_value_detail(refuse(IssueCode::burst_count), "count", static_cast<double>(*count));
      push_issue(scope.context.report(),
                 with_value_detail(std::move(issue), "limit", static_cast<double>(kMaxBurstCount)));
    } else {
      // Both casts are lossless here: the frame lies below a 16-bit length and the count within
      // the burst limit.
      track.burst.push_back(BurstKey{.frame = static_cast<std::uint16_t>(*frame),
                                     .count = static_cast<std::uint8_t>(*count)});
    }
    previous = *frame;
  }
}

// Frames in the layer's sheet, or 0 when the layer has no sprite, its index lies outside the list
// or the sheet did not load.
std::size_t sprite_frame_count(const NameplateLoadContext& context, const LayerEntry& entry) {
  if (!entry.sprite || *entry.sprite >= context.sprites.size()) return 0;
  const SpriteSheet& sheet = context.sprites[*entry.sprite];
  return sheet.loaded ? sheet.frames.size() : 0;
}

// Also covers channels that exist but do not suit the target: "opacity" on "$plate" gives
// plate_channel, and "frame" on an emitter layer gives the general animation code.
IssueCode unknown_channel_code(TrackTargetKind kind) {
  switch (kind) {
    case TrackTargetKind::badge:
      return IssueCode::badge_channel;
    case TrackTargetKind::plate:
      return IssueCode::plate_channel;
    case TrackTargetKind::layer:
    case TrackTargetKind::group:
      break;
  }
  return IssueCode::animation;
}

// Each branch tests the target along with the name, so a channel on the wrong kind of target falls
// to the last branch and is reported as unknown. "speed" is the exception: any layer reaches
// read_speed, which has more exact codes for a refusal.
void read_track_channel(TrackScope& scope, const Target& target, const JsonMember& channel,
                        const LazyLocation& at, TargetTrack& track) {
  NameplateLoadContext& context = scope.context;
  // Null for groups, the badge and the plate, so the layer-only channels below must test it before
  // use.
  const LayerEntry* entry =
      target.kind == TrackTargetKind::layer ? &context.layer_entries[target.index] : nullptr;
  const std::string_view key = channel.key;
  if (key == "position") {
    read_position(scope, channel.value, at, track);
  } else if (key == "opacity" && target.kind != TrackTargetKind::plate) {
    track.opacity =
        read_value_keys(context, channel.value, at, scope.length, ValueKeyMode::opacity, 0);
  } else if (key == "visible" && target.kind != TrackTargetKind::plate) {
    track.visible =
        read_value_keys(context, channel.value, at, scope.length, ValueKeyMode::visible, 0);
  } else if (key == "frame" && entry != nullptr && entry->kind == LayerKind::sprite) {
    track.frame = read_value_keys(context, channel.value, at, scope.length, ValueKeyMode::frame,
                                  sprite_frame_count(context, *entry));
  } else if (key == "speed" && entry != nullptr) {
    read_speed(scope, *entry, channel.value, at, track);
  } else if (key == "burst" && entry != nullptr && entry->kind == LayerKind::emitter) {
    read_burst(scope, channel.value, at, track);
  } else {
    push_named(context, at, unknown_channel_code(target.kind), "channel", key);
  }
}

// False for a channel that is not animated.
bool any_program(const TrackKeys& keys) {
  return keys && std::any_of(keys->begin(), keys->end(), [](const TrackKey& key) {
           return key.kind == TrackKeyValue::program;
         });
}

void read_target_track(TrackScope& scope, const Target& target, JsonValue value,
                       const LazyLocation& at, NameplateAnimation& result) {
  // Claimed before the channels are read, so a target counts as taken even if all its channels
  // turn out bad. The badge is left out because read_tracks refuses it for schedules.
  if (scope.scheduled() && target.kind != TrackTargetKind::badge) claim_target(scope, target, at);
  TargetTrack track{.target_kind = target.kind, .target_index = target.index};
  for (const JsonMember channel : value.members()) {
    read_track_channel(scope, target, channel, at.member(channel.key), track);
  }
  // Badge tracks must hold constants only. Frame, speed and burst need no check, since
  // read_track_channel gives them only to layers. One issue covers the whole track, which is still
  // kept.
  if (target.kind == TrackTargetKind::badge &&
      (any_program(track.x) || any_program(track.y) || any_program(track.opacity) ||
       any_program(track.visible))) {
    push_error(scope.context, at, IssueCode::badge_molang);
  }
  if (scope.kind.driver == AnimationDriver::loop && target.kind == TrackTargetKind::layer &&
      track.frame && target.index < scope.context.layer_track_frames.size()) {
    // Marks the layer as having its sprite frame driven by the loop; it is set only when the frame
    // channel was read successfully.
    scope.context.layer_track_frames[target.index] = 1;
  }
  // Pushed even when no channel survived. The move empties the local track, so the checks above
  // have to come first.
  result.tracks.push_back(std::move(track));
}

// One tone of a palette key; none after its issue (a compile reports its own).
std::optional<ToneEntry> tone_entry(NameplateLoadContext& context, JsonValue element,
                                    const LazyLocation& key_at) {
  const std::optional<std::string_view> text = element.string_value();
  if (!text) {
    push_error(context, key_at, IssueCode::palette_animation);
    return std::nullopt;
  }
  // The forms are tried from the most specific to the least: "base", a "#" colour, an indexed
  // reference, then an expression. Text that starts with "#" never reaches the compiler, so a
  // mistyped colour is reported as a colour.
  if (*text == "base") return ToneEntry{.kind = ToneEntryKind::base};
  if (text->starts_with('#')) {
    const std::optional<std::uint32_t> color = parse_hex_color(*text);
    if (!color) {
      push_named(context, key_at, IssueCode::palette_animation, "color", *text);
      return std::nullopt;
    }
    return ToneEntry{.kind = ToneEntryKind::literal, .value = *color};
  }
  if (parse_indexed_target(*text)) {
    const std::optional<ColorRef> color =
        accept_color_ref(context.report(), read_color_ref(context, *text, false), key_at,
                         IssueCode::palette_animation);
    if (!color) return std::nullopt;
    return ToneEntry{.kind = ToneEntryKind::reference, .value = *color};
  }
  const std::optional<std::uint32_t> program =
      compile_param_expr(context, *text, ProgramKind::color_expr, key_at);
  if (!program) return std::nullopt;
  // The value is the program's index in the bundle's list, not a colour.
  return ToneEntry{.kind = ToneEntryKind::program, .value = *program};
}

// The key's entries, one per tone, or none once any of them failed; every entry is still read.
std::optional<std::vector<ToneEntry>> palette_key_tones(NameplateLoadContext& context,
                                                        const ParsedKey& key,
                                                        const LazyLocation& key_at,
                                                        std::uint8_t tones) {
  const JsonValue value = key.value;
  const std::optional<std::string_view> text = value.string_value();
  // A bare "base" stands for the whole key: for a slot with three tones it gives three base
  // entries. An absent string compares unequal, so other values pass on.
  if (text == "base") return std::vector<ToneEntry>(tones, ToneEntry{.kind = ToneEntryKind::base});
  std::vector<ToneEntry> entries;
  if (value.is_array() && value.size() == tones) {
    entries.reserve(tones);
    bool failed = false;
    for (const JsonValue element : value.elements()) {
      const std::optional<ToneEntry> entry = tone_entry(context, element, key_at);
      if (entry) entries.push_back(*entry);
      // Reading goes on after a failure so that each bad tone gets its own issue. Entries are then
      // dropped together, since a shorter list would shift tones to the wrong positions.
      failed = failed || !entry;
    }
    if (failed) return std::nullopt;
    return entries;
  }
  // A slot with a single tone may give it without the array.
  if (text && tones == 1) {
    const std::optional<ToneEntry> entry = tone_entry(context, value, key_at);
    if (!entry) return std::nullopt;
    entries.push_back(*entry);
    return entries;
  }
  // Reached when the value has the wrong shape or the wrong number of entries; the detail gives
  // the number the slot needs.
  push_issue(
      context.report(),
      with_value_detail(new_error_issue(key_at, IssueCode::palette_animation), "tones", tones));
  return std::nullopt;
}

// Like a position channel, a palette track is kept whole or not at all: one bad key drops it,
// after the remaining keys have been read for their issues.
void read_palette_keys(TrackScope& scope, std::uint8_t slot, std::uint8_t tones, JsonValue list,
                       const LazyLocation& at, NameplateAnimation& result) {
  const std::optional<std::vector<ParsedKey>> keys =
      read_keys(scope.context.report(), list, at, scope.length, false);
  if (!keys) return;
  std::vector<PaletteKey> out;
  out.reserve(keys->size());
  bool failed = false;
  for (const ParsedKey& key : *keys) {
    std::optional<std::vector<ToneEntry>> entries =
        palette_key_tones(scope.context, key, at.element(key.index), tones);
    if (!entries) {
      failed = true;
      continue;
    }
    out.push_back(PaletteKey{.tones = std::move(*entries), .frame = key.frame, .ease = key.ease});
  }
  if (failed) return;
  result.palette_tracks.push_back(PaletteTrack{.slot = slot, .body = std::move(out)});
}

// Frames until a cycle is back where it began. Ping-pong visits both end tones once per round:
// with 4 tones and `every` 5 it takes 2 * 4 - 2 = 6 steps, or 30 frames, against 4 steps and 20
// frames in the other modes. One tone in ping-pong gives 0, so callers must not divide by it
// unchecked.
std::int64_t cycle_period(std::int64_t every, CycleMode mode, std::uint8_t tones) {
  const std::int64_t steps = mode == CycleMode::ping_pong ? 2 * std::int64_t{tones} - 2 : tones;
  return every * steps;
}

void read_palette_cycle(TrackScope& scope, std::uint8_t slot, std::uint8_t tones, JsonValue cycle,
                        const LazyLocation& at, NameplateAnimation& result) {
  NameplateLoadContext& context = scope.context;
  if (!cycle.is_object()) {
    push_error(context, at, IssueCode::palette_animation);
    return;
  }
  check_unknown_keys(context.report(), at, cycle, {"every", "mode"});
  // Both members are required; neither has a silent default.
  if (!cycle.find("every") || !cycle.find("mode")) {
    push_error(context, at, IssueCode::palette_animation);
    return;
  }
  const std::int64_t every =
      read_bounded_int(context, cycle, "every", at, IssueCode::palette_animation, kMinCycleEvery,
                       kMaxCycleEvery, kMinCycleEvery);
  // A mode that could not be read counts as forward, so the checks below still run and the cycle
  // is still recorded.
  const CycleMode mode = static_cast<CycleMode>(
      read_choice_member(context, cycle, "mode", at, IssueCode::palette_animation, kCycleModes)
          .value_or(0));
  const AnimationDriver driver = scope.kind.driver;
  // These drivers run over the bundle's repeating loop, so the cycle has to fit it a whole number
  // of times or the colours would jump at the wrap. A length of 60 suits a period of 20 or 30, but
  // 40 leaves 20 over and is reported. Needing two tones also keeps the period above zero for the
  // remainder.
  if ((driver == AnimationDriver::loop || driver == AnimationDriver::reaction) && tones >= 2) {
    const std::int64_t period = cycle_period(every, mode, tones);
    if (scope.length % period != 0) {
      Issue issue = new_error_issue(at, IssueCode::palette_cycle);
      issue = with_value_detail(std::move(issue), "cycle", static_cast<double>(period));
      push_issue(context.report(), with_value_detail(std::move(issue), "length", scope.length));
    }
  }
  // Several animations may cycle the same slot, but it is listed once. It is listed even after a
  // period issue, as the track below is kept then too.
  if (std::find(context.cycled_slots.begin(), context.cycled_slots.end(), slot) ==
      context.cycled_slots.end()) {
    context.cycled_slots.push_back(slot);
  }
  PaletteTrack& track = result.palette_tracks.emplace_back();
  track.slot = slot;
  track.body = PaletteCycle{.every = static_cast<std::uint16_t>(every), .mode = mode};
}

// Reads one "palette.<slot>" member, which must hold either "keys" or "cycle". Schedules may not
// recolour, and that is settled before the slot is looked up.
void read_palette_track(TrackScope& scope, std::string_view slot_id, JsonValue value,
                        const LazyLocation& at, NameplateAnimation& result) {
  NameplateLoadContext& context = scope.context;
  if (scope.scheduled()) {
    push_error(context, at, IssueCode::palette_animation);
    return;
  }
  const PaletteSet& palettes = context.reader.palettes;
  const std::optional<std::uint8_t> slot = find_palette_slot(palettes, slot_id);
  if (!slot) {
    push_named(context, at, IssueCode::palette_animation, "slot", slot_id);
    return;
  }
  // Unknown members are reported but do not stop the known one from being read.
  for (const JsonMember member : value.members()) {
    if (member.key != "keys" && member.key != "cycle") {
      push_named(context, at.member(member.key), IssueCode::palette_animation, "channel",
                 member.key);
    }
  }
  const std::optional<JsonValue> keys = value.find("keys");
  const std::optional<JsonValue> cycle = value.find("cycle");
  // Equal means both are present or both are missing, and each is an error.
  if (keys.has_value() == cycle.has_value()) {
    push_error(context, at, IssueCode::palette_animation);
    return;
  }
  // A slot without a recorded tone count is read as having 0 tones.
  const std::uint8_t tones = *slot < palettes.tone_counts.size() ? palettes.tone_counts[*slot] : 0;
  if (keys) {
    read_palette_keys(scope, *slot, tones, *keys, at.member("keys"), result);
  } else {
    read_palette_cycle(scope, *slot, tones, *cycle, at.member("cycle"), result);
  }
}

// A letter program is only a one-shot's or a reaction's to give: the text does not move with the
// loop or a schedule. Without a text mode that lets letters move, the program could never run;
// that is reported only to a report that keeps everything, and does not count against the bundle.
void read_text_track(TrackScope& scope, JsonValue value, const LazyLocation& at,
                     NameplateAnimation& result) {
  NameplateLoadContext& context = scope.context;
  const AnimationDriver driver = scope.kind.driver;
  for (const JsonMember member : value.members()) {
    const LazyLocation member_at = at.member(member.key);
    if (member.key != "motion") {
      push_named(context, member_at, IssueCode::letter_program, "channel", member.key);
      continue;
    }
    // Leaves text_motion at not_set, so a refused motion does not silence a weaker source of a
    // letter program.
    if (driver == AnimationDriver::loop || driver == AnimationDriver::schedule) {
      push_error(context, at, IssueCode::letter_program);
      continue;
    }
    // Set before the value is looked at: null, blank text, a wrong type, the excused case and a
    // failed compile all end as none. Only a compiled program changes it.
    result.text_motion = TextMotion::none;
    const std::optional<std::string_view> text = member.value.string_value();
    // Null or blank text is the accepted way to ask for no motion, so it raises no issue.
    if (member.value.is_null() || (text && trim_white_space(*text).empty())) continue;
    if (!text) {
      push_error(context, member_at, IssueCode::letter_program);
      continue;
    }
    if (!context.owned_text) {
      raise_excused(context, new_error_issue(member_at, IssueCode::letter_program));
      continue;
    }
    if (const auto program =
            compile_param_expr(context, *text, ProgramKind::letter_expr, member_at)) {
      result.text_motion = TextMotion::program;
      result.text_program = *program;
    }
  }
}

}  // namespace

// Returns a record with the name and length even when "tracks" is missing or is not an object; its
// lists are then empty and text_motion is not_set. Pass the same `claims` for each animation of a
// bundle, in reading order, because the first schedule to reach a target keeps it.
NameplateAnimation read_tracks(NameplateLoadContext& context, std::string_view name,
                               JsonValue animation, const LazyLocation& location,
                               const AnimationKind& kind, std::uint16_t length,
                               TrackClaims& claims) {
  NameplateAnimation result{.name = std::string(name), .length = length};
  const std::optional<JsonValue> tracks = animation.find("tracks");
  if (!tracks) return result;
  const LazyLocation tracks_at = location.member("tracks");
  if (!tracks->is_object()) {
    push_error(context, tracks_at, IssueCode::animation);
    return result;
  }
  TrackScope scope{context, kind, length, claims};
  for (const JsonMember member : tracks->members()) {
    const LazyLocation at = tracks_at.member(member.key);
    if (!member.value.is_object()) {
      push_error(context, at, IssueCode::animation);
      continue;
    }
    // Palette keys and "$text" are taken out before the target lookup, so a layer or group with
    // such a name cannot be animated through it.
    if (member.key.starts_with(kPalettePrefix)) {
      read_palette_track(scope, member.key.substr(kPalettePrefix.size()), member.value, at, result);
      continue;
    }
    if (member.key == "$text") {
      read_text_track(scope, member.value, at, result);
      continue;
    }
    const std::optional<Target> target = find_target(context, member.key);
    if (!target) {
      push_named(context, at, IssueCode::animation, "target", member.key);
      continue;
    }
    // Refused before read_target_track, which relies on never seeing a scheduled badge when it
    // makes claims.
    if (target->kind == TrackTargetKind::badge && scope.scheduled()) {
      push_error(context, at, IssueCode::badge_schedule);
      continue;
    }
    read_target_track(scope, *target, member.value, at, result);
  }
  return result;
}

}  // namespace brisklume
