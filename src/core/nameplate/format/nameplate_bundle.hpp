#pragma once
// The parsed nameplate that the runtime, the review and the nameplate reports read: built once at
// the end of a successful parse, never changed afterwards, and shared by reference count
// (std::shared_ptr<const NameplateBundle>) among live sets, fallback jobs and threads.
//
// The fields are declared in the record's order; those the runtime does not read yet follow as
// their readers arrive.
#include <vector>

#include "nameplate/format/nameplate_layer.hpp"
#include "nameplate/material/material_graph.hpp"
#include "nameplate/plate_texture.hpp"

namespace brisklume {

struct NameplateBundle {
  // One per manifest layer entry, in manifest order.
  std::vector<NameplateLayer> layers{};
  // One lowered graph per distinct material name, in first-use order; a material layer holds an
  // index into this list.
  std::vector<MaterialGraph> materials{};
  // The bundle PNG images the materials sample, in first-use order.
  std::vector<PlateTexture> textures{};
};

}  // namespace brisklume
