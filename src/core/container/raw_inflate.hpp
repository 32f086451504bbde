#pragma once
// Raw deflate decompression and the zip CRC-32, both through zlib. Inflation is bounded by the
// size the archive declares, so a hostile stream costs at most that much memory.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace brisklume {

// Inflates a raw deflate stream (no zlib header) that must produce exactly `expected_size` bytes.
// Gives nothing for an invalid or truncated stream and for one that would produce more; never
// holds more than `expected_size` bytes of output.
std::optional<std::vector<std::uint8_t>> inflate_raw_exact(std::span<const std::uint8_t> data,
                                                           std::uint32_t expected_size);

// The CRC-32 of zip archives (ISO-HDLC, reflected polynomial 0xEDB88320).
std::uint32_t zip_crc32(std::span<const std::uint8_t> data);

}  // namespace brisklume
