#pragma once
// Bundle textures: PNG files turned into 8-bit RGBA. The 24-byte header is checked against the
// side limit of the bundle's kind and the power-of-two rule before any pixel is decoded, so a
// refused image costs no memory; then libpng decodes whatever colour format the file has.
//
//   IssueReport& report = container.report;
//   std::optional<DecodedTexture> texture =
//       decode_png_texture(bytes, "textures/cape.png", texture_max_size, report);
//   // none: exactly one error issue was pushed, at the file name
//
// Decoding takes the samples as stored: no gamma, colour-management or significant-bit
// transform of any kind; 16-bit samples keep their high byte; transparency chunks become alpha,
// matched at the file's full bit depth.
//
// Every chunk's CRC must match, ancillary chunks included, and so must the zlib checksum of the
// image data; data beyond the end of the zlib stream in its chunk refuses the file, a further
// image data chunk after that end is skipped. A file must end with IEND, and whatever follows
// IEND is ignored. Ancillary chunks other than tRNS are skipped unread (sBIT, gAMA, iCCP and the
// rest never change a pixel). A palette index past the palette's entries is opaque black.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "issues/issue_report.hpp"

namespace brisklume {

// Side limits of the callers and the power-of-two rule, published in the constants reports.
inline constexpr std::uint32_t texture_max_size = 1024;
inline constexpr std::uint32_t nameplate_texture_max_size = 256;
inline constexpr std::uint32_t texture_power_of_two = 1;

// All the memory one decode may hold at once: the pixels and libpng's own buffers.
inline constexpr std::uint64_t kPngMemoryLimitBytes = 67108864;

struct DecodedTexture {
  std::uint32_t width = 0;           // a power of two, at most the caller's side limit
  std::uint32_t height = 0;          // likewise
  std::vector<std::uint8_t> rgba{};  // width * height * 4: rows top to bottom, pixels R, G, B, A
};

// The texture, or none after exactly one error issue at `file_name`: png_invalid (not a PNG, a
// broken stream or the memory limit), texture_too_large ("width", "height", "limit") or
// texture_not_power_of_two ("width", "height"), in that order of checking.
std::optional<DecodedTexture> decode_png_texture(std::span<const std::uint8_t> bytes,
                                                 std::string_view file_name,
                                                 std::uint32_t side_limit, IssueReport& report);

}  // namespace brisklume
