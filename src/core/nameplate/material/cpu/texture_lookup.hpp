#pragma once
// How the CPU evaluator finds the textures that are not the bundle's own: game textures by their
// vanilla index and atlas sprites by id. The nameplate rasteriser and a fallback job each supply
// one; the evaluator asks once per texture per region and borrows what it gets for the region.
#include <cstdint>
#include <string_view>

#include "nameplate/plate_texture.hpp"

namespace brisklume {

struct TextureKey {
  enum class Kind : std::uint8_t { none, vanilla, custom };
  Kind kind = Kind::none;
  std::uint8_t vanilla = 0;   // 0..5, the order of kVanillaTextureNames
  std::string_view custom{};  // an atlas sprite id, namespace:path

  static TextureKey vanilla_texture(std::uint8_t id) { return {Kind::vanilla, id, {}}; }
  static TextureKey custom_texture(std::string_view id) { return {Kind::custom, 0, id}; }
};

class TextureLookup {
 public:
  // A texture the lookup keeps alive for as long as it lives itself, or null.
  virtual const PlateTexture* find_texture(const TextureKey& key) const = 0;

 protected:
  ~TextureLookup() = default;
};

// A lookup that finds nothing.
class NoTextures final : public TextureLookup {
 public:
  const PlateTexture* find_texture(const TextureKey&) const override { return nullptr; }
};

}  // namespace brisklume
