#pragma once
// The game textures a host hands over for fallback jobs: one immutable map from texture name to
// texture, shared read-only by every job made with it, keyed by byte order of the names (vanilla
// names "end_sky" .. "breeze_wind" and atlas sprite ids).
#include <map>
#include <memory>
#include <string>

#include "nameplate/material/cpu/texture_lookup.hpp"

namespace brisklume {

using JobTextureMap = std::map<std::string, PlateTexture, std::less<>>;

// A vanilla key looks up the vanilla texture's name, a custom key its id; none finds nothing.
const PlateTexture* find_job_texture(const JobTextureMap& textures, const TextureKey& key);

// find_job_texture as the evaluator's lookup; borrows the map.
class JobTextureLookup final : public TextureLookup {
 public:
  explicit JobTextureLookup(const JobTextureMap& textures) : textures_(&textures) {}
  const PlateTexture* find_texture(const TextureKey& key) const override {
    return find_job_texture(*textures_, key);
  }

 private:
  const JobTextureMap* textures_;
};

}  // namespace brisklume
