#pragma once
// Writes PNG files in memory for tests and the fuzz target, with knobs to break them the ways
// hostile files do (a wrong CRC, a wrong zlib checksum, no IEND, bytes after it). Compression and
// checksums come from zlib; rows are written with filter 0.
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brisklume::testing {

struct PngChunk {
  std::string type;
  std::string data{};
  std::optional<std::uint32_t> crc{};  // a wrong CRC when set
};

struct PngSpec {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint8_t bit_depth = 8;
  std::uint8_t color_type = 0;
  std::uint8_t interlace = 0;
  std::string pixels{};                 // the rows packed as PNG stores them, no filter bytes
  std::vector<PngChunk> before_data{};  // between IHDR and IDAT: PLTE, tRNS, ...
  std::vector<PngChunk> after_data{};   // between IDAT and IEND
  std::optional<std::string> idat{};    // IDAT contents as they are; default zlib of the rows
  bool end = true;                      // write IEND
  std::string trailing{};               // bytes after everything
};

inline std::string png_be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

inline std::string png_be16(std::uint32_t v) {
  return {static_cast<char>(v >> 8), static_cast<char>(v)};
}

inline std::string png_chunk(const PngChunk& chunk) {
  const std::string body = chunk.type + chunk.data;
  const auto crc = static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
  return png_be32(static_cast<std::uint32_t>(chunk.data.size())) + body +
         png_be32(chunk.crc.value_or(crc));
}

inline std::string png_ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth,
                            std::uint8_t color_type, std::uint8_t interlace = 0) {
  return png_be32(width) + png_be32(height) +
         std::string{static_cast<char>(bit_depth), static_cast<char>(color_type), 0, 0,
                     static_cast<char>(interlace)};
}

inline std::string png_zlib(std::string_view raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                Z_BEST_SPEED) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  out.resize(size);
  return out;
}

inline std::uint64_t png_row_bytes(const PngSpec& spec) {
  const unsigned channels[] = {1, 0, 3, 1, 2, 0, 4};
  const unsigned per_pixel = spec.color_type < 7 ? channels[spec.color_type] : 1;
  return (std::uint64_t{spec.width} * per_pixel * spec.bit_depth + 7) / 8;
}

// The packed rows with a filter byte 0 in front of each (non-interlaced layout); rows that
// `pixels` does not cover are zeros.
inline std::string png_filtered_rows(const PngSpec& spec) {
  const auto row = static_cast<std::size_t>(png_row_bytes(spec));
  std::string raw;
  for (std::size_t y = 0; y < spec.height; ++y) {
    std::string line = y * row < spec.pixels.size() ? spec.pixels.substr(y * row, row) : "";
    line.resize(row, '\0');
    raw += '\0' + line;
  }
  return raw;
}

inline std::string png_signature() {
  return std::string("\x89PNG\r\n\x1a\n", 8);
}

inline std::string build_png(const PngSpec& spec) {
  std::string out = png_signature();
  out += png_chunk(
      {"IHDR", png_ihdr(spec.width, spec.height, spec.bit_depth, spec.color_type, spec.interlace)});
  for (const PngChunk& chunk : spec.before_data) out += png_chunk(chunk);
  out += png_chunk({"IDAT", spec.idat ? *spec.idat : png_zlib(png_filtered_rows(spec))});
  for (const PngChunk& chunk : spec.after_data) out += png_chunk(chunk);
  if (spec.end) out += png_chunk({"IEND"});
  return out + spec.trailing;
}

inline std::vector<std::uint8_t> png_bytes(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace brisklume::testing
