#pragma once
// The bundle's textures: the manifest's "textures" list (textures/<id>.png, and for a texture
// that asks for a palette its grey index image textures/<id>.idx.png), or the one texture file
// of a converted legacy bundle. A texture that cannot be read or decoded is left out; an index
// image that does not fit leaves its texture without indices; an id listed again is read once.
#include <string>
#include <string_view>

namespace brisklume {

struct BundleLoad;

void load_textures_section(BundleLoad& load);

// textures/<name>.idx.png: the palette index image of a texture.
std::string index_image_path(std::string_view texture_name);

}  // namespace brisklume
