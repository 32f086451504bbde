/*
 * Reads one emitter layer from its JSON object into an EmitterLayerRead. ParticleLayerReader::read
 * drives one small reader per section; they all write into the same `read_` and report problems
 * through the shared context. Most bad values are reported and reading goes on, but a section that
 * must be an object and is not ends the layer without a result. The velocity, gravity and drift
 * pairs go through read_fixed_pair, which turns them into whole numbers of 1/256.
 */
#include "nameplate/format/particle_layer.hpp"

#include <array>
#include <cmath>
#include <string_view>
#include <utility>

#include "json/json_members.hpp"
#include "nameplate/format/field_readers.hpp"
#include "nameplate/format/layer_entries.hpp"
#include "nameplate/format/load_context.hpp"
#include "nameplate/format/sprite_sheet_reader.hpp"
#include "util/fault.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

// In this table and the two below, a word's position is cast straight to the enum value
// (SpawnShape, SpawnFollow, ParticleFrames), so their order has to match the enums.
constexpr std::array<std::string_view, 4> kShapeNames = {"point", "line", "area", "border"};
constexpr std::array<std::string_view, 3> kParticleFollowNames = {"outside", "line", "inside"};
constexpr std::array<std::string_view, 2> kFramesNames = {"loop", "life"};
constexpr double kFixedPointScale = 256.0;

// Made for a single read: read() moves the result out at the end. The context and the location are
// held by reference and must outlive the reader.
class ParticleLayerReader {
 public:
  ParticleLayerReader(NameplateLoadContext& context, JsonValue object,
                      const IssueLocation& location)
      : context_(context), object_(object), location_(location) {}

  std::optional<EmitterLayerRead> read();

 private:
  LazyLocation at(std::string_view key) const { return LazyLocation(location_).member(key); }
  void push(Issue issue) { push_issue(context_.report(), std::move(issue)); }
  void push(const LazyLocation& location, IssueCode code = IssueCode::emitter) {
    push(new_error_issue(location, code));
  }
  // The member `key` when it is an object; none when absent. Anything else is an emitter error
  // and ends the layer (*refused).
  std::optional<JsonValue> sub_object(std::string_view key, bool* refused);

  void read_sprites();
  void read_of();
  void read_spawn(JsonValue spawn);
  void read_rate(JsonValue rate);
  void read_lifetime();
  void read_wobble(JsonValue wobble);
  void read_frames();
  void read_fade(JsonValue fade);

  NameplateLoadContext& context_;
  JsonValue object_;
  const IssueLocation& location_;
  EmitterLayerRead read_{};
};

// The returned optional alone cannot tell an absent section from a wrong one, which is why
// `refused` exists: without "wobble" it stays false, with "wobble": 3 an issue is pushed and it
// turns true. It is never reset, so callers test it after each section.
std::optional<JsonValue> ParticleLayerReader::sub_object(std::string_view key, bool* refused) {
  const std::optional<JsonValue> member = object_.find(key);
  if (!member || member->is_object()) return member;
  push(at(key));
  *refused = true;
  return std::nullopt;
}

void ParticleLayerReader::read_sprites() {
  const std::optional<JsonValue> sprites = object_.find("sprites");
  const LazyLocation location = at("sprites");
  const bool is_array = sprites && sprites->is_array();
  if (sprites && !is_array) push(location);
  const std::size_t count = is_array ? sprites->size() : 0;
  // A missing or non-array list counts as 0 and is reported here with its count and limit. A list
  // over the limit is reported too but still read in full, so that its elements get their own
  // issues.
  if (count == 0 || count > kMaxEmitterPool) {
    Issue issue = new_error_issue(location, IssueCode::emitter);
    issue = with_value_detail(std::move(issue), "count", static_cast<double>(count));
    push(with_value_detail(std::move(issue), "limit", static_cast<double>(kMaxEmitterPool)));
  }
  std::size_t frames = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const LazyLocation element_at = location.element(i);
    const std::optional<std::string_view> name = sprites->at(i).string_value();
    if (!name) {
      push(element_at);
      continue;
    }
    const SpriteSheetRef sheet = read_sprite_sheet(context_, *name, element_at);
    // Sheets that failed to load are left out, so emitter.sprites can be shorter than the JSON
    // list and its positions need not match it.
    if (!sheet.loaded || !sheet.index) continue;
    read_.emitter.sprites.push_back(*sheet.index);
    // A sheet named twice is listed twice and its frames are counted twice towards the limit
    // checked below.
    frames += checked_at(context_.sprites, *sheet.index).frames.size();
  }
  if (frames > kMaxCachedStates) {
    Issue issue = new_error_issue(location, IssueCode::over_states);
    issue = with_value_detail(std::move(issue), "frames", static_cast<double>(frames));
    push(with_value_detail(std::move(issue), "limit", static_cast<double>(kMaxCachedStates)));
  }
}

// Accepts only a body or sprite layer. Any other kind, an unknown name or a value that is no
// string is reported and leaves the target at its default; an absent "of" does so without an
// issue.
void ParticleLayerReader::read_of() {
  const std::optional<JsonValue> of = object_.find("of");
  if (!of) return;
  const std::optional<std::string_view> text = of->string_value();
  const std::optional<std::uint8_t> position =
      text ? find_target_layer(context_.layer_entries, *text) : std::optional<std::uint8_t>{};
  if (position) {
    const LayerEntry& entry = context_.layer_entries[*position];
    if (entry.kind == LayerKind::body || entry.kind == LayerKind::sprite) {
      // The kind is body for a sprite target as well; the index is what tells which layer is
      // meant. A sprite with a path or a repeat is reported, though the target is already set by
      // then.
      read_.target = {.kind = LayerTargetKind::body, .index = *position};
      if (entry.kind == LayerKind::sprite && (entry.has_path || entry.has_repeat)) push(at("of"));
      return;
    }
  }
  push(at("of"));
}

void ParticleLayerReader::read_spawn(JsonValue spawn) {
  const LazyLocation location = at("spawn");
  check_unknown_keys(context_.report(), location, spawn,
                     {"shape", "anchor", "edge", "offset", "follow"});
  EmitterLayer& emitter = read_.emitter;
  if (const std::optional<std::uint8_t> shape =
          read_choice_member(context_, spawn, "shape", location, IssueCode::emitter, kShapeNames)) {
    // Must be stored before "follow" is judged below, since that rule depends on the shape.
    // Without a valid "shape" the emitter's default shape is used for it.
    emitter.shape = static_cast<SpawnShape>(*shape);
  }
  emitter.anchor = read_anchor_field(context_, spawn, "anchor", location, IssueCode::emitter, 4);
  emitter.edge = read_edge_field(context_, spawn, location, IssueCode::emitter);
  emitter.offset = read_offset_field(context_, spawn, location, IssueCode::emitter);
  const std::optional<JsonValue> follow = spawn.find("follow");
  if (!follow) return;
  const std::optional<std::string_view> text = follow->string_value();
  const std::optional<std::uint8_t> index =
      text ? name_index(kParticleFollowNames, *text) : std::optional<std::uint8_t>{};
  if (index) emitter.follow = static_cast<SpawnFollow>(*index);
  // A border accepts all three words, an area only "inside", and a point or line none. With shape
  // "area", "line" is stored as the follow value but reported, so the issue and not the stored
  // value marks it as refused.
  const bool allowed =
      index && (emitter.shape == SpawnShape::border ||
                (emitter.shape == SpawnShape::area && emitter.follow == SpawnFollow::inside));
  if (!allowed) push(location.member("follow"), IssueCode::follow);
}

void ParticleLayerReader::read_rate(JsonValue rate) {
  const LazyLocation location = at("rate");
  check_unknown_keys(context_.report(), location, rate, {"every", "count", "jitter"});
  if (!rate.find("every")) push(location.member("every"));
  EmitterLayer& emitter = read_.emitter;
  // Set by the presence of the section, even when its members turn out to be bad.
  emitter.has_rate = true;
  const std::int64_t every =
      read_bounded_int(context_, rate, "every", location, IssueCode::emitter, 1, kMaxSpawnEvery, 1);
  emitter.every = static_cast<std::uint16_t>(every);
  emitter.count = static_cast<std::uint8_t>(read_bounded_int(
      context_, rate, "count", location, IssueCode::emitter, 1, kMaxSpawnCount, 1));
  // The upper bound depends on the interval just read, so "every" has to come first: with every =
  // 20 the jitter may be 0 to 19, and with every = 1 only 0.
  emitter.jitter = static_cast<std::uint16_t>(
      read_bounded_int(context_, rate, "jitter", location, IssueCode::emitter, 0, every - 1, 0));
}

void ParticleLayerReader::read_lifetime() {
  const std::optional<JsonValue> lifetime = object_.find("lifetime");
  if (!lifetime) return;
  if (lifetime->is_array() && lifetime->size() == 2) {
    // Both ends must be whole numbers with 1 <= min <= max <= the limit; [20, 20] passes, [30, 20]
    // and [0, 20] do not. The range is checked on 64-bit values before they are narrowed to 16
    // bits. A refused pair is reported and changes neither field.
    const std::optional<std::vector<std::int64_t>> pair = integer_list(lifetime->elements());
    if (pair && (*pair)[0] >= 1 && (*pair)[0] <= (*pair)[1] && (*pair)[1] <= kMaxParticleLifetime) {
      read_.emitter.lifetime_min = static_cast<std::uint16_t>((*pair)[0]);
      read_.emitter.lifetime_max = static_cast<std::uint16_t>((*pair)[1]);
      return;
    }
  }
  push(with_value_detail(new_error_issue(at("lifetime"), IssueCode::emitter), "limit",
                         static_cast<double>(kMaxParticleLifetime)));
}

void ParticleLayerReader::read_wobble(JsonValue wobble) {
  const LazyLocation location = at("wobble");
  check_unknown_keys(context_.report(), location, wobble, {"x", "y", "period"});
  EmitterLayer& emitter = read_.emitter;
  // An empty "wobble" object also sets this; what the wobble then does depends on the values read
  // below.
  emitter.has_wobble = true;
  emitter.wobble_x = static_cast<std::uint8_t>(
      read_bounded_int(context_, wobble, "x", location, IssueCode::emitter, 0, kMaxWobble, 0));
  emitter.wobble_y = static_cast<std::uint8_t>(
      read_bounded_int(context_, wobble, "y", location, IssueCode::emitter, 0, kMaxWobble, 0));
  emitter.wobble_period = static_cast<std::uint16_t>(read_bounded_int(
      context_, wobble, "period", location, IssueCode::emitter, 1, kMaxWobblePeriod, 1));
}

void ParticleLayerReader::read_frames() {
  if (const std::optional<std::uint8_t> frames = read_choice_member(
          context_, object_, "frames", location_, IssueCode::emitter, kFramesNames)) {
    read_.emitter.frames = static_cast<ParticleFrames>(*frames);
  }
}

void ParticleLayerReader::read_fade(JsonValue fade) {
  const LazyLocation location = at("fade");
  check_unknown_keys(context_.report(), location, fade, {"after", "to", "steps"});
  EmitterLayer& emitter = read_.emitter;
  emitter.has_fade = true;
  emitter.fade_after =
      read_bounded_float(context_, fade, "after", location, IssueCode::emitter, 0.0, 1.0, 0.0);
  // Fading that starts at the end of the life never shows; kept, since the runtime copes.
  if (emitter.fade_after == 1.0) push(location.member("after"));
  const double to =
      read_bounded_float(context_, fade, "to", location, IssueCode::emitter, 0.0, 1.0, 0.0);
  // Maps 0..1 to 0..255, rounded to the nearest step: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives
  // 255.5, floored to 255.
  emitter.fade_to = saturate_cast<std::uint8_t>(std::floor(to * 255.0 + 0.5));
  emitter.fade_steps = static_cast<std::uint8_t>(
      read_bounded_int(context_, fade, "steps", location, IssueCode::emitter, 1, kMaxFadeSteps, 4));
}

// Sections are read in a fixed order, and a refused one returns at once, so problems in later
// sections of that layer are not reported. Absent sections leave the emitter's defaults.
std::optional<EmitterLayerRead> ParticleLayerReader::read() {
  check_unknown_keys(context_.report(), location_.file_name, location_.pointer, object_,
                     {"kind", "sprites", "of", "spawn", "rate", "lifetime", "velocity", "gravity",
                      "drift", "wobble", "frames", "fade", "breakpoints"});
  read_sprites();
  read_of();
  bool refused = false;
  if (const std::optional<JsonValue> spawn = sub_object("spawn", &refused)) read_spawn(*spawn);
  if (refused) return std::nullopt;
  if (const std::optional<JsonValue> rate = sub_object("rate", &refused)) read_rate(*rate);
  if (refused) return std::nullopt;
  read_lifetime();
  EmitterLayer& emitter = read_.emitter;
  if (const std::optional<JsonValue> velocity = sub_object("velocity", &refused)) {
    const LazyLocation location = at("velocity");
    check_unknown_keys(context_.report(), location, *velocity, {"x", "y"});
    // Velocities are ranges, so the last argument demands that the first number is not above the
    // second. Gravity and drift below pass false and take their two numbers in any order.
    emitter.velocity_x = read_fixed_pair(context_.report(), velocity->find("x"),
                                         location.member("x"), kMaxParticleSpeed, true);
    emitter.velocity_y = read_fixed_pair(context_.report(), velocity->find("y"),
                                         location.member("y"), kMaxParticleSpeed, true);
  }
  if (refused) return std::nullopt;
  emitter.gravity = read_fixed_pair(context_.report(), object_.find("gravity"), at("gravity"),
                                    kMaxParticleGravity, false);
  emitter.drift = read_fixed_pair(context_.report(), object_.find("drift"), at("drift"),
                                  kMaxParticleSpeed, false);
  if (const std::optional<JsonValue> wobble = sub_object("wobble", &refused)) read_wobble(*wobble);
  if (refused) return std::nullopt;
  read_frames();
  if (const std::optional<JsonValue> fade = sub_object("fade", &refused)) read_fade(*fade);
  if (refused) return std::nullopt;
  if (const std::optional<JsonValue> breakpoints = object_.find("breakpoints")) {
    read_.breakpoints = read_sprite_widths(context_, *breakpoints, at("breakpoints"), false, 0);
  }
  // `read_` is a member, so without the move its lists would be copied. Nothing may use the reader
  // after this.
  return std::move(read_);
}

}  // namespace

std::optional<EmitterLayerRead> read_particle_layer(NameplateLoadContext& context,
                                                    std::size_t /*layer_index*/, JsonValue object,
                                                    const IssueLocation& location) {
  return ParticleLayerReader(context, object, location).read();
}

// An absent value gives a default pair without an issue; anything but two finite numbers within
// -limit..limit gives the same pair with one. With `ordered`, the first may not exceed the second.
FixedPair read_fixed_pair(IssueReport& report, std::optional<JsonValue> value,
                          const LazyLocation& location, double limit, bool ordered) {
  if (!value) return {};
  if (value->is_array() && value->size() == 2) {
    const std::optional<double> a = value->at(0).number_value();
    const std::optional<double> b = value->at(1).number_value();
    const auto fits = [limit](std::optional<double> v) {
      // The empty test comes first because the other two dereference `v`.
      return v && std::isfinite(*v) && std::fabs(*v) <= limit;
    };
    if (fits(a) && fits(b) && (!ordered || *a <= *b)) {
      const auto fixed = [](double v) {
        // Rounds to the nearest 1/256, halves upwards: 1.5 becomes 384 and -1.5 becomes -384.
        // Rounding never swaps two values, so an ordered pair stays ordered.
        return saturate_cast<std::int32_t>(std::floor(v * kFixedPointScale + 0.5));
      };
      return {fixed(*a), fixed(*b)};
    }
  }
  push_issue(report,
             with_value_detail(new_issue(IssueCode::emitter, Severity::error, location.path()),
                               "limit", limit));
  return {};
}

}  // namespace brisklume
