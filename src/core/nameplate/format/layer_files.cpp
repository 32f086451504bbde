/*
 * Builds one layer per classified entry: the loop hands the entry's object to the reader of its
 * kind and stores the outcome in the slot at the same position. The reader supplies the content,
 * target and extras, and the entry's own id, step and depth are added last. Groups and masks refer
 * to layers by entry position, so slots are never compacted when a layer is refused.
 */
#include "nameplate/format/layer_files.hpp"

#include <utility>

#include "nameplate/format/body_layer.hpp"
#include "nameplate/format/material_layer.hpp"
#include "nameplate/format/particle_layer.hpp"
#include "nameplate/format/sprite_layer.hpp"
#include "util/fault.hpp"

namespace brisklume {

namespace {

// The layer of entry `index` from its object, or none.
std::optional<NameplateLayer> read_layer(NameplateLoadContext& context, std::size_t index,
                                         JsonValue object, const IssueLocation& location) {
  NameplateLayer layer;
  switch (checked_at(context.layer_entries, index).kind) {
    case LayerKind::body: {
      // The body reader's result is not optional, so a body entry yields a layer even when its
      // reader reported issues.
      BodyLayerRead read = read_body_layer(context, object, location);
      layer.content = std::move(read.body);
      layer.of = read.target;
      break;
    }
    case LayerKind::sprite: {
      std::optional<SpriteLayerRead> read = read_sprite_layer(context, index, object, location);
      if (!read) return std::nullopt;
      layer.content = std::move(read->sprite);
      layer.of = read->target;
      // Without a twin the default stands, whose mode is MirrorMode::none.
      layer.mirror = read->mirror.value_or(LayerMirror{});
      layer.breakpoints = std::move(read->breakpoints);
      break;
    }
    case LayerKind::emitter: {
      std::optional<EmitterLayerRead> read = read_particle_layer(context, index, object, location);
      if (!read) return std::nullopt;
      layer.content = std::move(read->emitter);
      layer.of = read->target;
      layer.breakpoints = std::move(read->breakpoints);
      break;
    }
    case LayerKind::material: {
      std::optional<MaterialLayerRead> read = read_material_layer(context, object, location);
      if (!read) return std::nullopt;
      layer.content = read->material;
      layer.of = read->target;
      layer.mirror = read->mirror.value_or(LayerMirror{});
      break;
    }
    case LayerKind::none:
      return std::nullopt;
  }
  // Bound only after the reader has returned, because a reader may grow the context's lists and a
  // reference taken earlier could dangle.
  const LayerEntry& entry = context.layer_entries[index];
  layer.id = entry.id;
  layer.step = entry.step;
  layer.depth = entry.depth;
  return layer;
}

}  // namespace

void read_layer_file(NameplateLoadContext& context) {
  for (std::size_t i = 0; i < context.layer_entries.size(); ++i) {
    const LayerEntry& entry = context.layer_entries[i];
    if (entry.kind == LayerKind::none || !entry.object) continue;
    // Copies: the readers may add to the context's lists while they read.
    const JsonValue object = *entry.object;
    const IssueLocation location{entry.path, ""};
    // A refusal comes back as none and leaves the slot empty.
    checked_at(context.layers, i) = read_layer(context, i, object, location);
  }
}

}  // namespace brisklume
