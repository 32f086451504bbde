#include "scene/effects/effect_stage.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "effects/draw/effect_rings.hpp"
#include "effects/engine/effect_guard_place.hpp"
#include "effects/engine/effect_reference.hpp"
#include "effects/engine/trigger_guard_table.hpp"
#include "model/attach_points.hpp"
#include "scene/animate/wearer_phase.hpp"
#include "scene/effects/effect_windows.hpp"
#include "scene/pose/attach_transforms.hpp"
#include "scene/record/row_areas.hpp"
#include "scene/rig/pose_math.hpp"
#include "scene/rig/rig_cache.hpp"
#include "scene/rig/rig_transform.hpp"
#include "util/hash.hpp"
#include "util/saturate.hpp"
#include "wearer/seed_aliases.hpp"

namespace brisklume {
namespace {

constexpr std::uint64_t kSlotSeedSalt = 2 * kSplitMix64Gamma;  // wrapping
constexpr std::uint64_t kSlotSeedFinish = 0xd1db0bf139baedafULL;
// Emitters of a bundle whose limit list does not match its emitters take this many instances.
constexpr std::uint64_t kDefaultInstanceLimit = 2;

// The engine's working lists live as long as the thread; every run empties them itself.
thread_local EffectEngineScratch engine_scratch;
// The live state effects of one slot; beyond kMostFreeStateEffects they grow once.
thread_local std::vector<LiveStateEffect> live_scratch;
thread_local std::vector<StateEffectRequest> request_scratch;
// The slot's clip runs: a fixed array made once per thread rather than for every slot.
thread_local EffectWindows window_scratch;

bool has_effects(const EffectSet& set) {
  return !set.particles.empty() || !set.sounds.empty() || !set.emitters.empty() ||
         !set.trails.empty();
}

const CosmeticBundle* slot_bundle(const AssetSlot& slot) {
  if (!slot.asset || !slot.asset->shared_bundle) return nullptr;
  return slot.asset->shared_bundle.get();
}

std::uint64_t instance_limit(const EffectSet& set, std::size_t entry) {
  if (set.instance_caps.size() != set.emitters.size()) return kDefaultInstanceLimit;
  return set.instance_caps[entry];
}

std::size_t reserved_slots(const EffectSet& set) {
  return static_cast<std::size_t>(std::count_if(
      set.trigger_guards.begin(), set.trigger_guards.end(), [](const TriggerGuard& g) {
        return g.key >= kStateGuardKeyFirst && g.key != kEmitterGuardKey;
      }));
}

std::optional<WearerRowView> slot_row(Scene& scene, const AssetSlot& slot, std::uint64_t wearer) {
  const std::optional<WearerTableId> table = wearer_table_id(slot.wearer_table);
  if (!table) return std::nullopt;
  return find_wearer_row(scene.wearers, *table, wearer);
}

const StateEffect* resolve_state_effect(const ControllerSet& set, const EffectRequest& request) {
  if (request.controller >= set.controllers.size()) return nullptr;
  const ControllerDef& controller = set.controllers[request.controller];
  if (request.state >= controller.states.size()) return nullptr;
  const ControllerState& state = controller.states[request.state];
  if (request.effect >= state.effects.size()) return nullptr;
  return &state.effects[request.effect];
}

// The controller-state effects of the slot that may still show: just started, forced, or younger
// than what they fire can live (or than their repeat guard).
void collect_live_state_effects(const AssetSlot& slot, const EffectSet& effects,
                                std::vector<LiveStateEffect>& live) {
  live.clear();
  const SlotAnimationState& animation = slot.animation;
  if (!animation.ticked_controllers || !slot.asset->controller_set) return;
  for (const EffectRequest& request : animation.effect_requests) {
    const StateEffect* reference = resolve_state_effect(*slot.asset->controller_set, request);
    if (reference == nullptr) continue;
    const bool forced = request.fresh != 0;
    if (!(request.age <= 0.0f) && !forced) {
      const EffectReach reach = measure_effect_reference(effects, *reference);
      if (!(request.age <= reach.reach || request.age < reach.guard)) continue;
    }
    live.push_back({reference, static_cast<std::uint32_t>(request.controller),
                    static_cast<std::int32_t>(request.state), request.age, forced, request.split,
                    request.resolved_id});
  }
}

// The seed wearer, the wearer's hash and whether the wearer borrows another's seed.
struct SeedIdentity {
  std::uint64_t hash = 0;
  bool aliased = false;
};

SeedIdentity seed_identity(const Scene& scene, std::uint64_t wearer) {
  const std::uint64_t seed_wearer = seed_wearer_of(scene.wearers.seed_aliases, wearer);
  return {wearer_hash(seed_wearer), seed_wearer != wearer};
}

void write_attach_matrices(Scene& scene) {
  scene.attach_matrices.clear();
  for (std::size_t point = 0; point < kAttachSlotCount; ++point) {
    scene.attach_matrices.push_back(attach_point_transform(scene, static_cast<AttachSlot>(point)));
  }
}

// The bone matrix a locator of the slot's part model stands on: the posed bone at its index, the
// identity past the slot's matrices.
Affine posed_bone(std::span<const Affine> matrices, std::size_t bone) {
  return bone < matrices.size() ? matrices[bone] : kIdentityAffine;
}

// The bone matrix a locator of an asset riding on the slot's part model stands on, found through
// the reference of the bone that holds it: the host's part or rig bone of its name, else the
// part-model bone of its name, else the asset's own bone; the identity when none is there.
Affine referenced_bone(const Scene& scene, const AssetSlot& slot, const SlotBoneRef* ref) {
  if (ref == nullptr) return kIdentityAffine;
  if (ref->part_bone) {
    const ResolvedBone rig = rig_bone_transform(
        scene.rig, scene.game_parts, scene.rig_cache.rig_to_part, ref->game_part, ref->rig_row);
    if (rig.found) return rig.matrix;
    if (*ref->part_bone < slot.bone_matrices.size()) return slot.bone_matrices[*ref->part_bone];
  }
  const std::span<const Affine> asset = slot.asset_model->bone_matrices;
  if (ref->asset_bone && *ref->asset_bone < asset.size()) return asset[*ref->asset_bone];
  return kIdentityAffine;
}

// The locators of the slot's bundle model, bone by bone, each with the reference the rig cache
// keeps for it (in the same order).
void write_asset_locators(Scene& scene, std::size_t s, const GeometryModel& model) {
  const AssetSlot& slot = scene.slots[s];
  std::span<const SlotBoneRef> refs;
  if (rig_cache_current(scene) && s < scene.rig_cache.slots.size()) {
    refs = scene.rig_cache.slots[s].locators;
  }
  std::size_t next = 0;
  for (const ModelBone& bone : model.bones) {
    for (const Locator& locator : bone.locators) {
      const SlotBoneRef* ref = next < refs.size() ? &refs[next] : nullptr;
      ++next;
      scene.slot_locator_matrices.push_back(
          locator_transform(referenced_bone(scene, slot, ref), locator));
    }
  }
}

void write_locator_matrices(Scene& scene, std::size_t s) {
  scene.slot_locator_matrices.clear();
  const AssetSlot& slot = scene.slots[s];
  const CosmeticBundle* bundle = slot_bundle(slot);
  if (slot.asset_model && bundle != nullptr && bundle->model) {
    write_asset_locators(scene, s, *bundle->model);
    return;
  }
  if (!slot.part_model) return;
  for (std::size_t b = 0; b < slot.part_model->bones.size(); ++b) {
    const Affine bone = posed_bone(slot.bone_matrices, b);
    for (const Locator& locator : slot.part_model->bones[b].locators) {
      scene.slot_locator_matrices.push_back(locator_transform(bone, locator));
    }
  }
}

void collect_fired(const Scene& scene, std::uint64_t wearer, std::size_t slot,
                   std::array<std::uint16_t, kMostFiredPerSlot>& fired, std::size_t& count) {
  count = 0;
  for (const FiredEffect& entry : scene.fired_effects) {
    if (count == fired.size()) break;
    if (entry.wearer_id == wearer && entry.slot == slot) fired[count++] = entry.effect;
  }
}

// A reduced frame shows no particles: their rings start over every frame.
void reset_ring_headers(const EffectSet& set, const WearerRowView& row) {
  for (std::size_t s = 0; s < set.anchor_keys.size(); ++s) {
    const std::optional<EffectSlotView> view = effect_output_view(set, row.effect_area, s);
    if (view && view->header.size() >= kRingHeaderFloats) clear_ring_header(view->header);
  }
  if (row.row != nullptr) row.row->owner_time = -std::numeric_limits<float>::infinity();
}

void append_events(Scene& scene, std::uint64_t ordinal, std::size_t slot, bool full) {
  for (const StagedEffectEvent& event : scene.staged_events) {
    if (!full && event.kind != StagedEffectKind::sound) continue;
    scene.effect_event_words.insert(
        scene.effect_event_words.end(),
        {static_cast<std::uint32_t>(ordinal), static_cast<std::uint32_t>(slot),
         static_cast<std::uint32_t>(event.a), static_cast<std::uint32_t>(event.b),
         static_cast<std::uint32_t>(event.kind), static_cast<std::uint32_t>(event.index)});
    scene.effect_event_floats.insert(scene.effect_event_floats.end(),
                                     {event.x, event.y, event.z, event.volume, event.pitch});
  }
}

// What one slot's engine run is handed besides the sources.
struct SlotRun {
  std::size_t slot = 0;
  const CosmeticBundle* bundle = nullptr;
  WearerRowView row;
  std::uint64_t seed = 0;
  double time_base = 0.0;
};

void append_draw_record(Scene& scene, const SlotRun& run, const FrameInput& input,
                        const Affine& root, EffectMotion motion) {
  const auto first = static_cast<std::uint32_t>(scene.effect_matrices.size());
  for (const EffectMatrix& m : scene.attach_matrices) {
    scene.effect_matrices.push_back(compose_affine(root, m));
  }
  for (const EffectMatrix& m : scene.slot_locator_matrices) {
    scene.effect_matrices.push_back(compose_affine(root, m));
  }
  const AssetSlot& slot = scene.slots[run.slot];
  EffectWearerRecord record;
  record.slot = static_cast<std::uint32_t>(run.slot);
  record.wearer_id = input.wearer_id;
  record.table_index = slot.wearer_table.index;
  record.table_generation = slot.wearer_table.generation;
  // The wearer's effect colours are looked up when the frame is drawn: the host may set them
  // after the frame. The reactions' palette is the frame's own.
  record.palette_override = slot.palette_override;
  record.seed = run.seed;
  record.time_offset = run.time_base;
  record.root = root;
  record.first_matrix = first;
  record.locator_count =
      static_cast<std::uint32_t>(scene.attach_matrices.size() + scene.slot_locator_matrices.size());
  record.particles_on = motion.full ? 1 : 0;
  record.trails_on = motion.emit ? 1 : 0;
  scene.effect_records.push_back(record);
  // The draw reads no earlier moment of the wearer's particles than the row's restart mark.
  scene.effect_record_times.push_back(
      run.row.row != nullptr ? run.row.row->owner_time : -std::numeric_limits<float>::infinity());
}

// What the admission of one slot's state effects has handed out so far: instances per emitter,
// and which reserved slots (positions in the set's guards) are claimed.
struct AdmissionCounts {
  std::vector<std::uint64_t> admitted;
  std::vector<std::uint8_t> claimed;
};

// An older instance is kept when it is the first to claim a slot its controller reserved for
// one of the emitters it reaches, at the place it fires them, or when such an emitter standing
// at no locator of its own can still show what it started and has instance room left. An
// instance may take room at several emitters.
bool admit_by_room(const EffectSet& set, const LiveStateEffect& effect, AdmissionCounts& counts) {
  const EffectTarget& target = effect.reference->target;
  if (target.sound != kNoEffectTarget || target.named >= set.named.size()) return false;
  const NamedEffect& named = set.named[target.named];
  std::size_t first = named.first;
  std::size_t end = std::min<std::size_t>(named.end, set.emitters.size());
  if (effect.has_entry != 0) {
    if (effect.entry < first || effect.entry >= end) return false;
    first = effect.entry;
    end = first + 1;
  }
  const std::uint32_t key = saturating_add(effect.controller, kStateGuardKeyFirst);
  bool keep = false;
  for (std::size_t x = first; x < end; ++x) {
    const std::optional<std::size_t> reserved =
        find_trigger_guard(set.trigger_guards, x, key, place_guard_sub(set, x, target.place));
    if (reserved && counts.claimed[*reserved] == 0) {
      counts.claimed[*reserved] = 1;
      keep = true;
    }
    const EffectEntry& entry = set.emitters[x];
    if (entry.has_particle == 0 || entry.locator.kind() == AnchorKind::model_locator) continue;
    if (!entry_may_still_show(set, entry, effect.age)) continue;
    if (counts.admitted[x] >= instance_limit(set, x)) continue;
    ++counts.admitted[x];
    keep = true;
  }
  return keep;
}

std::span<const StateEffectRequest> state_requests(const CosmeticBundle& bundle) {
  std::span<LiveStateEffect> live(live_scratch);
  if (live.size() > kMostFreeStateEffects && live.size() > state_effect_room(bundle.effects)) {
    live = live.first(admit_state_effects(bundle.effects, live));
  }
  request_scratch.clear();
  for (const LiveStateEffect& effect : live) {
    request_scratch.push_back({effect.reference, effect.has_entry, effect.entry, effect.controller,
                               effect.state, effect.age,
                               static_cast<std::uint8_t>(effect.forced ? 1 : 0)});
  }
  return request_scratch;
}

}  // namespace

EffectMotion effect_motion(MotionLevel scene, MotionLevel wearer) {
  return {wearer != MotionLevel::still && scene != MotionLevel::still,
          wearer == MotionLevel::full && scene == MotionLevel::full};
}

bool scene_has_effect_slots(const Scene& scene) {
  return std::any_of(scene.slots.begin(), scene.slots.end(), [](const AssetSlot& slot) {
    const CosmeticBundle* bundle = slot_bundle(slot);
    return bundle != nullptr && has_effects(bundle->effects);
  });
}

std::uint64_t effect_slot_seed(std::uint64_t asset_seed, std::uint64_t wearer_hash) {
  return splitmix64_mix(splitmix64_mix((asset_seed + kSlotSeedSalt) ^ wearer_hash) ^
                        kSlotSeedFinish);
}

std::size_t state_effect_room(const EffectSet& set) {
  std::uint64_t limits = 0;
  for (std::size_t e = 0; e < set.emitters.size(); ++e) {
    limits = std::min<std::uint64_t>(
        limits + std::min<std::uint64_t>(instance_limit(set, e), UINT32_MAX), UINT32_MAX);
  }
  const std::uint64_t room = limits + reserved_slots(set);
  return static_cast<std::size_t>(std::max<std::uint64_t>(kMostFreeStateEffects, room));
}

std::size_t admit_state_effects(const EffectSet& set, std::span<LiveStateEffect> live) {
  const auto clamped_age = [](const LiveStateEffect& e) { return e.age > 0.0f ? e.age : 0.0f; };
  std::stable_sort(live.begin(), live.end(),
                   [&](const LiveStateEffect& a, const LiveStateEffect& b) {
                     return clamped_age(a) < clamped_age(b);
                   });
  thread_local AdmissionCounts counts;
  counts.admitted.assign(set.emitters.size(), 0);
  counts.claimed.assign(set.trigger_guards.size(), 0);
  std::size_t kept = 0;
  for (LiveStateEffect& effect : live) {
    const bool keep = effect.forced || !(effect.age > 0.0f) || admit_by_room(set, effect, counts);
    if (keep) live[kept++] = effect;
  }
  return kept;
}

void run_effect_stage(Scene& scene, const FrameInput& input, const Affine& root) {
  const EffectMotion motion = effect_motion(scene.motion, input.motion);
  const SeedIdentity identity = seed_identity(scene, input.wearer_id);
  write_attach_matrices(scene);
  auto budget = static_cast<std::int32_t>(
      std::min<std::uint32_t>(scene.molang_budget, std::numeric_limits<std::int32_t>::max()));
  for (std::size_t s = 0; s < scene.slots.size(); ++s) {
    const AssetSlot& slot = scene.slots[s];
    const CosmeticBundle* bundle = slot_bundle(slot);
    if (bundle == nullptr || !has_effects(bundle->effects) || !slot.part_model) continue;
    const std::optional<WearerRowView> row = slot_row(scene, slot, input.wearer_id);
    if (!row) continue;
    SlotRun run{s, bundle, *row, effect_slot_seed(slot.asset->seed, identity.hash),
                identity.aliased ? row->base_time - row->first_seen : row->base_time};
    if (!std::isfinite(run.time_base)) run.time_base = 0.0;

    write_locator_matrices(scene, s);
    std::array<std::uint16_t, kMostFiredPerSlot> fired{};
    std::size_t fired_count = 0;
    collect_fired(scene, input.wearer_id, s, fired, fired_count);
    collect_live_state_effects(slot, bundle->effects, live_scratch);
    collect_effect_windows(slot.animation, slot.asset->effect_timelines, window_scratch);
    EffectTriggers triggers;
    triggers.clip_runs = window_scratch.runs();
    triggers.fire_requests = std::span(fired).first(fired_count);
    triggers.state_requests = state_requests(*bundle);

    EffectFrameInput frame;
    frame.locator_matrices = scene.slot_locator_matrices;
    frame.attach_matrices = scene.attach_matrices;
    frame.seed = run.seed;
    frame.seed_time = run.time_base;
    frame.root = root;
    frame.reaction_bits = {slot.reactions_active, slot.reactions_fired};
    frame.molang_budget = budget;
    frame.events = motion.emit ? 1 : 0;
    frame.particles = motion.full ? 1 : 0;
    scene.staged_events.clear();
    // The engine keeps its instances and timers in the effect time slots the loader counted for
    // the set (the row's effect timers are not sized for it).
    const std::span<float> state = row_areas(*row, slot.asset->record_sections).effect_times;
    budget = emit_effect_events(bundle->effects, {state, row->base_time, row->relative_time}, frame,
                                triggers, scene.staged_events, engine_scratch);

    if (!motion.full) reset_ring_headers(bundle->effects, *row);
    if (!motion.emit) continue;
    append_events(scene, input.wearer_ordinal, s, motion.full);
    append_draw_record(scene, run, input, root, motion);
  }
  std::erase_if(scene.fired_effects,
                [&](const FiredEffect& fired) { return fired.wearer_id == input.wearer_id; });
}

}  // namespace brisklume
