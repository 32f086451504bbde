#pragma once
// One numbered asset slot of a scene: what is installed in it (a bundle, a part model, an asset
// model riding on the part model), how it is posed and drawn, and its handle into the wearer
// record store. A slot whose part model is absent has nothing installed; the frame, the skin and
// the outputs pass it over.
//
// default_slot() is the slot a scene grows and resets to. Installation fills a slot, reset_slot
// (scene_slots.hpp) empties it again.
#include <cstdint>
#include <optional>
#include <vector>

#include "animation/animation_sampling.hpp"
#include "asset/cosmetic_bundle.hpp"
#include "asset/part_bones.hpp"
#include "controller/controller_set.hpp"
#include "model/geometry_model.hpp"
#include "molang/eval_context.hpp"
#include "molang/eval_scope.hpp"
#include "molang/names.hpp"
#include "molang/program.hpp"
#include "scene/animate/emote_state.hpp"
#include "scene/animate/pet_hold.hpp"
#include "scene/animate/slot_animation_state.hpp"
#include "scene/load/slot_effect_timelines.hpp"
#include "scene/record/owner_query_binding.hpp"
#include "scene/record/record_sections.hpp"
#include "scene/rig/affine.hpp"
#include "wearer/record_store.hpp"

namespace brisklume {

// A slot's own Molang environment: animation documents loaded into the slot compile here. An
// installed bundle leaves it empty, its programs live in the bundle.
struct SlotMolangEnv {
  std::vector<MolangProgram> programs;
  MolangNames names;  // also counts the programs compiled against it
};

// The Molang values of the slot's asset, sized by the names of its environment: one variable
// value per variable name (0.0), and a scope with a temp per temp name and a query value per
// query name.
struct SlotMolangRuntime {
  std::vector<double> variables;
  MolangScope scope;
};

// Everything a slot derives from one installed asset, or from loose animation and controller
// documents loaded in its place, replaced as a whole by the next installation or load. The frame
// update reads it.
struct InstalledAsset {
  // The same bundle the host's asset handle holds; none for animation documents loaded on their
  // own. The effect geometry reads its effects and palettes.
  SharedCosmeticBundle shared_bundle{};
  std::vector<Animation> animation_list{};  // the slot's own copies, in bundle order
  // Per animation, the part-model bone each of its bone channels drives; empty while the slot
  // has no part model.
  std::vector<AnimationBoneMapping> channel_bones{};
  // Per animation, where its channel flags start in a wearer's flag bits: 3 flags per bone
  // channel of the animations before it.
  std::vector<std::uint64_t> flag_offsets{};
  std::optional<ControllerSet> controller_set{};  // only with at least one controller
  SlotMolangEnv slot_env{};
  SlotMolangRuntime slot_runtime{};
  std::optional<std::uint16_t> anim_time_query{};  // ids in the asset's query names
  std::optional<std::uint16_t> life_time_query{};
  std::vector<OwnerQueryBinding> timer_queries{};
  std::uint64_t seed = 0;
  std::uint64_t seed_stream = 0;
  RecordSections record_sections{};
  SlotEffectTimelines effect_timelines{};  // of the bundle's animations; none without a bundle
};

// The slot's WearerTable in the store. A handle whose generation went stale names nothing.
struct SlotWearerTable {
  std::uint32_t present = 0;  // bit 0
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
};

// The store's id of the slot's table; none without one.
inline std::optional<WearerTableId> wearer_table_id(const SlotWearerTable& handle) {
  if ((handle.present & 1u) == 0) return std::nullopt;
  return WearerTableId{handle.index, handle.generation};
}

// The first bone of the part model with each of these exact names.
struct PartBoneIndices {
  std::optional<std::uint32_t> root;
  std::optional<std::uint32_t> body;
  std::optional<std::uint32_t> head;
  std::optional<std::uint32_t> right_arm;
  std::optional<std::uint32_t> left_arm;
};

// For this frame, part-model bone `bone` hangs on bone `parent` of the same model in place of
// its own parent. Posing honours it only when parent < bone.
struct ParentOverride {
  std::uint32_t bone = 0;
  std::uint32_t parent = 0;
};

// The bones of an emote's own model that hang on the player model in the same slot, posed
// after the part model.
struct SlotAssetModel {
  GeometryModel bones;
  std::vector<AnimationBoneMapping> channel_bones;  // per animation of the slot, into `bones`
  std::vector<PoseAccumulator> poses;               // one per bone
  std::vector<Affine> bone_matrices;                // one per bone once posed
};

struct AssetSlot {
  // When the played clip started, in frame time; none while nothing is played.
  std::optional<double> play_start;
  std::optional<InstalledAsset> asset;  // none until an asset or animation document is installed

  // What is drawn. Accumulators and matrices are per bone of the part model.
  std::optional<GeometryModel> part_model;
  std::vector<PoseAccumulator> poses;
  std::vector<Affine> bone_matrices;
  PartBoneIndices bone_indices;
  std::optional<SlotAssetModel> asset_model;  // only together with a part model
  // The part-model bones the slot's animations drive, as channel entries of a wearer's row.
  std::vector<std::uint32_t> slot_bones;
  std::vector<ParentOverride> parent_overrides;  // rewritten by the animation step
  // How the models' outside parent names resolve is kept per slot in the scene's rig cache.

  // The slot whose emote drives this one; none when the slot plays on its own.
  std::optional<std::uint32_t> driver_slot;
  // The animation step's per-wearer working state, rewritten for every wearer.
  SlotAnimationState animation;
  EmoteState emote;
  HoldRecord hold;  // what the slot asks of the wearer's root

  SlotWearerTable wearer_table;

  // Chosen by this frame's reactions.
  std::optional<std::uint16_t> palette_override;
  std::uint32_t reactions_active = 0;
  std::uint32_t reactions_fired = 0;

  std::uint32_t sheet_frames = 1;  // texture-sheet frames, never 0
  float sheet_frame_time = 0.2f;   // seconds per sheet frame
  float scale = 1.0f;
  // The Molang steps left when the animation step reached the slot in the last frame.
  std::uint32_t molang_budget = kMolangStepsPerCall;
  std::uint8_t visible = 1;
  std::uint8_t built_in = 1;    // the part model is one of the library's own
  std::uint8_t animating = 0;   // the slot played something in the last animation step
  std::uint8_t pose_ready = 0;  // the accumulators hold this frame's pose
};

inline AssetSlot default_slot() {
  return AssetSlot{};
}

// The bundle installed in the slot; none for an empty slot and for loose animation documents.
inline const CosmeticBundle* installed_bundle(const AssetSlot& slot) {
  return slot.asset ? slot.asset->shared_bundle.get() : nullptr;
}

}  // namespace brisklume
