#pragma once
// A CosmeticAsset handle is the address of the shared asset record, passed to C as an opaque
// BrisklumeCosmeticAsset pointer and to Java as a long. The C functions and the Java natives
// share the work below and differ only in how arguments arrive and failures leave:
//
//   FfiResult<CosmeticAsset*> parsed = parse_cosmetic_bundle(bytes, mode, capabilities, id);
//   FfiResult<const CosmeticTexture*> texture = texture_at(*parsed.value(), index);
//   // C: store_cosmetic_error(texture.error()); Java: throw_into_java(env, texture.error())
//
// Indices arrive as a signed 64-bit value so that a Java index keeps its sign in a message.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "asset/cosmetic_asset.hpp"
#include "brisklume/brisklume.h"
#include "common/ffi_error.hpp"

namespace brisklume::ffi {

inline constexpr const char* kCosmeticParseFailure = "the core failed on this bundle";

inline const CosmeticAsset* asset_of(const BrisklumeCosmeticAsset* handle) {
  return reinterpret_cast<const CosmeticAsset*>(handle);
}
inline BrisklumeCosmeticAsset* handle_of(CosmeticAsset* asset) {
  return reinterpret_cast<BrisklumeCosmeticAsset*>(asset);
}
// The asset of a Java handle (a long holding the record's address).
inline const CosmeticAsset& asset_of_java(std::int64_t handle) {
  return *reinterpret_cast<const CosmeticAsset*>(static_cast<std::intptr_t>(handle));
}

// The names in the text, one a line: empty lines are dropped, every other line is kept as it is
// (a carriage return before the line feed stays in the name), with repeats and order.
std::vector<std::string> split_capability_text(std::string_view text);

// Parses the bundle into a new record with one reference. Mode 0 keeps only errors and gives no
// bundle when there is one; mode 1 keeps every issue and a bundle with errors as a draft; other
// modes fail with "no mode {mode}". No capabilities means the library's known capability list.
// A fault inside the parse gives the core failure kCosmeticParseFailure.
FfiResult<CosmeticAsset*> parse_cosmetic_bundle(
    std::span<const std::uint8_t> bytes, std::int64_t mode,
    const std::optional<std::vector<std::string>>& capabilities, std::uint64_t identity);

// The bundle of an asset or a draft; otherwise "the bundle did not load: it is {status}".
FfiResult<const CosmeticBundle*> loaded_bundle(const CosmeticAsset& asset);

FfiResult<std::size_t> texture_count(const CosmeticAsset& asset);
FfiResult<std::size_t> sound_count(const CosmeticAsset& asset);
FfiResult<std::size_t> effect_texture_count(const CosmeticAsset& asset);

// "no texture {index}, the bundle has {count}" and its sound and effect texture twins when the
// index is outside the list.
FfiResult<const CosmeticTexture*> texture_at(const CosmeticAsset& asset, std::int64_t index);
FfiResult<std::span<const std::uint8_t>> sound_at(const CosmeticAsset& asset, std::int64_t index);
FfiResult<const EffectTexture*> effect_texture_at(const CosmeticAsset& asset, std::int64_t index);

// Width, height and 1 for an indexed texture (0 otherwise), as the info calls write them.
std::array<std::uint32_t, 3> texture_info_words(const CosmeticTexture& texture);
std::array<std::uint32_t, 3> texture_info_words(const EffectTexture& texture);

}  // namespace brisklume::ffi
