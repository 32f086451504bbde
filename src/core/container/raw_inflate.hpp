#pragma once
// Raw deflate decompression and the zip CRC-32, both through zlib. Inflation is bounded by the
// size the archive declares, so a hostile stream costs at most that much memory, and that much
// only when its length could produce it.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace brisklume {

// The most bytes one byte of a deflate stream can inflate to: every symbol takes at least one
// bit and none yields more than a 258-byte match, which takes two (length and distance), so a
// stream of n bytes inflates to at most 8 * 258 / 2 * n bytes.
inline constexpr std::uint64_t kDeflateMaxExpansion = 1032;

struct InflatedBytes {
  std::vector<std::uint8_t> bytes;
  std::uint32_t crc = 0;  // zip_crc32 of the bytes
};

// Inflates a raw deflate stream (no zlib header) that must produce exactly `expected_size` bytes,
// and takes the CRC-32 of each piece as it comes out. Gives nothing for an invalid or truncated
// stream, for one that would produce more, and at once for a size that the stream is too short
// to reach (kDeflateMaxExpansion). Bytes after the end of the stream are ignored. Holds exactly
// `expected_size` bytes of output, allocated once.
std::optional<InflatedBytes> inflate_raw_with_crc(std::span<const std::uint8_t> data,
                                                  std::uint32_t expected_size);

// The same without the CRC.
std::optional<std::vector<std::uint8_t>> inflate_raw_exact(std::span<const std::uint8_t> data,
                                                           std::uint32_t expected_size);

// The CRC-32 of zip archives (ISO-HDLC, reflected polynomial 0xEDB88320).
std::uint32_t zip_crc32(std::span<const std::uint8_t> data);

}  // namespace brisklume
