#pragma once
// A material layer: a node graph evaluated per pixel, named by the "material" member and kept
// once per bundle. Reading the layer reads its material the first time any layer names it,
// together with the textures and sprite sheets the material's nodes use, and lowers it.
//
//   std::optional<MaterialLayerRead> read =
//       read_material_layer(context, object, IssueLocation{entry.path, ""});
//
// Each distinct material name is read and lowered once per parse: a later layer naming it gets
// the same index, and a material that failed stays failed without a second report. A texture
// is read and decoded at most once per parse; when it fails, each later material that names it
// is given the same issues again (those about the name at that material's file), as a read of
// its own would give them.
#include <cstdint>
#include <optional>
#include <string_view>

#include "issues/issue_location.hpp"
#include "json/json_value.hpp"
#include "nameplate/format/layer_mirror.hpp"
#include "nameplate/format/layer_target.hpp"
#include "nameplate/format/load_context_fwd.hpp"

namespace brisklume {

struct MaterialLayer {
  std::uint16_t material = 0;  // index into the bundle's materials
  bool drift = false;          // runs on a clock of its own instead of the loop
  bool operator==(const MaterialLayer&) const = default;
};

// What the material reader gives the layer record besides its content.
struct MaterialLayerRead {
  MaterialLayer material{};
  LayerTarget target{};
  std::optional<LayerMirror> mirror{};
};

// The material layer of the file's object at `location`; none when its material fails.
std::optional<MaterialLayerRead> read_material_layer(NameplateLoadContext& context,
                                                     JsonValue object,
                                                     const IssueLocation& location);

// The index of material `name` in context.materials, read now unless it was read before; none
// when it failed. Problems with the name or the file are reported at `location`.
std::optional<std::uint16_t> load_layer_material(NameplateLoadContext& context,
                                                 std::string_view name,
                                                 const IssueLocation& location);

// Appends texture `name` to the context's textures when its PNG decodes, within the side limit
// of the bundle's kind; reports at `location` otherwise. A name decoded before changes nothing;
// one that failed before reports the same again without reading the file.
void load_material_texture(NameplateLoadContext& context, std::string_view name,
                           const IssueLocation& location);

}  // namespace brisklume
