#pragma once
// What the tests of the cosmetic asset exports share: a bundle parsed through cosmetic_parse and
// freed at the end of the test, the thread's last error, and small bundle pieces.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brisklume/brisklume.h"
#include "common/thread_buffers.hpp"
#include "core/asset/asset_test_support.hpp"
#include "core/texture/png_builder.hpp"
#include "cosmetic/cosmetic_asset_handle.hpp"

namespace brisklume::ffi {

using testing::BundleFiles;

// What cosmetic_error and cosmetic_error_len show the host.
inline const std::string& last_error() {
  return thread_error_buffer().text;
}

inline const std::uint8_t* text_ptr(std::string_view text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

// The requires list of the item bundle of tests/data/asset/full/item, one name a line.
inline const std::string kItemCapabilities =
    "controllers\neffects\nparticles\ntrails\nsounds\nreactions\npalettes\ncustom_colors\n";

// A parsed handle freed at the end of the test. No capabilities passes a null pointer.
class Parsed {
 public:
  Parsed(const BundleFiles& files, std::uint32_t mode,
         const std::optional<std::string>& capabilities, std::uint64_t identity = 11)
      : archive_(testing::zip_of(files)) {
    handle_ = cosmetic_parse(archive_.data(), static_cast<std::uint32_t>(archive_.size()), mode,
                             capabilities ? text_ptr(*capabilities) : nullptr,
                             capabilities ? static_cast<std::uint32_t>(capabilities->size()) : 0,
                             identity);
  }
  ~Parsed() { cosmetic_asset_free(handle_); }
  Parsed(const Parsed&) = delete;
  Parsed& operator=(const Parsed&) = delete;

  BrisklumeCosmeticAsset* handle() const { return handle_; }
  const CosmeticAsset& record() const { return *asset_of(handle_); }

 private:
  std::vector<std::uint8_t> archive_;
  BrisklumeCosmeticAsset* handle_ = nullptr;
};

inline std::string rgba_png(std::uint32_t width, std::uint32_t height) {
  testing::PngSpec spec{.width = width, .height = height, .color_type = 6};
  spec.pixels.assign(std::size_t{4} * width * height, '\x40');
  return testing::build_png(spec);
}

}  // namespace brisklume::ffi
