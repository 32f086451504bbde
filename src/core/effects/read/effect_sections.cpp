/*
 * Loads the effect parts of a bundle manifest into one EffectSet: particles, sounds, emitters,
 * named effects and trails. A shared EffectSectionReader carries the growing set, the lookup
 * indexes and the Molang context through the section readers. The order is fixed by
 * load_effect_sections: locators, particles and sounds come before the entries, and anchor slots
 * are assigned last, once emitters and trails are complete. A bad item is mostly reported and left
 * out, while its neighbours are still read.
 */
#include "effects/read/effect_sections.hpp"

#include <string_view>
#include <unordered_set>
#include <utility>

#include "container/bundle_files.hpp"
#include "container/bundle_names.hpp"
#include "effects/read/anchor_slots.hpp"
#include "effects/read/effect_entry.hpp"
#include "effects/read/effect_fields.hpp"
#include "effects/read/effect_trail.hpp"
#include "effects/read/particle_reader.hpp"
#include "effects/sound/sound_file_checks.hpp"
#include "effects/sound/sound_length.hpp"
#include "json/json_limited.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

constexpr std::array<std::string_view, 1> kParticleItemKeys = {"tint"};
constexpr std::array<std::string_view, 3> kSoundKeys = {"vanilla", "volume", "pitch"};

// Flattens the locators in bone order, then in order within the bone. A locator's place in this
// list is its position for later lookups; without a model the list stays empty.
void collect_effect_locators(EffectSet& set, const GeometryModel* model) {
  if (model == nullptr) return;
  for (const ModelBone& bone : model->bones) {
    for (const Locator& locator : bone.locators) set.locators.push_back(locator.name);
  }
}

// The item's name selects the JSON file, and its manifest value can only add a tint. Names from an
// array section carry no value, so those particles keep the tint that read_particle_effect gave
// them.
void read_particle_item(EffectSectionReader& reader, const SectionItem& item) {
  ManifestContainer& container = reader.container;
  const std::string location = manifest_location(item.pointer);
  const std::optional<std::string> path =
      id_file_path(container, "particles", item.name, "json", location);
  if (!path) return;
  const std::optional<std::vector<std::uint8_t>> bytes =
      read_bundle_file(container, *path, location, true);
  std::optional<JsonDocument> document;
  if (bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    document = parse_json_limited(text, *path, container.report);
  }
  // Reached both when the file could not be read and when its text did not parse; either way the
  // manifest entry gets particle_missing.
  if (!document) {
    push_issue(reader.report(), new_issue(IssueCode::particle_missing, Severity::error, location));
    return;
  }
  std::optional<ParticleRead> read =
      read_particle_effect(reader.context, container, *path, item.name, document->root());
  if (!read) {
    reader.failed_particles.push_back(item.name);
    return;
  }
  if (item.value && item.value->is_object()) {
    check_keys_at_path(reader.report(), location, *item.value, kParticleItemKeys);
    if (const std::optional<JsonValue> tint = item.value->find("tint")) {
      // Passes the bare manifest pointer, without the file name, just as the emitter and trail
      // readers receive theirs.
      read->effect.tint = read_tint_palette(reader, *tint, child_key_path(item.pointer, "tint"));
    }
  }
  // The effect and its emitter are pushed as a pair, after the last early return, so both lists
  // keep the same positions.
  reader.set.particles.push_back(std::move(read->effect));
  reader.emitters.push_back(std::move(read->emitter));
}

// A missing or null value is allowed and means volume 1, pitch 1 and the sound file named after
// the id. The entry is pushed only at the end, so no early return leaves a half-filled sound in
// the set.
void read_sound_item(EffectSectionReader& reader, const SectionItem& item) {
  const std::string location = manifest_location(item.pointer);
  if (item.value && !item.value->is_null() && !item.value->is_object()) {
    push_effect_invalid(reader.report(), location);
    return;
  }
  const std::optional<JsonValue> object =
      item.value && item.value->is_object() ? item.value : std::nullopt;
  auto member = [&](std::string_view key) {
    return object ? object->find(key) : std::optional<JsonValue>();
  };
  if (object) check_keys_at_path(reader.report(), location, *object, kSoundKeys);
  if (!is_valid_bundle_id(item.name)) {
    push_effect_invalid(reader.report(), location);
    return;
  }
  SoundEntry sound;
  sound.id = item.name;
  sound.volume = read_constant_field(reader.context, member("volume"), 1.0f,
                                     manifest_location(child_key_path(item.pointer, "volume")));
  sound.pitch = read_constant_field(reader.context, member("pitch"), 1.0f,
                                    manifest_location(child_key_path(item.pointer, "pitch")));
  // Written as a negated range test so that NaN, which fails every comparison, is rejected too.
  // Volume 0 is refused and volume 1 accepted; pitch may be 0.5 or 2 exactly.
  if (!(sound.volume > 0.0f && sound.volume <= 1.0f && sound.pitch >= 0.5f &&
        sound.pitch <= 2.0f)) {
    push_effect_invalid(reader.report(), location);
    return;
  }
  // The presence of the key decides, not its value: with "vanilla" given, no bundle file is looked
  // for, even if the id turns out not to be allowed. An accepted sound thus gets either its
  // vanilla id or its file path, not both.
  if (const std::optional<JsonValue> vanilla = member("vanilla")) {
    const std::string id = namespaced_id(vanilla->string_value().value_or(""));
    if (!vanilla_sound_seconds(id)) {
      push_named_error(reader.report(), IssueCode::sound_not_allowed,
                       manifest_location(child_key_path(item.pointer, "vanilla")), "sound", id);
      return;
    }
    sound.vanilla = id;
  } else {
    const std::optional<std::string> path =
        id_file_path(reader.container, "sounds", item.name, "ogg", location);
    if (!path) return;
    const std::optional<std::vector<std::uint8_t>> bytes =
        read_bundle_file(reader.container, *path, location, false);
    if (!bytes) {
      push_named_error(reader.report(), IssueCode::sound_missing, location, "file", *path);
      return;
    }
    if (!accept_sound_file(*bytes, location, *path, reader.report())) return;
    sound.file = *path;
  }
  reader.set.sounds.push_back(std::move(sound));
}

// Records the unnamed emitters as a half-open range of set.emitters. Entries that fail are not
// pushed, so with three elements and one failure the range grows by two. Without a valid section
// the range fields stay untouched.
void read_emitters_section(EffectSectionReader& reader, JsonValue manifest) {
  const std::optional<JsonValue> emitters = manifest.find("emitters");
  if (!emitters) return;
  if (!emitters->is_array()) {
    push_effect_invalid(reader.report(), manifest_location("emitters"));
    return;
  }
  const std::size_t before = reader.set.emitters.size();
  for (std::size_t i = 0; i < emitters->size(); ++i) {
    std::optional<EffectEntry> entry =
        read_emitter_entry(reader, emitters->at(i), child_index_path("emitters", i));
    if (entry) reader.set.emitters.push_back(std::move(*entry));
  }
  reader.set.emitter_first = saturate_cast<std::uint16_t>(before);
  reader.set.emitter_end = saturate_cast<std::uint16_t>(reader.set.emitters.size());
}

// Appends the entries of each named effect to the same list as the unnamed emitters and stores its
// half-open range. With two emitters already there, an effect of three entries, one of them
// failing, gets first 2 and end 4. An empty array still records the name, with first equal to end.
void read_effects_section(EffectSectionReader& reader, JsonValue manifest) {
  const std::optional<JsonValue> effects = manifest.find("effects");
  if (!effects) return;
  if (!effects->is_object()) {
    push_effect_invalid(reader.report(), manifest_location("effects"));
    return;
  }
  for (const JsonMember member : effects->members()) {
    const std::string pointer = child_key_path("effects", member.key);
    if (!is_valid_bundle_id(member.key)) {
      push_effect_invalid(reader.report(), manifest_location(pointer));
      continue;
    }
    const std::size_t first = reader.set.emitters.size();
    // A value that is not an array counts as a list of one and is reported under index 0.
    const std::size_t count = member.value.is_array() ? member.value.size() : 1;
    for (std::size_t i = 0; i < count; ++i) {
      const JsonValue element = member.value.is_array() ? member.value.at(i) : member.value;
      std::optional<EffectEntry> entry =
          read_emitter_entry(reader, element, child_index_path(pointer, i));
      if (entry) reader.set.emitters.push_back(std::move(*entry));
    }
    reader.set.named.push_back({.name = std::string(member.key),
                                .first = saturate_cast<std::uint16_t>(first),
                                .end = saturate_cast<std::uint16_t>(reader.set.emitters.size())});
  }
}

void read_trails_section(EffectSectionReader& reader, JsonValue manifest) {
  const std::optional<JsonValue> trails = manifest.find("trails");
  if (!trails) return;
  if (!trails->is_array()) {
    push_issue(reader.report(),
               new_issue(IssueCode::trail_invalid, Severity::error, manifest_location("trails")));
    return;
  }
  for (std::size_t i = 0; i < trails->size(); ++i) {
    std::optional<EffectTrail> trail =
        read_trail(reader, trails->at(i), child_index_path("trails", i));
    if (trail) reader.set.trails.push_back(std::move(*trail));
  }
}

// World-space particle entries first, then trails, each interning the slot of its place.
void assign_anchor_slots(EffectSet& set) {
  AnchorSlots slots(set);
  for (EffectEntry& entry : set.emitters) {
    // The bounds test must come before the particle is indexed below. Skipped entries keep
    // has_anchor as it was, so code using the set has to look at that flag before the anchor.
    if (entry.has_particle == 0 || entry.particle >= set.particles.size() ||
        entry.world_space != 1) {
      continue;
    }
    const float bound = set.particles[entry.particle].lifetime_bound;
    entry.anchor =
        slots.intern(entry.locator, particle_anchor_points(bound), kAnchorServesParticles);
    entry.has_anchor = 1;
  }
  for (EffectTrail& trail : set.trails) {
    // Trails pass 0 where particles pass kAnchorServesParticles, so a slot interned for a trail is
    // not asked to serve particles. The point count comes from the trail's fade, not from a
    // particle lifetime.
    trail.anchor = slots.intern(trail.locator, trail_anchor_points(trail.fade), 0);
    if (!trail.while_signals.empty()) mark_anchor_gated(set, trail.anchor);
  }
}

}  // namespace

void push_named_error(IssueReport& report, IssueCode code, std::string location,
                      std::string_view key, std::string_view text) {
  push_issue(report,
             with_name_detail(new_issue(code, Severity::error, std::move(location)), key, text));
}

// An empty pointer gives the manifest's file name alone; otherwise "#" and the pointer follow,
// which is the full issue path that the field readers expect.
std::string manifest_location(std::string_view pointer) {
  std::string location(kManifestFileName);
  if (!pointer.empty()) {
    location += '#';
    location += pointer;
  }
  return location;
}

// Brings both spellings of a section into one list: an array of names, or an object of names with
// values. For ["a", 5, "b"] it reports index 1 and returns "a" and "b" with the pointers of
// indexes 0 and 2. Repeated names are kept here; the caller drops them.
std::vector<SectionItem> collect_section_items(IssueReport& report, JsonValue manifest,
                                               std::string_view section) {
  std::vector<SectionItem> items;
  const std::optional<JsonValue> value = manifest.find(section);
  if (!value) return items;
  if (value->is_array()) {
    for (std::size_t i = 0; i < value->size(); ++i) {
      const std::string pointer = child_index_path(section, i);
      const std::optional<std::string_view> name = value->at(i).string_value();
      if (!name) {
        push_effect_invalid(report, manifest_location(pointer));
        continue;
      }
      items.push_back({std::string(*name), std::nullopt, pointer});
    }
  } else if (value->is_object()) {
    for (const JsonMember member : value->members()) {
      items.push_back({std::string(member.key), member.value, child_key_path(section, member.key)});
    }
  } else {
    push_effect_invalid(report, manifest_location(section));
  }
  return items;
}

EffectSet load_effect_sections(ManifestContainer& container, const GeometryModel* model,
                               IssueReport& report) {
  EffectSectionReader reader{container, EffectReadContext(report), {}, {}, {}, {}, {}, {}};
  const JsonValue manifest = container.manifest_object();
  collect_effect_locators(reader.set, model);
  // Indexed once the locator list is complete, and before any emitter or trail is read through the
  // reader.
  reader.locators = locator_positions(reader.set);
  std::unordered_set<std::string> particle_names;
  for (const SectionItem& item : collect_section_items(report, manifest, "particles")) {
    // The first item of a name wins, even when reading it fails: the name is already in the set,
    // so a repeat is skipped without an issue.
    if (particle_names.insert(item.name).second) read_particle_item(reader, item);
  }
  std::unordered_set<std::string> sound_names;
  for (const SectionItem& item : collect_section_items(report, manifest, "sounds")) {
    if (sound_names.insert(item.name).second) read_sound_item(reader, item);
  }
  // Has to wait until the sounds are all read, since an index of names and positions would not
  // cover sounds pushed later.
  reader.sounds = sound_positions(reader.set);
  read_emitters_section(reader, manifest);
  read_effects_section(reader, manifest);
  read_trails_section(reader, manifest);
  // Needs the finished particles, emitters and trails, because it looks up particle lifetimes and
  // writes anchors into the stored entries.
  assign_anchor_slots(reader.set);
  return std::move(reader.set);
}

}  // namespace brisklume
