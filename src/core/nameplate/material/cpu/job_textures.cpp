/*
 * Resolves a texture key to a name and searches the map for it; the result points into the map, so
 * it is valid only while that entry exists.
 */
#include "nameplate/material/cpu/job_textures.hpp"

#include "nameplate/material/node_kinds.hpp"

namespace brisklume {

const PlateTexture* find_job_texture(const JobTextureMap& textures, const TextureKey& key) {
  std::string_view name;
  switch (key.kind) {
    case TextureKey::Kind::none:
      return nullptr;
    case TextureKey::Kind::vanilla:
      if (key.vanilla >= kVanillaTextureNames.size()) return nullptr;
      name = kVanillaTextureNames[key.vanilla];
      break;
    case TextureKey::Kind::custom:
      name = key.custom;
      break;
  }
  const auto found = textures.find(name);
  return found == textures.end() ? nullptr : &found->second;
}

}  // namespace brisklume
