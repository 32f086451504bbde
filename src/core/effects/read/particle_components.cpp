/*
 * Turns one component of a particle effect document into typed settings, gathered in a
 * ParticleComponents that the caller keeps across members. read_particle_components strips the
 * key's prefix and looks the rest up in two tables: a supported name gets a short-lived
 * ComponentReader, whose switch picks the reader for its group, while other names become
 * unsupported-feature issues. Problems go to the context's report and reading carries on, mostly
 * with defaults. The accumulator links one call to the next: the rate, lifetime and shape readers
 * consult it to turn down a second component of their group.
 */
#include "effects/read/particle_components.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "effects/read/effect_fields.hpp"
#include "effects/read/particle_fields.hpp"
#include "util/float_math.hpp"

namespace brisklume {

namespace {

// Internal tags that join the name table to the switch in ComponentReader::read. They are not
// stored in the accumulator, so their order is free, but a new one needs both a table row and a
// case.
enum class Component : std::uint8_t {
  rate_instant,
  rate_steady,
  rate_manual,
  lifetime_once,
  lifetime_looping,
  lifetime_expression,
  shape_point,
  shape_sphere,
  shape_box,
  shape_disc,
  shape_entity_aabb,
  local_space,
  initial_speed,
  initial_spin,
  particle_lifetime,
  motion_dynamic,
  motion_parametric,
  billboard,
  tinting,
  lighting,
};

struct NamedComponent {
  std::string_view name;
  Component component;
};

// The array size must equal the number of rows. A spare slot would be value-initialised to an
// empty name and the first enumerator, so the bare key "minecraft:" would match it and be read as
// emitter_rate_instant.
constexpr std::array<NamedComponent, 20> kSupportedComponents = {{
    {"emitter_rate_instant", Component::rate_instant},
    {"emitter_rate_steady", Component::rate_steady},
    {"emitter_rate_manual", Component::rate_manual},
    {"emitter_lifetime_once", Component::lifetime_once},
    {"emitter_lifetime_looping", Component::lifetime_looping},
    {"emitter_lifetime_expression", Component::lifetime_expression},
    {"emitter_shape_point", Component::shape_point},
    {"emitter_shape_sphere", Component::shape_sphere},
    {"emitter_shape_box", Component::shape_box},
    {"emitter_shape_disc", Component::shape_disc},
    {"emitter_shape_entity_aabb", Component::shape_entity_aabb},
    {"emitter_local_space", Component::local_space},
    {"particle_initial_speed", Component::initial_speed},
    {"particle_initial_spin", Component::initial_spin},
    {"particle_lifetime_expression", Component::particle_lifetime},
    {"particle_motion_dynamic", Component::motion_dynamic},
    {"particle_motion_parametric", Component::motion_parametric},
    {"particle_appearance_billboard", Component::billboard},
    {"particle_appearance_tinting", Component::tinting},
    {"particle_appearance_lighting", Component::lighting},
}};

// Components of the game that this library refuses, with the feature each one names.
struct RefusedComponent {
  // Matched after the prefix has been cut off, so names are listed without it.
  std::string_view name;
  std::string_view feature;
};

constexpr std::array<RefusedComponent, 9> kRefusedComponents = {{
    {"emitter_shape_custom", "custom_shape"},
    {"emitter_initialization", "emitter_script"},
    {"emitter_lifetime_events", "events"},
    {"particle_lifetime_events", "events"},
    {"particle_initialization", "particle_script"},
    {"particle_motion_collision", "collision"},
    {"particle_expire_if_in_blocks", "collision"},
    {"particle_expire_if_not_in_blocks", "collision"},
    {"particle_kill_plane", "collision"},
}};

// Reported both for a key that lacks the prefix and for a prefixed name found in neither table.
constexpr std::string_view kUnknownComponentFeature = "component";

struct NamedFacing {
  std::string_view name;
  ParticleFacing facing;
};

constexpr std::array<NamedFacing, 8> kFacingModes = {{
    {"rotate_xyz", ParticleFacing::rotate_xyz},
    {"rotate_y", ParticleFacing::rotate_y},
    {"lookat_xyz", ParticleFacing::lookat_xyz},
    {"lookat_y", ParticleFacing::lookat_y},
    {"lookat_direction", ParticleFacing::lookat_direction},
    {"emitter_transform_xy", ParticleFacing::emitter_transform_xy},
    {"emitter_transform_xz", ParticleFacing::emitter_transform_xz},
    {"emitter_transform_yz", ParticleFacing::emitter_transform_yz},
}};

// Shortest emitter cycle (active plus sleep time, seconds) a looping lifetime may have.
constexpr float kMinLoopSeconds = 0.05f;

// Serves a disc that gives no plane_normal, the axis name "y", and the fallback after a
// plane_normal of the wrong form.
constexpr std::array<float, 3> kUpNormal = {0.0f, 1.0f, 0.0f};

// Defaults of the settings.
constexpr float kDefaultBurstCount = 10.0f;
constexpr float kDefaultSpawnRate = 1.0f;
constexpr float kDefaultMaxParticles = 50.0f;
constexpr float kDefaultActiveTime = 10.0f;
constexpr float kDefaultLifetime = 1.0f;
// Also the default radius of a disc.
constexpr float kDefaultSphereRadius = 1.0f;
constexpr float kDefaultFramesPerSecond = 8.0f;

// 0 for negative and NaN values.
float not_negative(float value) {
  // NaN fails every ordered comparison, so it takes the 0 branch here; testing `value < 0.0f`
  // instead would let NaN through.
  return value >= 0.0f ? value : 0.0f;
}

// The reader of one component member.
class ComponentReader {
 public:
  // The path is kept as a view and the context and components as references, so all three must
  // outlive the reader. read_particle_components meets this by using a temporary reader within one
  // statement.
  ComponentReader(EffectReadContext& context, ParticleComponents& components, JsonValue value,
                  std::string_view path)
      : context_(context), components_(components), value_(value), path_(path) {}

  void read(Component component);

 private:
  std::optional<JsonValue> setting(std::string_view key) const { return value_.find(key); }
  std::string setting_path(std::string_view key) const { return child_key_path(path_, key); }

  float constant(std::string_view key, float fallback) {
    return read_constant_field(context_, setting(key), fallback, setting_path(key));
  }
  std::uint32_t count(std::string_view key, float fallback) {
    return read_count_field(context_, setting(key), fallback, setting_path(key));
  }
  MolangProgram compiled(std::string_view key, float fallback) {
    return read_molang_field(context_, setting(key), fallback, setting_path(key));
  }
  MolangProgram age_free(std::string_view key, float fallback) {
    return read_age_free_value(context_, setting(key), fallback, setting_path(key));
  }
  // A missing setting and a value without a boolean both count as false, and neither raises an
  // issue.
  bool flag(std::string_view key) const {
    const std::optional<JsonValue> value = setting(key);
    return value && value->bool_value().value_or(false);
  }
  // A rotation setting: anything but 0 is refused.
  void refuse_spin(std::string_view key) {
    // A missing setting reads as the fallback 0 and passes. The negated equality also refuses NaN.
    const float value = constant(key, 0.0f);
    if (!(value == 0.0f)) push_unsupported_feature(context_.report, setting_path(key), "spin");
  }
  void invalid() { push_effect_invalid(context_.report, path_); }

  // The active time of a once or looping lifetime, 0 when negative or NaN.
  float read_active_time() { return not_negative(constant("active_time", kDefaultActiveTime)); }
  void read_rate(Component component);
  void read_lifetime(Component component);
  void read_shape(Component component);
  void read_shape_direction();
  std::array<float, 3> read_plane_normal();
  void read_particle_lifetime();
  void read_dynamic_motion();
  void read_billboard();
  void read_uv(JsonValue uv, std::string_view uv_path);

  EffectReadContext& context_;
  ParticleComponents& components_;
  JsonValue value_;
  std::string_view path_;
};

void ComponentReader::read(Component component) {
  switch (component) {
    case Component::rate_instant:
    case Component::rate_steady:
    case Component::rate_manual:
      read_rate(component);
      return;
    case Component::lifetime_once:
    case Component::lifetime_looping:
    case Component::lifetime_expression:
      read_lifetime(component);
      return;
    case Component::shape_point:
    case Component::shape_sphere:
    case Component::shape_box:
    case Component::shape_disc:
    case Component::shape_entity_aabb:
      read_shape(component);
      return;
    case Component::local_space:
      if (const std::optional<JsonValue> position = setting("position")) {
        const std::optional<bool> local = position->bool_value();
        // Local space needs an explicit true: a position of false, or one that is not a boolean,
        // gives world_space 1, the same result as leaving position out.
        components_.world_space = local && *local ? 0 : 1;
      } else {
        components_.world_space = 1;
      }
      return;
    case Component::initial_speed:
      // The component's value is the speed itself, not an object of settings, so it is read at
      // path_ directly. An array such as [0, 2, 0] fills the vector alternative of the variant; a
      // plain 2 fills the scalar one.
      if (value_.is_array()) {
        components_.initial_speed = VectorSpeed(read_molang_vec3(context_, value_, path_));
      } else {
        components_.initial_speed = ScalarSpeed(read_age_free_value(context_, value_, 0.0f, path_));
      }
      return;
    case Component::initial_spin:
      // Spin leaves nothing in the accumulator; the two settings are read just to refuse values
      // other than 0.
      refuse_spin("rotation");
      refuse_spin("rotation_rate");
      return;
    case Component::particle_lifetime:
      read_particle_lifetime();
      return;
    case Component::motion_dynamic:
      read_dynamic_motion();
      return;
    case Component::motion_parametric: {
      ParametricMotion motion;
      motion.relative_position = read_molang_vec3(context_, setting("relative_position"),
                                                  setting_path("relative_position"));
      refuse_spin("rotation");
      components_.parametric_motion = std::move(motion);
      return;
    }
    case Component::billboard:
      read_billboard();
      return;
    case Component::tinting:
      components_.tint = read_tint_color(context_, setting("color"), setting_path("color"));
      return;
    case Component::lighting:
      // Presence alone turns lighting on; the component's value is not examined.
      components_.lit = 1;
      return;
  }
}

void ComponentReader::read_rate(Component component) {
  // One optional covers all three modes, so a steady rate after an instant one is turned down just
  // like a repeated instant one, and the first stays in place.
  if (components_.rate) {
    invalid();
    return;
  }
  EmitterRate rate;
  if (component == Component::rate_instant) {
    rate.mode = SpawnMode::instant;
    rate.count_or_rate = CountOrRate::of_count(count("num_particles", kDefaultBurstCount));
  } else if (component == Component::rate_steady) {
    rate.mode = SpawnMode::steady;
    // The float is stored as its bit pattern in the field that otherwise holds an integer, so the
    // mode must be known before reading it back: a rate of 1.0 read through count() would give
    // 1065353216.
    rate.count_or_rate =
        CountOrRate::of_rate(not_negative(constant("spawn_rate", kDefaultSpawnRate)));
    rate.max_particles = count("max_particles", kDefaultMaxParticles);
  } else {
    rate.mode = SpawnMode::manual;
    // Here max_particles from the document lands in count_or_rate; the struct's own max_particles
    // stays 0.
    rate.count_or_rate = CountOrRate::of_count(count("max_particles", kDefaultMaxParticles));
  }
  components_.rate = rate;
}

void ComponentReader::read_lifetime(Component component) {
  // As with rates, one optional guards all three lifetime kinds, so the first one read is kept.
  if (components_.emitter_lifetime) {
    invalid();
    return;
  }
  if (component == Component::lifetime_expression) {
    // Without either expression, activation is the constant 1 and expiration the constant 0.
    EmitterLifetimeExpression expression;
    expression.activation = compiled("activation_expression", 1.0f);
    expression.expiration = compiled("expiration_expression", 0.0f);
    components_.emitter_lifetime = std::move(expression);
    return;
  }
  const float active_time = read_active_time();
  if (component == Component::lifetime_once) {
    components_.emitter_lifetime = EmitterLifetimeOnce{active_time};
    return;
  }
  const float sleep_time = not_negative(constant("sleep_time", 0.0f));
  // Both times are already free of NaN and negatives, so the sum can be compared directly. Active
  // 0.02 with sleep 0.02 gives 0.04, below 0.05, and is reported; active 0 with sleep 1 passes.
  // The lifetime is stored either way.
  if (active_time + sleep_time < kMinLoopSeconds) {
    push_effect_invalid(context_.report, setting_path("active_time"));
  }
  components_.emitter_lifetime = EmitterLifetimeLooping{active_time, sleep_time};
}

void ComponentReader::read_shape(Component component) {
  const bool repeated = components_.shape_count > 0;
  // Counted before the repeat check, so shape_count covers the turned-down shapes too. Returning
  // early also leaves the first shape's direction untouched, since read_shape_direction has not
  // run yet.
  ++components_.shape_count;
  if (repeated) {
    invalid();
    return;
  }
  EmitterShape shape;
  shape.offset = read_constant_vec3(context_, setting("offset"), setting_path("offset"));
  shape.surface_only = flag("surface_only") ? 1 : 0;
  // Direction belongs to the accumulator rather than to EmitterShape, and is read for every kind,
  // the point included.
  read_shape_direction();
  switch (component) {
    case Component::shape_sphere:
      shape.kind = EmitterShapeKind::sphere;
      shape.a = not_negative(constant("radius", kDefaultSphereRadius));
      break;
    case Component::shape_box: {
      shape.kind = EmitterShapeKind::box;
      const std::array<float, 3> half =
          read_constant_vec3(context_, setting("half_dimensions"), setting_path("half_dimensions"));
      // Half extents lose their sign, whereas a negative radius is raised to 0: a half dimension
      // of -1.5 becomes 1.5, a radius of -1.5 becomes 0.
      shape.a = std::fabs(half[0]);
      shape.b = std::fabs(half[1]);
      shape.c = std::fabs(half[2]);
      break;
    }
    case Component::shape_disc: {
      shape.kind = EmitterShapeKind::disc;
      shape.a = not_negative(constant("radius", kDefaultSphereRadius));
      const std::array<float, 3> normal = read_plane_normal();
      shape.b = normal[0];
      shape.c = normal[1];
      shape.d = normal[2];
      break;
    }
    case Component::shape_entity_aabb:
      shape.kind = EmitterShapeKind::entity_aabb;
      break;
    default:
      // Only shape tags reach this function, so the default case stands for shape_point.
      shape.kind = EmitterShapeKind::point;
      break;
  }
  components_.shape = shape;
}

void ComponentReader::read_shape_direction() {
  // Starts from outwards with no values, which is also what remains after an invalid direction.
  // Values are set together with custom and in no other case.
  components_.direction = ParticleDirection::outwards;
  components_.direction_values.reset();
  const std::optional<JsonValue> direction = setting("direction");
  if (!direction || direction->is_null()) return;
  if (const std::optional<std::string_view> text = direction->string_value()) {
    if (*text == "inwards") {
      components_.direction = ParticleDirection::inwards;
      return;
    }
    // Any other text falls past the array branch to the issue at the end, as does an array whose
    // length is not 3.
    if (*text == "outwards") return;
  } else if (direction->is_array() && direction->size() == 3) {
    components_.direction = ParticleDirection::custom;
    components_.direction_values = read_molang_vec3(context_, direction, setting_path("direction"));
    return;
  }
  push_effect_invalid(context_.report, setting_path("direction"));
}

// Accepts an axis name or three numbers; a missing or null setting quietly means up. The vector is
// not normalised here, so [0, 2, 0] is not scaled to unit length.
std::array<float, 3> ComponentReader::read_plane_normal() {
  const std::string path = setting_path("plane_normal");
  const std::optional<JsonValue> normal = setting("plane_normal");
  if (!normal || normal->is_null()) return kUpNormal;
  if (const std::optional<std::string_view> axis = normal->string_value()) {
    if (*axis == "x") return {1.0f, 0.0f, 0.0f};
    if (*axis == "y") return kUpNormal;
    if (*axis == "z") return {0.0f, 0.0f, 1.0f};
  } else if (normal->is_array() && normal->size() == 3) {
    const std::array<float, 3> vector = read_constant_vec3(context_, normal, path);
    // A zero vector has no direction, so it is reported, yet it is still returned as read.
    if (vector[0] == 0.0f && vector[1] == 0.0f && vector[2] == 0.0f) {
      push_effect_invalid(context_.report, path);
    }
    return vector;
  }
  push_effect_invalid(context_.report, path);
  return kUpNormal;
}

void ComponentReader::read_particle_lifetime() {
  // Kept beside the value so that a later issue about the lifetime can name the place it came
  // from.
  components_.lifetime_location = setting_path("max_lifetime");
  components_.lifetime_value = age_free("max_lifetime", kDefaultLifetime);
  const MolangProgram expiration = compiled("expiration_expression", 0.0f);
  // Only an expiration that is constantly 0 is accepted, and it is not stored. The variable test
  // comes first, so the program is evaluated only when it depends on no variables; a constant 1 is
  // refused, and so is NaN.
  if (uses_variables(expiration) || evaluate_at_load(expiration) != 0.0f) {
    push_unsupported_feature(context_.report, setting_path("expiration_expression"), "expiration");
  }
}

void ComponentReader::read_dynamic_motion() {
  // Starting from the zero defaults means a malformed acceleration is reported while the motion
  // still ends up complete, with its drag read as usual.
  DynamicMotionSettings motion = default_dynamic_motion();
  if (const std::optional<JsonValue> acceleration = setting("linear_acceleration")) {
    const std::string path = setting_path("linear_acceleration");
    if (acceleration->is_array() && acceleration->size() == 3) {
      motion.acceleration = read_linear_acceleration(context_, *acceleration, path);
    } else {
      push_effect_invalid(context_.report, path);
    }
  }
  motion.drag = age_free("linear_drag_coefficient", 0.0f);
  refuse_spin("rotation_acceleration");
  refuse_spin("rotation_drag_coefficient");
  components_.dynamic_motion = std::move(motion);
}

void ComponentReader::read_billboard() {
  const std::optional<JsonValue> size = setting("size");
  const std::string size_path = setting_path("size");
  // Both fallback paths store a default size, so size is set after any billboard. In a two-element
  // array each element is read at its own index path, so an issue points at the width or the
  // height.
  if (!size) {
    components_.size = default_billboard_size();
  } else if (size->is_array() && size->size() == 2) {
    components_.size = {
        read_molang_field(context_, size->at(0), 0.1f, child_index_path(size_path, 0)),
        read_molang_field(context_, size->at(1), 0.1f, child_index_path(size_path, 1))};
  } else {
    push_effect_invalid(context_.report, size_path);
    components_.size = default_billboard_size();
  }

  // Reset first, so a repeated billboard without a mode does not inherit the earlier one's facing.
  // An unknown mode name is reported and keeps this default.
  components_.facing = ParticleFacing::rotate_xyz;
  if (const std::optional<JsonValue> facing = setting("facing_camera_mode")) {
    if (const std::optional<std::string_view> text = facing->string_value()) {
      const auto known = std::find_if(kFacingModes.begin(), kFacingModes.end(),
                                      [&](const NamedFacing& mode) { return mode.name == *text; });
      if (known != kFacingModes.end()) {
        components_.facing = known->facing;
      } else {
        push_unsupported_feature(context_.report, setting_path("facing_camera_mode"), "facing");
      }
    }
  }

  if (const std::optional<JsonValue> uv = setting("uv"); uv && uv->is_object()) {
    read_uv(*uv, setting_path("uv"));
  }
}

void ComponentReader::read_uv(JsonValue uv, std::string_view uv_path) {
  const auto uv_constant = [&](JsonValue object, std::string_view object_path, std::string_view key,
                               float fallback) {
    return read_constant_field(context_, object.find(key), fallback,
                               child_key_path(object_path, key));
  };
  const auto uv_pair = [&](JsonValue object, std::string_view object_path, std::string_view key,
                           float fallback) {
    return read_constant_pair(context_, object.find(key), fallback,
                              child_key_path(object_path, key));
  };
  const float width = uv_constant(uv, uv_path, "texture_width", 1.0f);
  const float height = uv_constant(uv, uv_path, "texture_height", 1.0f);
  // Both sizes are divisors below, so zero, negatives and NaN must stop here; the negated
  // comparisons are what catch NaN. Returning leaves components_.uv as it was.
  if (!(width > 0.0f) || !(height > 0.0f)) {
    push_effect_invalid(context_.report, uv_path);
    return;
  }
  // Converts texels to fractions of the texture: on a 128 by 64 texture, [32, 16] becomes [0.25,
  // 0.25]. With the default size of 1 by 1 the numbers pass through unchanged and are already
  // fractions.
  const auto scaled = [&](std::array<float, 2> pixels) {
    return std::array<float, 2>{pixels[0] / width, pixels[1] / height};
  };
  ParticleUv result;
  // A flipbook object takes precedence, and uv and uv_size are then not read. A flipbook of
  // another type is passed over in favour of the rectangle.
  if (const std::optional<JsonValue> flipbook = uv.find("flipbook");
      flipbook && flipbook->is_object()) {
    const std::string path = child_key_path(uv_path, "flipbook");
    result.mode = ParticleUvMode::flipbook;
    result.offset = scaled(uv_pair(*flipbook, path, "base_UV", 0.0f));
    result.extent = scaled(uv_pair(*flipbook, path, "size_UV", 1.0f));
    result.step = scaled(uv_pair(*flipbook, path, "step_UV", 0.0f));
    // Raised to at least 1, so a flipbook always has a frame to show.
    result.max_frame =
        std::max<std::uint32_t>(effect_count(uv_constant(*flipbook, path, "max_frame", 1.0f)), 1);
    result.frames_per_second =
        not_negative(uv_constant(*flipbook, path, "frames_per_second", kDefaultFramesPerSecond));
    const auto flipbook_flag = [&](std::string_view key) -> std::uint8_t {
      const std::optional<JsonValue> value = flipbook->find(key);
      return value && value->bool_value().value_or(false) ? 1 : 0;
    };
    result.stretch_to_lifetime = flipbook_flag("stretch_to_lifetime");
    result.loop = flipbook_flag("loop");
  } else {
    result.mode = ParticleUvMode::rectangle;
    result.offset = scaled(uv_pair(uv, uv_path, "uv", 0.0f));
    result.extent = scaled(uv_pair(uv, uv_path, "uv_size", nan_max(width, height)));
  }
  components_.uv = result;
}

}  // namespace

// Also the starting point of read_dynamic_motion, so omitted settings and an absent component can
// share the same zeros.
DynamicMotionSettings default_dynamic_motion() {
  return {zero_vec3_values(), zero_value()};
}

void read_particle_components(EffectReadContext& context, ParticleComponents& components,
                              std::string_view key, JsonValue value, std::string_view path) {
  // Checked before the prefix is cut, since substr would otherwise drop the start of an unrelated
  // name. For example, "minecraft:emitter_rate_steady" goes on as "emitter_rate_steady".
  if (!key.starts_with(kComponentPrefix)) {
    push_unsupported_feature(context.report, path, kUnknownComponentFeature);
    return;
  }
  const std::string_view name = key.substr(kComponentPrefix.size());
  const auto supported =
      std::find_if(kSupportedComponents.begin(), kSupportedComponents.end(),
                   [&](const NamedComponent& entry) { return entry.name == name; });
  if (supported != kSupportedComponents.end()) {
    ComponentReader(context, components, value, path).read(supported->component);
    return;
  }
  const auto refused =
      std::find_if(kRefusedComponents.begin(), kRefusedComponents.end(),
                   [&](const RefusedComponent& entry) { return entry.name == name; });
  // Both kinds of miss end in one issue, differing in its feature: "particle_kill_plane" gives
  // "collision", a name in neither table gives "component".
  push_unsupported_feature(
      context.report, path,
      refused != kRefusedComponents.end() ? refused->feature : kUnknownComponentFeature);
}

}  // namespace brisklume
