#pragma once
// The five effect sections of a cosmetic manifest, "particles", "sounds", "emitters", "effects"
// and "trails", read into an EffectSet with its anchor slots:
//
//   EffectSet set = load_effect_sections(container, model_or_null, section_report);
//
// Sections are read in that order: entries name particle effects and sounds read before them,
// by name. Every problem is one issue and the item it concerns is left out; reading goes on with
// the next item. File reads, ids of file names and JSON text problems go into the container's
// report; everything else into `report`. The set comes back without moments, instance tables,
// trigger guards or clip count: the bundle loader completes it.
//
// A particle or sound named again is skipped without an issue: entries find the first of a name,
// so a later one could never play, and reading its file again would let a small manifest read
// one large file tens of thousands of times.
//
// Trails only ask whether their image can be read, and many may name one image: its bytes are
// read once, and each later trail gets the issues its own read would give, at its own place.
//
// A trail's "while" list gates the trail on switch signals only. A numeric owner signal there
// (ground_speed and the like) would never let the trail draw, so it is dropped from the list
// (trail_invalid with its name when keep-all is on) and a trail left with no signal is left out.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "container/manifest_container.hpp"
#include "effects/read/effect_molang.hpp"
#include "effects/read/effect_set.hpp"
#include "effects/read/name_positions.hpp"
#include "issues/issue_report.hpp"
#include "issues/recorded_issues.hpp"
#include "json/json_value.hpp"
#include "model/geometry_model.hpp"

namespace brisklume {

// The vanilla particles an entry may spawn, namespaced.
inline constexpr std::array<std::string_view, 28> vanilla_particle_ids = {
    "minecraft:bubble_pop",
    "minecraft:cherry_leaves",
    "minecraft:cloud",
    "minecraft:composter",
    "minecraft:crit",
    "minecraft:electric_spark",
    "minecraft:enchant",
    "minecraft:enchanted_hit",
    "minecraft:end_rod",
    "minecraft:firework",
    "minecraft:flame",
    "minecraft:glow",
    "minecraft:happy_villager",
    "minecraft:heart",
    "minecraft:note",
    "minecraft:poof",
    "minecraft:portal",
    "minecraft:reverse_portal",
    "minecraft:scrape",
    "minecraft:small_flame",
    "minecraft:snowflake",
    "minecraft:soul",
    "minecraft:soul_fire_flame",
    "minecraft:totem_of_undying",
    "minecraft:wax_off",
    "minecraft:wax_on",
    "minecraft:white_ash",
    "minecraft:witch"};

// Most particles a vanilla entry spawns at once.
inline constexpr float kVanillaParticleMaxCount = 16.0f;
// Longest a trail point lives, seconds.
inline constexpr float kTrailMaxFade = 3.1f;

// Pushes an error at `location` with one text detail.
void push_named_error(IssueReport& report, IssueCode code, std::string location,
                      std::string_view key, std::string_view text);

EffectSet load_effect_sections(ManifestContainer& container, const GeometryModel* model,
                               IssueReport& report);

// "manifest.json#" and the pointer; "manifest.json" alone for an empty pointer.
std::string manifest_location(std::string_view pointer);

// One item of a section given as an array of names or as an object keyed by name.
struct SectionItem {
  std::string name;
  std::optional<JsonValue> value;  // none for an array element (a JSON null)
  std::string pointer;             // SECTION.INDEX or SECTION.KEY
};

// The items of manifest section `section`; a non-string array element or a section of another
// type pushes effect_invalid and gives no item.
std::vector<SectionItem> collect_section_items(IssueReport& report, JsonValue manifest,
                                               std::string_view section);

// What reading one trail image gave: whether it could be read, and the issues the read pushed
// (those a full report left out as counts).
struct TrailImageRead {
  bool readable = false;
  RecordedIssues issues;
};

// What effect entries and trails read while the sections load: the set so far, and the names of
// particle files that were read but refused.
struct EffectSectionReader {
  ManifestContainer& container;
  EffectReadContext context;  // the section report and the effect Molang names
  EffectSet set;
  std::vector<EmitterSummary> emitters;  // beside set.particles
  std::vector<std::string> failed_particles;
  // The last read of each trail image, by path.
  std::unordered_map<std::string, TrailImageRead> trail_image_reads;
  // Indexed once their lists are complete (the locators before any section, the sounds before
  // the entries): every entry and trail looks its sound and locator up here.
  NamePositions sounds;
  NamePositions locators;

  IssueReport& report() { return context.report; }
};

}  // namespace brisklume
