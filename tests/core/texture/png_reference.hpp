/*
 * Decodes a PNG held in memory to RGBA in two passes, as a yardstick for another decoder.
 * reference_rgba first calls raw_png for the header alone to learn the row size, then again with
 * row pointers to fill its buffers, and finally turns each packed sample into colour and alpha.
 * libpng pulls its input through raw_png_read, which walks a RawPngSource. An error in either pass
 * ends in an empty result.
 */
#pragma once
// An independent way to the RGBA a PNG must decode to: libpng only inflates, unfilters and
// de-interlaces (no transform at all), and the samples are turned into RGBA here, by hand, from
// the colour type, bit depth, palette and transparency chunk of the file.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace brisklume::testing {

// The tables have 256 entries, the most an 8-bit index can reach, and start zeroed, so an index
// past the stored palette reads black.
struct RawPngInfo {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bit_depth = 0;
  int color_type = 0;
  png_color palette[256] = {};
  int palette_size = 0;
  png_byte trans_alpha[256] = {};
  int trans_count = 0;
  png_color_16 trans_color = {};
  bool has_trans = false;
};

// Borrows the file's bytes, which must outlive the read; offset never passes size.
struct RawPngSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t offset;
};

inline void raw_png_read(png_structp png, png_bytep out, std::size_t length) {
  auto* source = static_cast<RawPngSource*>(png_get_io_ptr(png));
  // Comparing with what is left avoids adding offset and length, which could overflow. png_error
  // does not return: it jumps to the setjmp in raw_png, so the copy below never runs past the
  // data.
  if (length > source->size - source->offset) png_error(png, "truncated");
  std::memcpy(out, source->data + source->offset, length);
  source->offset += length;
}

// Reads the header chunks into `info`, and with `rows` the raw rows too. Only trivially
// destructible objects live here, since libpng leaves by longjmp.
inline bool raw_png(const std::uint8_t* data, std::size_t size, RawPngInfo* info, png_bytep* rows) {
  RawPngSource source{data, size, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop png_info = png_create_info_struct(png);
  // A libpng error further down lands here with a nonzero value. Both structs are freed, and info
  // may be only partly filled.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &png_info, nullptr);
    return false;
  }
  png_set_read_fn(png, &source, raw_png_read);
  png_read_info(png, png_info);
  info->width = png_get_image_width(png, png_info);
  info->height = png_get_image_height(png, png_info);
  info->bit_depth = png_get_bit_depth(png, png_info);
  info->color_type = png_get_color_type(png, png_info);
  png_colorp palette = nullptr;
  if (png_get_PLTE(png, png_info, &palette, &info->palette_size) != 0) {
    // The palette belongs to libpng and goes away with its structs, so it has to be copied out
    // before they are destroyed.
    std::memcpy(info->palette, palette, sizeof(png_color) * info->palette_size);
  }
  png_bytep trans_alpha = nullptr;
  png_color_16p trans_color = nullptr;
  if (png_get_tRNS(png, png_info, &trans_alpha, &info->trans_count, &trans_color) != 0) {
    info->has_trans = true;
    // A palette image brings a list of alphas, a gray or RGB one a single transparent colour, so
    // each pointer is tested before use.
    if (trans_alpha != nullptr) std::memcpy(info->trans_alpha, trans_alpha, info->trans_count);
    if (trans_color != nullptr) info->trans_color = *trans_color;
  }
  if (rows != nullptr) {
    // Interlace handling has to be requested before the info update; png_read_image then merges
    // the passes into full rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, png_info);
    png_read_image(png, rows);
  }
  png_destroy_read_struct(&png, &png_info, nullptr);
  return true;
}

inline int raw_png_channels(int color_type) {
  switch (color_type) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    // Gray and palette images both store one sample for each pixel; for a palette it is an index.
    default:
      return 1;
  }
}

// The RGBA the file stands for: low bit depths widened by bit replication, 16-bit samples by
// their high byte, tRNS compared with the full-depth samples. Nothing when libpng refuses it.
inline std::optional<std::vector<std::uint8_t>> reference_rgba(
    const std::vector<std::uint8_t>& file) {
  RawPngInfo info;
  if (!raw_png(file.data(), file.size(), &info, nullptr)) return std::nullopt;
  const int channels = raw_png_channels(info.color_type);
  const int depth = info.bit_depth;
  // Rounds up to whole bytes: 3 gray pixels of 2 bits are 6 bits, so 1 byte. Widening to size_t
  // first keeps the product out of 32 bits.
  const std::size_t row_bytes = (std::size_t{info.width} * channels * depth + 7) / 8;
  std::vector<std::vector<std::uint8_t>> raw(info.height, std::vector<std::uint8_t>(row_bytes));
  std::vector<png_bytep> rows;
  // These pointers lead into raw, so its rows must not be resized before the second pass has
  // filled them.
  for (auto& row : raw) rows.push_back(row.data());
  if (!raw_png(file.data(), file.size(), &info, rows.data())) return std::nullopt;

  std::vector<std::uint8_t> rgba;
  rgba.reserve(std::size_t{info.width} * info.height * 4);
  for (const auto& row : raw) {
    const auto sample = [&](std::size_t index) -> std::uint32_t {
      if (depth == 16) return std::uint32_t{row[2 * index]} << 8 | row[2 * index + 1];
      if (depth == 8) return row[index];
      const std::size_t bit = index * depth;
      // The leftmost pixel sits in the highest bits. At depth 2, index 1 starts at bit 2, so the
      // shift is 8 - 2 - 2 = 4 and the mask keeps two bits.
      return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
    };
    const auto to8 = [&](std::uint32_t v) -> std::uint8_t {
      if (depth == 16) return static_cast<std::uint8_t>(v >> 8);
      // 1, 3 and 15 all divide 255, so this is exact and equals repeating the bits: at depth 2, a
      // sample of 2 gives 170, binary 10101010.
      return static_cast<std::uint8_t>(v * 255 / ((1u << depth) - 1));
    };
    for (std::size_t x = 0; x < info.width; ++x) {
      const std::size_t at = x * channels;
      std::uint8_t r = 0, g = 0, b = 0, a = 255;
      switch (info.color_type) {
        case PNG_COLOR_TYPE_GRAY: {
          const std::uint32_t v = sample(at);
          r = g = b = to8(v);
          // The comparison uses the sample before narrowing; 16-bit values 0x1234 and 0x1235 both
          // become 0x12, but only one may match.
          if (info.has_trans && v == info.trans_color.gray) a = 0;
          break;
        }
        case PNG_COLOR_TYPE_RGB: {
          const std::uint32_t vr = sample(at), vg = sample(at + 1), vb = sample(at + 2);
          r = to8(vr), g = to8(vg), b = to8(vb);
          if (info.has_trans && vr == info.trans_color.red && vg == info.trans_color.green &&
              vb == info.trans_color.blue) {
            a = 0;
          }
          break;
        }
        case PNG_COLOR_TYPE_PALETTE: {
          const std::uint32_t index = sample(at);
          const png_color& color = info.palette[index];
          r = color.red, g = color.green, b = color.blue;
          // The alpha list may be shorter than the palette; entries past its end stay opaque at
          // 255.
          if (static_cast<int>(index) < info.trans_count) a = info.trans_alpha[index];
          break;
        }
        case PNG_COLOR_TYPE_GRAY_ALPHA:
          r = g = b = to8(sample(at));
          a = to8(sample(at + 1));
          break;
        // What remains is RGB with alpha, whose fourth sample is the alpha itself.
        default:
          r = to8(sample(at)), g = to8(sample(at + 1)), b = to8(sample(at + 2));
          a = to8(sample(at + 3));
          break;
      }
      rgba.insert(rgba.end(), {r, g, b, a});
    }
  }
  return rgba;
}

}  // namespace brisklume::testing
