#pragma once
// An item with springs and effects for the frame update, parsed as the host's loader parses it:
// a base bone carrying the locator "tip", one spring link below it, a sound "bell" and the named
// effects "chime" (the bell), "flame" (a vanilla burst) and "both" (the two). The frame tests,
// the frame benchmark and the frame fuzz target install it.
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "../container/zip_builder.hpp"
#include "asset/cosmetic_parse.hpp"

namespace brisklume::testing {

// The bundle of the archive built from the given entries, parsed with the capabilities as the
// host's loader parses it; none when it does not load without remarks.
inline SharedCosmeticBundle loaded_bundle(const ZipArchiveSpec& spec,
                                          std::span<const std::string> capabilities) {
  const std::vector<std::uint8_t> archive = build_zip(spec);
  const BundleParseResult result = parse_cosmetic_asset(
      std::span<const std::uint8_t>(archive), CosmeticParseOptions{.capabilities = capabilities});
  if (const auto* asset = std::get_if<ParsedAsset>(&result)) return asset->bundle;
  return nullptr;
}

// None when it does not load.
inline SharedCosmeticBundle effect_spring_bundle() {
  const std::string geometry = R"({"format_version":"1.12.0","minecraft:geometry":[
    {"description":{"identifier":"geometry.model"},"bones":[
      {"name":"base","pivot":[0,24,0],"locators":{"tip":[0,20,0]}},
      {"name":"link","parent":"base","pivot":[0,24,0],"tallowen:spring":{},
       "cubes":[{"origin":[0,16,0],"size":[1,8,1],"uv":[0,0]}]}]}]})";
  const std::string manifest = R"({"format":1,"kind":"item","id":"cape",
    "requires":["effects","sounds","springs"],"geometry":"model",
    "sounds":{"bell":{"vanilla":"block.note_block.bell"}},
    "effects":{"chime":{"sound":"bell"},"flame":{"vanilla":"flame"},
               "both":[{"sound":"bell"},{"vanilla":"flame"}]}})";
  static const std::vector<std::string> kCapabilities = {"effects", "sounds", "springs"};
  ZipArchiveSpec spec;
  spec.entries.push_back({.name = "manifest.json", .data = manifest});
  spec.entries.push_back({.name = "models/model.geo.json", .data = geometry});
  return loaded_bundle(spec, kCapabilities);
}

}  // namespace brisklume::testing
