#pragma once
// The effects part of one loaded cosmetic bundle: particle effects, sounds, effect entries,
// trails, named effects, model locator names and the anchor slot table that sizes each wearer's
// rings. Everything is addressed by position; an entry names its particle effect, sound and
// anchor slot by 16-bit index, a named effect names a range of entries. The set is filled while
// a bundle loads and is read-only from then on, shared by every scene that installs the bundle.
//
//   EffectSet set;                                    // filled section by section, then
//   entry.anchor = intern_anchor_slot(set, entry.locator,
//                                     particle_anchor_points(effect.lifetime_bound),
//                                     kAnchorServesParticles);
//   trail.anchor = intern_anchor_slot(set, trail.locator, trail_anchor_points(trail.fade), 0);
//   if (auto range = resolve_effect_alias(set, "burst", EffectReferenceKind::sound)) ...
//
// Lookups by name compare whole names byte for byte and take the first match; a match at a
// position that does not fit in 16 bits counts as none. They scan the lists: passes over many
// references index the names once (effect_name_index.hpp), and per-frame code goes by the
// targets the loader resolved.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "animation/effect_target.hpp"
#include "effects/read/effect_tint.hpp"
#include "effects/read/particle_effect.hpp"
#include "effects/sound/sound_entry.hpp"
#include "model/attach_points.hpp"

namespace brisklume {

// Published in the constants report.
inline constexpr std::uint16_t effect_ring_points = 64;  // most points of one anchor ring
inline constexpr std::uint32_t effect_ring_hz = 20;      // ring samples a second
inline constexpr std::uint8_t effect_clips = 32;         // most effect clips of one bundle
inline constexpr float event_effect_seconds = 3.0f;      // longest moment of an event effect

enum class AnchorKind : std::uint8_t { model_locator = 0, attach_point = 1, none = 2 };

// Where on the wearer something happens: byte 0 the kind; an attach point's number in byte 1; a
// model locator's position in `EffectSet::locators` in bytes 2..3.
struct AnchorKey {
  std::uint32_t word = 1;  // attach point 0, the feet

  static constexpr AnchorKey model_locator(std::uint16_t position) {
    return {static_cast<std::uint32_t>(position) << 16};
  }
  static constexpr AnchorKey attach_point(AttachSlot slot) {
    return {1u | static_cast<std::uint32_t>(slot) << 8};
  }
  // No place; never stored in a finished entry or trail.
  static constexpr AnchorKey none() { return {2}; }

  constexpr AnchorKind kind() const { return static_cast<AnchorKind>(word & 0xFFu); }
  constexpr std::uint8_t attach_index() const { return static_cast<std::uint8_t>(word >> 8); }
  constexpr std::uint16_t locator_index() const { return static_cast<std::uint16_t>(word >> 16); }

  // Equal kinds, and for an attach point the same point, for a model locator the same position;
  // the bytes a kind does not use are ignored.
  friend constexpr bool operator==(AnchorKey a, AnchorKey b) {
    if (a.kind() != b.kind()) return false;
    if (a.kind() == AnchorKind::attach_point) return a.attach_index() == b.attach_index();
    if (a.kind() == AnchorKind::model_locator) return a.locator_index() == b.locator_index();
    return true;
  }
};

inline constexpr AnchorKey kEntryDefaultAnchor = AnchorKey::attach_point(AttachSlot::feet);
inline constexpr AnchorKey kTrailDefaultAnchor = AnchorKey::attach_point(AttachSlot::back);

// One thing an effect does when it fires: spawn a custom particle effect, spawn a vanilla
// particle or play a sound; exactly one of `vanilla`, `has_particle` and `has_sound` is set.
struct EffectEntry {
  // Where reports about the entry point: the linked emitter's source, else the entry's manifest
  // location.
  std::string source;
  std::optional<std::string> vanilla;  // namespaced vanilla particle id
  EmitterLifetime lifetime = EmitterLifetimeOnce{0.0f};
  SpawnMode spawn_mode = SpawnMode::instant;
  CountOrRate count_or_rate;        // vanilla: its count 1..16; sound: 1
  std::uint32_t max_particles = 0;  // steady emitters only
  std::uint16_t has_particle = 0;
  std::uint16_t particle = 0;   // into EffectSet::particles
  std::uint16_t has_sound = 0;  // only the low byte counts
  std::uint16_t sound = 0;      // into EffectSet::sounds
  std::uint16_t has_anchor = 0;
  std::uint16_t anchor = 0;  // anchor slot
  AnchorKey locator = kEntryDefaultAnchor;
  EmitterShape shape;            // meaningful with a particle effect only
  std::uint8_t world_space = 0;  // 1: the particles are emitted in world space
};

enum class TrailBlend : std::uint8_t { alpha = 0, additive = 1 };

// Signals 0..22 are the owner queries in their order; this one is the wearer's jump.
inline constexpr std::uint8_t kJumpSignal = 23;

// A ribbon drawn behind a place on the wearer.
struct EffectTrail {
  std::string texture;                      // textures/{name}.png
  std::vector<std::uint8_t> while_signals;  // signals that gate the trail; empty: always on
  EffectTint tint = TintColor{};
  float width_start = 0.25f;
  float width_end = 0.25f;
  AnchorKey locator = kTrailDefaultAnchor;
  float fade = 1.0f;  // seconds a trail point lives, 0..3.1
  float min_speed = 0.0f;
  std::uint16_t anchor = 0;  // anchor slot
  TrailBlend blend = TrailBlend::alpha;
  std::uint8_t tile = 0;
};

// An effect that animations, controllers, reactions and the host fire by name: the entries
// [first, end) of EffectSet::emitters.
struct NamedEffect {
  std::string name;
  std::uint16_t first = 0;
  std::uint16_t end = 0;
};

// The names of the event effects of an effect bundle: named effects the host fires on the
// wearer's life events, each of which gets a moment.
inline constexpr std::array<std::string_view, 4> kMomentEffectNames = {"respawn", "death", "join",
                                                                       "kill"};

// The timing of an event effect (kMomentEffectNames) of an effect bundle.
struct EffectMoment {
  std::string name;
  std::uint16_t has_clip = 0;
  std::uint16_t clip = 0;  // animation index in the bundle
  float seconds = 0.0f;    // at most event_effect_seconds
};

struct TriggerGuard {
  std::uint32_t key = 0;  // all ones for entries whose emitter lifetime is expression driven
  std::uint16_t entry = 0;
  std::uint32_t sub = 0;

  friend bool operator==(const TriggerGuard&, const TriggerGuard&) = default;
};

// Flag bit of an anchor slot that serves particle effects (entries or effect references); a slot
// without it serves trails only.
inline constexpr std::uint8_t kAnchorServesParticles = 1;

struct EffectInstanceSpan {
  std::uint64_t first_float = 0;
  std::uint64_t count = 0;
};

struct EffectSet {
  std::vector<ParticleEffect> particles;
  std::vector<SoundEntry> sounds;
  // The entries of the manifest's emitters array, then those of each named effect in turn.
  std::vector<EffectEntry> emitters;
  std::vector<EffectTrail> trails;
  std::vector<NamedEffect> named;
  // Locator names of the bundle's model: bones in model order, each bone's locators in order.
  std::vector<std::string> locators;

  // The anchor slot table, indexed by slot number; keys are all different.
  std::vector<AnchorKey> anchor_keys;
  std::vector<std::uint16_t> anchor_points;  // 1..effect_ring_points
  std::vector<std::uint8_t> anchor_flags;    // kAnchorServesParticles
  // 1 for a slot with a gated trail; only as long as one past the highest gated slot.
  std::vector<std::uint8_t> anchor_gated;

  std::vector<EffectMoment> moments;  // effect bundles only
  // One per entry; when the length differs from emitters, entry i owns floats 6i..6i+5.
  std::vector<EffectInstanceSpan> instance_layout;
  std::vector<std::uint64_t> instance_caps;  // one per entry
  // Ascending by (entry, key, sub), no two equal; each owns one float of the wearer's area.
  std::vector<TriggerGuard> trigger_guards;
  // The entries of the manifest's emitters array are [emitter_first, emitter_end).
  std::uint16_t emitter_first = 0;
  std::uint16_t emitter_end = 0;
  std::uint8_t clip_count = 0;  // at most effect_clips
  // The guards were too many to collect (trigger_guards is then empty): no wearer record can
  // hold this set.
  bool guards_overflow = false;
};

// The slot whose key equals `key`, or a new one (point count 0, flags 0) appended for it; its
// point count is then raised to `points` and `flags` are ORed into its flags. The slot number,
// saturated at 65535.
std::uint16_t intern_anchor_slot(EffectSet& set, AnchorKey key, std::uint16_t points,
                                 std::uint8_t flags);

// The second half of intern_anchor_slot, for callers that found the slot of `key` themselves
// (anchor_slots.hpp): `slot` is its number, or the table's length to append a new one.
std::uint16_t raise_anchor_slot(EffectSet& set, std::size_t slot, AnchorKey key,
                                std::uint16_t points, std::uint8_t flags);

// Points of the ring that a particle use needs, L being the largest lifetime bound among the
// particle effects involved: min(ceil(20 L) + 2, 64), or 2 when L is not above 0.
std::uint16_t particle_anchor_points(float lifetime_bound);

// Points of the ring of a trail: min(ceil(20 fade) + 1, 64), or 1 when fade is not above 0.
std::uint16_t trail_anchor_points(float fade);

// Marks `slot` as serving a gated trail, growing anchor_gated with zeros up to it.
void mark_anchor_gated(EffectSet& set, std::uint16_t slot);

enum class EffectReferenceKind : std::uint8_t { effect = 0, sound = 1 };

// Entries [first, end) packed as first | end << 16.
constexpr std::uint32_t pack_entry_range(std::uint16_t first, std::uint16_t end) {
  return first | static_cast<std::uint32_t>(end) << 16;
}

// What an effect reference fires: the packed entry range of the first named effect of that
// name; nothing for a sound reference that names a sound (the sound is played directly) or for
// a name that matches nothing.
std::optional<std::uint32_t> resolve_effect_alias(const EffectSet& set, std::string_view name,
                                                  EffectReferenceKind kind);

// The same for a reference whose names the loader resolved already (anim/effect_target.hpp),
// without looking at any text: what the engine and the scene use every frame.
std::optional<std::uint32_t> resolve_effect_alias(const EffectSet& set, const EffectTarget& target,
                                                  EffectReferenceKind kind);

// The sound and the named effect a resolved reference names; nothing for a position past its
// list (or, for a sound, past 65535).
std::optional<std::uint16_t> target_sound(const EffectSet& set, const EffectTarget& target);
const NamedEffect* target_named(const EffectSet& set, const EffectTarget& target);

// The position of the first sound (locator) of exactly that id (name); nothing when there is
// none, or when the first match lies at position 65536 or later.
std::optional<std::uint16_t> find_sound(const EffectSet& set, std::string_view id);
std::optional<std::uint16_t> find_locator(const EffectSet& set, std::string_view name);

// The first named effect of exactly that name, or null.
const NamedEffect* find_named_effect(const EffectSet& set, std::string_view name);

}  // namespace brisklume
