#pragma once
// Reading one particle effect document (the game's "particle_effect" JSON) into a ParticleEffect
// and its EmitterSummary:
//
//   EffectReadContext context(report);
//   std::optional<ParticleRead> read =
//       read_particle_effect(context, container, "particles/spark.json", "spark", document);
//   if (read) { set.particles.push_back(std::move(read->effect)); summaries.push_back(...); }
//
// An effect is accepted only when everything it uses is supported; otherwise it is rejected and
// every reason is an error issue in the context's report. The reader also bounds every
// particle's lifetime from the lifetime program alone (interval evaluation), and refuses
// lifetimes it cannot bound.
#include <optional>
#include <string_view>

#include "container/manifest_container.hpp"
#include "effects/read/effect_molang.hpp"
#include "effects/read/particle_effect.hpp"
#include "json/json_value.hpp"
#include "molang/interval.hpp"

namespace brisklume {

// Longest particle lifetime of a world-space emitter, seconds; a float, so 3.0999999046325684.
inline constexpr float effect_particle_life_seconds = 3.1f;

struct ParticleRead {
  ParticleEffect effect;
  EmitterSummary emitter;
};

// Reads `document`, parsed from the bundle file `file_name`, as the particle effect `name`. The
// texture it names is looked up in `container` (the bytes are not kept). Issues go to the
// context's report at "file_name#pointer"; the effect is rejected when any error was added
// after the keys of the root and of "particle_effect" were checked.
std::optional<ParticleRead> read_particle_effect(EffectReadContext& context,
                                                 ManifestContainer& container,
                                                 std::string_view file_name, std::string_view name,
                                                 JsonValue document);

// The bundle path of a texture value: ".png" appended unless it already ends in ".png".
std::string particle_texture_path(std::string_view texture);

// The ranges of the effect variables a particle lifetime may read: the randoms [0, 1], the
// emitter's lifetime [L, L] and its age [0, L] for steady emitters of a once or looping lifetime
// (none for an expression-driven one), [0, 0] for other emitters; every other variable [0, 0].
class LifetimeVariableRanges final : public VariableRanges {
 public:
  explicit LifetimeVariableRanges(const EmitterSummary& emitter);
  std::optional<Interval> variable_range(std::uint16_t variable_id) const override;

 private:
  float active_time_;
  std::optional<Interval> age_;
};

inline LifetimeVariableRanges lifetime_variable_ranges(const EmitterSummary& emitter) {
  return LifetimeVariableRanges(emitter);
}

}  // namespace brisklume
