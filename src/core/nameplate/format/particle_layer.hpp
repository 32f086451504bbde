#pragma once
// An emitter layer: small sprite particles that appear around a target box, move with a random
// velocity within bounds, gravity and drift, wobble, step through their sprite frames and fade.
//
//   std::optional<EmitterLayerRead> read =
//       read_particle_layer(context, layer_index, object, IssueLocation{entry.path, ""});
//
// Speeds and accelerations are fixed point, 1/256 pixel per frame (per frame). Every bad member
// is one error issue and keeps its default; the layer is none only when "spawn", "rate",
// "velocity", "wobble" or "fade" is no object, which ends the reading at that member. A pool
// left empty by its sprite problems still loads: its particles draw nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "issues/issue_location.hpp"
#include "issues/issue_report.hpp"
#include "issues/lazy_location.hpp"
#include "json/json_value.hpp"
#include "nameplate/format/anchor_fields.hpp"
#include "nameplate/format/layer_target.hpp"
#include "nameplate/format/load_context_fwd.hpp"
#include "nameplate/format/width_breakpoints.hpp"

namespace brisklume {

// Published as emitter_pool, spawn_count, particle_lifetime, particle_speed, particle_gravity,
// wobble, fade_steps and cached_states.
inline constexpr std::size_t kMaxEmitterPool = 8;
inline constexpr std::int64_t kMaxSpawnCount = 32;
inline constexpr std::int64_t kMaxParticleLifetime = 240;
inline constexpr double kMaxParticleSpeed = 16.0;
inline constexpr double kMaxParticleGravity = 4.0;
inline constexpr std::int64_t kMaxWobble = 8;
inline constexpr std::int64_t kMaxFadeSteps = 16;
inline constexpr std::size_t kMaxCachedStates = 120;  // frames over a pool's sheets
inline constexpr std::int64_t kMaxSpawnEvery = 600;
inline constexpr std::int64_t kMaxWobblePeriod = 240;

enum class SpawnShape : std::uint8_t { point = 0, line = 1, area = 2, border = 3 };
enum class SpawnFollow : std::uint8_t { outside = 0, line = 1, inside = 2, none = 255 };
enum class ParticleFrames : std::uint8_t { loop = 0, life = 1 };

// Two fixed-point values: a low and a high bound, or an x and a y component.
struct FixedPair {
  std::int32_t first = 0;
  std::int32_t second = 0;
  bool operator==(const FixedPair&) const = default;
};

struct EmitterLayer {
  std::vector<std::uint16_t> sprites{};  // loaded sheets, in file order
  bool has_rate = false;
  std::uint16_t every = 1;   // frames between spawn slots
  std::uint16_t jitter = 0;  // frames of random delay within a slot, below every
  std::uint8_t count = 1;    // particles per slot
  FixedPair velocity_x{};    // lowest, highest
  FixedPair velocity_y{};
  FixedPair gravity{};  // x, y
  FixedPair drift{};    // x, y
  std::uint16_t lifetime_min = 1;
  std::uint16_t lifetime_max = 1;
  bool has_wobble = false;
  std::uint16_t wobble_period = 1;
  std::uint8_t wobble_x = 0;  // pixels
  std::uint8_t wobble_y = 0;
  SpawnShape shape = SpawnShape::point;
  PlateEdge edge = PlateEdge::top;  // the edge of a line
  SpawnFollow follow = SpawnFollow::none;
  std::uint8_t anchor = 4;  // the point's Anchor, 0..7
  AnchorOffset offset{};
  ParticleFrames frames = ParticleFrames::loop;
  bool has_fade = false;
  double fade_after = 0.0;   // fraction of the lifetime
  std::uint8_t fade_to = 0;  // final opacity
  std::uint8_t fade_steps = 4;
  bool operator==(const EmitterLayer&) const = default;
};

// What the emitter reader gives the layer record besides its content.
struct EmitterLayerRead {
  EmitterLayer emitter{};
  LayerTarget target{};  // none, or a body or sprite layer
  std::vector<WidthBreakpoint> breakpoints{};
};

// The layer at `layer_index` of the context's entries, from its file's object at `location`.
std::optional<EmitterLayerRead> read_particle_layer(NameplateLoadContext& context,
                                                    std::size_t layer_index, JsonValue object,
                                                    const IssueLocation& location);

// `value`, when given, as exactly two finite numbers within +-limit (and in order when
// `ordered`), each as floor(v * 256 + 0.5); (0, 0) when absent, or after an emitter error at
// `location` with "limit".
FixedPair read_fixed_pair(IssueReport& report, std::optional<JsonValue> value,
                          const LazyLocation& location, double limit, bool ordered);

}  // namespace brisklume
