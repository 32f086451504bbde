#pragma once
// The layer references of the manifest's "layers" array as the mask and clip readers take them:
// each element that is an object with a text "id", with its "mask" and "clip" members.
//
//   for (const LayerRef& ref : resolve_layer_refs(manifest_layers)) ...
//
// Other elements are passed over silently: the entry reader has reported them.
#include <optional>
#include <string>
#include <vector>

#include "json/json_value.hpp"

namespace brisklume {

struct LayerRef {
  std::string id{};
  std::optional<std::string> mask{};  // the text; empty when "mask" is there but no text
  std::optional<JsonValue> clip{};    // whatever "clip" holds; it views the manifest document
};

std::vector<LayerRef> resolve_layer_refs(JsonValue layers);

}  // namespace brisklume
