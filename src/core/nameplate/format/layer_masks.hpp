#pragma once
// The "mask" and "clip" of the manifest's layer entries, written into the built layers: a layer
// shows only where its mask layer, or the player's name, is drawn.
//
//   read_layer_file(context);
//   read_layer_masks(context, manifest);
//
// A rejected mask leaves the layer unmasked after its error issue.
#include "json/json_value.hpp"
#include "nameplate/format/load_context.hpp"

namespace brisklume {

void read_layer_masks(NameplateLoadContext& context, JsonValue manifest);

}  // namespace brisklume
