#pragma once
// The animation controller a pet plays when its bundle brings none of its own: a state machine
// for the pet's archetype (walking, flying or shoulder) written as a controller document, which
// the controller reader then reads like any file of the bundle.
//
//   std::vector<std::string> names = ...;  // the bundle's animation names, in order
//   JsonNode document = build_pet_controller(
//       PetArchetype::walking,
//       [&](std::string_view wanted) { return resolve_animation_name(names, wanted); },
//       collect_idle_animations(names), /*placeholders=*/true, /*jump_state=*/false);
//   std::string text = json_node_text(document, JsonLayout::pretty);
//
// Each state of the archetype's fixed table wants some animations by short name ("idle",
// "sleep", ...). The resolver maps a wanted name to a real animation name; a state none of whose
// wanted animations resolves is left out, except "idle" and "move", which keep a placeholder.
// The conditions read the pet variables (variable.pet_mode, variable.pet_speed, ...) and owner
// queries; the text holds resolver answers unchanged and the writer escapes them.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "asset/cosmetic_bundle.hpp"
#include "json/json_node.hpp"

namespace brisklume {

// Maps one wanted animation name to the name the document should play, or nothing.
using PetAnimationResolver = std::function<std::optional<std::string>(std::string_view wanted)>;

// The controller document of the archetype: "format_version" "1.10.0" and one controller named
// by pet_controller_name, starting in "idle". `idle_animations` are played in turn by the
// "idle_action" state; without `placeholders` the unresolved "idle" and "move" states play
// nothing; `jump_state` adds the walking pet's "jump" state. Without `idle_list_in_document` the
// "idle_action" state's "animations" array is left empty: the caller hands the controller reader
// the idle list itself (pet_idle_weight_prefix).
JsonNode build_pet_controller(PetArchetype archetype, const PetAnimationResolver& resolver,
                              std::span<const std::string> idle_animations, bool placeholders,
                              bool jump_state, bool idle_list_in_document = true);

// The state that plays the idle list.
inline constexpr std::string_view kPetIdleActionState = "idle_action";

// What the weight of each of `count` (more than one) idle clips starts with, the clip's position
// in the list following it: "math.mod(variable.pet_action, 3) == " for three clips.
std::string pet_idle_weight_prefix(std::size_t count);

// "controller.animation.pet.walking", ".flying" or ".shoulder".
std::string_view pet_controller_name(PetArchetype archetype);

// The resolver over a bundle's animation names: the name itself when present, else the one name
// that ends with "." and the wanted name; nothing when none or several do.
std::optional<std::string> resolve_animation_name(std::span<const std::string> names,
                                                  std::string_view wanted);

// The names, in order, whose last "."-separated part starts with "idle_" and goes on after it.
std::vector<std::string> collect_idle_animations(std::span<const std::string> names);

}  // namespace brisklume
