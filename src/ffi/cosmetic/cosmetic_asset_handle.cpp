/*
 * Turns bundle bytes into an asset record and answers bounds-checked reads of its lists, handing
 * failures back as an FfiResult for the C and Java callers to report in their own way. A parse can
 * succeed and still give a record without a bundle, so the counts and lookups go through
 * loaded_bundle first, and a lookup then goes through element_at. What the lookups return points
 * into the asset and is valid only while the asset is. Nothing is kept here between calls.
 */
#include "cosmetic_asset_handle.hpp"

#include <string>
#include <utility>

#include "common/guard.hpp"
#include "container/known_capabilities.hpp"

namespace brisklume::ffi {
namespace {

// The list element at `index`, or "no {what} {index}, the bundle has {count}".
template <class List>
FfiResult<const typename List::value_type*> element_at(const List& list, std::int64_t index,
                                                       const char* what) {
  // The sign is tested first, so the cast cannot turn a negative index into a large one. In a list
  // of 2, indices 0 and 1 pass and 2 fails.
  if (index < 0 || static_cast<std::uint64_t>(index) >= list.size()) {
    return FfiError::bad_argument("no " + std::string(what) + " " + std::to_string(index) +
                                  ", the bundle has " + std::to_string(list.size()));
  }
  return &list[static_cast<std::size_t>(index)];
}

// The result type follows from what read returns for a bundle. read runs only when there is a
// bundle, so it needs no null test.
template <class Read>
auto from_bundle(const CosmeticAsset& asset, Read read)
    -> FfiResult<decltype(read(std::declval<const CosmeticBundle&>()))> {
  const auto bundle = loaded_bundle(asset);
  if (!bundle.ok()) return bundle.error();
  return read(*bundle.value());
}

}  // namespace

std::vector<std::string> split_capability_text(std::string_view text) {
  std::vector<std::string> names;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (!line.empty()) names.emplace_back(line);
    // The last line may have no line feed. Without this break, npos + 1 would wrap to 0,
    // remove_prefix would take nothing off and the loop would never end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return names;
}

FfiResult<CosmeticAsset*> parse_cosmetic_bundle(
    std::span<const std::uint8_t> bytes, std::int64_t mode,
    const std::optional<std::vector<std::string>>& capabilities, std::uint64_t identity) {
  if (mode != 0 && mode != 1) return FfiError::bad_argument("no mode " + std::to_string(mode));
  return guarded(kCosmeticParseFailure, [&] {
    std::vector<std::string> known;
    // Only a missing list is replaced by the known names; an empty one is passed on as no
    // capabilities.
    if (!capabilities) known.assign(kKnownCapabilities.begin(), kKnownCapabilities.end());
    const CosmeticParseOptions options{.capabilities = capabilities ? *capabilities : known,
                                       .identity = identity,
                                       .keep_all = mode == 1};
    // Making the record also runs under the guard, so a fault there is reported like one in the
    // parse.
    return new_cosmetic_asset(parse_cosmetic_asset(bytes, options));
  });
}

FfiResult<const CosmeticBundle*> loaded_bundle(const CosmeticAsset& asset) {
  if (!asset.bundle) {
    return FfiError::bad_argument("the bundle did not load: it is " +
                                  std::string(asset_status_name(asset.status)));
  }
  return asset.bundle.get();
}

FfiResult<std::size_t> texture_count(const CosmeticAsset& asset) {
  return from_bundle(asset, [](const CosmeticBundle& b) { return b.textures.size(); });
}

FfiResult<std::size_t> sound_count(const CosmeticAsset& asset) {
  return from_bundle(asset, [](const CosmeticBundle& b) { return b.sound_data.size(); });
}

FfiResult<std::size_t> effect_texture_count(const CosmeticAsset& asset) {
  return from_bundle(asset, [](const CosmeticBundle& b) { return b.effect_textures.size(); });
}

FfiResult<const CosmeticTexture*> texture_at(const CosmeticAsset& asset, std::int64_t index) {
  const auto bundle = loaded_bundle(asset);
  if (!bundle.ok()) return bundle.error();
  return element_at(bundle.value()->textures, index, "texture");
}

FfiResult<std::span<const std::uint8_t>> sound_at(const CosmeticAsset& asset, std::int64_t index) {
  const auto bundle = loaded_bundle(asset);
  if (!bundle.ok()) return bundle.error();
  const auto sound = element_at(bundle.value()->sound_data, index, "sound");
  if (!sound.ok()) return sound.error();
  return std::span<const std::uint8_t>(*sound.value());
}

FfiResult<const EffectTexture*> effect_texture_at(const CosmeticAsset& asset, std::int64_t index) {
  const auto bundle = loaded_bundle(asset);
  if (!bundle.ok()) return bundle.error();
  return element_at(bundle.value()->effect_textures, index, "effect texture");
}

std::array<std::uint32_t, 3> texture_info_words(const CosmeticTexture& texture) {
  return {texture.width, texture.height, texture.indices ? 1u : 0u};
}

std::array<std::uint32_t, 3> texture_info_words(const EffectTexture& texture) {
  return {texture.width, texture.height, texture.indices ? 1u : 0u};
}

}  // namespace brisklume::ffi
