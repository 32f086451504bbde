#include "nameplate/format/layer_masks.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "nameplate/format/field_readers.hpp"
#include "nameplate/format/layer_entries.hpp"
#include "nameplate/format/layer_refs.hpp"

namespace brisklume {

namespace {

// The mask mode of a layer shown only inside the player's name.
constexpr std::uint8_t kNameMask = 2;

void push_mask_error(NameplateLoadContext& context, const LazyLocation& at) {
  push_issue(context.report(), new_error_issue(at, IssueCode::mask));
}

void push_layer_error(NameplateLoadContext& context, const LazyLocation& at,
                      std::string_view layer) {
  push_issue(context.report(),
             with_name_detail(new_error_issue(at, IssueCode::mask), "layer", layer));
}

// Whether "clip" asks for the mask's fill, or none when the element has nothing more to check.
std::optional<bool> read_clip(NameplateLoadContext& context, const LayerRef& ref,
                              const LazyLocation& clip_at) {
  const bool masked = ref.mask.has_value();
  if (!ref.clip) {
    if (!masked) return std::nullopt;
    return false;
  }
  if (ref.clip->string_value() == std::optional<std::string_view>("fill")) {
    if (masked) return true;
    push_mask_error(context, clip_at);
    return std::nullopt;
  }
  push_mask_error(context, clip_at);
  if (masked) return false;
  push_mask_error(context, clip_at);  // a clip needs a mask
  return std::nullopt;
}

// Whether a layer can mask another: a body, or a sprite that does not walk a path when the
// masked layer takes the mask's whole shape rather than its fill.
bool can_mask(const LayerEntry& mask, bool fill) {
  if (mask.kind == LayerKind::body) return true;
  return mask.kind == LayerKind::sprite && !fill && !mask.has_path;
}

void read_mask(NameplateLoadContext& context, const LayerRef& ref,
               const std::vector<LayerRef>& refs) {
  const std::optional<std::size_t> position = find_layer_entry(context.layer_entries, ref.id);
  if (!position) return;
  const LayerEntry& entry = context.layer_entries[*position];
  const IssueLocation clip_at = child_location(entry.location, "clip");
  const std::optional<bool> fill = read_clip(context, ref, clip_at);
  if (!fill) return;
  const IssueLocation mask_at = child_location(entry.location, "mask");
  if (entry.kind == LayerKind::emitter || entry.has_path) {
    push_mask_error(context, mask_at);
    return;
  }
  // A context made by hand may hold fewer slots than entries: no slot, no layer to mark.
  NameplateLayer* layer = *position < context.layers.size() && context.layers[*position]
                              ? &*context.layers[*position]
                              : nullptr;
  const std::string& mask = *ref.mask;
  if (mask == "$name") {
    if (*fill) push_mask_error(context, clip_at);
    if (layer) layer->mask = LayerMask{.mode = kNameMask};
    return;
  }
  const std::optional<std::size_t> mask_position = find_layer_entry(context.layer_entries, mask);
  if (!mask_position || *mask_position == *position) {
    push_layer_error(context, mask_at, mask);
    return;
  }
  const bool mask_is_masked = std::any_of(refs.begin(), refs.end(), [&](const LayerRef& other) {
    return other.id == mask && other.mask.has_value();
  });
  if (mask_is_masked || !can_mask(context.layer_entries[*mask_position], *fill)) {
    push_layer_error(context, mask_at, mask);
    return;
  }
  // Entries are at most kMaxLayers, so a position fits a byte.
  if (layer) {
    layer->mask = LayerMask{.mode = static_cast<std::uint8_t>(*fill ? 1 : 0),
                            .index = static_cast<std::uint8_t>(*mask_position)};
  }
}

}  // namespace

void read_layer_masks(NameplateLoadContext& context, JsonValue manifest) {
  const std::optional<JsonValue> layers = manifest.find("layers");
  if (!layers) return;
  const std::vector<LayerRef> refs = resolve_layer_refs(*layers);
  for (const LayerRef& ref : refs) read_mask(context, ref, refs);
}

}  // namespace brisklume
