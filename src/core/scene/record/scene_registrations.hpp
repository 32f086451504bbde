#pragma once
// Find-or-append registration of the names the host feeds a scene: host variables, host queries
// and game parts. Every lookup compares bytes exactly, the first equal entry wins, and a new
// name is appended; the returned index stays valid for the life of the scene.
//
//   const std::size_t speed = host_variable_id(scene, "variable.speed");  // same id as "speed"
//   const std::size_t sneak = host_query_id(scene, "owner.is_sneaking");  // an owner query
//   const std::size_t arm = game_part_id(scene, "rightArm");             // may bump rig_stamp
#include <cstddef>
#include <string_view>

#include "scene/scene.hpp"

namespace brisklume {

// The host variable named `name` after dropping one "variable." or else one "v." prefix. The
// empty remainder is a name like any other.
std::size_t host_variable_id(Scene& scene, std::string_view name);

// The query slot registered under exactly `name`. A new slot is classified by its name with any
// "owner." prefix removed: an owner query, the timer of an on/off owner query or the jump, or a
// plain host query.
std::size_t host_query_id(Scene& scene, std::string_view name);

// The game part named `name`. A new part starts at rest and absent, gets an empty input record
// and bumps rig_stamp, since bone names may now resolve to it.
std::size_t game_part_id(Scene& scene, std::string_view name);

}  // namespace brisklume
