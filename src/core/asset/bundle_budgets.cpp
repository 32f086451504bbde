// The last stretch of the loader before publication: the bundle measured against its budgets,
// in a fixed order, with the controllers and the model moved into the bundle and its wearer
// record counted on the way. Nothing here changes what was loaded.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "asset/budgets.hpp"
#include "asset/bundle_load.hpp"
#include "asset/bundle_record_counts.hpp"
#include "asset/instance_estimate.hpp"
#include "effects/name_positions.hpp"

namespace brisklume {
namespace {

// Effect textures are checked once per path; an empty one was never read.
void check_effect_texture_budgets(const std::vector<EffectTexture>& textures, IssueReport& report) {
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
  const auto counted = reactions.first(std::min(reactions.size(), kMaxReactions));
  return std::any_of(counted.begin(), counted.end(),
                     [](const CosmeticReaction& reaction) { return reaction.speed.has_value(); });
}

}  // namespace

void check_bundle_budgets(BundleLoad& load) {
  CosmeticBundle& bundle = load.bundle;
  IssueReport& report = load.sections;
  check_effect_runs(bundle.effects.emitters, load.instance_estimates, report);
  check_particle_budget(kManifestFile, collect_emitter_particle_loads(bundle.effects), report);
  const ControllerSet no_controllers;
  check_effect_clips(bundle.animations,
                     load.playable_clips.use_controllers ? load.controllers : no_controllers,
                     bundle.reactions, report);

  if (!load.controllers.controllers.empty() && any_reaction_speed(bundle.reactions)) {
    load.controllers.own_clocks = true;
  }
  bundle.controllers = std::move(load.controllers);
  bundle.model = std::move(load.model);
  bundle.wearer_record = count_bundle_record(bundle);

  if (bundle.model) {
    check_model_budget(*bundle.model, load.model_file.value_or(std::string(kManifestFile)),
                       bundle.kind, report);
  }
  for (const CosmeticTexture& texture : bundle.textures) {
    check_texture_budget("textures/" + texture.name + ".png", texture.width, texture.height,
                         report);
  }
  check_effect_texture_budgets(bundle.effect_textures, report);
  check_wearer_record_budget(bundle.wearer_record, report);
  if (load.keep_all()) check_molang_size(bundle.animations, load.animation_files, report);
}

}  // namespace brisklume
