// PNG bytes decoded as a bundle texture: no crash, exactly one issue for every refused file, and a
// texture of exactly width * height * 4 bytes otherwise. Raw mutations rarely get past the chunk
// CRCs, so the input is also wrapped: its first bytes choose the size, bit depth, colour type and
// interlacing, and the rest becomes image data or chunks written with valid CRCs around it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "../tests/core/texture/png_builder.hpp"
#include "texture/png_texture.hpp"

namespace {

using namespace brisklume;
using testing::PngChunk;
using testing::PngSpec;

void require(bool condition) {
  if (!condition) std::abort();
}

void decode_and_check(std::span<const std::uint8_t> bytes, std::uint32_t side_limit) {
  IssueReport report(true);
  const auto texture = decode_png_texture(bytes, "textures/fuzz.png", side_limit, report);
  require(report.issues().size() == (texture ? 0u : 1u));
  if (!texture) return;
  require(texture->width <= side_limit && texture->height <= side_limit);
  require(texture->rgba.size() == std::size_t{texture->width} * texture->height * 4);
}

struct Format {
  std::uint8_t bit_depth;
  std::uint8_t color_type;
};

constexpr Format kFormats[] = {{1, 0}, {2, 0}, {4, 0}, {8, 0}, {16, 0}, {8, 2}, {16, 2}, {1, 3},
                               {2, 3}, {4, 3}, {8, 3}, {8, 4}, {16, 4}, {8, 6}, {16, 6}};

// Chunks of the form [4-byte type][1-byte length][data], each written with a valid CRC.
std::vector<PngChunk> chunks_from(std::string_view rest) {
  std::vector<PngChunk> chunks;
  while (rest.size() >= 5) {
    PngChunk chunk{std::string(rest.substr(0, 4))};
    const std::size_t length =
        std::min<std::size_t>(static_cast<std::uint8_t>(rest[4]), rest.size() - 5);
    chunk.data = std::string(rest.substr(5, length));
    chunks.push_back(std::move(chunk));
    rest.remove_prefix(5 + length);
  }
  return chunks;
}

std::string wrapped(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t shape = data[0];
  const std::uint8_t format = data[1];
  const std::uint8_t mode = data[2];
  const std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
  PngSpec spec;
  spec.width = 1u << (shape & 7);
  spec.height = 1u << ((shape >> 3) & 7);
  spec.bit_depth = kFormats[format % std::size(kFormats)].bit_depth;
  spec.color_type = kFormats[format % std::size(kFormats)].color_type;
  spec.interlace = (format >> 7) & 1;
  if (spec.color_type == 3) spec.before_data.push_back({"PLTE", std::string(768, '\x7F')});
  switch (mode % 4) {
    case 0:  // fuzzed filtered rows, compressed properly
      spec.idat = testing::png_zlib(rest);
      break;
    case 1:  // a fuzzed zlib stream
      spec.idat = std::string(rest);
      break;
    case 2: {  // fuzzed palette and transparency, fuzzed rows
      const std::size_t plte = std::min<std::size_t>(rest.size(), (mode >> 2) * 3u);
      spec.before_data = {{"PLTE", std::string(rest.substr(0, plte))},
                          {"tRNS", std::string(rest.substr(plte, (mode >> 4) & 7))}};
      spec.idat = testing::png_zlib(rest.substr(std::min(rest.size(), plte + ((mode >> 4) & 7))));
      break;
    }
    default: {  // fuzzed chunks, then plain image data
      spec.before_data = chunks_from(rest);
      spec.pixels.assign(static_cast<std::size_t>(testing::png_row_bytes(spec) * spec.height),
                         '\0');
      break;
    }
  }
  return testing::build_png(spec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  decode_and_check(std::span<const std::uint8_t>(data, size), texture_max_size);
  if (size < 3) return 0;
  const std::string file = wrapped(data, size);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file.data()),
                                            file.size());
  decode_and_check(bytes, texture_max_size);
  decode_and_check(bytes, 8);
  return 0;
}
