#pragma once
// What a bundle's animations may aim at, set by hand: layers of every kind and path shape, two
// groups and three palette slots. Shared by the tracks tests and the fuzz target: no GoogleTest.
//
//   NameplateContextFixture fixture(false);
//   add_track_targets(fixture.context);
//
// Layers: 0 glow (sprite, a 4-frame sheet), 1 walker (sprite on a path), 2 lapper (sprite on a
// path with laps), 3 sparks (emitter), 4 slow2 and 5 slow3 (sprites of steps 2 and 3, slow3 on
// glow's sheet), 6 backdrop (body). Groups: 0 front, 1 back. Slots: 0 primary (4 tones), 1 accent
// (3), 2 mono (1).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "nameplate/format/layer_entry.hpp"
#include "nameplate/format/load_context.hpp"
#include "nameplate_context_fixture.hpp"  // relative: the fuzz targets include it too

namespace brisklume::testing {

inline constexpr std::size_t kTrackSheetFrames = 4;

inline void add_track_targets(NameplateLoadContext& context) {
  const auto add_layer = [&](std::string id, LayerKind kind,
                             std::uint16_t step = 1) -> LayerEntry& {
    context.layer_entries.push_back(LayerEntry{.id = std::move(id), .step = step, .kind = kind});
    context.layers.emplace_back();
    context.layer_track_frames.push_back(0);
    return context.layer_entries.back();
  };
  add_layer("glow", LayerKind::sprite).sprite = 0;
  add_layer("walker", LayerKind::sprite).has_path = true;
  LayerEntry& lapper = add_layer("lapper", LayerKind::sprite);
  lapper.has_path = true;
  lapper.path_laps = true;
  add_layer("sparks", LayerKind::emitter);
  add_layer("slow2", LayerKind::sprite, 2);
  add_layer("slow3", LayerKind::sprite, 3).sprite = 0;
  add_layer("backdrop", LayerKind::body);
  context.sprite_names.push_back("star");
  context.sprites.push_back(SpriteSheet{
      .name = "star",
      .loaded = true,
      .frames = std::vector<std::vector<std::uint8_t>>(kTrackSheetFrames),
      .frame_width = 1,
      .frame_height = 1,
  });
  context.group_ids = {"front", "back"};
  context.groups.resize(context.group_ids.size());
  add_palette_slot(context, "primary", 4);
  add_palette_slot(context, "accent", 3);
  add_palette_slot(context, "mono", 1);
}

}  // namespace brisklume::testing
