// The stretch of the loader that sizes what the effect engine keeps per wearer: how many
// instances of each effect entry can be alive at once, and the tables built from that.
#include "asset/bundle_load.hpp"
#include "asset/effect_engine_tables.hpp"
#include "asset/instance_estimate.hpp"

namespace brisklume {

void load_effect_engine_tables(BundleLoad& load) {
  // When the controllers do not decide what plays, only the playable clips are walked.
  const ControllerSet no_controllers;
  const PlayableClipSet& playable = load.playable_clips;
  load.instance_estimates =
      estimate_effect_instances(load.bundle.effects, load.bundle.animations,
                                playable.use_controllers ? load.controllers : no_controllers,
                                load.bundle.reactions, playable.clips);
  fill_effect_engine_tables(load.bundle.effects, load.bundle.animations, load.controllers,
                            load.bundle.reactions, load.instance_estimates);
}

}  // namespace brisklume
