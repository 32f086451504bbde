#pragma once
// What the tests of the renderer's C functions share: a scene the test owns, seen by the C
// functions through its handle, the item bundle of tests/data/asset/full/item installed through
// renderer_load_asset, and name bytes as a host passes them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include <gtest/gtest.h>
#include <jni.h>

#include "brisklume/brisklume.h"
#include "core/asset/asset_test_support.hpp"
#include "cosmetic/cosmetic_asset_handle.hpp"
#include "renderer/renderer_handle.hpp"

namespace brisklume::ffi {

inline const std::uint8_t* name_bytes(std::string_view text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

inline std::uint32_t name_length(std::string_view text) {
  return static_cast<std::uint32_t>(text.size());
}

// Two bytes that are no UTF-8: a lone continuation byte and a byte never used.
inline constexpr std::string_view kNotUtf8 = "\x80\xff";

class RendererFixture : public ::testing::Test {
 protected:
  BrisklumeRenderer* renderer() { return renderer_of(&scene_); }
  // The handle as a Java native receives it.
  jlong java_handle() { return static_cast<jlong>(reinterpret_cast<std::intptr_t>(&scene_)); }
  const std::string& error() const { return scene_.error_text; }

  // The item (a scarf with a locator "scarf_end", a controller with the states "default" and
  // "sprinting", particles and sounds) installed into `slot`.
  void load_item(std::uint32_t slot) {
    const BundleParseResult result =
        testing::parse_bundle(testing::full_bundle_files("item"), true);
    const auto* parsed = std::get_if<ParsedAsset>(&result);
    ASSERT_NE(parsed, nullptr);
    CosmeticAsset record;
    record.bundle = parsed->bundle;
    record.status = AssetStatus::asset;
    ASSERT_EQ(renderer_load_asset(renderer(), slot,
                                  reinterpret_cast<const BrisklumeCosmeticAsset*>(&record)),
              0)
        << error();
  }

  Scene scene_;
};

}  // namespace brisklume::ffi
