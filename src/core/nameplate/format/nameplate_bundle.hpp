#pragma once
// The parsed nameplate that the runtime, the review and the nameplate reports read: built once at
// the end of a successful parse, never changed afterwards, and shared by reference count
// (std::shared_ptr<const NameplateBundle>) among live sets, fallback jobs and threads.
//
// The fields are declared in the order the record is released in. Every index inside the bundle
// (a layer's material, mask and target, a group's members and parent, a breakpoint's sprite, a
// literal colour reference) points into the bundle's own lists.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "molang/names.hpp"
#include "nameplate/format/badge_style.hpp"
#include "nameplate/format/nameplate_animations.hpp"
#include "nameplate/format/nameplate_flag.hpp"
#include "nameplate/format/nameplate_group.hpp"
#include "nameplate/format/nameplate_layer.hpp"
#include "nameplate/format/nameplate_variant.hpp"
#include "nameplate/format/text_style.hpp"
#include "nameplate/material/material_graph.hpp"
#include "nameplate/nameplate_param.hpp"
#include "nameplate/nameplate_program.hpp"
#include "nameplate/plate_texture.hpp"
#include "nameplate/sprite_sheet.hpp"
#include "palette/contrast.hpp"
#include "palette/palette_set.hpp"
#include "wearer/record_layout.hpp"

namespace brisklume {

enum class PlatePhase : std::uint8_t { global = 0, per_player = 1 };

struct NameplateBundle {
  std::string id{};
  std::vector<NameplateParam> params{};  // the manifest's "params", document order
  PaletteSet palettes{};
  std::vector<NameplateVariant> variants{};  // the default variant first
  // One per manifest layer entry, in manifest order: a layer's position is its slot everywhere.
  std::vector<NameplateLayer> layers{};
  std::vector<NameplateGroup> groups{};  // document order
  std::vector<SpriteSheet> sprites{};    // first-load order
  std::vector<NameplateFlag> flags{};    // empty when flags.json was not read
  // One lowered graph per distinct material name, in first-use order; a material layer holds an
  // index into this list.
  std::vector<MaterialGraph> materials{};
  // The bundle PNG images the materials sample, in first-use order.
  std::vector<PlateTexture> textures{};
  NameplateAnimations animations{};
  // The bundle's own text and badge, as its manifest writes them. Each variant holds its own
  // settings (NameplateVariant), but a variant is compared with these to tell what it changes,
  // and with "variants" present no variant is the bundle's own.
  TextStyle text{};  // the letter program among it
  TextColorSettings text_colors{};
  BadgeStyle badge{};
  BadgeColorSettings badge_colors{};
  // The name tables every program of the bundle was compiled against; the programs index them.
  MolangNames expression_names{};
  std::vector<NameplateProgram> expression_programs{};
  // The capabilities the bundle uses, in the order of the capability table, each once. Named
  // apart from the manifest key because that word is reserved in C++.
  std::vector<std::string> required{};
  std::vector<std::uint32_t> colors{};      // literal ARGB colours, first use first, no repeats
  std::vector<std::int32_t> breakpoints{};  // every width threshold, ascending, no repeats
  std::uint64_t identity = 0;
  WearerRecordCounts record_counts{};
  std::uint32_t max_out_words = 0;  // the most words one tag block can take in a frame
  std::uint16_t loop_frames = 1;    // 1..600
  PlatePhase phase = PlatePhase::global;
  std::uint8_t fps = 1;  // 1..24
};

// FNV-1a of the id's bytes, then the SplitMix64 finaliser: the same id, the same identity.
std::uint64_t nameplate_identity(std::string_view id);

// What one material layer slot adds to a tag block: none when the slot holds no material layer.
// `materials` are the load context's, a failed material as none.
std::uint32_t material_layer_words(const std::optional<NameplateLayer>& slot,
                                   std::span<const std::optional<MaterialGraph>> materials);

// The most words one tag block of a bundle with these layer slots can take, in 32-bit wrapping
// arithmetic: a fixed part, each material layer (twice when mirrored) and two per layer entry.
std::uint32_t nameplate_max_out_words(std::span<const std::optional<NameplateLayer>> slots,
                                      std::span<const std::optional<MaterialGraph>> materials);

// The width thresholds sorted ascending as signed 32-bit values, repeats removed.
std::vector<std::int32_t> sorted_breakpoints(std::vector<std::int32_t> thresholds);

}  // namespace brisklume
