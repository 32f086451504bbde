/*
 * Checks one parsed particle document and builds its effect and emitter summary, or rejects it.
 * DocumentReader::read drives the steps in a fixed order: the outer objects, the refused features,
 * the description, the components, then the emitter and lifetime drawn from those components. Most
 * steps report an issue and carry on, so one run gathers many problems, and the error count
 * decides at the end whether the effect is kept. The lifetime bound comes from interval evaluation
 * over the variable ranges that LifetimeVariableRanges derives from the emitter, so the emitter
 * summary must be filled before it. Motion and look are moved out of the components last.
 */
#include "effects/read/particle_reader.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "container/bundle_files.hpp"
#include "effects/read/effect_fields.hpp"
#include "effects/read/particle_components.hpp"
#include "effects/read/particle_fields.hpp"
#include "json/json_members.hpp"
#include "util/float_math.hpp"

namespace brisklume {

namespace {

constexpr std::array<std::string_view, 2> kRootKeys = {"format_version", "particle_effect"};
// "curves" and "events" are listed although they are refused, so that a document using them gets
// the unsupported feature issue and not one for an unknown key.
constexpr std::array<std::string_view, 4> kEffectKeys = {"description", "curves", "events",
                                                         "components"};
constexpr std::array<std::string_view, 2> kDescriptionKeys = {"identifier",
                                                              "basic_render_parameters"};
constexpr std::array<std::string_view, 2> kRenderKeys = {"material", "texture"};

constexpr std::string_view kEffectPointer = "particle_effect";
constexpr std::string_view kDescriptionPointer = "particle_effect.description";
constexpr std::string_view kRenderPointer = "particle_effect.description.basic_render_parameters";
constexpr std::string_view kComponentsPointer = "particle_effect.components";

constexpr std::string_view kAdditiveMaterial = "particles_add";
constexpr std::array<std::string_view, 3> kPlainMaterials = {"particles_alpha", "particles_blend",
                                                             "particles_opaque"};

constexpr std::string_view kPngSuffix = ".png";

// A document feature that is accepted only when absent, null or an empty object.
bool is_empty_feature(JsonValue value) {
  // An empty array is not accepted: only null and an object without members count as unused.
  return value.is_null() || (value.is_object() && value.size() == 0);
}

// The motion the components set: parametric, or dynamic with its direction and speed from the
// shape and the initial speed (a velocity vector overrides the shape's direction).
ParticleMotion take_motion(ParticleComponents& components) {
  // A parametric motion wins outright, and the shape's direction and the initial speed are then
  // not used. read_emitter_and_lifetime has already rejected components that set both kinds of
  // motion.
  if (components.parametric_motion) return std::move(*components.parametric_motion);
  DynamicMotion motion;
  if (auto* vector = std::get_if<VectorSpeed>(&components.initial_speed)) {
    motion.direction = ParticleDirection::velocity;
    motion.direction_values = std::move(*vector);
    // The vector takes the place of both direction and speed, so the speed is the neutral constant
    // 1.
    motion.speed = constant_program(1.0f);
  } else {
    motion.direction = components.direction;
    motion.direction_values = std::move(components.direction_values);
    auto* scalar = std::get_if<ScalarSpeed>(&components.initial_speed);
    // An initial speed that holds neither a vector nor a scalar leaves the particle with speed 0.
    motion.speed = scalar ? std::move(*scalar) : zero_value();
  }
  // Drag and acceleration have defaults of their own, so a document without a dynamic motion
  // component still gets a complete dynamic motion.
  DynamicMotionSettings settings = components.dynamic_motion.value_or(default_dynamic_motion());
  motion.drag = std::move(settings.drag);
  motion.acceleration = std::move(settings.acceleration);
  return motion;
}

// The motion and the look the components set, with defaults for what they leave out.
void take_motion_and_look(ParticleComponents& components, ParticleEffect& effect) {
  // The moves below empty parts of `components`, so nothing may read its motion, size or tint
  // afterwards.
  effect.motion = take_motion(components);
  effect.size = components.size ? std::move(*components.size) : default_billboard_size();
  effect.tint = components.tint ? std::move(*components.tint) : EffectTint(TintColor{});
  effect.uv = components.uv.value_or(ParticleUv{});
  effect.unlit = components.lit ? 0 : 1;
  effect.facing = components.facing;
}

// Reads one document in the order of its parts: the root and "particle_effect", the features
// it must not use, the description, the components, and from them the emitter, the lifetime and
// the look.
class DocumentReader {
 public:
  DocumentReader(EffectReadContext& context, ManifestContainer& container,
                 std::string_view file_name)
      : context_(context), container_(container), file_name_(file_name) {}

  std::optional<ParticleRead> read(std::string_view name, JsonValue document);

 private:
  // Builds an issue location such as "particles/spark.json#particle_effect.components".
  std::string at(std::string_view pointer) const {
    std::string path(file_name_);
    path += '#';
    path += pointer;
    return path;
  }
  void check_keys(std::string_view pointer, JsonValue object,
                  std::span<const std::string_view> allowed) {
    check_unknown_keys(context_.report, file_name_, pointer, object, allowed);
  }
  // The "particle_effect" object, once the root and its keys are checked; none after an error.
  std::optional<JsonValue> effect_object(JsonValue document);
  // Curves and events are refused unless empty.
  void check_unsupported_features(JsonValue particle_effect);
  // The material and the texture of the description's render parameters.
  void read_description(JsonValue particle_effect, ParticleEffect& effect);
  ParticleComponents read_components(JsonValue particle_effect, const std::string& components_path);
  // The emitter summary and the bounded lifetime; false, after its issue, when a component they
  // need is missing or the two kinds of motion are both given.
  bool read_emitter_and_lifetime(const ParticleComponents& components,
                                 const std::string& components_path, ParticleRead& read);
  void read_render_parameters(std::optional<JsonValue> render, ParticleEffect& effect);
  void read_texture(std::optional<JsonValue> render, ParticleEffect& effect);
  void bound_lifetime(const ParticleComponents& components, const EmitterSummary& emitter,
                      ParticleEffect& effect);

  EffectReadContext& context_;
  ManifestContainer& container_;
  // A view, not a copy: the caller's text must outlive the reader, which read_particle_effect
  // ensures by using it within a single call.
  std::string_view file_name_;
};

void DocumentReader::read_render_parameters(std::optional<JsonValue> render,
                                            ParticleEffect& effect) {
  // Not additive is the result for a plain material, and also for a missing or non-text one, which
  // passes without an issue. Only a text outside the known names is an error.
  effect.additive = 0;
  if (!render) return;
  const std::optional<JsonValue> material = render->find("material");
  const std::optional<std::string_view> text = material ? material->string_value() : std::nullopt;
  if (!text) return;
  if (*text == kAdditiveMaterial) {
    effect.additive = 1;
  } else if (std::find(kPlainMaterials.begin(), kPlainMaterials.end(), *text) ==
             kPlainMaterials.end()) {
    push_issue(context_.report,
               with_name_detail(new_issue(IssueCode::effect_invalid, Severity::error,
                                          at(child_key_path(kRenderPointer, "material"))),
                                "material", *text));
  }
}

void DocumentReader::read_texture(std::optional<JsonValue> render, ParticleEffect& effect) {
  // Both issues below use this location, whether the texture value is absent or the file it names
  // cannot be read.
  const std::string path = at(child_key_path(kRenderPointer, "texture"));
  const std::optional<JsonValue> texture = render ? render->find("texture") : std::nullopt;
  const std::optional<std::string_view> text = texture ? texture->string_value() : std::nullopt;
  if (!text || text->empty()) {
    push_issue(context_.report,
               new_issue(IssueCode::particle_texture_missing, Severity::error, path));
    return;
  }
  // Stored with its suffix before the lookup, so the file that is checked and the path kept in the
  // effect are the same.
  effect.texture = particle_texture_path(*text);
  if (!read_bundle_file(container_, effect.texture, path, false)) {
    push_issue(context_.report, with_name_detail(new_issue(IssueCode::particle_texture_missing,
                                                           Severity::error, path),
                                                 "file", effect.texture));
  }
}

void DocumentReader::bound_lifetime(const ParticleComponents& components,
                                    const EmitterSummary& emitter, ParticleEffect& effect) {
  // Stays 0 on both early returns below; each of them has added an issue first.
  effect.lifetime_bound = 0.0f;
  const LifetimeVariableRanges ranges = lifetime_variable_ranges(emitter);
  const std::optional<Interval> range = plain_expression_interval(ranges, effect.lifetime_value);
  // The test for a finite value comes after narrowing, because a high end that is finite as a
  // double may not fit in a float.
  const float upper = range ? narrow_to_float(range->hi) : 0.0f;
  if (!range || !std::isfinite(upper)) {
    push_unsupported_feature(context_.report, components.lifetime_location, "unbounded_lifetime");
    return;
  }
  // Only the high end matters: a range of [-1, 2] gives a bound of 2, while [-3, -1] is clamped to
  // 0 and refused, since no particle could live for any time.
  const float bound = nan_max(upper, 0.0f);
  if (!(bound > 0.0f)) {
    push_effect_invalid(context_.report, components.lifetime_location);
    return;
  }
  effect.lifetime_bound = bound;
  // The limit holds for world-space emitters alone: a bound of 4 seconds is an error there and
  // passes for other emitters. The bound is already stored, but the error still rejects the effect
  // in read.
  if (bound > effect_particle_life_seconds && emitter.world_space == 1) {
    push_issue(context_.report,
               with_value_detail(
                   new_issue(IssueCode::effect_too_long, Severity::error, at(kComponentsPointer)),
                   "limit", effect_particle_life_seconds));
  }
}

std::optional<JsonValue> DocumentReader::effect_object(JsonValue document) {
  if (!document.is_object()) {
    // The location is the bare file name, without '#', because there is no member to point at.
    push_issue(context_.report,
               new_issue(IssueCode::effect_invalid, Severity::error, std::string(file_name_)));
    return std::nullopt;
  }
  check_keys("", document, kRootKeys);
  const std::optional<JsonValue> particle_effect = document.find(kEffectPointer);
  if (!particle_effect || !particle_effect->is_object()) {
    push_effect_invalid(context_.report, at(kEffectPointer));
    return std::nullopt;
  }
  check_keys(kEffectPointer, *particle_effect, kEffectKeys);
  return particle_effect;
}

void DocumentReader::check_unsupported_features(JsonValue particle_effect) {
  // Each feature reports on its own, so a document that uses both gets two issues.
  for (const std::string_view feature : {std::string_view("curves"), std::string_view("events")}) {
    const std::optional<JsonValue> value = particle_effect.find(feature);
    if (value && !is_empty_feature(*value)) {
      push_unsupported_feature(context_.report, at(child_key_path(kEffectPointer, feature)),
                               feature);
    }
  }
}

void DocumentReader::read_description(JsonValue particle_effect, ParticleEffect& effect) {
  std::optional<JsonValue> description = particle_effect.find("description");
  // A description or render block that is not an object is treated as missing. That adds no issue
  // here, but read_texture then finds no texture and reports it, so the document is still
  // rejected.
  if (description && !description->is_object()) description.reset();
  std::optional<JsonValue> render;
  if (description) {
    check_keys(kDescriptionPointer, *description, kDescriptionKeys);
    render = description->find("basic_render_parameters");
    if (render && !render->is_object()) render.reset();
    if (render) check_keys(kRenderPointer, *render, kRenderKeys);
  }
  read_render_parameters(render, effect);
  read_texture(render, effect);
}

ParticleComponents DocumentReader::read_components(JsonValue particle_effect,
                                                   const std::string& components_path) {
  // Without a "components" object the defaults are returned, and the check for a rate in
  // read_emitter_and_lifetime then rejects the document.
  ParticleComponents components;
  if (const std::optional<JsonValue> object = particle_effect.find("components")) {
    if (object->is_object()) {
      for (const JsonMember member : object->members()) {
        read_particle_components(context_, components, member.key, member.value,
                                 child_key_path(components_path, member.key));
      }
    } else {
      push_effect_invalid(context_.report, components_path);
    }
  }
  return components;
}

bool DocumentReader::read_emitter_and_lifetime(const ParticleComponents& components,
                                               const std::string& components_path,
                                               ParticleRead& read) {
  // Returns false in each case, so that a caller can report and leave in one statement.
  const auto missing_component = [&](std::string_view component) {
    push_issue(context_.report, with_name_detail(new_issue(IssueCode::effect_invalid,
                                                           Severity::error, components_path),
                                                 "component", component));
    return false;
  };
  // The rate comes first because the spawn mode, count and particle limit below are read through
  // it. When it is missing, the lifetime is not examined in this run.
  if (!components.rate) return missing_component("emitter_rate");
  EmitterSummary& emitter = read.emitter;
  emitter.source = components_path;
  emitter.lifetime = components.emitter_lifetime.value_or(kDefaultEmitterLifetime);
  emitter.spawn_mode = components.rate->mode;
  emitter.count_or_rate = components.rate->count_or_rate;
  emitter.max_particles = components.rate->max_particles;
  emitter.shape = components.shape;
  emitter.world_space = components.world_space;
  if (!components.lifetime_value) return missing_component("particle_lifetime_expression");
  ParticleEffect& effect = read.effect;
  effect.lifetime_value = *components.lifetime_value;
  // Needs the filled emitter: its spawn mode and lifetime set the variable ranges, and its
  // world_space decides whether the length limit applies. A failure here does not stop the
  // function; read sees it in the error count.
  bound_lifetime(components, emitter, effect);
  // Tested after the lifetime, so that a document with both kinds of motion also gets its lifetime
  // issues.
  if (components.dynamic_motion && components.parametric_motion) {
    return missing_component("particle_motion");
  }
  return true;
}

std::optional<ParticleRead> DocumentReader::read(std::string_view name, JsonValue document) {
  const std::optional<JsonValue> particle_effect = effect_object(document);
  if (!particle_effect) return std::nullopt;
  // Counted after effect_object, so errors that were in the report before, from other documents or
  // from the key checks of the two outer objects, do not reject this effect.
  const std::size_t errors_before = context_.report.error_count();
  check_unsupported_features(*particle_effect);

  ParticleRead read;
  read.effect.name = std::string(name);
  read_description(*particle_effect, read.effect);
  const std::string components_path = at(kComponentsPointer);
  ParticleComponents components = read_components(*particle_effect, components_path);
  if (!read_emitter_and_lifetime(components, components_path, read)) return std::nullopt;
  // Catches the errors of steps that return no status: the features, the description, the
  // components and the lifetime bound.
  if (context_.report.error_count() > errors_before) return std::nullopt;
  // Must come last, since it moves from `components`, which the steps above still read.
  take_motion_and_look(components, read.effect);
  return read;
}

}  // namespace

std::string particle_texture_path(std::string_view texture) {
  std::string path(texture);
  // The comparison is case-sensitive: "spark" becomes "spark.png", "spark.png" stays as it is, and
  // "spark.PNG" becomes "spark.PNG.png".
  if (!texture.ends_with(kPngSuffix)) path += kPngSuffix;
  return path;
}

LifetimeVariableRanges::LifetimeVariableRanges(const EmitterSummary& emitter)
    : active_time_(emitter_active_time(emitter.lifetime)) {
  const bool expression = std::holds_alternative<EmitterLifetimeExpression>(emitter.lifetime);
  // A steady emitter whose lifetime is 2 seconds gets the age range [0, 2], and one that is not
  // steady gets [0, 0]. A steady emitter with an expression for its lifetime matches neither
  // branch, so age_ stays empty and variable_range gives no range for the age.
  if (emitter.spawn_mode != SpawnMode::steady) {
    age_ = Interval{0.0, 0.0};
  } else if (!expression) {
    age_ = Interval::make(0.0, active_time_);
  }
}

std::optional<Interval> LifetimeVariableRanges::variable_range(std::uint16_t variable_id) const {
  switch (static_cast<EffectVariable>(variable_id)) {
    case EffectVariable::particle_random_1:
    case EffectVariable::particle_random_2:
    case EffectVariable::particle_random_3:
    case EffectVariable::particle_random_4:
    case EffectVariable::emitter_random_1:
    case EffectVariable::emitter_random_2:
    case EffectVariable::emitter_random_3:
    case EffectVariable::emitter_random_4:
      return Interval{0.0, 1.0};
    case EffectVariable::emitter_age:
      return age_;
    case EffectVariable::emitter_lifetime:
      // A single point, not a range from 0: the lifetime is one known value for the whole
      // evaluation, unlike the age, which runs up to it.
      return Interval::point(active_time_);
    // Every id not listed above is taken as exactly 0, so a new variable that can hold another
    // value during a lifetime needs its own case, or the bound could come out too small.
    default:
      return Interval{0.0, 0.0};
  }
}

std::optional<ParticleRead> read_particle_effect(EffectReadContext& context,
                                                 ManifestContainer& container,
                                                 std::string_view file_name, std::string_view name,
                                                 JsonValue document) {
  return DocumentReader(context, container, file_name).read(name, document);
}

}  // namespace brisklume
