/*
 * Decodes a PNG held in memory to RGBA pixels, or pushes one error issue and returns none. The
 * size is taken straight from the header bytes, so the side limit, the power-of-two rule and the
 * memory limit are settled before the pixel buffer is allocated. decode_png_rows then writes
 * through row pointers into that buffer, and libpng may use only the memory left over.
 */
#include "texture/png_texture.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "issues/issue.hpp"
#include "texture/png_rows.hpp"

namespace brisklume {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Signature, IHDR length and type, width and height.
constexpr std::size_t kPngHeaderBytes = 24;

struct PngSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Most significant byte first: 00 00 01 00 gives 256. The caller must make sure that at + 3 is
// within the bytes.
std::uint32_t read_be32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
         std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// The image size from the header, when the bytes start like a PNG with a non-empty image.
std::optional<PngSize> read_png_size(std::span<const std::uint8_t> bytes) {
  // Has to come first, since the checks and reads below go up to byte 23 without a test of their
  // own.
  if (bytes.size() < kPngHeaderBytes) return std::nullopt;
  if (!std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin())) return std::nullopt;
  if (bytes[12] != 'I' || bytes[13] != 'H' || bytes[14] != 'D' || bytes[15] != 'R') {
    return std::nullopt;
  }
  const PngSize size{read_be32(bytes, 16), read_be32(bytes, 20)};
  if (size.width == 0 || size.height == 0) return std::nullopt;
  return size;
}

// The mask clears the lowest set bit: 64 & 63 is 0, but 96 & 95 leaves 64. Zero would pass the
// mask and needs its own test.
bool is_power_of_two(std::uint32_t value) {
  return value != 0 && (value & (value - 1)) == 0;
}

}  // namespace

std::optional<DecodedTexture> decode_png_texture(std::span<const std::uint8_t> bytes,
                                                 std::string_view file_name,
                                                 std::uint32_t side_limit, IssueReport& report) {
  const auto invalid = [&] {
    push_issue(report, new_issue(IssueCode::png_invalid, Severity::error, std::string(file_name)));
    return std::nullopt;
  };
  const std::optional<PngSize> size = read_png_size(bytes);
  if (!size) return invalid();
  if (size->width > side_limit || size->height > side_limit) {
    Issue issue = new_issue(IssueCode::texture_too_large, Severity::error, std::string(file_name));
    issue = with_value_detail(std::move(issue), "width", size->width);
    issue = with_value_detail(std::move(issue), "height", size->height);
    push_issue(report, with_value_detail(std::move(issue), "limit", side_limit));
    return std::nullopt;
  }
  if (!is_power_of_two(size->width) || !is_power_of_two(size->height)) {
    Issue issue =
        new_issue(IssueCode::texture_not_power_of_two, Severity::error, std::string(file_name));
    issue = with_value_detail(std::move(issue), "width", size->width);
    push_issue(report, with_value_detail(std::move(issue), "height", size->height));
    return std::nullopt;
  }

  // Both sides are at most 2^31 here, so the pixel count fits 64 bits.
  const std::uint64_t pixels = std::uint64_t{size->width} * size->height;
  const std::uint64_t row_pointers = std::uint64_t{size->height} * sizeof(std::uint8_t*);
  // The first test keeps pixels * 4 from wrapping, as 2^62 pixels would give 0. The second leaves
  // at least one byte for libpng's budget.
  if (pixels > kPngMemoryLimitBytes / 4 || pixels * 4 + row_pointers >= kPngMemoryLimitBytes) {
    return invalid();
  }
  DecodedTexture texture{size->width, size->height, std::vector<std::uint8_t>(pixels * 4)};
  std::vector<std::uint8_t*> rows(size->height);
  const std::size_t stride = std::size_t{size->width} * 4;
  // The rows point into texture.rgba, so it must not be resized before decoding ends. At width 64
  // the stride is 256 and row 2 starts at byte 512.
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = texture.rgba.data() + y * stride;

  const PngRowsJob job{
      .data = bytes.data(),
      .size = bytes.size(),
      .width = size->width,
      .height = size->height,
      .rows = rows.data(),
      .memory_budget = static_cast<std::size_t>(kPngMemoryLimitBytes - pixels * 4 - row_pointers),
  };
  // The partly written pixels are dropped with the local texture, so a caller never sees them.
  if (!decode_png_rows(job)) return invalid();
  return texture;
}

}  // namespace brisklume
