#pragma once
// The manifest's "layers" list as the manifest reader takes it in, in three steps: the entries
// themselves (each with an empty layer slot and a clear track byte beside it), then each entry's
// layer file, loaded once and classified by its "kind", and, once the animations and sprite
// sheets exist, the check that a sprite layer's frame cycle fits the loop.
//
//   read_layer_entries(context, manifest);
//   load_layer_files(context);
//   ...                               // layers, animations, sprite sheets
//   check_sprite_frames(context);
//
// Every problem is one error issue and reading goes on: a bad element gets no entry (later
// entries take lower positions), and an entry whose file cannot be classified keeps no object,
// which leaves its layer slot empty and refuses the bundle later.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "json/json_value.hpp"
#include "nameplate/format/load_context.hpp"

namespace brisklume {

// Published as layers; layer positions fit a byte with room to spare.
inline constexpr std::size_t kMaxLayers = 32;
// A layer advances at most once every this many frames.
inline constexpr std::int64_t kMaxLayerStep = 600;

// A layer's "of" may name a layer at this entry position at most.
inline constexpr std::size_t kMaxTargetLayer = 255;

// The manifest's "layers" into the context's entries, layer slots and track bytes. The step
// check uses context.loop_frames, which must be set first.
void read_layer_entries(NameplateLoadContext& context, JsonValue manifest);

// Each entry's file, layers/<id>.json: read, parsed and classified; a classified file's object
// is kept (its document in context.layer_documents) with the facts its top level shows.
void load_layer_files(NameplateLoadContext& context);

// sprite_frames for every sprite sheet whose frame count does not divide the frame cycle of a
// sprite layer that draws it, each (sheet, cycle) pair once. Layers whose frames a timeline, a
// path's facing frames or a track choose are not checked.
void check_sprite_frames(NameplateLoadContext& context);

// The position of the first entry whose id is exactly `id`, or none.
std::optional<std::size_t> find_layer_entry(std::span<const LayerEntry> entries,
                                            std::string_view id);

// The position of the first entry with id `id` when a layer's "of" may bind to it (at most
// kMaxTargetLayer), else none. Which kinds a binding accepts is the caller's rule.
std::optional<std::uint8_t> find_target_layer(std::span<const LayerEntry> entries,
                                              std::string_view id);

}  // namespace brisklume
