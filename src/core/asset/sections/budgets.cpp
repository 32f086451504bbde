/*
 * Estimates the worst-case cost of a loaded bundle and reports each excess as an error. For
 * particles, effect entries become EmitterParticleLoad values, which are turned into counts and
 * compared one by one and as a sum; the other checks compare counts taken from clips, model,
 * textures, wearer record and expressions. check_bundle_budgets runs them all on one BundleLoad
 * and appends to its section report. Its order matters: controllers are read and adjusted before
 * they are moved into the bundle, and the wearer record is counted after the moves. Arithmetic
 * saturates, so huge input stays over budget instead of wrapping to a small number.
 */
#include "asset/sections/budgets.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "animation/animation_expressions.hpp"
#include "asset/bundle_load.hpp"
#include "asset/effect_load/effect_engine_tables.hpp"
#include "asset/effect_load/instance_estimate.hpp"
#include "asset/record_counts.hpp"
#include "container/bundle_names.hpp"
#include "container/container_open.hpp"
#include "effects/read/name_positions.hpp"
#include "issues/issue_location.hpp"
#include "texture/png_texture.hpp"
#include "util/float_math.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

constexpr std::uint64_t kUint32Max = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kUint64Max = std::numeric_limits<std::uint64_t>::max();
// Rounds rate x lifetime up only when it is clearly past a whole number: a rate and lifetime that
// multiply to 64 in decimal stay 64 in binary.
constexpr double kSteadyRoundingFactor = 0.999999999;
// Instances an entry gets when the engine tables do not size it.
constexpr std::uint64_t kDefaultInstances = 2;

// How many spawns of a looping emitter overlap while one of its particles lives.
std::uint64_t overlap_factor(const EffectEntry& entry, float lifetime) {
  const auto* looping = std::get_if<EmitterLifetimeLooping>(&entry.lifetime);
  if (looping == nullptr) return 1;
  const float period = looping->active_time + looping->sleep_time;
  // The negated test also catches a NaN period, so the division below always has a positive
  // divisor.
  if (!(period > 0.0f)) return 1;
  // Example: particles living 2.5 s with a period of 1 s give ceil(2.5) = 3 overlapping spawns. A
  // lifetime of 0 gives 0, which the next line raises to 1.
  const float factor = std::ceil(lifetime / period);
  return std::max<std::uint64_t>(saturate_cast<std::uint32_t>(factor), 1);
}

// How many instances of the entry can run at once in one wearer.
std::uint64_t instance_count(const EffectSet& set, std::size_t i) {
  const EffectEntry& entry = set.emitters[i];
  // An entry inside the emitter range runs once unless its lifetime is an expression. The other
  // entries are sized by the tables below.
  const bool in_emitters = i >= set.emitter_first && i < set.emitter_end;
  if (in_emitters && !std::holds_alternative<EmitterLifetimeExpression>(entry.lifetime)) return 1;
  std::uint64_t count = kDefaultInstances;
  // The two tables count only when they have one element per entry; otherwise indexing by i would
  // be meaningless. A layout count of 5 with a cap of 3 gives 3, and without either table the
  // default stays.
  if (set.instance_layout.size() == set.emitters.size()) count = set.instance_layout[i].count;
  if (set.instance_caps.size() == set.emitters.size()) {
    count = std::min(count, set.instance_caps[i]);
  }
  // Keeps the result within 32 bits, so load_of can narrow it without losing anything.
  return std::min(count, kUint32Max);
}

// Particles a second over all instances. The rate is capped so that one instance never holds more
// than max_particles: rate 100, lifetime 2 s and max_particles 50 give 50 / 2 = 25 a second, and
// two instances give 50.
double steady_rate(const EffectEntry& entry, float lifetime, std::uint64_t instances) {
  float rate = entry.count_or_rate.rate();
  // A zero, negative, NaN or infinite rate counts as no steady particles.
  if (!(rate > 0.0f) || !std::isfinite(rate)) rate = 0.0f;
  if (rate > 0.0f && lifetime > 0.0f) {
    rate = nan_min(rate, static_cast<float>(entry.max_particles) / lifetime);
  }
  return static_cast<double>(instances) * static_cast<double>(rate);
}

// Particles per spawn, times overlapping spawns, times instances: 10 x 3 x 2 = 60. The products
// saturate at 64 bits before the clamp, so the narrowing cast cannot wrap.
std::uint32_t burst_of(std::uint64_t count, std::uint64_t factor, std::uint64_t instances) {
  const std::uint64_t burst = saturating_mul(saturating_mul(count, factor), instances);
  return static_cast<std::uint32_t>(std::min(burst, kUint32Max));
}

// Fills either the burst list or the rate, never both. The caller must have checked that
// entry.particle is a valid index, because it is used here unchecked.
EmitterParticleLoad load_of(const EffectSet& set, std::size_t i) {
  const EffectEntry& entry = set.emitters[i];
  float lifetime = set.particles[entry.particle].lifetime_bound;
  // Turns a negative or NaN bound into 0, which keeps the lifetime rule of EmitterParticleLoad.
  if (!(lifetime >= 0.0f)) lifetime = 0.0f;
  const std::uint64_t instances = instance_count(set, i);
  EmitterParticleLoad load{.name = entry.source, .lifetime = lifetime};
  switch (entry.spawn_mode) {
    case SpawnMode::instant:
      load.bursts.push_back(
          burst_of(entry.count_or_rate.count(), overlap_factor(entry, lifetime), instances));
      break;
    case SpawnMode::steady:
      // No overlap factor here: rate times lifetime already counts the particles of earlier loops
      // that are still alive.
      load.rate = steady_rate(entry, lifetime, instances);
      break;
    default:
      // Any other spawn mode is counted as one particle per instance.
      load.bursts.push_back(static_cast<std::uint32_t>(instances));
      break;
  }
  return load;
}

bool is_power_of_two(std::uint32_t side) {
  // Zero has no bit set, so a side of 0 is not a power of two and gets reported.
  return std::has_single_bit(side);
}

// The byte size a plan gives, the size it computed when the record is too large, else all ones.
std::uint64_t planned_bytes(const WearerRecordCounts& counts) {
  // The plan is either a layout or an error. Only the too_many_bytes error carries a usable size;
  // the others become the largest value, which exceeds any budget.
  const WearerLayoutResult planned = plan_wearer_record(counts);
  if (const auto* layout = std::get_if<WearerRecordLayout>(&planned)) return layout->record_bytes;
  const auto& error = std::get<WearerLayoutError>(planned);
  return error.kind == WearerLayoutErrorKind::too_many_bytes ? error.value : kUint64Max;
}

std::uint64_t bytes_above(std::uint64_t bytes, std::uint64_t base) {
  // Stops at 0, because an unsigned difference below 0 would wrap to a huge cost per variable or
  // one-shot.
  return bytes > base ? bytes - base : 0;
}

}  // namespace

void push_limit_issue(IssueReport& report, IssueCode code, std::string location, double limit,
                      double actual) {
  if (!(actual > limit)) return;
  Issue issue = new_issue(code, Severity::error, std::move(location));
  push_issue(report, with_value_detail(with_value_detail(std::move(issue), "limit", limit),
                                       "actual", actual));
}

std::vector<EmitterParticleLoad> collect_emitter_particle_loads(const EffectSet& set) {
  std::vector<EmitterParticleLoad> loads;
  for (std::size_t i = 0; i < set.emitters.size(); ++i) {
    const EffectEntry& entry = set.emitters[i];
    // Entries without a particle effect, or with an index past the particle list, are left out;
    // load_of relies on this. The result can thus be shorter than set.emitters, and positions in
    // the two do not match.
    if (entry.has_particle == 0 || entry.particle >= set.particles.size()) continue;
    loads.push_back(load_of(set, i));
  }
  return loads;
}

double emitter_particle_load(const EmitterParticleLoad& load) {
  double steady = 0.0;
  const double alive = load.rate * load.lifetime;
  // An infinite rate with a zero lifetime multiplies to NaN, which fails this test and leaves the
  // steady part at 0.
  if (load.rate > 0.0 && alive > 0.0) {
    // Example: a product of 64.00000001 shrinks to just below 64 and rounds up to 64, while 64.5
    // still becomes 65. Infinity is passed on as it is and so exceeds the limits.
    steady = std::isinf(alive) ? alive : std::ceil(alive * kSteadyRoundingFactor);
  }
  double sum = steady;
  for (std::uint32_t burst : load.bursts) sum += static_cast<double>(burst);
  return sum;
}

void check_particle_budget(std::string_view location, std::span<const EmitterParticleLoad> loads,
                           IssueReport& report) {
  double total = 0.0;
  for (const EmitterParticleLoad& load : loads) {
    const double particles = emitter_particle_load(load);
    push_limit_issue(report, IssueCode::emitter_particles_over_budget, load.name,
                     particles_per_emitter, particles);
    // Emitters that are over their own limit still count in the total. The total can also fail
    // alone: loads of 60, 60 and 20 each stay within 64, but their sum of 140 exceeds 128.
    total += particles;
  }
  push_limit_issue(report, IssueCode::cosmetic_particles_over_budget, std::string(location),
                   particles_per_cosmetic, total);
}

std::uint64_t estimate_wearer_record_bytes(const WearerRecordCounts& counts) {
  // The cost of one variable or one-shot is the difference between a plan holding just that one
  // and an empty plan.
  const std::uint64_t empty = planned_bytes({});
  const std::uint64_t per_variable = bytes_above(planned_bytes({.variables = 1}), empty);
  const std::uint64_t per_one_shot = bytes_above(planned_bytes({.one_shots = 1}), empty);
  // The plan is made with counts inside its limits and the rest is added linearly. For 70
  // variables that is the plan for 64 plus 6 times the cost of one, so an oversized record still
  // gets a size to report.
  WearerRecordCounts clamped = counts;
  clamped.variables = std::min(counts.variables, kMaxWearerVariables);
  clamped.one_shots = std::min(counts.one_shots, kMaxWearerOneShots);
  std::uint64_t bytes = planned_bytes(clamped);
  bytes = saturating_add(bytes, saturating_mul(counts.variables - clamped.variables, per_variable));
  return saturating_add(bytes, saturating_mul(counts.one_shots - clamped.one_shots, per_one_shot));
}

void check_effect_runs(std::span<const EffectEntry> entries,
                       std::span<const InstanceEstimate> estimates, IssueReport& report) {
  // Entries without a matching estimate are not checked, so a shorter estimate list cannot be read
  // past its end.
  const std::size_t paired = std::min(entries.size(), estimates.size());
  for (std::size_t i = 0; i < paired; ++i) {
    if (estimates[i].runs <= effect_emitter_runs) continue;
    Issue issue = new_issue(IssueCode::effect_runs_too_many, Severity::error, entries[i].source);
    issue = with_value_detail(std::move(issue), "runs", static_cast<double>(estimates[i].runs));
    push_issue(report, with_value_detail(std::move(issue), "limit", effect_emitter_runs));
  }
}

void check_effect_clips(std::span<const Animation> animations, const ControllerSet& controllers,
                        std::span<const CosmeticReaction> reactions, IssueReport& report) {
  // One flag per animation, at the same index as the animation, which is how effect_clip_demand
  // gets to know the clips that matter.
  std::vector<std::uint8_t> effect_clip(animations.size(), 0);
  for (std::size_t a = 0; a < animations.size(); ++a) {
    for (const AnimationEvent& event : animations[a].events) {
      // An event that holds no script counts as an effect event; one of them is enough to flag the
      // clip.
      if (event.script() == nullptr) effect_clip[a] = 1;
    }
  }
  if (std::find(effect_clip.begin(), effect_clip.end(), 1) == effect_clip.end()) return;
  const std::uint64_t clips = effect_clip_demand(effect_clip, controllers, reactions);
  if (clips <= effect_clips) return;
  Issue issue =
      new_issue(IssueCode::effect_clips_too_many, Severity::error, std::string(kManifestFileName));
  issue = with_value_detail(std::move(issue), "clips", static_cast<double>(clips));
  push_issue(report, with_value_detail(std::move(issue), "limit", effect_clips));
}

void check_model_budget(const GeometryModel& model, std::string_view file, BundleKind kind,
                        IssueReport& report) {
  std::uint64_t quads = 0;
  for (const ModelBone& bone : model.bones) {
    for (const ModelCube& cube : bone.cubes) {
      std::uint32_t cube_quads = 0;
      // The face's present value is added directly, so absent faces cost nothing. With six present
      // faces per cube, 333 cubes make 1998 quads and pass, while 334 make 2004 and exceed 2000.
      for (const FaceUv& face : cube.faces) cube_quads = saturating_add(cube_quads, face.present);
      quads = saturating_add<std::uint64_t>(quads, cube_quads);
    }
  }
  push_limit_issue(report, IssueCode::quads_over_budget, std::string(file), quads_per_wearer,
                   static_cast<double>(std::min(quads, kUint32Max)));
  const std::uint64_t bones = std::min<std::uint64_t>(model.bones.size(), kUint32Max);
  push_limit_issue(report, IssueCode::bones_over_budget, path_text({std::string(file), "bones"}),
                   kind == BundleKind::pet ? bones_per_pet : bones_per_item,
                   static_cast<double>(bones));
}

void check_texture_budget(std::string_view location, std::uint32_t width, std::uint32_t height,
                          IssueReport& report) {
  // The longer side alone decides the size check. The two checks are independent, so one texture
  // can get both issues; sides that differ are fine, such as 64 x 32.
  const std::uint32_t side = std::max(width, height);
  if (side > texture_max_size) {
    Issue issue = new_issue(IssueCode::texture_too_large, Severity::error, std::string(location));
    issue = with_value_detail(std::move(issue), "limit", texture_max_size);
    issue = with_value_detail(std::move(issue), "actual", side);
    issue = with_value_detail(std::move(issue), "width", width);
    push_issue(report, with_value_detail(std::move(issue), "height", height));
  }
  if (!is_power_of_two(width) || !is_power_of_two(height)) {
    Issue issue =
        new_issue(IssueCode::texture_not_power_of_two, Severity::error, std::string(location));
    issue = with_value_detail(std::move(issue), "width", width);
    push_issue(report, with_value_detail(std::move(issue), "height", height));
  }
}

// Three separate checks, so a record can fail several at once: too many variables also raise the
// estimated bytes, because the estimate keeps growing past the planning limit.
void check_wearer_record_budget(const WearerRecordCounts& counts, IssueReport& report) {
  const std::string at(kManifestFileName);
  push_limit_issue(report, IssueCode::wearer_variables_over_budget, at, kMaxWearerVariables,
                   static_cast<double>(counts.variables));
  push_limit_issue(report, IssueCode::wearer_one_shots_over_budget, at, kMaxWearerOneShots,
                   static_cast<double>(counts.one_shots));
  push_limit_issue(report, IssueCode::wearer_record_over_budget, at, wearer_record_bytes,
                   static_cast<double>(estimate_wearer_record_bytes(counts)));
}

void check_molang_size(std::span<const Animation> animations,
                       std::span<const std::string_view> files, IssueReport& report) {
  // A clip without a file name at its position could not be located in an issue, so it is skipped.
  const std::size_t paired = std::min(animations.size(), files.size());
  for (std::size_t i = 0; i < paired; ++i) {
    const std::string prefix = std::string(files[i]) + "#animations." + animations[i].name + ".";
    for (const ExpressionEntry& expression : list_animation_expressions(animations[i])) {
      push_limit_issue(report, IssueCode::molang_nodes_over_budget, prefix + expression.path,
                       molang_ast_nodes, expression.program->node_count());
    }
  }
}

// The last stretch of the loader before publication: the bundle measured against its budgets,
// in a fixed order, with the controllers and the model moved into the bundle and its wearer
// record counted on the way. Nothing here changes what was loaded.
namespace {

// Effect textures are checked once per path; an empty one was never read.
void check_effect_texture_budgets(const std::vector<EffectTexture>& textures, IssueReport& report) {
  // Maps each path to the first position that has it; a texture is checked below only at that
  // position, so several effects sharing one file do not repeat its issues.
  const NamePositions first_of(
      textures, [](const EffectTexture& texture) -> std::string_view { return texture.path; });
  for (std::size_t i = 0; i < textures.size(); ++i) {
    const EffectTexture& texture = textures[i];
    if (texture.width == 0 || first_of.first(texture.path) != i) continue;
    check_texture_budget(texture.path, texture.width, texture.height, report);
  }
}

// Reaction speeds drive the animation clocks of the controllers.
bool any_reaction_speed(std::span<const CosmeticReaction> reactions) {
  // Reactions past kMaxReactions are ignored. The min is needed because first() must not be asked
  // for more elements than the span has.
  const auto counted = reactions.first(std::min(reactions.size(), kMaxReactions));
  return std::any_of(counted.begin(), counted.end(),
                     [](const CosmeticReaction& reaction) { return reaction.speed.has_value(); });
}

}  // namespace

void check_bundle_budgets(BundleLoad& load) {
  CosmeticBundle& bundle = load.bundle;
  IssueReport& report = load.sections;
  check_effect_runs(bundle.effects.emitters, load.instance_estimates, report);
  check_particle_budget(kManifestFileName, collect_emitter_particle_loads(bundle.effects), report);
  const ControllerSet no_controllers;
  // Uses load.controllers, so it must come before the move below. When controllers do not decide
  // what plays, an empty set is passed and only the reactions add to the demand.
  check_effect_clips(bundle.animations,
                     load.playable_clips.use_controllers ? load.controllers : no_controllers,
                     bundle.reactions, report);

  // Set before the move so that the flag travels into the bundle with the controllers.
  if (!load.controllers.controllers.empty() && any_reaction_speed(bundle.reactions)) {
    load.controllers.own_clocks = true;
  }
  bundle.controllers = std::move(load.controllers);
  bundle.model = std::move(load.model);
  // Counting reads the bundle itself, so controllers and model must already be in it. From here on
  // use the bundle's copies; those in load have been moved from.
  bundle.wearer_record = count_wearer_record(bundle).counts;

  if (bundle.model) {
    // A model without a file of its own has its issues placed at the manifest.
    check_model_budget(*bundle.model, load.model_file.value_or(std::string(kManifestFileName)),
                       bundle.kind, report);
  }
  for (const CosmeticTexture& texture : bundle.textures) {
    check_texture_budget("textures/" + texture.name + ".png", texture.width, texture.height,
                         report);
  }
  check_effect_texture_budgets(bundle.effect_textures, report);
  check_wearer_record_budget(bundle.wearer_record, report);
  // Expression sizes are checked only when keep_all() holds; animation_files must then be in the
  // same order as the bundle's animations, or issues would name the wrong file.
  if (load.keep_all()) check_molang_size(bundle.animations, load.animation_files, report);
}

}  // namespace brisklume
