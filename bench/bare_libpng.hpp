#pragma once
// The plain libpng way to RGBA8, the reference that texture decoding is measured against: the
// classic API with the transforms that turn every colour type and depth into RGBA, default error
// and memory handling, into rows the caller owns.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <span>

#include "../tests/core/texture/png_reference.hpp"

namespace brisklume::bench {

// False when libpng gives up on the file. Only trivially destructible objects live here, since
// libpng leaves by longjmp.
inline bool bare_libpng_rgba(std::span<const std::uint8_t> file, png_bytep* rows) {
  testing::RawPngSource source{file.data(), file.size(), 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &source, testing::raw_png_read);
  png_read_info(png, info);
  const int color_type = png_get_color_type(png, info);
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color_type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) {
    png_set_expand_gray_1_2_4_to_8(png);
  }
  if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
  if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
  if ((color_type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  png_read_image(png, rows);
  png_read_end(png, info);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace brisklume::bench
