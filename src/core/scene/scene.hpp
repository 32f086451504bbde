#pragma once
// The scene behind a renderer: its numbered asset slots, the names the host registered, the
// settings, the per-wearer record store and lists, the clock and the working lists and caches
// of the frame. One thread at a time uses a scene; nothing here locks.
//
//   Scene scene;                                        // empty, default settings
//   AssetSlot& slot = slot_at(scene, 3);                // scene_slots.hpp; slots 0..3 exist now
//   const std::size_t speed = host_variable_id(scene, "v.speed");  // scene_registrations.hpp
//   resolve_locators(scene);                            // locator_resolution.hpp
//
// Two stamps tell caches when to rebuild: layout_stamp moves whenever what is drawn may have
// changed, rig_stamp whenever bone names may resolve differently. Both wrap.
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "asset/cosmetic_bundle.hpp"
#include "effects/draw/effect_geometry.hpp"
#include "effects/engine/effect_engine.hpp"
#include "model/rig_tables.hpp"
#include "molang/eval_scope.hpp"
#include "scene/animate/part_deltas.hpp"
#include "scene/build/posed_mesh.hpp"
#include "scene/build/static_mesh.hpp"
#include "scene/effects/tone_cache.hpp"
#include "scene/record/asset_slot.hpp"
#include "scene/record/effect_colors_table.hpp"
#include "scene/record/host_registrations.hpp"
#include "scene/record/scene_settings.hpp"
#include "scene/rig/rig_cache.hpp"
#include "scene/skin/skin_mesh.hpp"
#include "wearer/record_store.hpp"

namespace brisklume {

inline constexpr std::size_t kMostSceneSlots = 256;
// Named effects the host fired that still wait for their wearer's frame.
inline constexpr std::size_t kMostFiredEffects = 256;

// A named effect the host fired on a wearer's slot, waiting for that wearer's next frame.
struct FiredEffect {
  std::uint64_t wearer_id = 0;
  std::uint64_t slot = 0;
  double time = std::numeric_limits<double>::quiet_NaN();  // stamped by the next clock advance
  std::uint16_t effect = 0;                                // position in the bundle's named effects
};

// One wearer drawn with one asset slot in this frame, in processing order.
struct EffectWearerRecord {
  std::uint32_t slot = 0;
  std::uint64_t wearer_id = 0;
  std::uint32_t table_index = 0;
  std::uint32_t table_generation = 0;
  std::optional<std::uint16_t> palette_override;  // the slot's reactions chose this colorway
  std::uint64_t seed = 0;
  double time_offset = 0.0;
  EffectMatrix root{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  std::uint32_t first_matrix = 0;   // into Scene::effect_matrices: attach points, then locators
  std::uint32_t locator_count = 0;  // matrices of the record, attach points included
  std::uint8_t particles_on = 1;
  std::uint8_t trails_on = 1;
};

// A record of the frame ready to draw: its wearer as the effects read it, and which of its
// slot's effects it draws.
struct EffectDrawWearer {
  EffectWearer wearer;
  bool particles = false;
  bool trails = false;
};

// The records of a frame grouped by asset slot, each prepared once for all effects of its slot.
// Kept with the scene so that it grows once.
struct EffectDrawScratch {
  std::vector<EffectDrawWearer> wearers;  // by slot, then in processing order
  std::vector<std::size_t> slot_ends;     // per slot: where its wearers end
};

// One effect event: the wearer's ordinal, the slot, two words naming what produced it, its kind
// (0 particle, 1 sound, 2 particle at a locator) and its effect index; then its position x, y, z,
// volume and pitch.
inline constexpr std::size_t kEffectEventWords = 6;
inline constexpr std::size_t kEffectEventFloats = 5;

struct Scene {
  // Clock and change tracking.
  double clock = 0.0;
  std::optional<double> start_time;  // the first frame's clock, again after it went back
  std::uint32_t layout_stamp = 0;
  std::uint32_t rig_stamp = 0;
  std::uint32_t molang_budget = 0;  // Molang steps left after the last animation step

  // Settings.
  MotionLevel motion = MotionLevel::full;
  PhysicsMode physics;
  RigKind rig = RigKind::player;
  float light_level = kDefaultLightLevel;

  // Slots and what the host registered.
  std::vector<AssetSlot> slots;              // index = slot number, grown only by slot_at
  std::optional<std::uint32_t> player_slot;  // the slot of the built-in player model
  std::vector<GamePart> game_parts;
  std::vector<GamePartInput> game_part_inputs;  // one per game part
  std::vector<HostQuerySlot> host_queries;
  std::vector<std::string> host_variables;  // index = host variable id
  std::vector<LocatorEntry> locators;
  std::optional<std::uint32_t> locators_resolved;  // layout_stamp at the last resolution

  // Per wearer.
  WearerRecordStore wearers;
  std::vector<FiredEffect> fired_effects;  // at most kMostFiredEffects
  // Every change of an entry must bump palette_stamp: cached tone lists hold its colours.
  EffectColorsTable effect_colors;

  RigCache rig_cache;  // how bone names resolve; never built at creation
  // The scene's own elytra, posed for each wearer so that the wing-tip attach points follow its
  // wings: the model (none until first needed), one world matrix per bone of it, and per attach
  // point the elytra bone it hangs on (empty until built; kept once built).
  std::optional<GeometryModel> elytra;
  std::vector<Affine> elytra_matrices;
  std::vector<std::optional<std::size_t>> wing_bones;
  // Per body capsule of the rig in force, the world matrix of its bone as the spring stage last
  // refreshed it; the first capsule_count entries count.
  std::array<Affine, kCapsuleBoneCount> capsule_matrices{};
  std::size_t capsule_count = 0;
  // Per game part, what the emote on the player slot moved (empty without one), and that
  // emote's flags; rewritten for every wearer.
  std::vector<PartDelta> part_deltas;
  std::uint32_t emote_play = 0;
  // The effect stage's per-wearer lists: the ten attach matrices, the locator matrices of the
  // slot being run and the events its engine run staged.
  std::vector<EffectMatrix> attach_matrices;
  std::vector<EffectMatrix> slot_locator_matrices;
  std::vector<StagedEffectEvent> staged_events;
  // The frame's other caches and per-wearer working lists join here together with the steps
  // that fill them.
  bool rings_sampled = false;  // cleared by every clock advance
  // The effect events of every wearer of the frame: kEffectEventWords words and
  // kEffectEventFloats floats each.
  std::vector<std::uint32_t> effect_event_words;
  std::vector<float> effect_event_floats;
  // Per frame, rebuilt by the scene frame.
  std::vector<EffectWearerRecord> effect_records;
  std::vector<EffectMatrix> effect_matrices;
  std::vector<float> effect_record_times;  // one per record: its drawing time floor
  ToneCache tone_cache;
  std::uint32_t palette_stamp = 0;  // moves when a colour or its position may have changed
  EffectDrawScratch effect_draw;
  MolangScope effect_molang;  // scratch of the particles' Molang evaluations
  // The skinned mesh of the visible slots and the frame's bone transforms for it.
  SkinMesh skin;
  // The pose of the visible slots baked into quads, rebuilt by every static mesh build.
  StaticMesh mesh;
  // The picture of the visible slots through an orbiting camera, rebuilt by every posed build.
  PosedMesh posed;
  std::string error_text;  // the message of the last failed call on this renderer
  // The Java natives' copies of the host's arrays, reused from call to call; each grown only to
  // the length of an array the host passed: output floats, input floats and wearer ids.
  std::vector<float> jni_output;
  std::vector<float> jni_input;
  std::vector<std::uint64_t> jni_wearer_ids;
};

}  // namespace brisklume
