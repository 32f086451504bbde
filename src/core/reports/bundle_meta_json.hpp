#pragma once
// The description of a loaded bundle: one compact JSON object telling a host what the bundle
// holds (identity and kind, attachment, model, textures, palette, clips, controllers, reactions,
// effects, pet and emote settings), written with the library's JsonWriter.
//
//   const std::string text = write_bundle_meta_json(*asset.bundle);
//
// Writing never fails: an index that points past its list, and an enum value outside its word
// table, are written as null. 32-bit floats are widened and written in their shortest form.
#include <string>

#include "asset/cosmetic_bundle.hpp"

namespace brisklume {

std::string write_bundle_meta_json(const CosmeticBundle& bundle);

}  // namespace brisklume
