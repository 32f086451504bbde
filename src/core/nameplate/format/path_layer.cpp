/*
 * Turns a layer's "path" object into a PathSpec, reporting problems and reading on past them. A
 * PathReader fills one spec_ step by step, and the order in read() matters: the route yields the
 * preset flag and the point pauses, the end mode is needed by the laps and walker checks, and the
 * timing affects whether stops are allowed. Laps are checked after the stops, when both pause sums
 * are complete. Once the value is an object, only a failed route makes the result none, and that
 * is decided last.
 */
#include "nameplate/format/path_layer.hpp"

#include "nameplate/format/load_context.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <utility>

#include "json/json_members.hpp"
#include "nameplate/format/anchor.hpp"
#include "nameplate/format/anchor_fields.hpp"
#include "nameplate/format/field_readers.hpp"
#include "nameplate/format/layer_entry.hpp"
#include "util/fault.hpp"
#include "util/float_math.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

// A name's position in its table is cast straight to the enum value, so the order must match the
// enums: "perimeter" at 2 is PathPreset::perimeter = 2. kFacingNames instead indexes
// FacingFrames::lists.
constexpr std::array<std::string_view, 3> kPresetNames = {"top", "bottom", "perimeter"};
constexpr std::array<std::string_view, 3> kPathFollowNames = {"outside", "line", "inside"};
constexpr std::array<std::string_view, 3> kEndNames = {"wrap", "bounce", "stop"};
constexpr std::array<std::string_view, 4> kFacingNames = {"right", "left", "up", "down"};

std::optional<std::uint8_t> text_index(std::span<const std::string_view> names, JsonValue value) {
  const std::optional<std::string_view> text = value.string_value();
  if (!text) return std::nullopt;
  return name_index(names, *text);
}

// Reads one path once: the pause sums only grow and read() moves spec_ out at the end. It keeps a
// reference to the location, which must therefore outlive the reader.
class PathReader {
 public:
  PathReader(NameplateLoadContext& context, JsonValue path, const LazyLocation& location,
             std::uint16_t steps, std::size_t frame_count)
      : context_(context),
        path_(path),
        location_(location),
        steps_(steps),
        frame_count_(frame_count) {}

  std::optional<PathSpec> read();

 private:
  LazyLocation at(std::string_view key) const { return location_.member(key); }
  void push(const LazyLocation& location, IssueCode code) {
    push_issue(context_.report(), new_error_issue(location, code));
  }
  void push(Issue issue) { push_issue(context_.report(), std::move(issue)); }

  // The route, or none after its issue.
  std::optional<PathRoute> read_route();
  std::optional<PathRoute> read_points(JsonValue points);
  void read_follow(bool preset);
  void read_end();
  void read_timing();
  void read_stops(bool preset);
  void check_laps(std::uint8_t laps);
  void read_frames();
  void read_walkers();

  NameplateLoadContext& context_;
  JsonValue path_;
  const LazyLocation& location_;
  std::uint16_t steps_;  // layer steps per loop
  std::size_t frame_count_;
  PathSpec spec_{};
  // Sums of the kept points' and stops' pauses in steps, set against the length of a lap in
  // check_laps. 64 bits leave room for a stop list past its limit, which is still added up.
  std::uint64_t point_pauses_ = 0;
  std::uint64_t stop_pauses_ = 0;
  bool keyframed_ = false;  // a speed given as keys, not as one number
};

std::optional<PathRoute> PathReader::read_route() {
  const std::optional<JsonValue> preset = path_.find("preset");
  const std::optional<JsonValue> points = path_.find("points");
  // Equal means that both or neither is given, while exactly one is required; the issue sits on
  // the path itself.
  if (preset.has_value() == points.has_value()) {
    push(location_, IssueCode::path);
    return std::nullopt;
  }
  if (points) return read_points(*points);
  if (const std::optional<std::uint8_t> index = text_index(kPresetNames, *preset)) {
    // Built in place: GCC 12 takes a moved variant for uninitialised here.
    return std::optional<PathRoute>(std::in_place, std::in_place_type<PathPreset>,
                                    static_cast<PathPreset>(*index));
  }
  push(at("preset"), IssueCode::path);
  return std::nullopt;
}

std::optional<PathRoute> PathReader::read_points(JsonValue points) {
  const LazyLocation points_at = at("points");
  if (!points.is_array()) {
    push(points_at, IssueCode::path);
    return std::nullopt;
  }
  // The count is checked before any point is read.
  if (points.size() < kMinPathPoints || points.size() > kMaxPathPoints) {
    Issue issue = new_error_issue(points_at, IssueCode::path);
    issue = with_value_detail(std::move(issue), "count", static_cast<double>(points.size()));
    issue = with_value_detail(std::move(issue), "min", static_cast<double>(kMinPathPoints));
    push(with_value_detail(std::move(issue), "max", static_cast<double>(kMaxPathPoints)));
    return std::nullopt;
  }
  std::vector<PathPoint> list;
  list.reserve(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const JsonValue point = points.at(i);
    const LazyLocation point_at = points_at.element(i);
    if (!point.is_object()) {
      push(point_at, IssueCode::path);
      continue;
    }
    check_unknown_keys(context_.report(), point_at, point, {"anchor", "offset", "pause"});
    if (!point.find("anchor")) push(point_at.member("anchor"), IssueCode::path);
    PathPoint out;
    out.anchor = read_anchor_field(context_, point, "anchor", point_at, IssueCode::path,
                                   static_cast<std::uint8_t>(Anchor::top_left));
    const AnchorOffset offset = read_offset_field(context_, point, point_at, IssueCode::path);
    out.offset_x = offset.x;
    out.offset_y = offset.y;
    out.pause = static_cast<std::uint16_t>(read_bounded_int(context_, point, "pause", point_at,
                                                            IssueCode::path, 0, kMaxPauseSteps, 0));
    point_pauses_ += out.pause;
    list.push_back(out);
  }
  return PathRoute{std::move(list)};
}

// Follow belongs to preset routes; a recognised name is kept all the same.
void PathReader::read_follow(bool preset) {
  const std::optional<JsonValue> follow = path_.find("follow");
  if (!follow) return;
  const std::optional<std::uint8_t> index = text_index(kPathFollowNames, *follow);
  // A known name beside "points" is both reported and stored; an unknown one is reported and
  // leaves follow at none.
  if (!preset || !index) push(at("follow"), IssueCode::follow);
  if (index) spec_.follow = static_cast<PathFollow>(*index);
}

void PathReader::read_end() {
  const std::optional<JsonValue> end = path_.find("end");
  if (!end) return;
  if (const std::optional<std::uint8_t> index = text_index(kEndNames, *end)) {
    spec_.end = static_cast<PathEnd>(*index);
    return;
  }
  Issue issue = new_error_issue(at("end"), IssueCode::path);
  if (const std::optional<std::string_view> text = end->string_value()) {
    issue = with_name_detail(std::move(issue), "value", *text);
  }
  push(std::move(issue));
}

void PathReader::read_timing() {
  const std::optional<JsonValue> laps = path_.find("laps");
  const std::optional<JsonValue> speed = path_.find("speed");
  if (laps && speed) {
    // With both given there is one issue, then a single lap takes the place of the speed, which
    // goes unread; check_laps still runs on that lap.
    push(at("laps"), IssueCode::path_timing);
    spec_.timing = PathLaps{};
    return;
  }
  if (laps) {
    spec_.timing = PathLaps{static_cast<std::uint8_t>(read_bounded_int(
        context_, path_, "laps", location_, IssueCode::path_timing, 1, kMaxLaps, 1))};
    return;
  }
  if (!speed) return;  // the default: one pixel per step
  const LazyLocation speed_at = at("speed");
  if (const std::optional<double> s = speed->number_value()) {
    // A speed above the limit is refused, and so is one whose fixed-point value is not positive:
    // zero, a negative number or a fraction too small to make one unit.
    if (*s > path_speed || speed_units(*s) <= 0) {
      Issue issue = new_error_issue(speed_at, IssueCode::speed_range);
      issue = with_value_detail(std::move(issue), "value", *s);
      push(with_value_detail(std::move(issue), "limit", path_speed));
    }
    // A refused speed is still stored, clamped to 0..path_speed first: -2 is reported and then
    // kept as the key for 0.0.
    spec_.timing = std::vector<TrackKey>{
        TrackKey{.value = speed_units(nan_min(nan_max(*s, 0.0), path_speed))}};
    return;
  }
  keyframed_ = true;
  std::optional<std::vector<TrackKey>> keys =
      read_speed_keys(context_.report(), *speed, speed_at, steps_, 0.0);
  // Bad keys leave an empty key list, not the default speed. The variant still holds keys, so no
  // laps check follows.
  spec_.timing = keys ? std::move(*keys) : std::vector<TrackKey>{};
  if (point_pauses_ > 0) push(speed_at, IssueCode::path_timing);
}

void PathReader::read_stops(bool preset) {
  const std::optional<JsonValue> stops = path_.find("stops");
  if (!stops) return;
  const LazyLocation stops_at = at("stops");
  // Stops go only with a preset route and a speed that is not keyed. This issue does not end the
  // reading, so problems inside the stops are reported as well.
  if (!preset || keyframed_) push(stops_at, IssueCode::path_timing);
  if (!stops->is_array()) {
    push(stops_at, IssueCode::path_timing);
    return;
  }
  if (stops->size() < 1 || stops->size() > kMaxPathStops) {
    Issue issue = new_error_issue(stops_at, IssueCode::path_timing);
    issue = with_value_detail(std::move(issue), "count", static_cast<double>(stops->size()));
    push(with_value_detail(std::move(issue), "limit", static_cast<double>(kMaxPathStops)));
  }
  // Every stop is read and kept; the JSON size limit bounds them.
  spec_.stops.reserve(stops->size());
  // Below the allowed range, so a first stop at 0.0 passes the strictly rising check; 0.5 after
  // 0.5 does not.
  double previous = -1.0;
  for (std::size_t i = 0; i < stops->size(); ++i) {
    const JsonValue stop = stops->at(i);
    const LazyLocation stop_at = stops_at.element(i);
    if (!stop.is_object()) {
      push(stop_at, IssueCode::path_timing);
      continue;
    }
    check_unknown_keys(context_.report(), stop_at, stop, {"at", "pause"});
    PathStop out;
    out.at =
        read_bounded_float(context_, stop, "at", stop_at, IssueCode::path_timing, 0.0, 1.0, 0.0);
    // A missing "at" reads as 0.0 and is reported whatever came before; the next stop is then
    // compared with that 0.0.
    if (!stop.find("at") || !(out.at > previous)) {
      push(stop_at.member("at"), IssueCode::path_timing);
    }
    previous = out.at;
    out.pause = static_cast<std::uint16_t>(read_bounded_int(
        context_, stop, "pause", stop_at, IssueCode::path_timing, 1, kMaxPauseSteps, 1));
    stop_pauses_ += out.pause;
    spec_.stops.push_back(out);
  }
}

// With pauses, each lap must take a whole number of steps and keep at least one step of travel.
void PathReader::check_laps(std::uint8_t laps) {
  const LazyLocation laps_at = at("laps");
  // Laps do not combine with an end of stop, and this also catches the single lap that read_timing
  // puts in when laps and speed are both given.
  if (spec_.end == PathEnd::stop) {
    push(laps_at, IssueCode::path_timing);
    return;
  }
  std::uint64_t pauses = point_pauses_ + stop_pauses_;
  // A bounce lap counts each pause twice, so 20 steps of pause weigh 40.
  if (spec_.end == PathEnd::bounce) pauses *= 2;
  // Without pauses the lap count need not divide the steps: 3 laps in 100 steps are accepted.
  if (pauses == 0) return;
  // With 120 steps and 3 laps a lap has 40 steps: 39 of pause leave one step of travel and pass,
  // 40 fail. laps must be at least 1 for the division, which the lower bound in read_timing asks
  // for.
  if (steps_ % laps == 0 && steps_ / laps > pauses) return;
  Issue issue = new_error_issue(laps_at, IssueCode::path_timing);
  issue = with_value_detail(std::move(issue), "laps", laps);
  issue = with_value_detail(std::move(issue), "cycle", steps_);
  push(with_value_detail(std::move(issue), "pauses", static_cast<double>(pauses)));
}

void PathReader::read_frames() {
  const std::optional<JsonValue> frames = path_.find("frames");
  if (!frames) return;
  const LazyLocation frames_at = at("frames");
  if (!frames->is_object()) {
    push(frames_at, IssueCode::path);
    return;
  }
  check_unknown_keys(context_.report(), frames_at, *frames, kFacingNames);
  if (!frames->find("left") && !frames->find("right")) push(frames_at, IssueCode::path);
  for (const JsonMember member : frames->members()) {
    const std::optional<std::uint8_t> heading = name_index(kFacingNames, member.key);
    if (!heading) continue;
    std::vector<std::uint16_t>& list = spec_.frames.lists.at(*heading);
    // Emptied first, so a heading that comes up twice ends with its last list, or with an empty
    // one if that last list is bad.
    list.clear();
    const JsonValue value = member.value;
    std::optional<std::vector<std::int64_t>> indices;
    if (value.is_array() && value.size() >= 1 && value.size() <= kMaxFacingFrames) {
      indices = integer_list(value.elements());
    }
    // One bad index drops the whole list: with 8 frames, 0 and 7 fit, while 0 and 8 leave the
    // heading empty.
    const bool fits = indices && std::all_of(indices->begin(), indices->end(), [&](std::int64_t f) {
                        return f >= 0 && static_cast<std::uint64_t>(f) < frame_count_;
                      });
    if (!fits) {
      push(with_value_detail(new_error_issue(frames_at.member(member.key), IssueCode::path),
                             "frames", static_cast<double>(frame_count_)));
      continue;
    }
    // Below the frame count, which a sheet keeps within 16 bits.
    for (const std::int64_t f : *indices) list.push_back(saturate_cast<std::uint16_t>(f));
  }
}

void PathReader::read_walkers() {
  const std::optional<JsonValue> walkers = path_.find("walkers");
  if (!walkers) return;
  const LazyLocation walkers_at = at("walkers");
  if (!walkers->is_object()) {
    push(walkers_at, IssueCode::path);
    return;
  }
  check_unknown_keys(context_.report(), walkers_at, *walkers, {"count", "spacing", "even"});
  WalkerSpec& out = spec_.walkers;
  out.count = static_cast<std::uint8_t>(read_bounded_int(context_, *walkers, "count", walkers_at,
                                                         IssueCode::path, 1, kMaxWalkers, 1));
  out.spacing = static_cast<std::uint16_t>(read_bounded_int(
      context_, *walkers, "spacing", walkers_at, IssueCode::path, 0, kMaxWalkerSpacing, 0));
  out.even =
      get_bool_member(context_.report(), *walkers, "even", walkers_at, IssueCode::path, false);
  // Even spreading excludes a spacing of its own and an end of stop, so read_end must have run
  // before. The conflicting values stay in the spec after the issue.
  if (out.even && (out.spacing != 0 || spec_.end == PathEnd::stop)) {
    push(walkers_at.member("even"), IssueCode::path_timing);
  }
}

std::optional<PathSpec> PathReader::read() {
  check_unknown_keys(context_.report(), location_, path_,
                     {"preset", "points", "follow", "speed", "laps", "end", "reverse", "stops",
                      "frames", "walkers"});
  std::optional<PathRoute> route = read_route();
  // Also false when the route failed, so a follow or stops member is then reported too.
  const bool preset = route && std::holds_alternative<PathPreset>(*route);
  read_follow(preset);
  read_end();
  spec_.reverse =
      get_bool_member(context_.report(), path_, "reverse", location_, IssueCode::path, false);
  read_timing();
  read_stops(preset);
  // Placed after read_stops because it needs the finished stop sum. A speed, keyed or numeric,
  // holds the other alternative and skips the check.
  if (const PathLaps* laps = std::get_if<PathLaps>(&spec_.timing)) check_laps(laps->laps);
  read_frames();
  read_walkers();
  // Tested only now, so a bad route does not hide the issues of the other members.
  if (!route) return std::nullopt;
  spec_.route = std::move(*route);
  // spec_ is a member, so without the move its lists would be copied into the result.
  return std::move(spec_);
}

}  // namespace

std::optional<PathSpec> read_path_layer(NameplateLoadContext& context, JsonValue value,
                                        const LazyLocation& location, std::size_t layer_index,
                                        std::size_t frame_count) {
  if (!value.is_object()) {
    push_issue(context.report(), new_error_issue(location, IssueCode::path));
    return std::nullopt;
  }
  // layer_index must name an existing entry, whose step turns loop frames into layer steps: 120
  // frames at step 4 make 30.
  const LayerEntry& entry = checked_at(context.layer_entries, layer_index);
  return PathReader(context, value, location, steps_per_loop(context.loop_frames, entry.step),
                    frame_count)
      .read();
}

}  // namespace brisklume
