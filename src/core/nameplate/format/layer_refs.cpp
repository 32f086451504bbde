/*
 * Collects id, mask and clip from the raw "layers" elements, in array order and with repeated ids
 * kept.
 */
#include "nameplate/format/layer_refs.hpp"

namespace brisklume {

std::vector<LayerRef> resolve_layer_refs(JsonValue layers) {
  std::vector<LayerRef> refs;
  for (const JsonValue element : layers.elements()) {
    if (!element.is_object()) continue;
    const std::optional<JsonValue> id = element.find("id");
    const std::optional<std::string_view> text =
        id ? id->string_value() : std::optional<std::string_view>{};
    if (!text) continue;
    LayerRef ref{.id = std::string(*text)};
    if (const std::optional<JsonValue> mask = element.find("mask")) {
      // A mask that is no text still has a value, so the layer counts as masked and is not
      // mistaken for one without "mask".
      ref.mask = std::string(mask->string_value().value_or(""));
    }
    ref.clip = element.find("clip");
    refs.push_back(std::move(ref));
  }
  return refs;
}

}  // namespace brisklume
