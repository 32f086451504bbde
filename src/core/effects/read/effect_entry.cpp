/*
 * Turns one JSON object into an effect entry: a particle, a sound or a vanilla particle, placed at
 * a locator. The place is resolved first, then exactly one of the three kinds is accepted and
 * linked by name to what the reader already holds, so particles, emitters, sounds and locators
 * must be loaded before entries are read. Most failures push an issue at the JSON path of the
 * member and give no entry. Places and palette tints are read by functions of their own, which
 * other readers can call.
 */
#include "effects/read/effect_entry.hpp"

#include <algorithm>

#include "effects/read/effect_fields.hpp"
#include "effects/read/effect_sections.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

constexpr std::array<std::string_view, 5> kEntryKeys = {"particle", "sound", "vanilla", "locator",
                                                        "count"};
constexpr std::array<std::string_view, 2> kTintPaletteKeys = {"slot", "tone"};

std::string member_location(std::string_view pointer, std::string_view key) {
  return manifest_location(child_key_path(pointer, key));
}

// A JSON unsigned integer (no fraction written) of at most 255.
std::optional<std::uint8_t> byte_number(std::optional<JsonValue> value) {
  const std::optional<std::uint64_t> number = value ? value->u64_value() : std::nullopt;
  if (!number || *number > 255) return std::nullopt;
  return static_cast<std::uint8_t>(*number);
}

// Finds the particle by a linear search, so the first of several equal names wins, and copies its
// emitter's summary into the entry. Returns false after pushing particle_missing, with the entry
// untouched.
bool link_particle(EffectSectionReader& reader, EffectEntry& entry, std::string_view name,
                   std::string_view pointer) {
  const std::vector<ParticleEffect>& particles = reader.set.particles;
  const auto found =
      std::find_if(particles.begin(), particles.end(),
                   [&](const ParticleEffect& effect) { return effect.name == name; });
  if (found == particles.end()) {
    push_named_error(reader.report(), IssueCode::particle_missing,
                     member_location(pointer, "particle"), "particle", name);
    return false;
  }
  // The emitter summaries run parallel to the set's particles: the summary at a position describes
  // the particle at that position. Adding to one list without the other breaks the link.
  const auto position = static_cast<std::size_t>(found - particles.begin());
  const EmitterSummary& emitter = reader.emitters.at(position);
  // Replaces the JSON location that read_emitter_entry stored, just as the count below replaces
  // its default of 1.
  entry.source = emitter.source;
  entry.lifetime = emitter.lifetime;
  entry.spawn_mode = emitter.spawn_mode;
  entry.count_or_rate = emitter.count_or_rate;
  entry.max_particles = emitter.max_particles;
  entry.shape = emitter.shape;
  entry.world_space = emitter.world_space;
  entry.has_particle = 1;
  entry.particle = saturate_cast<std::uint16_t>(position);
  return true;
}

// Takes the id with its namespace already added, because the list is searched for the exact text.
// The entry is written only after both the id and the count have passed.
bool link_vanilla(EffectSectionReader& reader, EffectEntry& entry, JsonValue object,
                  std::string_view id, std::string_view pointer) {
  if (std::find(vanilla_particle_ids.begin(), vanilla_particle_ids.end(), id) ==
      vanilla_particle_ids.end()) {
    push_named_error(reader.report(), IssueCode::vanilla_particle_not_allowed,
                     member_location(pointer, "vanilla"), "particle", id);
    return false;
  }
  const std::string count_location = member_location(pointer, "count");
  const float count =
      read_constant_field(reader.context, object.find("count"), 1.0f, count_location);
  // Written as a negated range so that NaN, which fails both comparisons, is refused too. A
  // missing count reads as 1 and passes; so does one that uses variables, though
  // read_constant_field has by then pushed its own issue.
  if (!(count >= 1.0f && count <= kVanillaParticleMaxCount)) {
    push_issue(reader.report(), with_value_detail(new_issue(IssueCode::effect_invalid,
                                                            Severity::error, count_location),
                                                  "limit", kVanillaParticleMaxCount));
    return false;
  }
  entry.vanilla = std::string(id);
  entry.count_or_rate = CountOrRate::of_count(saturate_cast<std::uint32_t>(count));
  return true;
}

}  // namespace

std::string namespaced_id(std::string_view text) {
  if (text.find(':') != std::string_view::npos) return std::string(text);
  return "minecraft:" + std::string(text);
}

// The pointer is that of the member itself, not of the object holding it, so issues land on the
// locator. A model locator that shares its name with an attach point hides that attach point.
std::optional<AnchorKey> resolve_effect_locator(EffectSectionReader& reader,
                                                std::optional<JsonValue> member,
                                                AttachSlot fallback, std::string_view pointer) {
  if (!member) return AnchorKey::attach_point(fallback);
  const std::optional<std::string_view> name = member->string_value();
  if (!name) {
    push_effect_invalid(reader.report(), manifest_location(pointer));
    return std::nullopt;
  }
  if (const std::optional<std::uint16_t> locator = reader.locators.first_short(*name)) {
    return AnchorKey::model_locator(*locator);
  }
  if (const std::optional<AttachSlot> slot = parse_attach_slot(*name)) {
    return AnchorKey::attach_point(*slot);
  }
  push_named_error(reader.report(), IssueCode::locator_missing, manifest_location(pointer),
                   "locator", *name);
  return std::nullopt;
}

EffectTint read_tint_palette(EffectSectionReader& reader, JsonValue value,
                             std::string_view pointer) {
  const std::string location = manifest_location(pointer);
  if (value.is_object()) {
    check_keys_at_path(reader.report(), location, value, kTintPaletteKeys);
    const std::optional<std::uint8_t> slot = byte_number(value.find("slot"));
    const std::optional<JsonValue> tone_member = value.find("tone");
    const std::optional<std::uint8_t> tone = byte_number(tone_member);
    // The tone may be left out, but one that is present must be valid: {"slot": 3} gives slot 3
    // without a tone, while {"slot": 3, "tone": 300} is refused as a whole instead of dropping the
    // tone.
    if (slot && (!tone_member || tone)) return TintPalette{*slot, tone};
  }
  push_effect_invalid(reader.report(), location);
  return TintColor{};
}

std::optional<EffectEntry> read_emitter_entry(EffectSectionReader& reader, JsonValue value,
                                              std::string_view pointer) {
  const std::string location = manifest_location(pointer);
  if (!value.is_object()) {
    push_effect_invalid(reader.report(), location);
    return std::nullopt;
  }
  check_keys_at_path(reader.report(), location, value, kEntryKeys);
  // An entry without a locator sits at the feet. A bad locator ends the read here, so its issue is
  // the only one pushed from this point on.
  const std::optional<AnchorKey> locator = resolve_effect_locator(
      reader, value.find("locator"), AttachSlot::feet, child_key_path(pointer, "locator"));
  if (!locator) return std::nullopt;
  const std::optional<JsonValue> particle = value.find("particle");
  const std::optional<JsonValue> sound = value.find("sound");
  const std::optional<JsonValue> vanilla = value.find("vanilla");
  // Counts members that are present, whatever their type, so an entry naming both a particle and a
  // sound is refused, as is one naming none of the three.
  if (int{particle.has_value()} + int{sound.has_value()} + int{vanilla.has_value()} != 1) {
    push_effect_invalid(reader.report(), location);
    return std::nullopt;
  }
  EffectEntry entry;
  entry.source = location;
  // A sound keeps this count of 1. The "count" member passes the key check for every kind but is
  // read for vanilla particles only.
  entry.count_or_rate = CountOrRate::of_count(1);
  entry.locator = *locator;
  if (particle) {
    const std::string_view name = particle->string_value().value_or("");
    const auto& failed = reader.failed_particles;
    // Must come before link_particle, which would otherwise push particle_missing on top of the
    // issue for the refused file.
    if (std::find(failed.begin(), failed.end(), name) != failed.end()) return std::nullopt;
    if (!link_particle(reader, entry, name, pointer)) return std::nullopt;
  } else if (sound) {
    const std::string_view name = sound->string_value().value_or("");
    const std::optional<std::uint16_t> position = reader.sounds.first_short(name);
    if (!position) {
      push_named_error(reader.report(), IssueCode::sound_missing, member_location(pointer, "sound"),
                       "sound", name);
      return std::nullopt;
    }
    entry.has_sound = 1;
    entry.sound = *position;
  } else {
    const std::string id = namespaced_id(vanilla->string_value().value_or(""));
    if (!link_vanilla(reader, entry, value, id, pointer)) return std::nullopt;
  }
  return entry;
}

}  // namespace brisklume
