/*
 * Checks a request for a painted texture once and then answers from it: its cache key, its byte
 * size or its pixels. check_texture_request must succeed first, because the other functions follow
 * the request's bundle and texture pointers without testing them. Those pointers are borrowed from
 * the asset, so a request must not outlive the asset's bundle, while the custom colours are the
 * request's own copy. Painting runs inside the fault guard and the key and size are computed
 * directly.
 */
#include "texture_requests.hpp"

#include <string>

#include "asset/texture_key.hpp"
#include "asset/texture_resolution.hpp"
#include "common/guard.hpp"
#include "cosmetic_asset_handle.hpp"

namespace brisklume::ffi {
namespace {

// The largest slot that fits the 8-bit slot of a CustomColor.
constexpr std::uint32_t kLastPaletteSlot = 255;

// Pairs the two lists by position and stops at the first bad slot. Two empty lists give an empty
// result; a slot named twice is accepted, and both entries stay in the caller's order.
FfiResult<std::vector<CustomColor>> check_custom_colors(std::span<const std::uint32_t> slots,
                                                        std::span<const std::uint32_t> colors) {
  if (slots.size() != colors.size()) {
    return FfiError::bad_argument(std::to_string(slots.size()) + " custom slots for " +
                                  std::to_string(colors.size()) + " colors");
  }
  std::vector<CustomColor> custom;
  custom.reserve(slots.size());
  for (std::size_t i = 0; i < slots.size(); ++i) {
    // Shown as the signed int a Java host passes, as the effect colours show it: 4294967295
    // is -1.
    if (slots[i] > kLastPaletteSlot) {
      return FfiError::bad_argument("no palette slot " +
                                    std::to_string(static_cast<std::int32_t>(slots[i])));
    }
    // The range test above makes the narrowing to 8 bits lossless. The mask drops the top byte, so
    // slot 3 with 0xFF112233 is stored as slot 3 with 0x112233.
    custom.push_back({.slot = static_cast<std::uint8_t>(slots[i]), .rgb = colors[i] & 0x00FFFFFFu});
  }
  return custom;
}

}  // namespace

FfiResult<TextureRequest> check_texture_request(const CosmeticAsset& asset, std::int64_t index,
                                                std::int64_t colorway,
                                                std::span<const std::uint32_t> slots,
                                                std::span<const std::uint32_t> colors) {
  // Must come first: it also refuses an asset whose bundle did not load, and the lines below read
  // through the bundle pointer.
  const auto texture = texture_at(asset, index);
  if (!texture.ok()) return texture.error();
  TextureRequest request;
  request.bundle = asset.bundle.get();
  request.texture = texture.value();
  request.index = static_cast<std::uint32_t>(index);
  // With -1 the optional stays empty, which differs from colorway 0. In a bundle with four
  // colorways 0 to 3 pass, while 4 and -2 are refused.
  if (colorway != -1) {
    const std::size_t count = request.bundle->palette.colorways.size();
    if (colorway < 0 || static_cast<std::uint64_t>(colorway) >= count) {
      return FfiError::bad_argument("no colorway " + std::to_string(colorway) +
                                    ", the bundle has " + std::to_string(count));
    }
    request.colorway = static_cast<std::uint32_t>(colorway);
  }
  auto custom = check_custom_colors(slots, colors);
  if (!custom.ok()) return custom.error();
  request.custom = std::move(custom.value());
  return request;
}

// Nothing is painted for a key; it depends on the bundle's identity, the index and the variant,
// not on the asset handle the request came through.
std::uint64_t texture_request_key(const TextureRequest& request) {
  return texture_key(request.bundle->identity, request.index, request.variant());
}

std::uint64_t texture_request_size(const TextureRequest& request) {
  return resolved_texture_size(*request.texture);
}

// `rgba` must have the size texture_request_size gives; its length is not compared here, so each
// caller does that beforehand.
FfiResult<Unit> resolve_texture_request(const TextureRequest& request,
                                        std::span<std::uint8_t> rgba) {
  return guarded(kResolveTextureFailure, [&] {
    resolve_texture(request.bundle->palette, *request.texture, request.variant(), rgba);
  });
}

}  // namespace brisklume::ffi
