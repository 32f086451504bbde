/*
 * Reads a pet's behaviour settings out of the manifest, one member at a time, and records refusals
 * in the report instead of stopping. load_pet_settings hands the manifest and the section report
 * to read_pet_settings, which calls one reader per setting and stores the result in the bundle.
 * The archetype is read first because the anchor is judged against it. Malformed values are
 * recorded unconditionally, while some refusals, such as an unknown interaction name, are recorded
 * only when the report keeps everything. The two functions for interaction names and positive
 * numbers sit outside the anonymous namespace and so can be called from other sections.
 */
#include "asset/sections/pet_settings.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "asset/bundle_load.hpp"
#include "container/bundle_names.hpp"
#include "issues/issue_location.hpp"
#include "util/float_math.hpp"

namespace brisklume {
namespace {

// Names are compared exactly, case included: "leftArm" is accepted and "leftarm" is refused.
constexpr std::array<std::string_view, 8> kAnchorNames = {
    "hat", "root", "body", "head", "leftArm", "leftLeg", "rightArm", "rightLeg"};
constexpr std::array<std::string_view, 5> kInteractionNames = {"nap", "play", "greet", "chase",
                                                               "follow"};

// N is deduced from the argument, so the anchor and interaction tables can differ in length and
// still share this one linear search.
template <std::size_t N>
bool is_one_of(const std::array<std::string_view, N>& names, std::string_view text) {
  return std::find(names.begin(), names.end(), text) != names.end();
}

// An issue at manifest.json#pointer.
Issue pet_issue(IssueCode code, Severity level, std::string_view pointer) {
  // The pointer is the plain member name, such as "scale", and becomes the part after the file
  // name. The level is left to the caller because a clamped scale is only a warning, while
  // refusals are errors.
  return new_issue(code, level, path_text({std::string(kManifestFileName), std::string(pointer)}));
}

void push_invalid(IssueReport& report, std::string_view pointer) {
  push_issue(report, pet_issue(IssueCode::pet_invalid, Severity::error, pointer));
}

// Issues that are recorded only when the report keeps everything.
void push_if_keep_all(IssueReport& report, Issue issue) {
  if (report.keep_all()) push_issue(report, std::move(issue));
}

// Yields a usable archetype on every path: walking stands in when the member is absent, is no
// string or holds an unknown word. Absent and unknown share pet_archetype_unknown, but only the
// unknown word adds the text as a detail; a value of the wrong type is pet_invalid.
PetArchetype read_archetype(JsonValue manifest, IssueReport& report) {
  const std::optional<JsonValue> value = manifest.find("archetype");
  if (!value) {
    push_issue(report, pet_issue(IssueCode::pet_archetype_unknown, Severity::error, "archetype"));
    return PetArchetype::walking;
  }
  const std::optional<std::string_view> text = value->string_value();
  if (!text) {
    push_invalid(report, "archetype");
    return PetArchetype::walking;
  }
  for (std::size_t i = 0; i < kPetArchetypeWords.size(); ++i) {
    // The position in the word table is the enum value, so kPetArchetypeWords must keep the order
    // of the PetArchetype enumerators. Reordering one without the other would silently give pets
    // the wrong archetype.
    if (kPetArchetypeWords[i] == *text) return static_cast<PetArchetype>(i);
  }
  push_issue(report, with_name_detail(
                         pet_issue(IssueCode::pet_archetype_unknown, Severity::error, "archetype"),
                         "archetype", *text));
  return PetArchetype::walking;
}

// An absent or refused scale gives 1, but a positive one outside the limits is clamped and kept
// with a warning. A scale of 20 becomes 8, reported with value 20 and kept 8; a scale of -1 never
// reaches the clamp and ends as 1 with an error.
float read_scale(JsonValue manifest, IssueReport& report) {
  const std::optional<float> given = read_positive_number(manifest, "scale", report);
  if (!given) return 1.0f;
  const float kept = nan_min(nan_max(*given, pet_scale_min), pet_scale_max);
  // A scale inside the limits passes through the clamp unchanged, so a difference means that a
  // limit replaced it.
  if (kept != *given) {
    Issue issue = pet_issue(IssueCode::pet_scale_range, Severity::warning, "scale");
    issue = with_value_detail(std::move(issue), "value", *given);
    issue = with_value_detail(std::move(issue), "kept", kept);
    issue = with_value_detail(std::move(issue), "min", pet_scale_min);
    push_issue(report, with_value_detail(std::move(issue), "max", pet_scale_max));
  }
  return kept;
}

// Needs the archetype already read. A value that is no string or no known anchor is recorded
// unconditionally; a known anchor on a pet that is not a shoulder pet is dropped, and recorded
// only when everything is kept.
std::optional<std::string> read_anchor(JsonValue manifest, PetArchetype archetype,
                                       IssueReport& report) {
  const std::optional<JsonValue> value = manifest.find("anchor");
  if (!value) return std::nullopt;
  const std::optional<std::string_view> text = value->string_value();
  if (!text) {
    push_invalid(report, "anchor");
    return std::nullopt;
  }
  // Built before the checks because both refusals below report the same issue. Each of those
  // branches moves it and then returns, so it is never used after the move.
  Issue refused = with_name_detail(pet_issue(IssueCode::pet_invalid, Severity::error, "anchor"),
                                   "anchor", *text);
  if (!is_one_of(kAnchorNames, *text)) {
    push_issue(report, std::move(refused));
    return std::nullopt;
  }
  // Only a shoulder pet sits on a bone of its owner.
  if (archetype != PetArchetype::shoulder) {
    push_if_keep_all(report, std::move(refused));
    return std::nullopt;
  }
  return std::string(*text);
}

// Bad elements are skipped one by one and the good ones keep their order; duplicates are not
// filtered. Because of the skipping, a position in the result need not equal the position in the
// manifest.
std::vector<std::string> read_controller_names(JsonValue manifest, IssueReport& report) {
  std::vector<std::string> names;
  const std::optional<JsonValue> value = manifest.find("controllers");
  if (!value) return names;
  if (!value->is_array()) {
    push_invalid(report, "controllers");
    return names;
  }
  const IssueLocation list{std::string(kManifestFileName), "controllers"};
  for (std::size_t i = 0; i < value->size(); ++i) {
    const std::optional<std::string_view> name = value->at(i).string_value();
    if (name && !name->empty()) {
      names.emplace_back(*name);
    } else {
      // The issue carries the index in the manifest's list. With three elements where the second
      // is a number, the result holds two names and the issue points at index 1.
      push_issue(report, new_issue(IssueCode::pet_invalid, Severity::error,
                                   path_text(child_location(list, i))));
    }
  }
  return names;
}

// One member of "interactions"; nothing when it is refused.
std::optional<PetInteraction> read_interaction(const JsonMember& member,
                                               const IssueLocation& interactions,
                                               IssueReport& report) {
  const IssueLocation location = child_location(interactions, member.key);
  // The shape is checked before the name, so an unknown interaction whose value is no list is
  // still recorded as pet_invalid, even when the report does not keep everything.
  if (!member.value.is_array()) {
    push_issue(report, new_issue(IssueCode::pet_invalid, Severity::error, path_text(location)));
    return std::nullopt;
  }
  if (!is_pet_interaction_name(member.key)) {
    push_if_keep_all(report, with_name_detail(new_issue(IssueCode::pet_interaction_unknown,
                                                        Severity::error, path_text(location)),
                                              "interaction", member.key));
    return std::nullopt;
  }
  // Both flags start false and are only ever raised, so the order of the listed roles and any
  // repeats make no difference.
  PetInteraction interaction{std::string(member.key), false, false};
  for (std::size_t i = 0; i < member.value.size(); ++i) {
    const std::string path = path_text(child_location(location, i));
    const std::optional<std::string_view> role = member.value.at(i).string_value();
    if (!role) {
      push_issue(report, new_issue(IssueCode::pet_invalid, Severity::error, path));
    } else if (*role == "a") {
      interaction.a = true;
    } else if (*role == "b") {
      interaction.b = true;
    } else {
      // An unknown role does not refuse the interaction on its own: the list "a", "x" still yields
      // the interaction with a set.
      push_if_keep_all(
          report, with_name_detail(new_issue(IssueCode::pet_invalid, Severity::error, path), "role",
                                   *role));
    }
  }
  // An empty list is a valid entry with both flags false, whereas a list with elements but no
  // usable role, such as just "x", is refused. Roles check these flags later, so an interaction
  // with an empty list admits no role.
  if (interaction.a || interaction.b || member.value.size() == 0) return interaction;
  push_if_keep_all(report, with_name_detail(new_issue(IssueCode::pet_invalid, Severity::error,
                                                      path_text(location)),
                                            "interaction", member.key));
  return std::nullopt;
}

std::vector<PetInteraction> read_interactions(JsonValue manifest, IssueReport& report) {
  std::vector<PetInteraction> interactions;
  const std::optional<JsonValue> value = manifest.find("interactions");
  if (!value) return interactions;
  if (!value->is_object()) {
    push_invalid(report, "interactions");
    return interactions;
  }
  const IssueLocation location{std::string(kManifestFileName), "interactions"};
  for (const JsonMember member : value->members()) {
    // A refused member drops only itself; the others are still read and are appended in the order
    // in which members() gives them.
    if (std::optional<PetInteraction> interaction = read_interaction(member, location, report)) {
      interactions.push_back(std::move(*interaction));
    }
  }
  return interactions;
}

}  // namespace

// Roles are checked with this same function, so a name added to the table becomes acceptable in
// both the settings and the roles.
bool is_pet_interaction_name(std::string_view name) {
  return is_one_of(kInteractionNames, name);
}

std::optional<float> read_positive_number(JsonValue manifest, std::string_view key,
                                          IssueReport& report) {
  const std::optional<JsonValue> value = manifest.find(key);
  if (!value) return std::nullopt;
  const std::optional<double> number = value->number_value();
  if (!number) {
    push_invalid(report, key);
    return std::nullopt;
  }
  const float narrowed = narrow_to_float(*number);
  // The test runs on the narrowed value, not on the double. A positive double so small that it
  // narrows to zero is therefore refused, as is one too large to stay finite.
  if (std::isfinite(narrowed) && narrowed > 0.0f) return narrowed;
  // The detail holds the original double, so the issue shows what the manifest said and not the
  // zero or infinity it narrowed to.
  push_issue(report, with_value_detail(pet_issue(IssueCode::pet_field_range, Severity::error, key),
                                       "value", *number));
  return std::nullopt;
}

PetSettings read_pet_settings(JsonValue manifest, IssueReport& report) {
  PetSettings pet;
  pet.archetype = read_archetype(manifest, report);
  // Assigned only when a valid number was read, so PetSettings' own initial radius stays in force
  // for an absent or refused member.
  if (std::optional<float> radius = read_positive_number(manifest, "leashRadius", report)) {
    pet.leash_radius = *radius;
  }
  pet.scale = read_scale(manifest, report);
  // Uses pet.archetype, so this line must stay below the read_archetype call.
  pet.anchor = read_anchor(manifest, pet.archetype, report);
  pet.controllers = read_controller_names(manifest, report);
  pet.interactions = read_interactions(manifest, report);
  return pet;
}

// load_roles_section takes the pet from this same bundle field and reads no pet roles while it is
// empty, so this has to run before it.
void load_pet_settings(BundleLoad& load) {
  load.bundle.pet = read_pet_settings(load.manifest(), load.sections);
}

}  // namespace brisklume
