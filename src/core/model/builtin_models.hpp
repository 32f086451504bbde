#pragma once
// The geometry the library carries itself: the player (wide and slim arms), the cape and the
// elytra. They are ordinary geometry documents, read whenever a model is needed; nothing parsed
// is kept here.
#include <string_view>
#include <variant>

#include "model/geometry_error.hpp"
#include "model/geometry_model.hpp"

namespace brisklume {

extern const std::string_view kPlayerGeometryText;  // "geometry.player.wide" and ".slim"
extern const std::string_view kCapeGeometryText;    // "geometry.cape"
extern const std::string_view kElytraGeometryText;  // "geometry.elytra"

// The built-in player, "geometry.player.slim" when slim, else "geometry.player.wide". Parses the
// player text on every call: call it when a player model is installed, not per frame. A text
// that does not parse is a broken build of the library (Fault).
GeometryModel baked_player_model(bool slim);

// The first model of a geometry text (the cape, the elytra or a cosmetic's own geometry); later
// models and every model issue are dropped. A text without models gives NoGeometry.
std::variant<GeometryModel, GeometryError> parse_baked_geometry(std::string_view text);

}  // namespace brisklume
