#pragma once
// The checked request behind cosmetic_texture_key, cosmetic_resolve_texture and their Java
// twins: which texture of which bundle, in which colorway, with which custom colours. The C
// functions and the natives check their own pointers and arrays, then share the rest:
//
//   FfiResult<TextureRequest> request = check_texture_request(asset, index, colorway, slots, rgb);
//   std::uint64_t key = texture_request_key(request.value());
//   FfiResult<Unit> painted = resolve_texture_request(request.value(), rgba);
#include <cstdint>
#include <span>
#include <vector>

#include "asset/cosmetic_asset.hpp"
#include "asset/texture_variant.hpp"
#include "common/ffi_error.hpp"

namespace brisklume::ffi {

inline constexpr const char* kResolveTextureFailure = "the core failed resolving this texture";

struct TextureRequest {
  const CosmeticBundle* bundle = nullptr;
  const CosmeticTexture* texture = nullptr;
  std::uint32_t index = 0;
  std::optional<std::uint32_t> colorway;
  std::vector<CustomColor> custom;  // in the caller's order

  TextureVariant variant() const { return {.colorway = colorway, .custom = custom}; }
};

// In this order: the texture look-up ("the bundle did not load: it is {}", "no texture {}, the
// bundle has {}"), the colorway (-1 is none; "no colorway {}, the bundle has {}"), the lengths
// ("{} custom slots for {} colors") and each slot ("no palette slot {}", the slot as a signed
// 32-bit number). Colours keep their low 24 bits.
FfiResult<TextureRequest> check_texture_request(const CosmeticAsset& asset, std::int64_t index,
                                                std::int64_t colorway,
                                                std::span<const std::uint32_t> slots,
                                                std::span<const std::uint32_t> colors);

std::uint64_t texture_request_key(const TextureRequest& request);

// 4 x width x height of the requested texture.
std::uint64_t texture_request_size(const TextureRequest& request);

// Paints the texture into `rgba` (texture_request_size bytes) inside the fault guard; a caught
// fault gives kResolveTextureFailure and leaves `rgba` as it was.
FfiResult<Unit> resolve_texture_request(const TextureRequest& request,
                                        std::span<std::uint8_t> rgba);

}  // namespace brisklume::ffi
