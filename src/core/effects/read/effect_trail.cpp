#include "effects/read/effect_trail.hpp"

#include <cmath>
#include <cstddef>

#include "container/bundle_files.hpp"
#include "effects/read/effect_entry.hpp"
#include "effects/read/effect_fields.hpp"
#include "effects/read/effect_sections.hpp"
#include "molang/eval.hpp"
#include "util/float_math.hpp"
#include "util/owner_query.hpp"

namespace brisklume {
namespace {

constexpr std::array<std::string_view, 9> kTrailKeys = {
    "locator", "texture", "blend", "width", "tile", "tint", "fade", "min_speed", "while"};
constexpr std::array<std::string_view, 1> kTintGradientKeys = {"gradient"};
constexpr float kDefaultTrailWidth = 0.25f;

struct TrailReading {
  EffectSectionReader& reader;
  JsonValue object;
  std::string pointer;

  std::string location(std::string_view key) const {
    return manifest_location(child_key_path(pointer, key));
  }

  // trail_invalid at the member with the key as its detail; false: the trail is left out.
  bool invalid(std::string_view key) const {
    push_named_error(reader.report(), IssueCode::trail_invalid, location(key), "key", key);
    return false;
  }
};

std::optional<float> float_number(std::optional<JsonValue> value) {
  const std::optional<double> number = value ? value->number_value() : std::nullopt;
  if (!number) return std::nullopt;
  return narrow_to_float(*number);
}

bool finite_not_negative(float value) {
  return std::isfinite(value) && value >= 0.0f;
}

// Reads a trail image, keeping the issues of the read for the trails that name it later.
TrailImageRead read_trail_image(ManifestContainer& container, std::string_view path,
                                std::string location) {
  const IssueMark mark = issue_mark(container.report);
  TrailImageRead read;
  read.readable = read_bundle_file(container, path, location, false).has_value();
  read.issues = issues_since(container.report, mark, std::move(location));
  return read;
}

bool read_locator(const TrailReading& trail, EffectTrail& out) {
  const std::optional<AnchorKey> locator =
      resolve_effect_locator(trail.reader, trail.object.find("locator"), AttachSlot::back,
                             child_key_path(trail.pointer, "locator"));
  if (!locator) return false;
  out.locator = *locator;
  return true;
}

bool read_texture(const TrailReading& trail, EffectTrail& out) {
  const std::optional<JsonValue> member = trail.object.find("texture");
  const std::optional<std::string_view> name = member ? member->string_value() : std::nullopt;
  if (!name) return trail.invalid("texture");
  ManifestContainer& container = trail.reader.container;
  const std::string location = trail.location("texture");
  std::optional<std::string> path = id_file_path(container, "textures", *name, "png", location);
  if (!path) return false;
  // An image's bytes are read once, or a small manifest could inflate one large image tens of
  // thousands of times; a later trail repeats that read's outcome. Once the budget is spent no
  // read reaches the bytes and an existing file reads as nothing, so the file is asked again.
  std::string referrer = manifest_location(trail.pointer);
  auto [known, first] = trail.reader.trail_image_reads.try_emplace(*path);
  if (first || container.read_state.budget_exhausted()) {
    known->second = read_trail_image(container, *path, std::move(referrer));
  } else {
    repeat_recorded_issues(container.report, known->second.issues, referrer);
  }
  if (!known->second.readable) {
    push_named_error(trail.reader.report(), IssueCode::particle_texture_missing, location, "file",
                     *path);
    return false;
  }
  out.texture = std::move(*path);
  return true;
}

bool read_blend(const TrailReading& trail, EffectTrail& out) {
  const std::optional<JsonValue> blend = trail.object.find("blend");
  if (!blend) return true;
  const std::optional<std::string_view> word = blend->string_value();
  if (word == "additive") {
    out.blend = TrailBlend::additive;
  } else if (word && *word != "alpha") {
    return trail.invalid("blend");
  }
  return true;
}

// One width for both ends, or a pair [start, end].
bool read_width(const TrailReading& trail, EffectTrail& out) {
  const std::optional<JsonValue> width = trail.object.find("width");
  if (!width) {
    out.width_start = out.width_end = kDefaultTrailWidth;
    return true;
  }
  out.width_start = out.width_end = float_number(width).value_or(-1.0f);
  if (width->is_array()) {
    const bool pair = width->size() == 2;
    out.width_start = pair ? float_number(width->at(0)).value_or(-1.0f) : -1.0f;
    out.width_end = pair ? float_number(width->at(1)).value_or(-1.0f) : -1.0f;
  }
  if (!finite_not_negative(out.width_start) || !finite_not_negative(out.width_end)) {
    return trail.invalid("width");
  }
  return true;
}

// A colour, a palette slot or a gradient; white without "tint".
bool read_tint(const TrailReading& trail, EffectTrail& out) {
  const std::optional<JsonValue> tint = trail.object.find("tint");
  if (!tint) return true;
  EffectReadContext& context = trail.reader.context;
  const std::string pointer = child_key_path(trail.pointer, "tint");
  const std::string location = manifest_location(pointer);
  if (!tint->is_object()) {
    const std::optional<std::uint32_t> color = read_color_text(context, *tint, location);
    if (!color) return false;
    out.tint = TintColor{*color};
  } else if (tint->find("slot")) {
    out.tint = read_tint_palette(trail.reader, *tint, pointer);
  } else {
    check_keys_at_path(context.report, location, *tint, kTintGradientKeys);
    out.tint = TintGradient{
        constant_program(0.0f),
        read_gradient_stops(context, tint->find("gradient"), child_key_path(location, "gradient"))};
  }
  return true;
}

bool read_fade(const TrailReading& trail, EffectTrail& out) {
  const std::optional<JsonValue> fade = trail.object.find("fade");
  if (!fade) return true;
  const std::optional<float> seconds = float_number(fade);
  if (!seconds || !finite_not_negative(*seconds) || *seconds > kTrailMaxFade) {
    return trail.invalid("fade");
  }
  out.fade = *seconds;
  return true;
}

bool read_min_speed(const TrailReading& trail, EffectTrail& out) {
  const std::optional<JsonValue> min_speed = trail.object.find("min_speed");
  if (!min_speed) return true;
  const std::optional<float> speed = float_number(min_speed);
  if (!speed || !finite_not_negative(*speed)) return trail.invalid("min_speed");
  out.min_speed = *speed;
  return true;
}

// The signals of "while". A numeric owner signal can never switch a trail on, so it is dropped
// (trail_invalid with its name, keep-all only) and a list left without any signal fails.
bool read_while_signals(const TrailReading& trail, EffectTrail& out) {
  const std::optional<JsonValue> member = trail.object.find("while");
  if (!member) return true;
  if (!member->is_array()) return trail.invalid("while");
  IssueReport& report = trail.reader.report();
  std::vector<std::uint8_t> signals;
  bool dropped = false;
  for (const JsonValue element : member->elements()) {
    const std::string_view name = element.string_value().value_or("");
    if (name == kJumpingQueryName) {
      signals.push_back(kJumpSignal);
      continue;
    }
    const std::optional<std::uint8_t> query =
        element.is_string() ? owner_query_index(name) : std::nullopt;
    if (!query) {
      push_named_error(report, IssueCode::trail_invalid, trail.location("while"), "signal", name);
      return false;
    }
    if (kOwnerQueries[*query].kind == OwnerQueryKind::measure) {
      if (report.keep_all()) {
        push_named_error(report, IssueCode::trail_invalid, trail.location("while"), "signal", name);
      }
      dropped = true;
      continue;
    }
    signals.push_back(*query);
  }
  if (dropped && signals.empty()) return false;
  out.while_signals = std::move(signals);
  return true;
}

}  // namespace

std::optional<EffectTrail> read_trail(EffectSectionReader& reader, JsonValue value,
                                      std::string_view pointer) {
  if (!value.is_object()) {
    push_issue(reader.report(),
               new_issue(IssueCode::trail_invalid, Severity::error, manifest_location(pointer)));
    return std::nullopt;
  }
  const TrailReading trail{reader, value, std::string(pointer)};
  check_keys_at_path(reader.report(), manifest_location(pointer), value, kTrailKeys);
  // Members in this order, the first that fails leaving the trail out.
  EffectTrail out;
  const bool read = read_locator(trail, out) && read_texture(trail, out) &&
                    read_blend(trail, out) && read_width(trail, out) && read_tint(trail, out) &&
                    read_fade(trail, out) && read_min_speed(trail, out) &&
                    read_while_signals(trail, out);
  if (!read) return std::nullopt;
  const std::optional<JsonValue> tile = value.find("tile");
  out.tile = tile && tile->bool_value().value_or(false) ? 1 : 0;
  return out;
}

}  // namespace brisklume
