/*
 * Converts a loose pet bundle by reading its settings, choosing a geometry, a texture and an
 * archetype, and then writing a manifest and a controller in front of the remaining files. Choices
 * are made over the name-sorted entries, while the output loop walks the original entries; both
 * refer to the same objects, so chosen files are recognised by address. The lowered geometry stem
 * links the steps, as it guides both the texture choice and the animation lookup. A controller
 * from the bundle is preferred, and otherwise one is generated from the states and animation
 * names. A required piece that is missing or unusable ends the conversion with nothing.
 */
#include "asset/legacy/legacy_pet.hpp"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

#include "asset/cosmetic_bundle.hpp"
#include "asset/legacy/legacy_files.hpp"
#include "asset/legacy/pet_controller.hpp"
#include "container/bundle_names.hpp"
#include "json/json_limited.hpp"
#include "model/rig_bones.hpp"
#include "util/ascii.hpp"
#include "util/float_math.hpp"
#include "util/path_pieces.hpp"
#include "util/unicode_lower.hpp"
#include "util/white_space.hpp"

namespace brisklume {
namespace {

// This suffix and the "_red" one are compared with lowered base names, so they must stay in lower
// case.
constexpr std::string_view kGlowSuffix = "_glow";
constexpr std::string_view kRedSuffix = "_red";
constexpr std::string_view kTexturesFolder = "textures/";
constexpr std::string_view kControllersFolder = "animation_controllers/";
constexpr std::string_view kGeneratedControllerStem = "animation_controllers/pet";
// Half the smallest positive float: anything above it rounds to a positive float.
constexpr double kSmallestPositive = 0x1p-150;

// `states` keeps the member order of the JSON, which matters because the first state is the
// fallback for idle and move. `archetype` stays a raw value so that an absent member can be told
// from one of the wrong type.
struct PetJson {
  std::optional<double> leash_radius;
  std::optional<double> scale;
  std::vector<std::pair<std::string, std::string>> states;
  std::optional<std::string> controller;
  std::optional<JsonValue> archetype;
  std::optional<JsonValue> anchor;
};

// NaN fails the first comparison, as do zero and negatives. The finite test after narrowing turns
// down values beyond the float range, such as 1e39, although they are fine as doubles.
bool is_valid_number(double value) {
  return value > kSmallestPositive && std::isfinite(narrow_to_float(value));
}

// A number or a string holding one; false when the member is there but is neither. Values that
// are not positive floats are left out.
bool read_number(JsonValue root, std::string_view key, std::optional<double>& out) {
  // An absent member is a success that leaves `out` empty. Only a wrong type or unreadable text
  // returns false, which makes the whole pet.json unusable.
  const std::optional<JsonValue> member = root.find(key);
  if (!member) return true;
  std::optional<double> value = member->number_value();
  if (!value) {
    const std::optional<std::string_view> text = member->string_value();
    if (!text) return false;
    value = parse_legacy_number(trim_white_space(*text));
    if (!value) return false;
  }
  // A readable but unusable value such as 0, "-1" or "inf" still returns true. The pet converts,
  // and the manifest simply lacks the member.
  if (is_valid_number(*value)) out = *value;
  return true;
}

// Strict about the numbers and about `states` being an object, lenient about the rest: a state
// whose value is not a string is skipped, and a controller that is not a string counts as not
// given.
std::optional<PetJson> read_pet_json(const JsonDocument& document) {
  const JsonValue root = document.root();
  if (!root.is_object()) return std::nullopt;
  PetJson pet;
  if (!read_number(root, "leashRadius", pet.leash_radius)) return std::nullopt;
  if (!read_number(root, "scale", pet.scale)) return std::nullopt;
  if (const std::optional<JsonValue> states = root.find("states")) {
    if (!states->is_object()) return std::nullopt;
    for (const JsonMember member : states->members()) {
      if (const std::optional<std::string_view> animation = member.value.string_value()) {
        pet.states.emplace_back(std::string(member.key), std::string(*animation));
      }
    }
  }
  if (const std::optional<JsonValue> controller = root.find("controller")) {
    if (const std::optional<std::string_view> name = controller->string_value()) {
      pet.controller = std::string(*name);
    }
  }
  pet.archetype = root.find("archetype");
  pet.anchor = root.find("anchor");
  return pet;
}

// Several words share one archetype, so "Walking" and "land" both give walking. An unknown word
// gives nothing, and the conversion then fails instead of taking a default.
std::optional<PetArchetype> archetype_from_word(std::string_view word) {
  const std::optional<std::string> lowered = unicode_lower_as_ascii(word);
  if (!lowered) return std::nullopt;
  if (*lowered == "fly" || *lowered == "flying") return PetArchetype::flying;
  if (*lowered == "walk" || *lowered == "walking" || *lowered == "land") {
    return PetArchetype::walking;
  }
  if (*lowered == "shoulder") return PetArchetype::shoulder;
  return std::nullopt;
}

// The text must already end with the suffix, since only the lengths are used. The result is a view
// into `text` and lives no longer than it does.
std::string_view without_suffix(std::string_view text, std::string_view suffix) {
  return text.substr(0, text.size() - suffix.size());
}

// The entries the conversion may pick from, in name order. Resource-fork files ("._" base
// names, as macOS archivers add beside every file) are never picked: one sorts before the file
// it shadows and would otherwise become the pet's model or texture.
std::vector<const NamedFile*> pickable_entries(std::span<const NamedFile> entries) {
  return sorted_without_resource_forks(entries);
}

// The first match in byte order of the names wins, so the choice is the same however the bundle
// was packed. Player geometry is passed over even when its name also fits the general suffix.
const NamedFile* find_geometry(std::span<const NamedFile* const> sorted) {
  for (const NamedFile* entry : sorted) {
    if (entry->name.ends_with(kGeometrySuffix) && !entry->name.ends_with(kPlayerGeometrySuffix)) {
      return entry;
    }
  }
  return nullptr;
}

// The stem-named PNG, else the first "_red" one, else the first; "_glow" ones never.
const NamedFile* find_texture(std::span<const NamedFile* const> sorted,
                              std::string_view geometry_stem) {
  // With the stem "fox", "textures/Fox.PNG" wins at once, because base names are lowered before
  // the comparison; the caller must pass the stem lowered too. Without it, "b_red.png" beats
  // "a.png", though the latter sorts first.
  const NamedFile* first = nullptr;
  const NamedFile* red = nullptr;
  for (const NamedFile* entry : sorted) {
    const std::string base = ascii_lower(path_base_name(entry->name));
    if (!base.ends_with(kPngSuffix)) continue;
    const std::string_view stem = without_suffix(base, kPngSuffix);
    // Tested before the stem comparison, so a glow image is not picked even when the geometry stem
    // itself ends in "_glow".
    if (stem.ends_with(kGlowSuffix)) continue;
    if (stem == geometry_stem) return entry;
    if (red == nullptr && stem.ends_with(kRedSuffix)) red = entry;
    if (first == nullptr) first = entry;
  }
  return red != nullptr ? red : first;
}

// "skins/fox.png" becomes "textures/fox.png", losing its old folder, while "textures/a/fox.png" is
// kept whole.
std::string texture_name(std::string_view name) {
  if (name.starts_with(kTexturesFolder)) return std::string(name);
  return std::string(kTexturesFolder) + std::string(path_base_name(name));
}

// The first controller file, when it defines the controller pet.json names.
const NamedFile* find_own_controller(std::span<const NamedFile* const> sorted,
                                     const std::optional<std::string>& controller) {
  // Null here does not fail the conversion; it leads to a generated controller. Only the first
  // controller file in name order is examined, so a match in a later one is not found.
  if (!controller || trim_white_space(*controller).empty()) return nullptr;
  const auto file = std::find_if(sorted.begin(), sorted.end(), [](const NamedFile* entry) {
    return entry->name.ends_with(kControllerFileSuffix);
  });
  if (file == sorted.end()) return nullptr;
  const std::optional<JsonDocument> document = parse_legacy_json(**file);
  if (!document || !document->root().is_object()) return nullptr;
  const std::optional<JsonValue> controllers = document->root().find("animation_controllers");
  if (!controllers || !controllers->is_object() || !controllers->find(*controller)) return nullptr;
  return *file;
}

// Names come in file order and then member order, and the first one may become the idle animation
// of a shoulder pet. Duplicates across files are kept, and a file that does not parse adds
// nothing.
std::vector<std::string> collect_animation_names(std::span<const NamedFile* const> sorted) {
  std::vector<std::string> names;
  for (const NamedFile* entry : sorted) {
    const std::string& name = entry->name;
    if (!name.ends_with(kJsonSuffix) || name.ends_with(kGeometrySuffix) ||
        name.ends_with(kControllerFileSuffix) || name == kPetFileName) {
      continue;
    }
    if (const std::optional<JsonDocument> document = parse_legacy_json(*entry)) {
      for (std::string& animation : animation_names(*document))
        names.push_back(std::move(animation));
    }
  }
  return names;
}

// The animation names a pet resolves its wanted names among: those holding the geometry stem as
// a middle segment, or all of them when none does. Which names hold it is found once, since the
// resolver asks for many wanted names over what may be many thousands of animations.
class StemAnimations {
 public:
  StemAnimations(std::span<const std::string> names, std::string_view geometry_stem)
      : names_(names), with_stem_(names.size()) {
    // The dots on both sides demand a whole middle segment: with the stem "fox",
    // "animation.fox.walk" counts, but "animation.foxes.walk" and "fox.walk" do not.
    std::string segment(1, '.');
    segment += geometry_stem;
    segment += '.';
    for (std::size_t i = 0; i < names.size(); ++i) {
      with_stem_[i] = names[i].find(segment) != std::string::npos;
      any_with_stem_ = any_with_stem_ || with_stem_[i];
    }
  }

  // The candidate equal to `wanted`, else the one candidate ending with "." and `wanted`.
  std::optional<std::string> resolve(std::string_view wanted) const {
    // The leading dot keeps "walk" from matching "animation.fox.sidewalk", while
    // "animation.fox.walk" still matches.
    std::string ending(1, '.');
    ending += wanted;
    const std::string* found = nullptr;
    bool several = false;
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (any_with_stem_ && !with_stem_[i]) continue;
      const std::string& name = names_[i];
      // An exact match ends the search at once, even after several endings have matched, so the
      // loop must not stop early on an ambiguity.
      if (name == wanted) return name;
      if (!name.ends_with(ending)) continue;
      // Two candidates with the same ending, say "animation.fox.walk" and
      // "animation.fox.old.walk", leave the choice open, and the result is then nothing and not
      // the first of them.
      several = several || found != nullptr;
      found = &name;
    }
    if (found == nullptr || several) return std::nullopt;
    return *found;
  }

 private:
  // A view of the caller's names, which must outlive this object. `with_stem_` runs parallel to it
  // by index, so the list must not change after construction.
  std::span<const std::string> names_;
  std::vector<bool> with_stem_;
  bool any_with_stem_ = false;
};

// Without the member, a resolvable "fly" animation decides for flying; if "fly" is missing or
// ambiguous, the pet walks. A member that is present must hold a known word, or the conversion
// fails.
std::optional<PetArchetype> choose_archetype(const PetJson& pet, const StemAnimations& animations) {
  if (!pet.archetype) {
    return animations.resolve("fly") ? PetArchetype::flying : PetArchetype::walking;
  }
  const std::optional<std::string_view> word = pet.archetype->string_value();
  if (!word) return std::nullopt;
  return archetype_from_word(*word);
}

// The views point into the entries' names, so the set is valid only while the entries are. It is
// built from all entries, including resource forks, so new names are checked against those as
// well.
std::set<std::string_view> entry_names(std::span<const NamedFile> entries) {
  std::set<std::string_view> names;
  for (const NamedFile& entry : entries) names.insert(entry.name);
  return names;
}

// A controller outside the controllers folder is moved into it under its base name. When that name
// is already taken, the file keeps its old name, so that it does not collide with the other entry.
std::string own_controller_name(const NamedFile& file, const std::set<std::string_view>& names) {
  const std::string moved =
      std::string(kControllersFolder) + std::string(path_base_name(file.name));
  if (file.name.starts_with(kControllersFolder) || names.contains(moved)) return file.name;
  return moved;
}

// The plain "pet" name is tried first, then "pet_2", "pet_3" and so on, each with the controller
// suffix.
std::string generated_controller_name(const std::set<std::string_view>& names) {
  std::string name = std::string(kGeneratedControllerStem) + std::string(kControllerFileSuffix);
  // At most one number per entry is taken, so the search ends within the entry count.
  for (std::uint64_t number = 2; names.contains(name); ++number) {
    name = std::string(kGeneratedControllerStem) + "_" + std::to_string(number) +
           std::string(kControllerFileSuffix);
  }
  return name;
}

// `name` is the controller's name, which the manifest lists; `file_name` is only where `text` is
// stored in the new bundle.
struct PetController {
  std::string file_name;
  std::string name;
  std::string text;
};

std::optional<PetController> generate_controller(const PetJson& pet, PetArchetype archetype,
                                                 std::span<const std::string> names,
                                                 const StemAnimations& animations,
                                                 const std::set<std::string_view>& entry_names) {
  std::vector<std::string> idle_animations = collect_idle_animations(names);
  std::size_t idle_bytes = 0;
  for (const std::string& name : idle_animations) idle_bytes += name.size();
  // The idle list alone would not fit: refuse before building a document of it.
  if (idle_bytes > json_max_bytes) return std::nullopt;
  // Finds the animation for a wanted state, most specific source first: the pet.json states, then
  // the animation names, then substitutes. The order matters, since an explicit state must beat a
  // name that merely fits.
  const auto resolve = [&](std::string_view wanted) -> std::optional<std::string> {
    // The animation named by a state is returned as written, without checking that the bundle has
    // it. If a state is listed twice, the first wins.
    for (const auto& [state, animation] : pet.states) {
      if (state == wanted) return animation;
    }
    if (auto found = animations.resolve(wanted)) return found;
    // A flying pet tries "fly" before "walk" when it has no "move", so with only
    // "animation.fox.fly" and no states it moves with that one; a walking pet skips "fly".
    if (wanted == "move") {
      if (archetype == PetArchetype::flying) {
        if (auto found = animations.resolve("fly")) return found;
      }
      if (auto found = animations.resolve("walk")) return found;
    }
    // With states for "sit" and "jump" only, in that order, an idle that was not resolved above
    // uses the animation of "sit".
    if ((wanted == "idle" || wanted == "move") && !pet.states.empty()) {
      return pet.states.front().second;
    }
    // This last resort takes the first name of the whole list, whether or not it holds the
    // geometry stem.
    if (wanted == "idle" && archetype == PetArchetype::shoulder && !names.empty()) {
      return names.front();
    }
    return std::nullopt;
  };
  const JsonNode document = build_pet_controller(archetype, resolve, idle_animations,
                                                 /*placeholders=*/false, /*jump_state=*/true);
  std::string text = json_node_text(document, JsonLayout::pretty);
  // Names from pet.json are repeated across states; a document the controller reader would
  // refuse as too large makes the pet unusable.
  if (text.size() > json_max_bytes) return std::nullopt;
  return PetController{.file_name = generated_controller_name(entry_names),
                       .name = std::string(pet_controller_name(archetype)),
                       .text = std::move(text)};
}

std::string pet_manifest_text(const PetJson& pet, std::string_view id, PetArchetype archetype,
                              std::string_view controller) {
  JsonNode manifest = legacy_manifest("pet", id);
  JsonNode& requires_list = manifest.add("requires", JsonNode::array());
  requires_list.push(JsonNode::string("controllers"));
  requires_list.push(JsonNode::string("pets"));
  // The enum value is the index into the word table, so the table must follow the order of the
  // enum.
  manifest.add("archetype",
               JsonNode::string(kPetArchetypeWords.at(static_cast<std::size_t>(archetype))));
  if (pet.leash_radius) manifest.add("leashRadius", JsonNode::number(*pet.leash_radius));
  if (pet.scale) manifest.add("scale", JsonNode::number(*pet.scale));
  // An anchor matters only to a shoulder pet. One that is not a string or that `rig_bone_name`
  // does not know is left out, and the conversion goes on. The bone name it returns is written,
  // not the text from pet.json.
  if (archetype == PetArchetype::shoulder && pet.anchor) {
    if (const std::optional<std::string_view> anchor = pet.anchor->string_value()) {
      if (const std::optional<std::string_view> bone = rig_bone_name(*anchor)) {
        manifest.add("anchor", JsonNode::string(*bone));
      }
    }
  }
  manifest.add("controllers", JsonNode::array()).push(JsonNode::string(controller));
  return json_node_text(manifest, JsonLayout::pretty);
}

}  // namespace

// Scans all names for the stem on each call, so code with many lookups over one list should keep a
// `StemAnimations` instead. The stem is compared as given, without lowering.
std::optional<std::string> resolve_pet_animation(std::span<const std::string> names,
                                                 std::string_view wanted,
                                                 std::string_view geometry_stem) {
  return StemAnimations(names, geometry_stem).resolve(wanted);
}

std::optional<LegacyConversion> convert_legacy_pet(std::span<const NamedFile> entries) {
  // The whole entry name must match, so a pet file inside a folder does not make the bundle a pet.
  const auto pet_file = std::find_if(entries.begin(), entries.end(), [](const NamedFile& entry) {
    return entry.name == kPetFileName;
  });
  if (pet_file == entries.end()) return std::nullopt;
  const std::optional<JsonDocument> pet_document = parse_legacy_json(*pet_file);
  if (!pet_document) return std::nullopt;
  const std::optional<PetJson> pet = read_pet_json(*pet_document);
  if (!pet) return std::nullopt;

  const std::vector<const NamedFile*> sorted = pickable_entries(entries);
  const NamedFile* geometry = find_geometry(sorted);
  if (geometry == nullptr) return std::nullopt;
  // The base keeps its case and feeds the id, while the lowered copy is used for matching. For a
  // base of "Red-Fox" the id is "red_fox" but the stem is "red-fox".
  const std::string_view geometry_base =
      without_suffix(path_base_name(geometry->name), kGeometrySuffix);
  const std::string geometry_stem = ascii_lower(geometry_base);
  const NamedFile* texture = find_texture(sorted, geometry_stem);
  if (texture == nullptr) return std::nullopt;
  const NamedFile* own_controller = find_own_controller(sorted, pet->controller);
  const std::vector<std::string> names = collect_animation_names(sorted);
  const StemAnimations animations(names, geometry_stem);
  const std::optional<PetArchetype> archetype = choose_archetype(*pet, animations);
  if (!archetype) return std::nullopt;

  const std::set<std::string_view> all_names = entry_names(entries);
  PetController controller;
  if (own_controller != nullptr) {
    // An own controller keeps its bytes unchanged, and its name comes from pet.json, which
    // `find_own_controller` has matched against the file.
    controller = PetController{.file_name = own_controller_name(*own_controller, all_names),
                               .name = *pet->controller,
                               .text = std::string(bytes_text(own_controller->bytes))};
  } else if (auto generated = generate_controller(*pet, *archetype, names, animations, all_names)) {
    controller = std::move(*generated);
  } else {
    return std::nullopt;
  }

  LegacyConversion conversion;
  conversion.geometry_file = geometry->name;
  conversion.texture_file = texture_name(texture->name);
  // The manifest goes in first, as `LegacyConversion` promises, followed by the controller; the
  // other entries keep their bundle order.
  conversion.files.push_back(text_file(
      kManifestFileName,
      pet_manifest_text(*pet, legacy_pet_id(geometry_base), *archetype, controller.name)));
  conversion.files.push_back(text_file(controller.file_name, std::move(controller.text)));
  for (const NamedFile& entry : entries) {
    // pet.json is replaced by the manifest, and an own controller was already added above, perhaps
    // under a new name, so copying either here would bring back the old file. Addresses are
    // compared, which works because the chosen pointers lead into `entries`.
    if (&entry == &*pet_file || &entry == own_controller) continue;
    // Must come before the name test: a texture already in its folder keeps its name and would
    // otherwise be dropped as its own duplicate.
    if (&entry == texture) {
      conversion.files.push_back(NamedFile{.name = *conversion.texture_file, .bytes = entry.bytes});
    } else if (entry.name != *conversion.texture_file) {
      // An entry already named like the renamed texture would replace it when the files are
      // opened; the chosen texture wins.
      conversion.files.push_back(entry);
    }
  }
  return conversion;
}

}  // namespace brisklume
