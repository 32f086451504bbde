#pragma once
// The fixed budgets every bundle must stay inside, because a cosmetic is drawn for many wearers at
// once: particles per emitter and per cosmetic, simultaneous runs of one effect, model quads and
// bones, texture sides, the per-wearer record and the size of Molang expressions. An excess is an
// error that carries the measured value and the limit; nothing in the bundle is cut or changed.
//
//   std::vector<EmitterParticleLoad> loads = collect_emitter_particle_loads(bundle.effects);
//   check_particle_budget("manifest.json", loads, report);
//   std::uint64_t bytes = estimate_wearer_record_bytes(bundle.wearer_record);
//
// The analysis report sums emitter_particle_load over the loads of a loaded bundle, and the
// nameplate review builds loads of its own for check_particle_budget.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "animation/animation.hpp"
#include "asset/cosmetic_bundle.hpp"
#include "asset/cosmetic_reaction.hpp"
#include "asset/effect_load/instance_estimate.hpp"
#include "controller/controller_set.hpp"
#include "effects/read/effect_set.hpp"
#include "issues/issue_report.hpp"
#include "model/geometry_model.hpp"
#include "wearer/record_layout.hpp"

namespace brisklume {

struct BundleLoad;

// Published in the constants report.
inline constexpr std::uint32_t particles_per_emitter = 64;
inline constexpr std::uint32_t particles_per_cosmetic = 128;
inline constexpr std::uint32_t effect_emitter_runs = 8;
inline constexpr std::uint32_t quads_per_wearer = 2000;
inline constexpr std::uint32_t bones_per_item = 64;
inline constexpr std::uint32_t bones_per_pet = 128;
inline constexpr std::uint32_t wearer_record_bytes = 2560;
inline constexpr std::uint32_t molang_ast_nodes = 256;
// The points one trail is counted as in a bundle's cost; trails are not refused for them.
inline constexpr std::uint32_t trail_points = 64;

// The particles one effect entry can have alive at once.
struct EmitterParticleLoad {
  std::string name;                     // the entry's source: where its issues point
  std::vector<std::uint32_t> bursts{};  // particles spawned at once; zero or one element
  double rate = 0.0;                    // steady particles a second
  double lifetime = 0.0;                // seconds a particle lives, never below 0
};

// An error with "limit" then "actual" at `location` when actual > limit (NaN never is).
void push_limit_issue(IssueReport& report, IssueCode code, std::string location, double limit,
                      double actual);

// One load per entry of set.emitters with a valid particle effect, in entry order.
std::vector<EmitterParticleLoad> collect_emitter_particle_loads(const EffectSet& set);

// The steady particles (rate x lifetime, rounded up just under whole numbers) plus the bursts.
double emitter_particle_load(const EmitterParticleLoad& load);

// Each load against particles_per_emitter (at its name), then their sum against
// particles_per_cosmetic at `location`.
void check_particle_budget(std::string_view location, std::span<const EmitterParticleLoad> loads,
                           IssueReport& report);

// The record's size in bytes, defined beyond the planning limits: each variable past 64 and each
// one-shot past 8 adds what one adds to an empty record. Saturates at 2^64 - 1.
std::uint64_t estimate_wearer_record_bytes(const WearerRecordCounts& counts);

// effect_runs_too_many at the entry's source for each entry whose runs exceed
// effect_emitter_runs; entries and estimates are paired by position.
void check_effect_runs(std::span<const EffectEntry> entries,
                       std::span<const InstanceEstimate> estimates, IssueReport& report);

// effect_clips_too_many at manifest.json when the clips with effect events that the
// controllers' state walks (when they decide what plays) and the reactions can keep playing at
// once exceed effect_clips. Nothing without any such clip.
void check_effect_clips(std::span<const Animation> animations, const ControllerSet& controllers,
                        std::span<const CosmeticReaction> reactions, IssueReport& report);

// Quads against quads_per_wearer at `file`, bones against the kind's limit at file#bones.
void check_model_budget(const GeometryModel& model, std::string_view file, BundleKind kind,
                        IssueReport& report);

// texture_too_large and then texture_not_power_of_two for one texture at `location`.
void check_texture_budget(std::string_view location, std::uint32_t width, std::uint32_t height,
                          IssueReport& report);

// Variables, one-shots and then the estimated bytes of the record, at manifest.json.
void check_wearer_record_budget(const WearerRecordCounts& counts, IssueReport& report);

// The node count of every expression of every clip against molang_ast_nodes, located at
// FILE#animations.NAME.PATH; clips are paired with `files` by position.
void check_molang_size(std::span<const Animation> animations,
                       std::span<const std::string_view> files, IssueReport& report);

// Every budget of the bundle; moves the controllers and the model into it and counts its
// wearer record on the way.
void check_bundle_budgets(BundleLoad& load);

}  // namespace brisklume
