#pragma once
// How big one wearer's record must be for a cosmetic asset: the twelve counts that size the row
// (record_layout.hpp) and where the scene cuts the row's time slots and value slots into areas.
//
//   WearerRecordSource source{.kind = BundleKind::pet, .variables = 3, .animations = animations,
//                             .controllers = controllers, .has_pet_settings = true, ...};
//   WearerRecordSizing sizing = count_wearer_record(source);
//   plan_wearer_record(sizing.counts);
//
// The source is what the asset loader knows once the bundle is parsed; the effect figures come
// from the bundle's effect set, whose reader fills EffectSetCounts.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "animation/animation.hpp"
#include "container/manifest_container.hpp"
#include "controller/controller_def.hpp"
#include "model/geometry_model.hpp"
#include "wearer/record_layout.hpp"

namespace brisklume {

// Reactions beyond this many take no room in a record.
inline constexpr std::size_t kMaxCountedReactions = 32;
// Linked particle clips beyond this many get no time slots.
inline constexpr std::uint64_t kMaxCountedParticleClips = 32;
// Points of one effect ring.
inline constexpr std::uint16_t kMinRingPoints = 1;
inline constexpr std::uint16_t kMaxRingPoints = 64;

// What a reaction asks of the record.
struct ReactionNeeds {
  bool has_speed = false;  // it changes the wearer's animation speed
  bool plays_animation = false;
  bool sets_palette = false;
  bool while_triggered = false;  // active while its signal holds, rather than on a start or stop
};

// A pair of the per-entry timer table: the entry's first time slot and its instance count.
struct EffectTimerSpan {
  std::uint64_t start = 0;
  std::uint64_t instances = 0;
};

// The figures of a bundle's effect set that size a record.
struct EffectSetCounts {
  std::uint64_t particle_effects = 0;
  std::uint64_t named_effects = 0;
  std::uint64_t entries = 0;
  std::uint64_t aliases = 0;
  bool entry_links_particle = false;                   // some entry plays a particle effect
  std::span<const EffectTimerSpan> entry_timers = {};  // one per entry when the set keeps them
  std::uint64_t effect_timers = 0;
  std::uint32_t linked_particles = 0;  // the set's particle clip count
  std::uint64_t extra_time_slots = 0;  // the time slots of its trigger guards
  std::uint64_t effect_slots = 0;
  // Per effect slot, possibly shorter than the slots: the stored ring point count and the two
  // flags that put the slot's points into effect block a and b.
  std::span<const std::uint16_t> ring_point_counts = {};
  std::span<const std::uint8_t> block_a_flags = {};
  std::span<const std::uint8_t> block_b_flags = {};
};

struct WearerRecordSource {
  BundleKind kind = BundleKind::item;
  std::uint64_t variables = 0;
  std::span<const ReactionNeeds> reactions = {};
  EffectSetCounts effects = {};
  std::span<const Animation> animations = {};
  std::span<const ControllerDef> controllers = {};
  std::array<std::uint8_t, 3> controller_flags{};
  bool has_pet_settings = false;
  const GeometryModel* model = nullptr;  // none when null
};

// The record counts and the time-slot and value-slot areas. Flags are 0 or 1.
struct WearerRecordSizing {
  std::uint64_t script_flag = 0;        // some animation has a timeline script
  std::uint64_t effect_time_slots = 0;  // E
  std::uint64_t emote_flag = 0;
  std::uint64_t reaction_values_end = 0;  // o'
  std::uint64_t emote_time_flag = 0;
  std::uint64_t after_scripts = 0;     // g: the emote or pet time slot when there is one
  std::uint64_t pet_flag = 0;          // a pet with pet settings
  std::uint64_t emote_values_end = 0;  // o''
  std::uint64_t pet_time_flag = 0;
  std::uint64_t after_emote = 0;
  std::uint64_t controller_flag = 0;     // the controller time slot exists
  std::uint64_t after_emote_or_pet = 0;  // the controller time slot when there is one
  std::uint64_t event_flag = 0;          // some animation has an event
  std::uint64_t event_time_slot = 0;     // meaningful with event_flag only
  WearerRecordCounts counts;
  std::uint64_t reaction_values = 0;  // o
  std::uint64_t values_w = 0;         // reaction, emote and pet values
  std::uint64_t values_o = 0;         // animation values
  std::uint64_t values_n = 0;         // reaction state values
  std::uint64_t values_c = 0;         // controller animation values
  std::uint64_t values_v = 0;         // controller animation clocks

  friend bool operator==(const WearerRecordSizing&, const WearerRecordSizing&) = default;
};

WearerRecordSizing count_wearer_record(const WearerRecordSource& source);

// Per animation, the model bone each of its bone channels drives (none when unbound).
using AnimationBoneMapping = std::vector<std::optional<std::uint32_t>>;

// Every animation's bone channels bound to `bones` (exact names, then rig names).
std::vector<AnimationBoneMapping> map_animation_bones(std::span<const Animation> animations,
                                                      std::span<const ModelBone> bones);

// One model the animations drive: their bone mappings and the model's first bone in the row's
// channel numbering.
struct BoneMappingSource {
  std::span<const AnimationBoneMapping> mappings = {};
  std::uint64_t base = 0;
};

// The channel entries a row needs: 3 * (base + bone) + channel (0 rotation, 1 position,
// 2 scale) for every non-empty channel of a mapped bone, over all sources; ascending, distinct.
std::vector<std::uint32_t> collect_part_bones(std::span<const Animation> animations,
                                              std::span<const BoneMappingSource> sources);

}  // namespace brisklume
