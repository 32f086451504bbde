#pragma once
// Loading loose animation and controller documents into a slot, in place of an installed bundle:
// the slot drops its bundle, its asset model and its old wearer table, keeps its part model, and
// its new animations drive that model (and any model installed later) wherever channel names
// match.
//
//   std::optional<AnimationLoadError> failed =
//       load_animations(scene, slot, animation_json, controller_files, wanted_controllers);
//
// Every failure is found before the scene changes, so a failed load leaves the slot, its table
// and the store as they were.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "controller/controller_reader.hpp"
#include "scene/load/loose_animation_plan.hpp"
#include "scene/scene.hpp"

namespace brisklume {

// Plans the documents (loose_animation_plan.hpp) and applies the plan to slot `slot_index`
// (below kMostSceneSlots): registers its wearer table (none for a document without animations
// and without controllers), fills the slot's loaded animations, binds them to the part model,
// releases the old table and moves the rig stamp. None on success.
std::optional<AnimationLoadError> load_animations(Scene& scene, std::size_t slot_index,
                                                  std::string_view animation_text,
                                                  std::span<const ControllerText> controller_files,
                                                  std::span<const std::string> wanted);

}  // namespace brisklume
